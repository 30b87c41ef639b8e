/*
 * Builds a test environment on DmFixture: it logs in as admin, seeds three member types with point
 * ranges and discount rates, and offers helpers to add members and read single values back. add
 * creates a member through the members module with the first seeded type, writes the deposit and
 * balance with a raw UPDATE, then reloads the record so callers see the stored values. The readers
 * money, number, status, text and count all go through the inherited scalar query, so each one
 * sees the current database row rather than a record read earlier.
 */
#pragma once
// A logged-in data module with three member levels and a helper that adds
// members with given money.
#include "login/LoginFixture.h"
#include "members/MemberArchive.h"
#include "members/MemberMoney.h"
#include "support/MessageCapture.h"

#include <tuple>

struct MoneyFixture : DmFixture {
    MessageCapture messages{true};
    MoneyFixture()
    {
        loginAdmin();
        // The point ranges are contiguous, 0–99, 100–499 and 500–100000, with rates 100, 95 and
        // 90. rechargeLevelsFollowPoints relies on 150 points falling in the second range.
        for (const auto &[n, lo, hi, d] : {std::tuple{"普通会员", 0, 99, 100}, std::tuple{"银卡会员", 100, 499, 95},
                                          std::tuple{"金卡会员", 500, 100000, 90}})
            dm.db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") "
                                        "VALUES (?,?,?,?)"),
                         {QString::fromUtf8(n), lo, hi, d});
    }
    // A failed save aborts the whole run through qFatal, so no later assert ever works on a
    // half-made member. Deposit and balance are given as decimal strings, and the default "0"
    // leaves both at zero.
    members::MemberRecord add(const QString &no, const QString &card, const QString &name, const QString &deposit = QStringLiteral("0"),
                              const QString &balance = QStringLiteral("0"), const QString &introducer = QString())
    {
        members::MemberRecord m = members::NewMember(dm);
        m.编号 = no;
        m.卡号 = card;
        m.姓名 = name;
        m.类型 = QStringLiteral("普通会员");
        m.介绍人编号 = introducer;
        if (!members::SaveMember(dm, m, nullptr).ok()) qFatal("add failed");
        // Deposit and balance are set after the save with a direct UPDATE, outside the money
        // operations, so tests can start from any amount, including a negative balance such as
        // -20.
        dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"办卡押金\"=?,\"卡内金额\"=? WHERE \"编号\"=?"), {deposit, balance, no});
        // The record is reloaded by id so it reflects the UPDATE just made. The optional result is
        // dereferenced without a check, so the row must exist.
        return *members::LoadMember(dm.db(), m.id);
    }
    // Like add, this dereferences the lookup result directly, so the member number must exist.
    members::MemberRecord load(const QString &no) { return *members::FindMemberByNo(dm.db(), no); }
    QString text(const QString &sql, const QVariantList &p = {}) { return scalar(sql, p).toString(); }
    Money money(const QString &column, const QString &no)
    {
        // The column name is spliced in with arg and only the member number is bound, so callers
        // pass a literal column name.
        return Money::fromVariant(scalar(QStringLiteral("SELECT \"%1\" FROM \"会员档案\" WHERE \"编号\"=?").arg(column), {no}));
    }
    double number(const QString &column, const QString &no)
    {
        return scalar(QStringLiteral("SELECT \"%1\" FROM \"会员档案\" WHERE \"编号\"=?").arg(column), {no}).toDouble();
    }
    QString status(const QString &no) { return text(QStringLiteral("SELECT \"状态\" FROM \"会员档案\" WHERE \"编号\"=?"), {no}); }
    // The table name is spliced into the SQL, so only literal table names belong here.
    qint64 count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong(); }
    members::MoneyContext context() { return members::MoneyContext::FromDM(dm); }
};
