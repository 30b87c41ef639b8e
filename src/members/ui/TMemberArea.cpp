/*
 * Builds the member field row and the read-only panel, and sends every way of choosing a member
 * through lookUp. lookUp applies the window's options in a fixed order, then either stores the
 * member and fills the panel or refuses. m_member is the one source the panel is drawn from:
 * fillPanel redraws from it, clearMember empties it and reload re-reads it. The read button runs
 * either a one-shot magnetic read or a toggled ID card poller, and the button caption records
 * whether the poller is running.
 */
#include "members/ui/TMemberArea.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmInput.h"
#include "devices/IdCardPoller.h"
#include "devices/MagCardReader.h"
#include "members/MemberMoney.h"
#include "members/ui/TfrmMemList.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace members;

namespace {
// Panel captions in display order. They are also the keys of m_values, so fillPanel and panelValue
// must use exactly these strings, full-width spaces included.
const char *kPanel[] = {"会员编号：", "会员姓名：", "会员卡号：", "会员类型：", "有效证件：", "证件号码：", "联系电话：", "联系手机：",
                        "联系邮箱：", "其它联系方式：", "住　　址：", "卡内金额：", "办卡押金：", "消费积分：", "店　　号：",
                        "登记日期：", "操 作 员："};
}

TMemberArea::TMemberArea(const Options &options, QWidget *parent) : QWidget(parent), m_options(options)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("会员(卡)编号【F2】:"), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("EdtMember"));
    m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_field->setMinimumWidth(180);
    row->addWidget(m_field, 1);
    m_read = new QPushButton(m_options.readCaption, this);
    m_read->setObjectName(QStringLiteral("BtnReadCard"));
    m_read->setAutoDefault(false);
    m_read->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_read);
    m_pick = new QPushButton(QStringLiteral("..."), this);
    m_pick->setObjectName(QStringLiteral("BtnPickMember"));
    m_pick->setAutoDefault(false);
    m_pick->setFocusPolicy(Qt::NoFocus);
    m_pick->setFixedWidth(32);
    row->addWidget(m_pick);
    outer->addLayout(row);

    auto *box = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *grid = new QGridLayout(box);
    // i counts only the captions shown, with three caption/value pairs per grid row: i = 4 lands
    // in row 1, caption column 2, value column 3. Skipping the points caption moves every later
    // entry one place forward.
    int i = 0;
    for (const char *c : kPanel) {
        const QString caption = QString::fromUtf8(c);
        if (!m_options.showPoints && caption == QStringLiteral("消费积分：")) continue;
        auto *value = new QLabel(box);
        value->setMinimumWidth(120);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(new QLabel(caption, box), i / 3, (i % 3) * 2, Qt::AlignRight);
        grid->addWidget(value, i / 3, (i % 3) * 2 + 1);
        m_values.insert(caption, value);
        ++i;
    }
    outer->addWidget(box);

    // The read button is enabled or disabled only here. It is off when there is no data module or
    // when neither reader is configured.
    const bool hasReader = HasDM() && (DM().Device.是否有磁卡读写器 || DM().Device.是否有ID卡读卡器);
    m_read->setEnabled(hasReader);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        zvui::GuardAction(window(), [this] { lookUp(m_field->text()); });
    });
    connect(m_read, &QPushButton::clicked, this, [this] { zvui::GuardAction(window(), [this] { readCard(); }); });
    connect(m_pick, &QPushButton::clicked, this, [this] { zvui::GuardAction(window(), [this] { pick(); }); });
    setFocusProxy(m_field);
}

TMemberArea::~TMemberArea() = default;

// Only the options and the read caption change. The panel keeps the rows built in the constructor,
// so showPoints counts only at construction, and a member already shown stays shown.
void TMemberArea::setOptions(const Options &options)
{
    m_options = options;
    m_read->setText(options.readCaption);
}

QLabel *TMemberArea::panelValue(const QString &caption) const { return m_values.value(caption); }

void TMemberArea::refuse(const QString &message)
{
    clearMember();
    Messages().error(message);
    m_field->setFocus();
    m_field->selectAll();
}

