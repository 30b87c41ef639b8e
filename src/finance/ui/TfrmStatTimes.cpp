/*
 * Builds the day, month or year statistics dialog and runs its confirm step. The constructor lays
 * out a date box for a day, or a year drop-down plus a month drop-down for a month, then a name
 * box and a shop drop-down. It connects every period and shop change to fillName, so the name
 * follows the selection. period() turns whichever boxes exist into a fund::Period, and both
 * fillName and confirm read it. confirm checks the fields in a fixed order, tests stats::Exists
 * against the add or refresh mode, then calls stats::SumPeriodFigures under a progress box,
 * counting successes and keeping the returned key.
 */
#include "finance/ui/TfrmStatTimes.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmProgress.h"
#include "db/ZvError.h"
#include "finance/PeriodStatistics.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Every literal in this file goes through S so that its source bytes are read as UTF-8.
QString S(const char *t) { return QString::fromUtf8(t); }
// This is the same format that period() parses and the date input mask allows, so a date written
// by Day reads back unchanged.
QString Day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

TfrmStatTimes::TfrmStatTimes(Kind kind, bool refreshMode, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_refresh(refreshMode)
{
    const QString base = kindText();
    // The object name depends only on the kind, so the add and refresh dialogs of one kind share
    // it.
    setObjectName(kind == Kind::Day ? QStringLiteral("TfrmDayTimes")
                                    : kind == Kind::Month ? QStringLiteral("TfrmMonthTimes") : QStringLiteral("TfrmYearTimes"));
    setWindowTitle(refreshMode ? base + S("(刷新)") : base);
    auto *form = new QFormLayout;
    const QDate today = QDate::currentDate();
    if (kind == Kind::Day) {
        m_date = new QLineEdit(Day(today), this);
        m_date->setObjectName(QStringLiteral("DateEdit1"));
        // The mask allows only digits in the yyyy-MM-dd layout, with '_' for blanks; a partly
        // filled box fails QDate::fromString in period() and gives an invalid period.
        m_date->setInputMask(QStringLiteral("9999-99-99;_"));
        form->addRow(S("统计日期："), m_date);
    } else {
        m_year = new QComboBox(this);
        m_year->setObjectName(QStringLiteral("ComboBox2"));
        m_year->setEditable(true);
        // The list runs from nine years before the current year to ten after it (year Y gives Y-9
        // to Y+10), and the box is editable so other years can be typed.
        for (int y = today.year() - 9; y <= today.year() + 10; ++y) m_year->addItem(QString::number(y));
        m_year->setCurrentText(QString::number(today.year()));
        auto *row = new QHBoxLayout;
        row->addWidget(m_year);
        if (kind == Kind::Month) {
            m_month = new QComboBox(this);
            m_month->setObjectName(QStringLiteral("ComboBox3"));
            // The empty first item makes the index equal the month number (index 3 is "03"), so
            // setCurrentIndex(today.month()) selects the current month; index 0 makes period()
            // invalid.
            m_month->addItem(QString());
            for (int m = 1; m <= 12; ++m) m_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
            m_month->setCurrentIndex(today.month());
            row->addWidget(m_month);
        }
        form->addRow(kind == Kind::Month ? S("统计月度：") : S("统计年度："), row);
    }
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_name->setMinimumWidth(280);
    form->addRow(S("统计名称："), m_name);
    m_shop = new QComboBox(this);
    m_shop->setObjectName(QStringLiteral("ComboBox1"));
    // Shops are loaded from the database only when a data module is connected; without one the
    // drop-down holds just stats::AllShops(), so the dialog can still be built.
    if (HasDM() && DM().isConnected())
        zvui::GuardAction(this, [this] { m_shop->addItems(stats::ShopSelections(DM().db())); });
    else
        m_shop->addItem(stats::AllShops());
    form->addRow(S("统计店面："), m_shop);

    m_ok = new QPushButton(S("确定(&O)"), this);
    m_cancel = new QPushButton(S("取消(&C)"), this);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    // This call sets the first name before the signals are connected; every later change of date,
    // year, month or shop rebuilds the name and overwrites any typed text.
    fillName();
    if (m_date) connect(m_date, &QLineEdit::editingFinished, this, [this] { fillName(); });
    if (m_year) {
        connect(m_year, &QComboBox::currentTextChanged, this, [this] { fillName(); });
    }
    if (m_month) connect(m_month, &QComboBox::currentIndexChanged, this, [this] { fillName(); });
    connect(m_shop, &QComboBox::currentIndexChanged, this, [this] { fillName(); });
    // In add mode a successful confirm leaves the dialog open for the next period; in refresh mode
    // accept closes it, but only when confirm returned true.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        zvui::GuardAction(this, [this] {
            if (confirm() && m_refresh) accept();
        });
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmStatTimes::kindText() const
{
    switch (m_kind) {
    case Kind::Day: return stats::DailyKind();
    case Kind::Month: return stats::MonthlyKind();
    case Kind::Year: return stats::YearlyKind();
    }
    return QString();
}

void TfrmStatTimes::preset(const QDate &day, const QString &name, const QString &shop)
{
    // Blocking the shop, year and month signals keeps fillName from running partway through; the
    // name is set last, so the caller's name is the one kept.
    QSignalBlocker b1(m_shop);
    const int i = m_shop->findText(shop.trimmed());
    if (i >= 0) m_shop->setCurrentIndex(i);
    else {
        m_shop->addItem(shop.trimmed());
        m_shop->setCurrentIndex(m_shop->count() - 1);
    }
    if (m_date) m_date->setText(Day(day));
    if (m_year) {
        QSignalBlocker b2(m_year);
        m_year->setCurrentText(QString::number(day.year()));
    }
    if (m_month) {
        QSignalBlocker b3(m_month);
        m_month->setCurrentIndex(day.month());
    }
    m_name->setText(name);
}

