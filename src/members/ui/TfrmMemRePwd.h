#pragma once
#include "members/ui/TMemberOpWindow.h"

// "修改会员密码": the member types the old password (when one is set) and
// the new one twice; it is stored hashed.
class TfrmMemRePwd : public TMemberOpWindow {
    Q_OBJECT
public:
    explicit TfrmMemRePwd(QWidget *parent = nullptr);

    QLineEdit *oldField() const { return m_old; }
    QLineEdit *newField() const { return m_new; }
    QLineEdit *confirmField() const { return m_confirmPwd; }

protected:
    void confirm() override;
    void memberAccepted() override;
    void memberCleared() override;

private:
    QLineEdit *m_old, *m_new, *m_confirmPwd;
};
