/*
 * Shows the discount rate of each goods category in a grid and stores a rate as soon as its edit
 * is committed. load() fills the grid while m_loading is set, so rateEdited, which listens to
 * itemChanged, ignores those writes. rateEdited checks the typed text, saves it, and writes back
 * either the formatted new rate or the stored one. A refusal sets m_refused, which PostPendingEdit
 * reports and clears so that closeEvent keeps the window open; the event filter clears the flag on
 * the next key or mouse press in the grid.
 */
#include "sales/ui/TfrmSaleClassZk.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/WindowHelpers.h"
#include "sales/SalePricing.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The grid, able to commit the edit that is open in it.
class TRateGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Acts only while an editor is open. commitData writes into the item and emits itemChanged, so
    // rateEdited has already run, and may have set m_refused, by the time this returns.
    void commitOpenEditor()
    {
        if (state() != QAbstractItemView::EditingState) return;
        if (QWidget *editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

TfrmSaleClassZk::TfrmSaleClassZk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSaleClassZk"));
    setWindowTitle(QStringLiteral("销售分类打折信息"));
    resize(420, 460);

    // Four columns; the ID and attribute columns are hidden but still hold items.
    m_grid = new TRateGrid(0, 4, this);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("类型名称"), QStringLiteral("打折率"), QStringLiteral("类型属性")});
    m_grid->setColumnHidden(kIdColumn, true);
    m_grid->setColumnHidden(kAttributeColumn, true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets a digit typed on the selected rate cell open the editor directly.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    m_grid->horizontalHeader()->resizeSection(kRateColumn, 100);
    m_grid->verticalHeader()->setDefaultSectionSize(22);

    m_exit = new QPushButton(QStringLiteral("退出(&E)"), this);
    // A click on it leaves an open edit in place, so that closing commits it
    // (and stays open when its rate is refused).
    m_exit->setFocusPolicy(Qt::NoFocus);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_exit);
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_grid, 1);
    main->addLayout(buttons);

    connect(m_grid, &QTableWidget::itemChanged, this, &TfrmSaleClassZk::rateEdited);
    // Key presses arrive at the grid and mouse presses at its viewport, so both are filtered to
    // clear m_refused.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    // Closing goes through CloseWindow, so closeEvent still decides whether the window really
    // closes.
    connect(m_exit, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });
    load();
}

QTableWidget *TfrmSaleClassZk::grid() const { return m_grid; }

void TfrmSaleClassZk::load()
{
    m_rows.clear();
    // If the read fails, m_rows stays empty from the clear above and the grid ends with no rows.
    zvui::GuardAction(this, [&] { m_rows = SaleClassDiscounts::List(DM().db()); });
    // setItem emits itemChanged; the flag makes rateEdited ignore every write during the fill.
    m_loading = true;
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const SaleClassDiscounts::Entry &e = m_rows[r];
        const auto fixed = [](const QString &text) {
            auto *item = new QTableWidgetItem(text);
            // Without ItemIsEditable these cells can be selected but not edited.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            return item;
        };
        m_grid->setItem(r, kIdColumn, fixed(QString::number(e.id)));
        m_grid->setItem(r, kNameColumn, fixed(e.name));
        // The rate item keeps the default flags, ItemIsEditable included, so it is the only cell
        // that can be edited.
        auto *rate = new QTableWidgetItem(e.rate);
        rate->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, kRateColumn, rate);
        m_grid->setItem(r, kAttributeColumn, fixed(e.attribute));
    }
    m_loading = false;
    // Puts the cursor on the first rate so that typing edits it at once.
    if (!m_rows.isEmpty()) m_grid->setCurrentCell(0, kRateColumn);
}

void TfrmSaleClassZk::rateEdited(QTableWidgetItem *item)
{
    if (m_loading || item->column() != kRateColumn) return;
    const int row = item->row();
    // Guards against a row with no matching entry in m_rows.
    if (row < 0 || row >= m_rows.size()) return;
    SaleClassDiscounts::Entry &e = m_rows[row];
    // setText emits itemChanged again; m_loading makes that nested call return at once.
    const auto show = [&](const QString &text) {
        m_loading = true;
        item->setText(text);
        m_loading = false;
    };
    const SaleClassDiscounts::RateCheck c = SaleClassDiscounts::CheckRate(item->text());
    if (!c.ok()) {
        // The edit is cancelled: the stored rate comes back.
        show(e.rate);
        m_refused = true;
        Messages().error(c.message);
        // After the message, the cursor and focus return to the refused cell.
        m_grid->setCurrentItem(item);
        m_grid->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A failed save puts the old text back and counts as a refusal, just as a bad rate does.
    if (!zvui::GuardAction(this, [&] { SaleClassDiscounts::SaveRate(DM(), e.id, e.name, c.rate); })) {
        show(e.rate);
        m_refused = true;
        return;
    }
    // Stores the formatted text so that m_rows and the cell match, and a later refusal restores
    // this value.
    e.rate = SalePricing::FormatNumber(c.rate);
    show(e.rate);
}

// Reading the flag also clears it, so a second close attempt with no new key or click in between
// goes through.
bool TfrmSaleClassZk::PostPendingEdit()
{
    m_grid->commitOpenEditor();
    const bool refused = m_refused;
    m_refused = false;
    return !refused;
}

void TfrmSaleClassZk::closeEvent(QCloseEvent *event)
{
    if (!PostPendingEdit()) {
        // The ignored close event keeps the window open, showing the rate that was restored.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TfrmSaleClassZk::eventFilter(QObject *watched, QEvent *event)
{
    // A refused rate keeps the window from closing until the operator works
    // in the grid again (the refusal may come from leaving the editor on the
    // way to the exit button).
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) m_refused = false;
    return QWidget::eventFilter(watched, event);
}

void TfrmSaleClassZk::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Esc closes; it goes through CloseWindow, so closeEvent can still hold the
    // window open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