// Each failure returns a default Period: an unparsable date, a year that is not a number or is
// below 1, or the empty month entry (its toInt gives 0).
fund::Period TfrmStatTimes::period() const
{
    switch (m_kind) {
    case Kind::Day: {
        const QDate d = QDate::fromString(m_date->text(), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? stats::DayPeriod(d) : fund::Period{};
    }
    case Kind::Month: {
        bool ok = false;
        const int y = m_year->currentText().trimmed().toInt(&ok);
        const int m = m_month->currentText().toInt();
        if (!ok || y < 1 || m < 1) return {};
        return stats::MonthPeriod(y, m);
    }
    case Kind::Year: {
        bool ok = false;
        const int y = m_year->currentText().trimmed().toInt(&ok);
        if (!ok || y < 1) return {};
        return stats::YearPeriod(y);
    }
    }
    return {};
}

// While the period is invalid the previous name is left as it is; the year and month for the name
// come from p.first.
void TfrmStatTimes::fillName()
{
    const fund::Period p = period();
    if (!p.isValid()) return;
    const QString shop = m_shop->currentText();
    switch (m_kind) {
    case Kind::Day: m_name->setText(stats::DayName(shop, p.first)); break;
    case Kind::Month: m_name->setText(stats::MonthName(shop, p.first.year(), p.first.month())); break;
    case Kind::Year: m_name->setText(stats::YearName(shop, p.first.year())); break;
    }
}

// Checks run as date, year, month, name, shop, then stored state; each failure shows its message,
// moves focus to the offending box and returns false before anything is computed.
bool TfrmStatTimes::confirm()
{
    MessageService &msg = Messages();
    const fund::Period p = period();
    if (m_kind == Kind::Day && !p.isValid()) {
        msg.error(S("统计日期不能为空,请您重新输入"));
        m_date->setFocus();
        return false;
    }
    // toInt is used without its ok flag here, so a non-numeric year becomes 0 and is refused with
    // the empty-year message.
    if (m_kind != Kind::Day && m_year->currentText().trimmed().toInt() < 1) {
        msg.error(m_kind == Kind::Month ? S("统计月度的年份不能为空,请您重新输入") : S("统计年度不能为空,请您重新输入"));
        m_year->setFocus();
        return false;
    }
    if (m_kind == Kind::Month && m_month->currentText().isEmpty()) {
        msg.error(S("统计月度的月份不能为空,请您重新输入"));
        m_month->setFocus();
        return false;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        msg.error(S("统计名称不能为空,请您重新输入"));
        m_name->setFocus();
        return false;
    }
    const QString shop = m_shop->currentText().trimmed();
    if (shop.isEmpty()) {
        msg.error(S("统计店面不能为空,请您重新输入"));
        m_shop->setFocus();
        return false;
    }
    TDM &dm = DM();
    // The trimmed shop is tested together with the period, so add mode works only on periods not
    // yet stored and refresh mode only on stored ones.
    const bool exists = stats::Exists(dm.db(), shop, p);
    if (!m_refresh && exists) {
        msg.error(m_kind == Kind::Day ? S("关于该统计日期的统计信息已经存在,不能进行该日期的统计操作,如需要重新统计,请进入[日常统计]->[刷新]")
                  : m_kind == Kind::Month ? S("关于该月度的统计信息已经存在,不能进行该月度的统计操作,如需要重新统计,请进入[月度统计]->[刷新]")
                                          : S("关于该年度的统计信息已经存在,不能进行该日期的统计操作,如需要重新统计,请进入[年度统计]->[刷新]"));
        return false;
    }
    if (m_refresh && !exists) {
        msg.error(m_kind == Kind::Day ? S("关于该统计日期的统计信息并不存在,不能进行[刷新]操作,如需要添加,请进入[日常统计]->[新增]")
                  : m_kind == Kind::Month ? S("关于该月度的统计信息并不存在,不能进行[刷新]操作,如需要添加,请进入[月度统计]->[新增]")
                                          : S("关于该年度的统计信息并不存在,不能进行[刷新]操作,如需要添加,请进入[年度统计]->[新增]"));
        return false;
    }
    const QString kind = kindText();
    // The log text is built before the computation, with the period's first and last days
    // formatted by Day.
    const QString log = m_refresh ? stats::RefreshLogText(name, kind, shop, Day(p.first), Day(p.last))
                                  : stats::AddLogText(name, kind, shop, Day(p.first), Day(p.last));
    bool ok = true;
    {
        // The braces destroy the progress box before any message box appears; it jumps from 1 to
        // 35 with no steps in between.
        TfrmProgress progress(this);
        progress.setText(S("正在进行信息统计操作,请稍候......"));
        progress.setRange(0, 35);
        progress.resize(300, 140);
        progress.show();
        progress.setValue(1);
        // Any std::exception becomes the generic error; on failure m_lastId keeps its previous
        // value, because the assignment never happens.
        try {
            m_lastId = stats::SumPeriodFigures(dm.db(), p, shop, kind, name, dm.OperatorName, dm.PosNo, log);
        } catch (const std::exception &) {
            ok = false;
        }
        progress.setValue(35);
    }
    if (!ok) {
        msg.error(S("数据统计操作出错,没法执行...."));
        return false;
    }
    ++m_stored;
    msg.information(S("操作完毕"));
    // In add mode focus returns to the first period box for the next entry; refresh mode closes
    // the dialog instead.
    if (!m_refresh) {
        if (m_date) m_date->setFocus();
        else if (m_month) m_month->setFocus();
        else m_year->setFocus();
    }
    return true;
}
