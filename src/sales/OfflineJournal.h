#pragma once
#include "sales/SalePosting.h"

#include <QString>
#include <functional>

// The sales a till makes while the server cannot be reached, kept in the
// local copy's file (LocalCopy) until the server has them.
//
// A sale goes into the journal in one transaction of the copy file (whose
// commits reach the disk before they return), with the rows the server
// would get: the receipt with the number the till would have used (unique
// by its POS number and time; "-2", "-3"... within one second) and its
// lines. The receipt prints after that.
//
// Sending: each journaled sale, oldest first, is posted on the server by
// the same posting as an online sale, in its own server transaction, at its
// own time, and a row of "脱机销售记录" (its till and offline number) is
// written in the same transaction; only after that commit is the sale
// deleted from the journal. A sale found on the server already (that row,
// or a receipt of the same number, time, member and total) is not posted
// again, so a sender stopped at any point leaves every sale either on the
// server or still in the journal, never both posted twice.
namespace OfflineJournal {

// Creates the journal's tables in the copy when missing.
void EnsureTables(Database &copy);

// Posts a settled receipt into the journal (context.db is the copy). The
// card may pay up to the member's balance in the copy less what this till
// took from the card offline and has not sent yet; cancelled, lost and
// expired cards are refused as online. The copy's stock of the goods goes
// down with the sale. Refusals come back in the result with nothing written.
SalePosting::Result Post(const SaleContext &context, SaleReceipt &receipt, const SalePayment &payment,
                         const QDateTime &now = QDateTime());

// The card payments of a member waiting in the journal.
Money PendingCard(Database &copy, const QString &memberNo);
// How many sales wait in the journal.
int Waiting(Database &copy);

// What the sender did with one sale.
struct Sent {
    QString offlineNumber;     // the number it had in the journal
    QString number;            // the number it has on the server (empty: skipped)
    bool skipped = false;      // it was on the server already
    QString refusedOffline;    // why the server would have refused it
};

struct SendOptions {
    // The parameters the points are reckoned with (the server's).
    SystemParameters param;
    // Test hook: called at numbered points of each sending (1: read from
    // the journal, 2: posted, before the server commit, 3: committed on the
    // server, before the journal delete, 4: deleted from the journal).
    std::function<void(int)> at;
};

// Sends the journaled sales in order, each in its own server transaction;
// returns what was sent. Stops at the first failure, which is raised
// (ZvError; the sale stays in the journal and is tried again).
QVector<Sent> SendAll(Database &server, Database &copy, const SendOptions &options);

// The sales sent from the journal that the server would have refused
// (newest first, at most `limit`): what the manager has to settle with the
// customer. Columns as "脱机销售记录".
RowSet RefusedSales(Database &server, int limit = 1000);
int RefusedCount(Database &server);

// Creates "脱机销售记录" on the server when an older database lacks it.
void EnsureServerTable(Database &server);

} // namespace OfflineJournal
