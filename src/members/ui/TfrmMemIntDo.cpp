/*
 * Builds the points-gift window on top of TMemberOpWindow, whose member area finds and accepts a
 * member under the rules from options() and then calls memberAccepted or memberCleared. An article
 * can be found in two ways: findArticle searches by typed text, and pickArticle opens the full
 * goods list. Both end in takeArticle, which reloads the article by its number, checks its stock
 * and only then stores it in m_gift. showArticle copies m_gift into the four value labels. confirm
 * checks the points with CheckGiftPoints, passes the member, points, m_gift and remark to
 * GivePointsGift, and returns to the member on success.
 */
#include "members/ui/TfrmMemIntDo.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "lists/ui/TfrmInfoSel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

using namespace members;

namespace {
// The member area only offers members matching NotWalkInName, asks for the password, shows the
// debt notice and hides points. The refusal returns GiftRefusal's text for the member's status.
TMemberArea::Options options()
{
    TMemberArea::Options o;
    o.condition = NotWalkInName();
    o.askPassword = true;
    o.debtNotice = true;
    o.showPoints = false;
    o.refusal = [](const MemberRecord &m) { return GiftRefusal(m.状态); };
    return o;
}
// These captions are both the label texts and the keys of m_articleLabels, and showArticle looks
// them up with the same literals, so the two spellings must stay identical.
const char *kArticle[] = {"商品编号:", "条 形 码:", "辅助条码:", "商品名称:"};
} // namespace

// Shared by both not-found paths, in findArticle and in takeArticle.
QString TfrmMemIntDo::NotFoundMessage()
{
    return QStringLiteral("找不到与你输入的信息相关的[商品信息],请你重新输入\r您可以在这儿输入商品的|编号|名称|条形码|辅助条码|拼音简码|的信息进行确认");
}

TfrmMemIntDo::TfrmMemIntDo(QWidget *parent)
    : TMemberOpWindow(QStringLiteral("TfrmMemIntDo"), QStringLiteral("会员积分送礼"), options(), QStringLiteral("确定(&O)"), parent)
{
    m_held = addLine(QStringLiteral("原 积 分:"), QStringLiteral("EdtHeld"), true);
    m_points = addLine(QStringLiteral("减少积分:"), QStringLiteral("EdtPoints"), true);
    // With the input method off, keyed or scanned digits go straight into the field without being
    // composed first.
    m_points->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_date = addLine(QStringLiteral("操作日期:"), QStringLiteral("EdtDate"), true);
    m_operator = addLine(QStringLiteral("操 作 员:"), QStringLiteral("EdtOperator"), true);
    m_remark = addLine(QStringLiteral("备　　注:"), QStringLiteral("EdtRemark"), true);

    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_articleButton = new QPushButton(QStringLiteral(">>赠送商品【F3】："), box);
    m_articleButton->setObjectName(QStringLiteral("BtnArticle"));
    m_articleButton->setAutoDefault(false);
    m_articleButton->setFocusPolicy(Qt::NoFocus);
    m_article = new QLineEdit(box);
    m_article->setObjectName(QStringLiteral("EdtArticle"));
    m_article->setPlaceholderText(QStringLiteral("[回车/扫描]"));
    m_article->setToolTip(QStringLiteral("输入［商品编号｜商品名称｜条形码｜辅助条码｜拼音简码］等确认商品信息，并可以直接使用扫描枪输入"));
    m_article->setAttribute(Qt::WA_InputMethodEnabled, false);
    grid->addWidget(m_articleButton, 0, 0);
    grid->addWidget(m_article, 0, 1, 1, 3);
    // Lays the four captions out in two label/value pairs per row: entry i goes to row 1 + i/2,
    // with its label in column (i%2)*2. For example i = 3 lands in row 2, with the label in column
    // 2 and the value in column 3.
    int i = 0;
    for (const char *c : kArticle) {
        auto *value = new QLabel(box);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setMinimumWidth(140);
        grid->addWidget(new QLabel(QString::fromUtf8(c), box), 1 + i / 2, (i % 2) * 2, Qt::AlignRight);
        grid->addWidget(value, 1 + i / 2, (i % 2) * 2 + 1);
        m_articleLabels.insert(QString::fromUtf8(c), value);
        ++i;
    }
    addRow(QString(), box);

    connect(m_article, &QLineEdit::returnPressed, this, [this] { guarded([this] { findArticle(m_article->text()); }); });
    connect(m_articleButton, &QPushButton::clicked, this, [this] { guarded([this] { pickArticle(); }); });
    // Enter in the points field moves on to the remark.
    connect(m_points, &QLineEdit::returnPressed, m_remark, qOverload<>(&QWidget::setFocus));
    // The window starts in the no-member state, with its fields read-only, the date set to today
    // and no article.
    memberCleared();
    resize(680, 620);
}

void TfrmMemIntDo::f3Pressed()
{
    m_article->setFocus();
    m_article->selectAll();
}

QLabel *TfrmMemIntDo::articleValue(const QString &caption) const { return m_articleLabels.value(caption); }

