#pragma once
// A date field as shop owners type dates: "1990-02-15", "19900215",
// "1990/2/15" (and the other full dates the text helpers read, such as
// "1990年2月15日"), or picked from a calendar that opens on the date shown,
// or on today when the field is empty. An empty field means no date. Text
// that is no full date is kept as typed until the window checks it
// (check()/isValid()) and refuses it with a message naming the field.
#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace zv {

class DateBox : public QWidget {
    Q_OBJECT
public:
    // `field` names the field in the message ("出生日期").
    explicit DateBox(const QString &field, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_button; }
    QString field() const { return m_field; }

    // The date typed or picked; invalid when the field is empty or holds no date.
    QDate date() const;
    // Shows the date as "yyyy-MM-dd" (an invalid date empties the field).
    void setDate(const QDate &date);
    bool isEmpty() const;
    // True when the field is empty or holds a full date.
    bool isValid() const;
    // The message for a text that is no date, naming the field.
    QString invalidMessage() const;

    // Reads a typed date; *ok false when the text is not empty and no full
    // date (a year or a month alone is not a date).
    static QDate Parse(const QString &text, bool *ok);

    // The calendar while it is open (null when closed).
    QCalendarWidget *calendar() const { return m_calendar; }
    // Opens the calendar below the field.
    void openCalendar();

signals:
    // The date changed by a pick, by setDate, or by typing when the field
    // is left or Enter is pressed.
    void dateChanged(const QDate &date);

private:
    void emitIfChanged();

    QString m_field;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QCalendarWidget *m_calendar = nullptr;
    QDate m_lastEmitted;
    bool m_lastValid = true;
};

} // namespace zv
