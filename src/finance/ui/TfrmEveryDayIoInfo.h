#pragma once
#include "finance/ExpenseRecords.h"

#include <QDialog>
#include <QHash>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace zv { class DateBox; }

// "日常收支信息": one row of daily income and expense, new or edited.
// "保存并添加下一个(&N)" stores it and starts the next new row; "保存(&O)"
// stores it and closes; "取消(&C)" closes, an unsaved new row discarded.
class TfrmEveryDayIoInfo : public QDialog {
    Q_OBJECT
public:
    // id <= 0: a new row. canSave: the save buttons are enabled.
    explicit TfrmEveryDayIoInfo(qint64 id, bool canSave, QWidget *parent = nullptr);

    bool isNew() const { return !m_original.has_value(); }
    // True when the row to edit was deleted meanwhile (the dialog said so).
    bool missing() const { return m_missing; }
    qint64 lastSavedId() const { return m_lastSavedId; }

    bool saveAndNext();
    bool saveAndClose();

    zv::DateBox *dateEdit() const { return m_date; }
    QComboBox *kindBox() const { return m_kind; }
    QLineEdit *amountEdit() const { return m_amount; }
    QPlainTextEdit *infoEdit() const { return m_info; }
    QLineEdit *personEdit() const { return m_person; }
    QLineEdit *enteredEdit() const { return m_entered; }
    QLineEdit *operatorEdit() const { return m_operator; }
    QPushButton *button(const QString &caption) const { return m_buttons.value(caption); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool save();
    void showRecord(const finance::ExpenseRecord &r);
    void fillKinds();
    void startNew();

    std::optional<finance::ExpenseRecord> m_original;
    finance::ExpenseRecord m_record;
    bool m_missing = false;
    qint64 m_lastSavedId = 0;
    zv::DateBox *m_date;
    QComboBox *m_kind;
    QLineEdit *m_amount;
    QPlainTextEdit *m_info;
    QLineEdit *m_person;
    QLineEdit *m_entered;
    QLineEdit *m_operator;
    QHash<QString, QPushButton *> m_buttons;
};
