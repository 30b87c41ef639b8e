/*
 * Shows one operation-log entry read-only. The constructor builds the form, then reads the row by
 * its ID once, inside zvui::Guarded, and nothing reads it again. When no row has that ID, every
 * field stays empty and the dialog still opens.
 */
#include "core/ui/TfrmLogInfo.h"

#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "lists/ListRows.h"
#include "lists/TPageModel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLogInfo::TfrmLogInfo(qint64 id, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLogInfo"));
    setWindowTitle(QStringLiteral("操作日志信息"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each call adds a read-only row to the form, so the order of the calls below is the display
    // order.
    auto field = [&](const QString &label) {
        auto *e = new QLineEdit(this);
        e->setReadOnly(true);
        form->addRow(label, e);
        return e;
    };
    m_time = field(QStringLiteral("操作时间:"));
    m_operator = field(QStringLiteral("操 作 员:"));
    m_pos = field(QStringLiteral("收 银 机:"));
    m_event = new QPlainTextEdit(this);
    m_event->setReadOnly(true);
    form->addRow(QStringLiteral("事　　件:"), m_event);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_exit = new QPushButton(QStringLiteral("退出(&E)"), this);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_exit);
    layout->addLayout(buttons);
    resize(520, 320);

    zvui::Guarded([&] {
        const RowSet r = ListRows::ReadById(DM().db(), QStringLiteral("操作日志"), id);
        if (r.rows.isEmpty()) return;
        // The time goes through TPageModel::CellText with its column name rather than plain
        // toString, unlike the other fields.
        m_time->setText(TPageModel::CellText(r.value(0, QStringLiteral("操作时间")), QStringLiteral("操作时间")));
        m_operator->setText(r.value(0, QStringLiteral("操作员")).toString());
        m_pos->setText(r.value(0, QStringLiteral("收银机")).toString());
        m_event->setPlainText(r.value(0, QStringLiteral("事件")).toString());
    });
}
