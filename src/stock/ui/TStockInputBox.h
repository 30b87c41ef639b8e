#pragma once
// A one-line input box with a caption and a prompt (the corrections of a
// count and of a write-off). Ask() returns the text typed, or nothing when
// cancelled.
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TStockInputBox : public QDialog {
    Q_OBJECT
public:
    TStockInputBox(const QString &caption, const QString &prompt, const QString &value, QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    QLabel *prompt() const { return m_prompt; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    static std::optional<QString> Ask(QWidget *parent, const QString &caption, const QString &prompt, const QString &value);

private:
    QLabel *m_prompt;
    QLineEdit *m_edit;
    QPushButton *m_ok, *m_cancel;
};
