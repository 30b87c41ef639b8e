/*
 * Reports a member card lost or restores it. setMode rebuilds the member area's options for the
 * chosen direction and resets the window. confirm then calls the matching money operation on the
 * accepted member.
 */
#include "members/ui/TfrmHyUp.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "members/MemberMoney.h"

#include <QPushButton>

using namespace members;

TfrmHyUp::TfrmHyUp(QWidget *parent)
    : TMemberOpWindow(QStringLiteral("TfrmHyUp"), QStringLiteral("会员挂失"), {}, QStringLiteral("挂失(&U)"), parent)
{
    cancelButton()->setText(QStringLiteral("退出(&E)"));
    setMode(false);
    resize(640, 360);
}

void TfrmHyUp::applyCommand(const CommandRequest &request)
{
    // Either caption containing "恢复" selects restore; any other command reports a loss.
    setMode(request.windowCaption.contains(QStringLiteral("恢复")) || request.caption.contains(QStringLiteral("恢复")));
}

void TfrmHyUp::setMode(bool restoring)
{
    m_restoring = restoring;
    TMemberArea::Options o;
    o.condition = NotWalkInType();
    o.notFound = QStringLiteral("找不到该会员信息");
    o.askPassword = true;
    o.readCaption = QStringLiteral("读卡【F3】");
    // Which statuses pass is left to LossRefusal, which is given the mode as well.
    o.refusal = [restoring](const MemberRecord &m) { return LossRefusal(m.状态, restoring); };
    area()->setOptions(o);
    setWindowTitle(restoring ? QStringLiteral("会员挂失恢复") : QStringLiteral("会员挂失"));
    if (QWidget *frame = parentWidget()) frame->setWindowTitle(windowTitle());
    confirmButton()->setText(restoring ? QStringLiteral("恢复(&B)") : QStringLiteral("挂失(&U)"));
    // Drops any member accepted under the previous mode.
    resetToMember();
}

void TfrmHyUp::confirm()
{
    if (!area()->member()) return;
    const MoneyContext ctx = MoneyContext::FromDM(DM());
    const OpResult r = m_restoring ? RestoreLoss(ctx, *area()->member()) : ReportLoss(ctx, *area()->member());
    if (!r.ok()) {
        Messages().error(r.message);
        resetToMember();
        return;
    }
    const QString word = m_restoring ? QStringLiteral("挂失恢复") : QStringLiteral("挂失");
    resetToMember();
    // Answering no closes the window, which is then deleted; yes leaves it waiting for the next
    // member.
    if (!Messages().question(word + QStringLiteral("操作完毕，您是否进行下一个") + word + QStringLiteral("操作(Y/N)"))) close();
}

void TfrmHyUp::memberAccepted()
{
    confirmButton()->setFocus();
}
