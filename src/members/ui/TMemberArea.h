#pragma once
#include "db/SqlFragment.h"
#include "members/MemberArchive.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;
namespace zv { class IdCardPoller; }

// The member part of the member money windows: the member field
// "会员(卡)编号【F2】:", the card-read button, the picker button and the
// read-only member panel. Enter in the field, a card read or a pick looks
// the member up under the window's condition (the picker's, so a typed
// number cannot reach a member the picker hides), then the window's status
// rule, then the password gate when the window asks for one, then the
// debt notice when it wants one; a member that passes is shown and
// `accepted` is emitted. Every refusal shows its message, empties the panel
// and selects the field.
class TMemberArea : public QWidget {
    Q_OBJECT
public:
    struct Options {
        SqlFragment condition;                                     // picker and look-up
        SqlFragment pickerOnly;                                    // the picker's own narrowing (a status)
        QString notFound = QStringLiteral("您输入的卡号或编号有误,请您重新输入");
        std::function<QString(const members::MemberRecord &)> refusal;   // status rule (empty: accepted)
        bool askPassword = false;
        bool debtNotice = false;
        QString readCaption = QStringLiteral("读卡【F1】");
        bool showPoints = true;
    };
    explicit TMemberArea(const Options &options, QWidget *parent = nullptr);
    ~TMemberArea() override;

    void setOptions(const Options &options);
    const Options &options() const { return m_options; }

    // The member accepted last (nullopt while none).
    const std::optional<members::MemberRecord> &member() const { return m_member; }
    // Looks the text up as Enter in the field does; true when accepted.
    bool lookUp(const QString &text);
    // Closes the member (panel emptied); the field keeps its text.
    void clearMember();
    // Empties the field and selects it.
    void focusField();
    // Re-reads the accepted member after another window changed it.
    void reload();

    QLineEdit *memberField() const { return m_field; }
    QPushButton *readButton() const { return m_read; }
    QPushButton *pickButton() const { return m_pick; }
    // The panel's value label after the caption (e.g. "卡内金额：").
    QLabel *panelValue(const QString &caption) const;

    static QString DebtNotice(const QString &balance)
    {
        return QStringLiteral("【注意】该会员卡内已欠款金额达：￥") + balance + QStringLiteral(" 元");
    }

signals:
    void accepted();
    void cleared();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void readCard();
    void pick();
    void refuse(const QString &message);
    void fillPanel();

    Options m_options;
    std::optional<members::MemberRecord> m_member;
    QLineEdit *m_field;
    QPushButton *m_read, *m_pick;
    QHash<QString, QLabel *> m_values;
    zv::IdCardPoller *m_poller = nullptr;
};
