#include "sales/ui/SaleFlows.h"

#include "core/MessageService.h"
#include "core/ui/GuardAction.h"
#include "devices/CashDrawer.h"
#include "devices/CustomerDisplay.h"
#include "db/ZvError.h"
#include "sales/OfflineTill.h"
#include "sales/SaleHolds.h"
#include "sales/SaleReceiptPrinter.h"
#include "sales/ui/TfrmSaleBackJZ.h"
#include "sales/ui/TfrmSaleBackUp.h"
#include "sales/ui/TfrmSaleJZ.h"
#include "sales/ui/TfrmSaleUp.h"

#include <memory>

namespace SaleFlows {

namespace {
// F10 of either window: the dialog, the posting, then drawer and receipt.
std::optional<SalePosting::Result> settle(QWidget *parent, const SaleContext &context, SaleReceipt &receipt,
                                          const DisplayFn &display, OfflineTill *till = nullptr)
{
    if (!receipt.hasLines() || !context.db) return std::nullopt;
    const Money due = receipt.sumAmount();
    if (display) display(zv::DisplayTotal, due);

    SalePayment payment;
    {
        std::unique_ptr<TfrmSaleJZ> dialog;
        if (receipt.isReturn())
            dialog = std::make_unique<TfrmSaleBackJZ>(due, receipt.member.卡内金额, receipt.member.isNoCardMember(),
                                                      context.param, parent);
        else
            dialog = std::make_unique<TfrmSaleJZ>(due, receipt.member.卡内金额, receipt.member.isNoCardMember(), context.param,
                                                  parent);
        if (dialog->exec() != QDialog::Accepted) return std::nullopt;
        payment = dialog->payment();
    }

    // One transaction: on an error nothing is written and the receipt stays
    // as it was, so the next F10 posts it exactly once.
    SalePosting::Result posted;
    // A sale (never a return) goes into the journal while the till is
    // offline, or when the server is found gone now: nothing of the
    // interrupted posting was saved, or, when its commit's answer was lost,
    // the journal keeps the number it reserved and the sender finds it on
    // the server.
    bool offline = till && !receipt.isReturn() && till->isOffline();
    if (!offline
        && !zvui::GuardAction(parent, [&] {
               try {
                   posted = receipt.isReturn() ? SalePosting::PostReturn(context, receipt, payment)
                                               : SalePosting::PostSale(context, receipt, payment);
               } catch (const ZvError &e) {
                   if (e.kind() != ZvError::Kind::ConnectionLost || !till || receipt.isReturn() || !till->goOffline()) throw;
                   offline = true;
               }
           }))
        return std::nullopt;
    if (offline) {
        if (till->takeNotice()) Messages().information(OfflineTill::OfflineNotice());
        SaleContext local = context;
        local.db = &till->copy();
        if (!zvui::GuardAction(parent, [&] { posted = OfflineJournal::Post(local, receipt, payment); })) return std::nullopt;
    }
    if (!posted.ok()) {
        Messages().error(posted.message);
        return std::nullopt;
    }

    // Committed; the drawer and the receipt copies follow, and their
    // failures show their own messages without touching what was posted.
    const DeviceSettings device = HasDM() ? DM().Device : DeviceSettings();
    if (device.小票机是否接钱箱) zvui::GuardAction(parent, [&] { zv::OpenCashDrawer(device); });
    if (device.是否有小票机 && context.param.小票打印份数 > 0)
        zvui::GuardAction(parent, [&] {
            const auto data = SaleReceiptLayout::Data::From(context.param, context.posNo, receipt, posted, payment.remark);
            PrintSaleReceipt(data, device, context.param.小票打印份数);
        });
    return posted;
}
} // namespace

std::optional<SalePosting::Result> SettleReceipt(QWidget *parent, const SaleContext &context, SaleReceipt &receipt,
                                                 const DisplayFn &display, OfflineTill *till)
{
    return settle(parent, context, receipt, display, till);
}

std::optional<SalePosting::Result> SettleReturn(QWidget *parent, const SaleContext &context, SaleReceipt &receipt,
                                                const DisplayFn &display)
{
    return settle(parent, context, receipt, display);
}

bool HoldReceipt(QWidget *parent, const SaleContext &context, SaleReceipt &receipt)
{
    if (!receipt.hasLines() || !context.db) return false;
    if (!Messages().question(QStringLiteral("您是否确定要把该单子挂起(Y/N)"))) return false;
    QString number;
    if (!zvui::GuardAction(parent, [&] { number = SaleHolds::HoldReceipt(context, receipt); })) return false;
    return !number.isEmpty();
}

bool RecallReceipt(QWidget *parent, const SaleContext &context, SaleReceipt &receipt)
{
    if (!context.db) return false;
    const QString question = receipt.isReturn() ? QStringLiteral("当前正处于销售退货状态，是不是清除当前单子并从挂单中提取信息(Y/N)")
                                                : QStringLiteral("当前正处于销售状态，是不是清除当前单子并从挂单中提取信息(Y/N)");
    if (receipt.hasLines() && !Messages().question(question)) return false;
    QString number;
    {
        std::unique_ptr<TfrmSaleUp> picker;
        if (receipt.isReturn()) picker = std::make_unique<TfrmSaleBackUp>(*context.db, parent);
        else picker = std::make_unique<TfrmSaleUp>(*context.db, parent);
        if (picker->exec() != QDialog::Accepted) return false;
        number = picker->chosenNumber();
    }
    if (number.isEmpty()) return false;
    QString refusal;
    if (!zvui::GuardAction(parent, [&] { refusal = SaleHolds::RecallReceipt(context, number, receipt); })) return false;
    if (!refusal.isEmpty()) {
        Messages().error(refusal);
        return false;
    }
    return true;
}

} // namespace SaleFlows
