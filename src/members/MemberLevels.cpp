/*
 * Refreshes every member's level, and at start-up does so at most once a day, keeping the day of
 * the last run as yyyy-MM-dd text in the ini file.
 */
#include "members/MemberLevels.h"

#include "core/TDM.h"

namespace MemberLevels {
namespace {
const QString kSection = QStringLiteral("ZELVORIN");
const QString kKey = QStringLiteral("会员级别刷新日期");
} // namespace

void RefreshAll(TDM &dm) { dm.RefreshMemberLevels(); }

bool RefreshOncePerDay(TDM &dm, const QDate &today)
{
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    if (dm.Zelvorin1.IniReadString(kSection, kKey).trimmed() == day) return false;
    RefreshAll(dm);
    // Without an ini file the day is not kept, so each start-up refreshes again.
    if (dm.Zelvorin1.IniFileExists()) dm.Zelvorin1.IniWriteString(kSection, kKey, day);
    return true;
}

} // namespace MemberLevels
