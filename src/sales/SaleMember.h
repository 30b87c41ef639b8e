#pragma once
#include "db/Money.h"

#include <QString>

// The member a receipt is sold to, as the sale window shows it, with the
// values held beside it (points remainder, introducer, discount rate).
struct SaleMember {
    QString 编号, 卡号, 姓名, 类型, 性别;
    QString 办卡时间;            // registration date "yyyyMMdd"
    Money 卡内金额;
    double 积分 = 0;
    bool 积分为空 = true;         // points shown blank (no member, or NULL)
    double 积分余数 = 0;
    QString 介绍人编号;
    double rate = 100;           // member discount rate in percent

    static QString NoCardName() { return QStringLiteral("无卡会员"); }
    bool isChosen() const { return !编号.trimmed().isEmpty(); }
    // The shared walk-in member, recognised by its name.
    bool isNoCardMember() const { return 姓名 == NoCardName(); }
    // A member of the walk-in type (the promotion rules look at the type).
    bool hasNoCardType() const { return 类型 == NoCardName(); }
    // Points as the window shows them: a whole number, blank when unknown.
    QString pointsText() const;
};
