/*
 * Implements the member picker dialog: a filter field above a grid whose columns are listed in
 * kShown, with the grid filled by refresh. Each keystroke restarts a single-shot timer, so refresh
 * runs kFilterDelayMs after the last key. Return or Enter in the filter or the grid calls choose,
 * which stores number, card number and name, and Up or Down in the filter moves the grid's current
 * row. Pick creates the dialog, places it with DropDownPosition and returns the chosen member, or
 * an empty one.
 */
#include "members/ui/TfrmMemList.h"

#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "members/MemberArchive.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// These names serve both as grid headings and as the RowSet columns read. choose reads columns 0
// to 2 as number, card number and name, so their order matters.
const QStringList kShown{QStringLiteral("编号"), QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("类型"),
                         QStringLiteral("状态"), QStringLiteral("联系电话"), QStringLiteral("联系手机")};
}

TfrmMemList::TfrmMemList(const SqlFragment &condition, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_condition(condition)
{
    setObjectName(QStringLiteral("frmMemList"));
    setWindowTitle(QStringLiteral("会员信息列表"));
    setModal(true);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(4, 4, 4, 4);
    auto *title = new QLabel(QStringLiteral("会员信息列表"), this);
    title->setStyleSheet(QStringLiteral("font-weight:bold"));
    frame->addWidget(title);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("编号/卡号/姓名："), this));
    m_filter = new QLineEdit(this);
    m_filter->installEventFilter(this);
    top->addWidget(m_filter, 1);
    frame->addLayout(top);
    m_grid = new QTableWidget(0, kShown.size(), this);
    m_grid->setHorizontalHeaderLabels(kShown);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Holds one width per kShown entry; the loop indexes it by the column count of kShown.
    const int widths[] = {90, 90, 130, 80, 60, 100, 100};
    for (int c = 0; c < kShown.size(); ++c) m_grid->setColumnWidth(c, widths[c]);
    m_grid->installEventFilter(this);
    frame->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    frame->addLayout(buttons);
    setStyleSheet(QStringLiteral("TfrmMemList { border: 1px solid #6a7f99; }"));

    m_delay.setSingleShot(true);
    m_delay.setInterval(kFilterDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &TfrmMemList::refresh);
    // Every text change restarts the timer, so fast typing gives one query, not one per key.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { m_delay.start(); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
    connect(m_ok, &QPushButton::clicked, this, &TfrmMemList::choose);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 360);
    // The first fill uses the empty filter.
    refresh();
}

void TfrmMemList::refresh()
{
    // Stopping the timer keeps a pending timeout from querying a second time after a direct call.
    m_delay.stop();
    RowSet rs;
    // When the guarded query does not succeed, the grid keeps its previous rows.
    if (!zvui::GuardAction(this, [&] {
            rs = members::PickerRows(DM().db(), m_condition, m_filter->text(), kMaxRows);
        }))
        return;
    // Setting the row count first removes rows left over from a longer earlier result.
    m_grid->setRowCount(int(rs.rows.size()));
    for (int r = 0; r < rs.rows.size(); ++r)
        for (int c = 0; c < kShown.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(rs.value(r, kShown[c]).toString()));
    // The first row is made current so that Enter picks it, and OK is disabled when nothing
    // matched.
    if (!rs.rows.isEmpty()) m_grid->setCurrentCell(0, 0);
    m_ok->setEnabled(!rs.rows.isEmpty());
}

void TfrmMemList::choose()
{
    // When the timer is still pending, the rows shown are for older text, so they are refreshed
    // before a row is read.
    if (m_delay.isActive()) refresh();
    const int r = m_grid->currentRow();
    if (r < 0 || r >= m_grid->rowCount()) return;
    m_picked = {m_grid->item(r, 0)->text(), m_grid->item(r, 1)->text(), m_grid->item(r, 2)->text()};
    accept();
}

bool TfrmMemList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter is consumed here, so neither widget handles it further.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose();
            return true;
        }
        if (watched == m_filter && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            if (m_delay.isActive()) refresh();
            // The new row is clamped to the grid: Up on row 0 stays on row 0, and Down on the last
            // row stays there. With no rows nothing is selected.
            const int r = qBound(0, m_grid->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1), m_grid->rowCount() - 1);
            if (m_grid->rowCount() > 0) m_grid->setCurrentCell(r, 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Rect right() and bottom() are inclusive, hence the +1 for the outer edge. For example, with the
// available width 0 to 1919, a size of 620×360 and an anchor left edge of 1500, 1500 + 620 exceeds
// 1920, so x becomes 1300.
QPoint TfrmMemList::DropDownPosition(const QRect &anchor, const QSize &size, const QRect &available)
{
    int x = anchor.left();
    if (x + size.width() > available.right() + 1) x = available.right() + 1 - size.width();
    x = std::max(x, available.left());
    int y = anchor.bottom() + 1;
    if (y + size.height() > available.bottom() + 1) {
        // No room below: above the anchor when there is room there, else as
        // low as the screen allows.
        const int above = anchor.top() - size.height();
        y = above >= available.top() ? above : available.bottom() + 1 - size.height();
    }
    // Clamping keeps the top edge on screen even when the dropdown is taller than the available
    // area.
    y = std::max(y, available.top());
    return QPoint(x, y);
}

TfrmMemList::Picked TfrmMemList::Pick(QWidget *anchor, const SqlFragment &condition)
{
    // The dialog's parent is the anchor's top-level window, or no parent when there is no anchor.
    TfrmMemList dlg(condition, anchor ? anchor->window() : nullptr);
    if (anchor) {
        const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        const QScreen *screen = anchor->screen();
        // Before the dialog is shown its size can be smaller than its layout needs, so the larger
        // of size and sizeHint is used.
        const QSize size = dlg.size().expandedTo(dlg.sizeHint());
        // Without a screen the dialog opens one pixel below the anchor's left corner, with no
        // clamping.
        dlg.move(screen ? DropDownPosition(at, size, screen->availableGeometry()) : at.bottomLeft() + QPoint(0, 1));
    }
    // A cancelled picker returns a default Picked, whose isEmpty() is true.
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.picked();
}
