/*
 * Declares the points-gift window: the TMemberOpWindow hooks it overrides, accessors to its fields
 * and article labels, and the private article search steps that fill m_gift.
 */
#pragma once
#include "members/MemberMoney.h"
#include "members/ui/TMemberOpWindow.h"

class QLabel;

// "会员积分送礼": takes whole points from an active member, optionally with
// one article of the goods archive handed out as the gift.
class TfrmMemIntDo : public TMemberOpWindow {
    Q_OBJECT
public:
    explicit TfrmMemIntDo(QWidget *parent = nullptr);

    QLineEdit *pointsField() const { return m_points; }
    QLineEdit *heldField() const { return m_held; }
    QLineEdit *articleField() const { return m_article; }
    QLineEdit *remarkField() const { return m_remark; }
    QPushButton *articleButton() const { return m_articleButton; }
    const members::GiftArticle &article() const { return m_gift; }
    QLabel *articleValue(const QString &caption) const;

    static QString NotFoundMessage();

protected:
    void confirm() override;
    void memberAccepted() override;
    void memberCleared() override;
    void f3Pressed() override;

private:
    void findArticle(const QString &text);
    void pickArticle();
    void takeArticle(const QString &number);
    void clearArticle();
    void showArticle();

    QLineEdit *m_held, *m_points, *m_date, *m_operator, *m_remark, *m_article;
    QPushButton *m_articleButton;
    QHash<QString, QLabel *> m_articleLabels;
    // Empty until takeArticle accepts an article with stock; confirm hands this article to
    // GivePointsGift.
    members::GiftArticle m_gift;
};
