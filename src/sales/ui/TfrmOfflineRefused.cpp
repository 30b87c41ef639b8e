/*
 * A dialog listing the offline sales that the server would have refused. The rows come from
 * OfflineJournal::RefusedSales and go into a read-only grid, one row per sale. Each cell is looked
 * up by its column caption, then formatted as a time, an amount or trimmed text.
 */
#include "sales/ui/TfrmOfflineRefused.h"

#include "db/Database.h"
#include "db/Money.h"
#include "sales/OfflineJournal.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmOfflineRefused::TfrmOfflineRefused(Database &server, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOfflineRefused"));
    setWindowTitle(Caption());
    // The rows are read once, when the dialog is built; the list does not refresh while it is
    // open.
    const RowSet rows = OfflineJournal::RefusedSales(server);
    // The reason first, beside who and how much; the numbers after.
    const QStringList captions{QStringLiteral("上传时间"), QStringLiteral("收银机"),   QStringLiteral("会员编号"), QStringLiteral("会员姓名"),
                               QStringLiteral("卡内支付"), QStringLiteral("原因"),     QStringLiteral("总金额"),   QStringLiteral("开单时间"),
                               QStringLiteral("单号"),     QStringLiteral("脱机单号"), QStringLiteral("操作员"),   QStringLiteral("会员卡号")};
    // The grid has one row per refused sale. Each column is one of the captions above, in that
    // order.
    m_grid = new QTableWidget(int(rows.rows.size()), int(captions.size()), this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels(captions);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setVisible(false);
    for (int r = 0; r < rows.rows.size(); ++r)
        for (int c = 0; c < captions.size(); ++c) {
            const QString &column = captions[c];
            // The value is fetched by caption, so the row set must name its columns exactly as the
            // captions.
            const QVariant v = rows.value(r, column);
            // Only 上传时间 and 开单时间 end with 时间 and are shown as date and time. 卡内支付 and 总金额 go
            // through Money and are right-aligned. Every other column is shown as trimmed text.
            const bool time = column.endsWith(QStringLiteral("时间"));
            const bool amount = column == QStringLiteral("卡内支付") || column == QStringLiteral("总金额");
            const QString text = time ? Database::toDateTime(v).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                 : amount ? Money::fromVariant(v).toString()
                                          : v.toString().trimmed();
            auto *item = new QTableWidgetItem(text);
            if (amount) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    m_grid->resizeColumnsToContents();

    auto *note = new QLabel(QStringLiteral("以下脱机销售上传时服务器会拒绝（已按收款入账），请核对并与顾客结清："), this);
    auto *close = new QPushButton(QStringLiteral("关闭【Esc】"), this);
    // Without auto-default, Enter in the grid does not press Close; only the click or Esc closes
    // the dialog, through reject.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(1100, 420);
}
