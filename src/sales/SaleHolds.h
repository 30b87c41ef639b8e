#pragma once
#include "sales/SalePosting.h"

// Held receipts ("销售挂单"; held returns "退货挂单"): a cashier parks an
// open receipt and any till takes it back later the same day. The receipt's
// direction chooses the tables.
namespace SaleHolds {

// Stores the receipt's member items, totals and lines under a new hold
// number ("NO." + operator + POS + the moment of holding; "-2", "-3"... when
// that number is taken) in one transaction and returns the number. Does
// nothing (returns empty) for a receipt without lines.
QString HoldReceipt(const SaleContext &context, const SaleReceipt &receipt, const QDateTime &now = QDateTime::currentDateTime());

// Voids the open holds made before `today` 00:00:00; returns how many.
int ExpireOldHolds(Database &db, const QDate &today = QDate::currentDate(), SaleDirection direction = SaleDirection::Sale);

// The open holds (the picker's upper list), oldest first, and the lines of one.
RowSet OpenHolds(Database &db, SaleDirection direction = SaleDirection::Sale);
RowSet HoldLines(Database &db, const QString &holdNumber, SaleDirection direction = SaleDirection::Sale);

// Takes the hold back into `receipt`: marks it used and reads it in one
// transaction, then starts a new receipt (a fresh number) holding the
// hold's member, member rate, totals and lines as they were. A hold that
// another till took first (or one that has expired) is refused with
// "该挂单已经被取出,不能再次取单" and the receipt is left as it was.
QString RecallReceipt(const SaleContext &context, const QString &holdNumber, SaleReceipt &receipt,
                      const QDateTime &now = QDateTime::currentDateTime());

} // namespace SaleHolds
