/*
 * Detail dialog for one operation-log entry, chosen by ID. The accessors expose its read-only
 * fields and its exit button, which the dialog itself fills and connects.
 */
#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One line of the operation log ("操作日志信息"), read-only.
class TfrmLogInfo : public QDialog {
    Q_OBJECT
public:
    TfrmLogInfo(qint64 id, QWidget *parent = nullptr);

    QLineEdit *timeField() const { return m_time; }
    QLineEdit *operatorField() const { return m_operator; }
    QLineEdit *posField() const { return m_pos; }
    QPlainTextEdit *eventField() const { return m_event; }
    QPushButton *exitButton() const { return m_exit; }

private:
    QLineEdit *m_time, *m_operator, *m_pos;
    QPlainTextEdit *m_event;
    QPushButton *m_exit;
};
