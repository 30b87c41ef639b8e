#pragma once
// The points engine of the member money: a sale, a return and a recharge
// reckon the buyer's points and hand the introducers their shares the same
// way. Points and remainders carry two decimals and are reckoned exactly in
// hundredths; every statement rounds what it stores.
#include "db/Money.h"

#include <QString>
#include <QStringList>
#include <functional>

class Database;
struct SystemParameters;

namespace members {

struct Points {
    double earned = 0;               // whole points added (taking back: taken away)
    double remainder = 0;            // the new remainder
    bool setsRemainder = false;      // the remainder column is written (carry on)
};

// Points for an eligible amount (by amount) or a whole quantity (by
// quantity) under the parameters, with the member's stored remainder. With
// the remainder carried, the points rounded to two decimals are added to the
// stored remainder and the whole part (toward zero) is earned; without it
// the whole part of the points is earned.
// Taking back (a return): the whole part (toward zero) of the points less
// the stored remainder is taken away and the rest is stored negated as the
// remainder: remainder 0.5 and a return worth 3.7 points take 3 points and
// leave -0.2.
Points ComputePoints(const SystemParameters &param, Money amount, qint64 quantity, double storedRemainder,
                     bool takingBack = false);

// The introducer's share of `points` (two decimals); 0 when the share value
// is 0 or less (no share at all).
double IntroducerShare(double points, double shareValue);

// Whether introducers get a share under the parameters (points reckoned,
// the introducer switch on and a share value above 0).
bool IntroducerSharesOn(const SystemParameters &param);

// Gives the introducer `introducer` of member `memberNo` the share of
// `earned` (+ `remainder` when the remainder is carried) and, with several
// levels allowed, each next introducer up the chain the share of the share
// (+ its stored remainder). The walk stops at the first member seen before.
// Runs inside the caller's transaction; `afterStatement` (may be empty) is
// called after each update. Returns the members whose points changed.
// Taking back (a return, with the points and the negated remainder that
// ComputePoints took back): each share is subtracted instead, the next
// level's share being that of (share - its stored remainder); with the
// remainder carried, s = remainder - X, the whole part of s toward minus
// infinity goes to the points and the rest stays (remainder 0.90, X 0.28:
// points unchanged, remainder 0.62).
QStringList GiveIntroducerPoints(Database &db, const SystemParameters &param, const QString &memberNo,
                                 const QString &introducer, double earned, double remainder,
                                 const std::function<void()> &afterStatement = {}, bool takingBack = false);

// The decimal text of a two-decimal figure, bound into SQL.
QString PointsText(double value);

} // namespace members
