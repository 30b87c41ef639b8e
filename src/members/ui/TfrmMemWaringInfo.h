#pragma once
#include <QDate>
#include <QDialog>
#include <QHash>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TMemberArea;
namespace zv { class DateBox; }

// "会员事件提醒信息": one member event. A new event takes its member from the
// member row at the top; an existing one keeps its member and hides that
// row. Saving checks the fields in a fixed order and stores only what the
// operator changed.
class TfrmMemWaringInfo : public QDialog {
    Q_OBJECT
public:
    // id < 0: a new event. canSave: whether "保存(&S)" may be used.
    TfrmMemWaringInfo(qint64 id, bool canSave, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    // False when the event could not be read (deleted meanwhile; said so).
    bool loaded() const { return m_loaded; }
    qint64 savedId() const { return m_savedId; }
    bool save();

    // For tests.
    TMemberArea *memberArea() const { return m_area; }
    QWidget *memberStrip() const { return m_strip; }
    QLineEdit *field(const QString &column) const { return m_edits.value(column); }
    zv::DateBox *dateField(const QString &column) const { return m_dates.value(column); }
    QComboBox *combo(const QString &column) const { return m_combos.value(column); }
    QCheckBox *weekday(const QString &column) const { return m_weekdays.value(column); }
    QPlainTextEdit *memo() const { return m_memo; }
    QTabWidget *repetitionPages() const { return m_pages; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void showValues(const QVariantMap &values);
    QVariantMap values() const;
    void memberAccepted();
    void showRepetitionPage();
    void fillYearlyDays();
    void focusField(const QString &column);

    qint64 m_id;
    bool m_canSave;
    bool m_loaded = true;
    qint64 m_savedId = -1;
    QVariantMap m_read;
    QString m_otherRepetition;   // a stored repetition the drop-down does not offer
    TMemberArea *m_area = nullptr;
    QWidget *m_strip = nullptr;
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, zv::DateBox *> m_dates;
    QHash<QString, QComboBox *> m_combos;
    QHash<QString, QCheckBox *> m_weekdays;
    QPlainTextEdit *m_memo = nullptr;
    QTabWidget *m_pages = nullptr;
    QPushButton *m_save = nullptr, *m_cancel = nullptr;
};
