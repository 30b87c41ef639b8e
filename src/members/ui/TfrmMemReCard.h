#pragma once
#include "members/ui/TMemberOpWindow.h"

namespace zv { class DateBox; }

// "会员换卡": gives a member a new card number; every row that names the
// member follows it.
class TfrmMemReCard : public TMemberOpWindow {
    Q_OBJECT
public:
    explicit TfrmMemReCard(QWidget *parent = nullptr);

    zv::DateBox *dateBox() const { return m_date; }
    QLineEdit *newCardField() const { return m_card; }
    QLineEdit *remarkField() const { return m_remark; }

protected:
    void confirm() override;
    void memberAccepted() override;
    void memberCleared() override;

private:
    zv::DateBox *m_date;
    QLineEdit *m_operator, *m_card, *m_remark;
};
