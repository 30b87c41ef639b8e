#pragma once
#include "members/ui/TMemberArea.h"

#include <QWidget>

class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The frame shared by the member money windows: the member area on top, a
// form of entry fields below it and a row of buttons. F2 selects the member
// field, the read key reads a card; the window's confirm button is enabled
// only while a member is accepted.
class TMemberOpWindow : public QWidget {
    Q_OBJECT
public:
    TMemberArea *area() const { return m_area; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    TMemberOpWindow(const QString &objectName, const QString &caption, const TMemberArea::Options &options,
                    const QString &confirmCaption, QWidget *parent);

    // A read-only or editable line with its caption in the form; `suffix`
    // (e.g. "元") follows it.
    QLineEdit *addLine(const QString &caption, const QString &objectName, bool readOnly, const QString &suffix = QString());
    void addRow(const QString &caption, QWidget *field);
    QFormLayout *form() const { return m_form; }
    // Runs an action of the window: unexpected failures shown once, the
    // window left as it was.
    bool guarded(const std::function<void()> &action);

    virtual void confirm() = 0;
    // After the member was accepted / closed.
    virtual void memberAccepted() {}
    virtual void memberCleared() {}
    // F3 in a window whose read key is F1.
    virtual void f3Pressed() {}
    // Back to waiting for a member.
    void resetToMember();

private:
    TMemberArea *m_area;
    QFormLayout *m_form;
    QPushButton *m_confirm, *m_cancel;
};