// The steps run in this order and stop at the first failure: not found, status refusal, password.
// A failure empties the panel, so the member shown before is dropped too. A wrong password gives
// no message of its own. The debt notice only informs and never refuses.
bool TMemberArea::lookUp(const QString &text)
{
    Database &db = DM().db();
    const std::optional<MemberRecord> found = FindMember(db, text, m_options.condition);
    if (!found) {
        refuse(m_options.notFound);
        return false;
    }
    if (m_options.refusal) {
        const QString why = m_options.refusal(*found);
        if (!why.isEmpty()) {
            refuse(why);
            return false;
        }
    }
    if (m_options.askPassword && HasPassword(db, found->编号)) {
        const QString no = found->编号;
        const bool passed = TfrmInput::Ask([no](const QString &typed) { return CheckMemberPassword(DM().db(), no, typed); }, this);
        if (!passed) {
            clearMember();
            m_field->setFocus();
            m_field->selectAll();
            return false;
        }
    }
    // Money() is zero, so any negative balance, for example -35.00, gets the notice before the
    // member is accepted.
    if (m_options.debtNotice && found->卡内金额 < Money()) Messages().information(DebtNotice(found->卡内金额.toString()));
    m_member = found;
    fillPanel();
    emit accepted();
    return true;
}

void TMemberArea::reload()
{
    if (!m_member) return;
    // The member is read again by id, so the panel follows changes made elsewhere. Neither
    // accepted nor cleared is emitted.
    m_member = LoadMember(DM().db(), m_member->id);
    fillPanel();
}

void TMemberArea::fillPanel()
{
    const bool has = m_member.has_value();
    const MemberRecord m = has ? *m_member : MemberRecord{};
    const auto set = [&](const char *caption, const QString &value) {
        if (QLabel *l = m_values.value(QString::fromUtf8(caption))) l->setText(has ? value : QString());
    };
    set("会员编号：", m.编号);
    set("会员姓名：", m.姓名);
    set("会员卡号：", m.卡号);
    set("会员类型：", m.类型);
    set("有效证件：", m.有效证件);
    set("证件号码：", m.证件号码);
    set("联系电话：", m.联系电话);
    set("联系手机：", m.联系手机);
    set("联系邮箱：", m.联系邮箱);
    set("其它联系方式：", m.其它联系方式);
    set("住　　址：", m.住址);
    set("卡内金额：", m.卡内金额.toString());
    set("办卡押金：", m.办卡押金.toString());
    set("消费积分：", QString::number(m.积分, 'f', 2));
    set("店　　号：", m.店号);
    set("登记日期：", m.登记日期.toString(QStringLiteral("yyyy-MM-dd")));
    set("操 作 员：", m.操作员);
}

void TMemberArea::clearMember()
{
    // cleared is emitted only when a member was shown, so repeated refusals on an empty panel do
    // not signal again.
    const bool had = m_member.has_value();
    m_member.reset();
    fillPanel();
    if (had) emit cleared();
}

void TMemberArea::focusField()
{
    m_field->clear();
    m_field->setFocus();
}

// A configured magnetic reader takes precedence: it reads once, and an empty result ends without a
// look-up. Otherwise the ID reader toggles polling, and whether it is running is read from the
// button caption. The option captions contain "读卡"; the running caption "停止【F3】" does not.
void TMemberArea::readCard()
{
    const DeviceSettings &dev = DM().Device;
    if (dev.是否有磁卡读写器) {
        const QString card = zv::ReadMemberCard(dev);
        if (card.isEmpty()) return;
        m_field->setText(card);
        lookUp(card);
        return;
    }
    if (!dev.是否有ID卡读卡器) return;
    if (m_read->text().contains(QStringLiteral("读卡"))) {
        // The poller is built once and parented to the area. Every card it reports fills the field
        // and goes through lookUp.
        if (!m_poller) {
            m_poller = new zv::IdCardPoller(this);
            connect(m_poller, &zv::IdCardPoller::cardRead, this, [this](const QString &card) {
                m_field->setText(card);
                zvui::GuardAction(window(), [this, card] { lookUp(card); });
            });
        }
        if (!m_poller->start(dev.ID卡读卡器端口, dev.ID卡读卡器波特率)) {
            Messages().error(zv::IdCardPoller::OpenFailedMessage());
            return;
        }
        m_read->setText(QStringLiteral("停止【F3】"));
    } else {
        if (m_poller) m_poller->stop();
        m_read->setText(m_options.readCaption);
    }
}

void TMemberArea::pick()
{
    // The picker lists members matching both the condition and pickerOnly. The picked number then
    // goes through the full lookUp, so the status rule and the password still apply.
    const TfrmMemList::Picked p = TfrmMemList::Pick(m_pick, SqlFragment::andOf(m_options.condition, m_options.pickerOnly));
    if (p.isEmpty()) return;
    m_field->setText(p.no);
    lookUp(p.no);
}

void TMemberArea::hideEvent(QHideEvent *event)
{
    // Hiding the area stops a running poller and restores the caption, so polling does not go on
    // behind a hidden window.
    if (m_poller && m_poller->isPolling()) {
        m_poller->stop();
        m_read->setText(m_options.readCaption);
    }
    QWidget::hideEvent(event);
}
