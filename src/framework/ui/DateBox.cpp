/*
 * A date field made of a line edit and a button that opens a calendar popup. Parse reads typed
 * text by first counting digit runs and then letting NormalizeDateText bring the text to
 * year-month-day form, which a QDate must accept. date(), isValid() and emitIfChanged() parse the
 * current text again each time instead of keeping a parsed value. emitIfChanged() remembers the
 * last date it emitted, so dateChanged fires once per new date. The popup deletes itself when
 * closed, and its destroyed signal clears m_calendar so the next click can open a fresh one.
 */
#include "framework/ui/DateBox.h"

#include "framework/TextHelpers.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv {

DateBox::DateBox(const QString &field, QWidget *parent) : QWidget(parent), m_field(field)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(field);
    m_edit->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    // Digits and separators: no input method.
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(QStringLiteral("选择日期"));
    // The button never takes focus, so clicking it leaves keyboard focus in the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    // Focus given to the DateBox, by tab order or setFocus, passes on to the edit.
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &DateBox::openCalendar);
    // editingFinished comes on Enter or when focus leaves the edit; for example "19900215" is
    // rewritten as "1990-02-15" before the change is reported.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        // A full date typed in another form is shown as "yyyy-MM-dd".
        bool ok = false;
        const QDate d = Parse(m_edit->text(), &ok);
        if (ok && d.isValid()) m_edit->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
        emitIfChanged();
    });
}

QDate DateBox::Parse(const QString &text, bool *ok)
{
    const QString raw = text.trimmed();
    *ok = true;
    // An empty field gives an invalid date with *ok true, so callers treat "no date" as acceptable
    // input.
    if (raw.isEmpty()) return {};
    *ok = false;
    // A date has a year, a month and a day: three groups of digits, or the
    // eight digits of yyyyMMdd.
    int groups = 0, digits = 0;
    bool inGroup = false;
    // Counts runs of digits: "1990/2/15" gives three runs and is read; "20240501" gives one run of
    // eight digits and is read; "2024" and "2024年5月" give one and two runs and are refused here,
    // although NormalizeDateText would complete them.
    for (const QChar c : raw) {
        const bool digit = c.isDigit();
        if (digit) ++digits;
        if (digit && !inGroup) ++groups;
        inGroup = digit;
    }
    if (!(groups == 3 || (groups == 1 && digits == 8))) return {};
    const QString s = NormalizeDateText(raw);
    // After normalising, the text must be exactly a four-digit year and a one- or two-digit month
    // and day, with "-", "/" or "." between them.
    static const QRegularExpression full(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    const QRegularExpressionMatch m = full.match(s);
    if (!m.hasMatch()) return {};
    // Out-of-range parts make an invalid QDate, so "1990-02-30" is refused with *ok false.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return {};
    *ok = true;
    return d;
}

QDate DateBox::date() const
{
    bool ok = false;
    const QDate d = Parse(m_edit->text(), &ok);
    return ok ? d : QDate();
}

// Setting the text in code does not raise editingFinished, so the change is reported here
// directly.
void DateBox::setDate(const QDate &date)
{
    m_edit->setText(date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    emitIfChanged();
}

bool DateBox::isEmpty() const { return m_edit->text().trimmed().isEmpty(); }

bool DateBox::isValid() const
{
    bool ok = false;
    Parse(m_edit->text(), &ok);
    return ok;
}

QString DateBox::invalidMessage() const
{
    return QStringLiteral("[%1]输入的格式有误,必须为日期型(如1990-02-15),请您重新输入").arg(m_field);
}

// Text that cannot be read emits nothing. An empty field parses as ok with an invalid date, so
// clearing a field that held 1990-02-15 emits one dateChanged carrying an invalid QDate.
void DateBox::emitIfChanged()
{
    bool ok = false;
    const QDate d = Parse(m_edit->text(), &ok);
    if (!ok) return;   // refused when the window checks the field
    // m_lastEmitted starts invalid, so a field that stays empty from the start never emits.
    if (d == m_lastEmitted && m_lastValid) return;
    m_lastEmitted = d;
    m_lastValid = true;
    emit dateChanged(d);
}

void DateBox::openCalendar()
{
    // m_calendar is non-null exactly while a popup exists, so a second request while it is open
    // does nothing.
    if (m_calendar) return;
    // A Qt::Popup closes when the user clicks outside it, and WA_DeleteOnClose then deletes it
    // together with its calendar.
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    m_calendar = new QCalendarWidget(popup);
    // The program's language (Chinese) names the months and days.
    m_calendar->setLocale(QLocale());
    m_calendar->setGridVisible(true);
    const QDate shown = date();
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    layout->addWidget(m_calendar);
    // Both a click and activation by Enter or double-click pick the date; setDate reports the
    // change, then the popup closes.
    connect(m_calendar, &QCalendarWidget::activated, popup, [this, popup](const QDate &d) {
        setDate(d);
        popup->close();
    });
    connect(m_calendar, &QCalendarWidget::clicked, popup, [this, popup](const QDate &d) {
        setDate(d);
        popup->close();
    });
    // Clearing the pointer when the popup is destroyed lets openCalendar run again, and focus goes
    // back to the edit.
    connect(popup, &QObject::destroyed, this, [this] {
        m_calendar = nullptr;
        m_edit->setFocus(Qt::PopupFocusReason);
    });
    popup->adjustSize();
    // The popup's top-left corner is placed at the field's bottom-left corner in screen
    // coordinates.
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

} // namespace zv
