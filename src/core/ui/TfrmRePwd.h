/*
 * Declares the change-password window, accessors to its fields and button, and the flag that
 * limits form preparation to the first show.
 */
#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;

// "更改口令": the logged-in operator changes the own password.
class TfrmRePwd : public QWidget {
    Q_OBJECT
public:
    explicit TfrmRePwd(QWidget *parent = nullptr);

    QLineEdit *operatorEdit() const { return m_operator; }
    QLineEdit *oldEdit() const { return m_old; }
    QLineEdit *newEdit() const { return m_new; }
    QLineEdit *confirmEdit() const { return m_confirm; }
    // These accessors hand out the window's child widgets; the window remains their Qt parent and
    // owner.
    QPushButton *changeButton() const { return m_change; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void change();

    QLineEdit *m_operator;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
    QPushButton *m_change;
    // Set on the first show so zv::PrepareForm runs only once.
    bool m_prepared = false;
};
