#pragma once
#include "sales/SalePosting.h"
#include <QWidget>
#include <functional>
#include <optional>
class OfflineTill;

namespace SaleFlows {
using DisplayFn = std::function<void(int indicator, const Money &amount)>;
// F10: returns the posting result when posted; nullopt when nothing was posted (no lines, cancelled, refused, error shown).
// With a till that keeps a local copy (`till`): while it is offline, or
// when the server is found gone at the posting, the sale goes into the
// till's journal instead (the window is told once), and prints as usual.
std::optional<SalePosting::Result> SettleReceipt(QWidget *parent, const SaleContext &context, SaleReceipt &receipt, const DisplayFn &display,
                                                 OfflineTill *till = nullptr);
// F10 of the return window: the refund dialog, then the return posted in one
// transaction, then the drawer and the return receipt copies.
std::optional<SalePosting::Result> SettleReturn(QWidget *parent, const SaleContext &context, SaleReceipt &receipt, const DisplayFn &display);
// Ctrl+U: true when held (the caller then starts a new receipt).
bool HoldReceipt(QWidget *parent, const SaleContext &context, SaleReceipt &receipt);
// Ctrl+G: true when a hold was recalled into `receipt` (the caller redraws the receipt, member and totals).
bool RecallReceipt(QWidget *parent, const SaleContext &context, SaleReceipt &receipt);
}
