#pragma once
#include <QDate>

class TDM;

// The shop-wide pass over the member levels: a sale re-types only its buyer
// and the introducers, so after a level's points band or a member type
// changes, members outside their new band would keep their old type until
// they buy. The pass runs when the level window saves a change, and once a
// day at start-up.
namespace MemberLevels {

// Every member whose type follows its points gets the type whose band holds
// them (negative points and purchase totals are set to 0 first), in one
// transaction; the walk-in type "无卡会员" is never given.
void RefreshAll(TDM &dm);

// At start-up: RefreshAll unless it already ran on `today` at this
// workstation. Returns whether it ran.
bool RefreshOncePerDay(TDM &dm, const QDate &today);

} // namespace MemberLevels
