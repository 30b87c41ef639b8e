/*
 * A modal picker over the chain's shops. fill() reruns chainshops::Find with the search text on
 * every change and rebuilds the read-only grid from m_rows. It selects the first row and enables
 * OK only when rows exist. choose() takes the current row's trimmed shop number into m_result and
 * accepts. An event filter on the search box handles Up, Down and Enter, so the operator can pick
 * without leaving the box.
 */
#include "maintenance/ui/TfrmShopList.h"

#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "framework/ui/FormServices.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmShopList::TfrmShopList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShopList"));
    setWindowTitle(QStringLiteral("连锁/加盟店面信息列表"));
    resize(640, 360);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    FindEdit = new QLineEdit(this);
    top->addWidget(new QLabel(QStringLiteral("编号/名称："), this));
    top->addWidget(FindEdit, 1);
    v->addLayout(top);
    const QStringList headers = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("联系人"), QStringLiteral("联系电话"),
                                 QStringLiteral("联系手机"), QStringLiteral("传真号码"), QStringLiteral("联系邮箱"),
                                 QStringLiteral("分店地址"), QStringLiteral("备注")};
    // The column order here must match the cells list built in fill(); the last column, the note,
    // stretches to fill the width.
    Grid = new QTableWidget(0, int(headers.size()), this);
    Grid->setHorizontalHeaderLabels(headers);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(Grid, 1);
    auto *buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("确定(&O)"), this);
    CancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    v->addLayout(buttons);

    connect(FindEdit, &QLineEdit::textChanged, this, &TfrmShopList::fill);
    connect(OkButton, &QPushButton::clicked, this, &TfrmShopList::choose);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &TfrmShopList::choose);
    // Arrow keys in the search box move through the list; Enter chooses.
    FindEdit->installEventFilter(this);
    zv::PrepareForm(this);
    fill();
    FindEdit->setFocus();
}

bool TfrmShopList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FindEdit && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            // Moves one row from the current one. With no current row (-1), Down goes to row 0,
            // while Up gives -2 and is ignored.
            const int row = Grid->currentRow() + (k->key() == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < Grid->rowCount()) Grid->setCurrentCell(row, 0);
            // The arrow keys are consumed even at either end of the list, so the line edit never
            // receives them.
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // With an empty list, Enter does nothing, but it is still consumed.
            if (OkButton->isEnabled()) choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmShopList::fill()
{
    // If Find fails, m_rows keeps its previous result and the grid below is rebuilt from it.
    zvui::GuardAction(this, [this] { m_rows = chainshops::Find(DM().db(), FindEdit->text()); });
    Grid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const chainshops::Shop &s = m_rows[i];
        const QStringList cells = {s.number, s.name, s.contact, s.phone, s.mobile, s.fax, s.email, s.address, s.note};
        for (int c = 0; c < cells.size(); ++c) Grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // After each refill the first match becomes current, so Enter and OK act on it at once.
    if (!m_rows.isEmpty()) Grid->setCurrentCell(0, 0);
    OkButton->setEnabled(!m_rows.isEmpty());
}

void TfrmShopList::choose()
{
    const int row = Grid->currentRow();
    // Guards against a row index outside m_rows, such as no current row at all.
    if (row < 0 || row >= m_rows.size()) return;
    m_result = m_rows[row].number.trimmed();
    accept();
}

QString TfrmShopList::Choose(QWidget *parent, QWidget *below)
{
    TfrmShopList w(parent);
    // Places the window's top-left corner at the bottom-left of `below` in screen coordinates,
    // just under that field.
    if (below) w.move(below->mapToGlobal(QPoint(0, below->height())));
    w.exec();
    // result() is still empty when the dialog was cancelled.
    return w.result();
}