void TfrmMemIntDo::memberAccepted()
{
    const MemberRecord &m = *area()->member();
    area()->memberField()->clear();
    // Whole points are shown without decimals and others with two: 120.0 shows as "120", and 120.5
    // as "120.50".
    m_held->setText(QString::number(m.积分, 'f', m.积分 == std::floor(m.积分) ? 0 : 2));
    for (QLineEdit *e : {m_points, m_remark, m_article}) e->setReadOnly(false);
    m_articleButton->setEnabled(true);
    m_points->setFocus();
    m_points->selectAll();
}

void TfrmMemIntDo::memberCleared()
{
    m_held->setText(QStringLiteral("0"));
    m_points->setText(QStringLiteral("0"));
    m_remark->clear();
    m_article->clear();
    for (QLineEdit *e : {m_points, m_remark, m_article}) e->setReadOnly(true);
    m_articleButton->setEnabled(false);
    m_date->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The operator name is left empty when there is no data module.
    m_operator->setText(HasDM() ? DM().OperatorName : QString());
    // Dropping the article here keeps one member's gift from carrying over to the next member.
    clearArticle();
}

void TfrmMemIntDo::clearArticle()
{
    m_gift = GiftArticle{};
    showArticle();
}

void TfrmMemIntDo::showArticle()
{
    const auto set = [this](const char *c, const QString &v) { m_articleLabels.value(QString::fromUtf8(c))->setText(v); };
    set("商品编号:", m_gift.编号);
    set("条 形 码:", m_gift.条形码);
    set("辅助条码:", m_gift.辅助条码);
    set("商品名称:", m_gift.名称);
}

void TfrmMemIntDo::findArticle(const QString &text)
{
    if (!area()->member()) return;
    // Text that is only blanks counts as empty.
    if (text.trimmed().isEmpty()) {
        Messages().error(QStringLiteral("输入的信息不能为空,请您重新输入"));
        m_article->setFocus();
        return;
    }
    TDM &dm = DM();
    const SqlFragment statement = GiftSearchStatement(dm, text);
    // LIMIT 2 is enough to tell no match, exactly one match and several matches apart, without
    // reading every match.
    const RowSet rs = dm.db().fetch(statement.sql + QStringLiteral(" LIMIT 2"), statement.params);
    if (rs.rows.isEmpty()) {
        clearArticle();
        Messages().error(NotFoundMessage());
        m_article->setFocus();
        m_article->selectAll();
        return;
    }
    if (rs.rows.size() > 1) {
        // With several matches, the picker reruns the same statement. Its result is pipe-separated
        // with the article number first. An empty result or "<NONE>" means nothing was picked, and
        // the current article then stays.
        QString picked = TfrmInfoSel::PickFrom(this, statement);
        if (picked == QLatin1String("<NONE>") || picked.isEmpty()) return;
        takeArticle(picked.section(QLatin1Char('|'), 0, 0));
        return;
    }
    double stock = 0;
    // The single match is reloaded through takeArticle by its number, so the stock check lives in
    // one place. The stock read here goes unused.
    const GiftArticle a = GiftArticleFrom(rs, 0, &stock);
    takeArticle(a.编号);
}

void TfrmMemIntDo::pickArticle()
{
    if (!area()->member()) return;
    const QString picked = TfrmInfoSel::PickFrom(this, SqlFragment(QStringLiteral("SELECT * FROM \"商品档案\" ORDER BY \"编号\"")));
    if (picked == QLatin1String("<NONE>") || picked.isEmpty()) return;
    takeArticle(picked.section(QLatin1Char('|'), 0, 0));
}

void TfrmMemIntDo::takeArticle(const QString &number)
{
    double stock = 0;
    // nullopt means there is no article with this number.
    const std::optional<GiftArticle> a = LoadGiftArticle(DM().db(), number, &stock);
    if (!a) {
        clearArticle();
        Messages().error(NotFoundMessage());
        m_article->setFocus();
        return;
    }
    // An article with zero or negative stock is refused, and m_gift keeps whatever it held before.
    if (stock <= 0) {
        Messages().error(QStringLiteral("该商品的库存数量为0,不能被赠送"));
        m_article->setFocus();
        m_article->selectAll();
        return;
    }
    m_gift = *a;
    showArticle();
    m_remark->setFocus();
}

void TfrmMemIntDo::confirm()
{
    if (!area()->member()) return;
    qint64 points = 0;
    // An empty reason means the text passed the check against the member's points, and `points`
    // then holds the amount to take.
    const QString why = CheckGiftPoints(m_points->text(), area()->member()->积分, &points);
    if (!why.isEmpty()) {
        Messages().error(why);
        m_points->setFocus();
        m_points->selectAll();
        return;
    }
    const OpResult r = GivePointsGift(MoneyContext::FromDM(DM()), *area()->member(), points, m_gift, m_remark->text());
    if (!r.ok()) {
        Messages().error(r.message);
        // Only the changed-meanwhile failure resets the window to the member. After any other
        // failure the input stays as typed so it can be corrected.
        if (r.message == ChangedMeanwhileMessage()) resetToMember();
        return;
    }
    Messages().information(QStringLiteral("操作完成"));
    resetToMember();
}
