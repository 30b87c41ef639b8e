/*
 * Builds a modal window that deletes one date period's records for the data groups the operator
 * checks. The constructor lays out two date boxes, then one check box per entry of
 * maintenance::PurgeGroups() in a three-column grid, then the two buttons. purge() checks both
 * dates and asks for confirmation. It then collects the checked captions and passes them with the
 * period to maintenance::PurgePeriod. It writes the log and closes the window only when that call
 * succeeded.
 */
#include "TfrmDelTimes.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "framework/ui/DateBox.h"
#include "maintenance/Purge.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDelTimes::TfrmDelTimes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDelTimes"));
    setWindowTitle(QStringLiteral("选择要清除的日期段:"));
    DateFrom = new zv::DateBox(QStringLiteral("从"), this);
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateTo = new zv::DateBox(QStringLiteral("至"), this);
    DateTo->setObjectName(QStringLiteral("DateTo"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("从"), this));
    dates->addWidget(DateFrom, 1);
    dates->addSpacing(12);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DateTo, 1);

    auto *box = new QGroupBox(QStringLiteral("要清除的数据"), this);
    auto *grid = new QGridLayout(box);
    int n = 0;
    for (const maintenance::PurgeGroup &g : maintenance::PurgeGroups()) {
        auto *c = new QCheckBox(g.caption, box);
        c->setObjectName(g.caption);
        // The boxes fill the grid row by row, three to a row: the fifth group (n = 4) lands in row
        // 1, column 1.
        grid->addWidget(c, n / 3, n % 3);
        Groups << c;
        ++n;
    }

    BtnDelete = new QPushButton(QStringLiteral("清除(&D)"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Neither button is an auto-default, so pressing Enter inside a date box presses neither
    // button.
    BtnDelete->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnDelete);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(BtnDelete, &QPushButton::clicked, this, &TfrmDelTimes::purge);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QCheckBox *TfrmDelTimes::group(const QString &caption) const
{
    // A linear search over the boxes by their shown caption; it returns nullptr when no box has
    // that text.
    for (QCheckBox *c : Groups)
        if (c->text() == caption) return c;
    return nullptr;
}

void TfrmDelTimes::purge()
{
    const QDate from = DateFrom->date();
    const QDate to = DateTo->date();
    if (!from.isValid() || !to.isValid()) {
        Messages().error(maintenance::PurgeEmptyMessage());
        (from.isValid() ? DateTo : DateFrom)->lineEdit()->setFocus();
        return;
    }
    if (!Messages().question(maintenance::PurgeQuestion())) return;
    QStringList groups;
    for (QCheckBox *c : Groups)
        if (c->isChecked()) groups << c->text();
    // When GuardAction returns false, the window stays open with its dates and checks as they
    // were, and no success message or log entry is written.
    const bool ok = zvui::GuardAction(this, [&] { maintenance::PurgePeriod(DM().db(), from, to, groups); });
    if (!ok) return;
    Messages().information(maintenance::PurgeDoneMessage());
    DM().WriteLog(maintenance::PurgeLogText(from, to));
    accept();
}
