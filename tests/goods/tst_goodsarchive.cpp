// The goods archive rules on both engines: numbering, save checks, the
// cascade of a changed identity, unique numbers, cancellation and the
// lookup tables with their discount rows.
#include "GoodsFixture.h"
#include "goods/GoodsCategories.h"
#include "db/Schema.h"
#include "db/ZvError.h"
#include "lists/TPageShow.h"

#include <QTest>

// Qt Test suite for GoodsArchive and GoodsCategories. Each private slot ending in _data supplies
// rows for the slot of the same name without the suffix. Every test builds its own GoodsFixture,
// so no test sees another's rows, log lines or lookup entries.
class TestGoodsArchive : public QObject {
    Q_OBJECT
private slots:
    void numbering_data();
    void numbering();
    void newRecordDefaults();
    void saveChecks_data();
    void saveChecks();
    void storedRowReadsBack();
    void duplicateNumberRefused();
    void numberTakenAfterCheck();
    void cascadeRewritesExactMatches_data();
    void cascadeRewritesExactMatches();
    void unchangedIdentityLeavesCopies();
    void failingTableUndoesEverything();
    void deleteWritesLog();
    void cancelAndRestore();
    void categoryChecks_data();
    void categoryChecks();
    void goodsTypeKeepsDiscountRows();
    void goodsTypeRenameCreatesMissingDiscountRow();
    void renameCarriedToReferringColumns_data();
    void renameCarriedToReferringColumns();
    void typeTotalsFollowEveryChange();
    void twoWorkstationsEditOneRow_data();
    void twoWorkstationsEditOneRow();
    void stockKeepsMovementsPostedMeanwhile_data();
    void stockKeepsMovementsPostedMeanwhile();
    void categoryEditMeetsAnotherWorkstation_data();
    void categoryEditMeetsAnotherWorkstation();
    void textAtItsLimitIsStored();
};

// Each row gives the numbers already stored and the two numbers expected next. The prefixed form
// is the shop number followed by seven digits. It counts only stored numbers that have that
// prefix, that exact length and a numeric tail. In "after highest", the tails are 7, 41 and 9, so
// the next is 41+1 = "00010000042". In "without prefix", the bare seven-digit "0000012" gives
// "0000013", while the prefixed "00010000002" gives "00010000003".
void TestGoodsArchive::numbering_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("withPrefix");
    QTest::addColumn<QString>("withoutPrefix");
    QTest::newRow("empty") << QStringList{} << "00010000001" << "0000001";
    QTest::newRow("after highest") << QStringList{"00010000007", "00010000041", "00010000009"} << "00010000042"
                                   << "0000001";
    // Other shops' numbers, longer numbers and non-numeric tails do not count.
    QTest::newRow("others ignored") << QStringList{"00020000099", "000100000011", "0001000000A", "00010000003"}
                                    << "00010000004" << "0000001";
    // Each form ignores the other's numbers. Here the bare "0000012" does not raise the prefixed
    // sequence, and "00010000002" does not raise the bare one.
    QTest::newRow("without prefix") << QStringList{"0000012", "00010000002"} << "00010000003" << "0000013";
}

void TestGoodsArchive::numbering()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, withPrefix);
    QFETCH(QString, withoutPrefix);
    GoodsFixture f;
    // The expected numbers in numbering_data assume this shop number, so a fixture with another
    // ShopNo would make every row fail.
    QCOMPARE(f.dm.ShopNo, QStringLiteral("0001"));
    // Rows are inserted by plain SQL, bypassing Check and Save, so numbers that Check would never
    // produce can be seeded, such as other shops', over-long or non-numeric ones.
    for (const QString &no : existing)
        f.dm.db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"类型\") VALUES (?,?,?)"),
                       {no, QStringLiteral("x"), QStringLiteral("t")});
    // Both generators read the same table, so one set of seeded rows drives the prefixed and the
    // bare expectation at once.
    QCOMPARE(GoodsArchive::NextGoodsNo(f.dm), withPrefix);
    QCOMPARE(GoodsArchive::NextGoodsNoWithoutPrefix(f.dm), withoutPrefix);
}

void TestGoodsArchive::newRecordDefaults()
{
    GoodsFixture f;
    // On an empty table, NewRecord takes the first prefixed number, with the registration date
    // today and the fixture's admin as operator. It sets both participation flags on and the
    // cancelled flag off. Stock is the plain "0", while the purchase price is in the two-decimal
    // money form "0.00".
    const GoodsRecord r = GoodsArchive::NewRecord(f.dm);
    QCOMPARE(r.编号, QStringLiteral("00010000001"));
    QCOMPARE(r.登记日期, QDate::currentDate());
    QCOMPARE(r.操作员, TestDb::adminName());
    QVERIFY(r.是否参与积分 && r.是否参与打折 && !r.是否注销);
    QCOMPARE(r.库存数量, QStringLiteral("0"));
    QCOMPARE(r.进货价, QStringLiteral("0.00"));
}

// Each row overwrites one field of an otherwise valid record. It names the GoodsField that Check
// must blame and the exact message, or None with an empty message when the record passes. Length
// rows count characters as the server does, not UTF-16 units.
void TestGoodsArchive::saveChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("failedField");
    QTest::addColumn<QString>("message");
    // QTest columns need a registered type, so the enum is stored as int and compared as int in
    // saveChecks.
    const auto F = [](GoodsField g) { return int(g); };
    QTest::newRow("number empty") << "编号" << "  " << F(GoodsField::编号)
                                  << "编号不能为空，系统将自己为你重新分配一个，你也可以自己修改";
    QTest::newRow("name empty") << "名称" << "" << F(GoodsField::名称) << "名称不能为空，请你重新输入";
    QTest::newRow("type empty") << "类型" << " " << F(GoodsField::类型) << "类型不能为空，请您重新输入";
    QTest::newRow("stock empty") << "库存数量" << "" << F(GoodsField::库存数量) << "库存数量不能为空，请您重新输入";
    QTest::newRow("stock not a number") << "库存数量" << "12箱" << F(GoodsField::库存数量)
                                        << "[库存数量]输入的格式有误,必须为数字型,请您重新输入";
    QTest::newRow("purchase empty") << "进货价" << "" << F(GoodsField::进货价) << "进货价不能为空，请您重新输入";
    QTest::newRow("retail empty") << "零售价" << "" << F(GoodsField::零售价) << "零售价不能为空，请您重新输入";
    QTest::newRow("retail not money") << "零售价" << "1.2.3" << F(GoodsField::零售价)
                                      << "[零售价]输入的格式有误,必须为数字型,请您重新输入";
    QTest::newRow("lowest empty") << "最低售价" << "" << F(GoodsField::最低售价) << "最低售价不能为空，请您重新输入";
    // An empty 库存下限 is not an error: Check fills it with "0" (asserted in saveChecks), and the
    // record passes.
    QTest::newRow("minimum stock empty is 0") << "库存下限" << "" << F(GoodsField::None) << "";
    // This number is seeded as an existing goods row by saveChecks, so the row tests the
    // uniqueness check, not the format checks.
    QTest::newRow("number taken") << "编号" << "00019999999" << F(GoodsField::编号) << "该编号已经存在，请输入新的编号";
    // Prices are not compared with each other.
    QTest::newRow("lowest above retail") << "最低售价" << "99" << F(GoodsField::None) << "";
    // A type must be one of "商品类型".
    QTest::newRow("type not a type") << "类型" << "饮品" << F(GoodsField::类型) << "您所输入的商品类型并不存在,请您重新输入";
    // Padding is trimmed before the lookup in 商品类型, so " 饮料 " matches the type the fixture
    // creates.
    QTest::newRow("type padded") << "类型" << " 饮料 " << F(GoodsField::None) << "";
    // Prices are never negative; texts that are not amounts are refused.
    const QString format = QStringLiteral("[%1]输入的格式有误,必须为数字型,请您重新输入");
    QTest::newRow("retail negative") << "零售价" << "-1" << F(GoodsField::零售价) << format.arg("零售价");
    QTest::newRow("lowest negative") << "最低售价" << "-0.01" << F(GoodsField::最低售价) << format.arg("最低售价");
    QTest::newRow("purchase negative") << "进货价" << "-3" << F(GoodsField::进货价) << format.arg("进货价");
    // Zero is accepted; only values below zero and texts that are not plain amounts are refused.
    QTest::newRow("retail zero") << "零售价" << "0" << F(GoodsField::None) << "";
    QTest::newRow("retail with unit") << "零售价" << "50元" << F(GoodsField::零售价) << format.arg("零售价");
    QTest::newRow("retail decimal comma") << "零售价" << "1,5" << F(GoodsField::零售价) << format.arg("零售价");
    QTest::newRow("retail letter O") << "零售价" << "5O" << F(GoodsField::零售价) << format.arg("零售价");
    QTest::newRow("stock not finite") << "库存数量" << "nan" << F(GoodsField::库存数量) << format.arg("库存数量");
    // Texts fit their columns (counted in characters, as the server counts them).
    QTest::newRow("name too long") << "名称" << QString(101, QChar(u'茶')) << F(GoodsField::名称)
                                   << "[名称]最多只能输入100个字符,请您重新输入";
    // 99 BMP characters plus one outside the basic plane make 101 UTF-16 units but 100 characters.
    // That is exactly the 100-character limit, so the row passes, while "name too long" with 101
    // BMP characters is refused.
    QTest::newRow("name at its limit") << "名称" << QString(99, QChar(u'茶')) + QString::fromUtf8("\U00020000")
                                       << F(GoodsField::None) << "";
    QTest::newRow("barcode too long") << "条形码" << QString(51, QChar(u'6')) << F(GoodsField::条形码)
                                      << "[条形码]最多只能输入50个字符,请您重新输入";
    QTest::newRow("supplier too long") << "供应商" << QString(10000, QChar(u'甲')) << F(GoodsField::供应商)
                                       << "[供应商]最多只能输入100个字符,请您重新输入";
    // An embedded NUL and a lone surrogate cannot be stored, and both get the "cannot save"
    // message rather than a length or format one.
    QTest::newRow("name with NUL") << "名称" << QStringLiteral("可乐") + QChar(0) + QStringLiteral("罐") << F(GoodsField::名称)
                                   << "[名称]含有不能保存的字符,请您重新输入";
    QTest::newRow("intro lone surrogate") << "简介" << QStringLiteral("好") + QChar(0xD800) << F(GoodsField::简介)
                                          << "[简介]含有不能保存的字符,请您重新输入";
    // 简介 has no length limit in Check, so 10000 characters pass where the same text in 供应商 is
    // refused.
    QTest::newRow("intro long is fine") << "简介" << QString(10000, QChar(u'甲')) << F(GoodsField::None) << "";
}

void TestGoodsArchive::saveChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, failedField);
    QFETCH(QString, message);
    GoodsFixture f;
    // Seeds the number used by the "number taken" row and the type used by "type padded". The base
    // record built below must itself pass Check, so that only the overwritten field can fail.
    f.addGoods(QStringLiteral("00019999999"), QStringLiteral("已有"));
    f.ensureType(QStringLiteral("饮料"));
    GoodsRecord r = GoodsArchive::NewRecord(f.dm);
    r.名称 = QStringLiteral("矿泉水");
    r.类型 = QStringLiteral("饮料");
    r.零售价 = QStringLiteral("2.50");
    // Maps each data-row field name to the record member it overwrites. A field name missing from
    // this map would yield a null pointer, so every row's field must appear here.
    QHash<QString, QString *> fields{{"编号", &r.编号}, {"名称", &r.名称}, {"类型", &r.类型}, {"库存数量", &r.库存数量},
                                     {"进货价", &r.进货价}, {"零售价", &r.零售价}, {"最低售价", &r.最低售价},
                                     {"库存下限", &r.库存下限}, {"条形码", &r.条形码}, {"供应商", &r.供应商},
                                     {"简介", &r.简介}};
    *fields.value(field) = value;
    // Check returns the first failing field and its message; an empty message with
    // GoodsField::None means the record may be saved.
    const GoodsCheck c = GoodsArchive::Check(f.dm, r);
    QCOMPARE(c.message, message);
    QCOMPARE(int(c.field), failedField);
    // A blank number is not only refused: Check writes a fresh number into the record, in the bare
    // seven-digit form, for the user to accept or edit.
    if (field == QStringLiteral("编号") && value.trimmed().isEmpty())
        QCOMPARE(r.编号, QStringLiteral("0000001"));   // offered without the shop prefix
    // The empty minimum stock is replaced in the record, not only excused, so what gets saved is
    // "0".
    if (field == QStringLiteral("库存下限")) QCOMPARE(r.库存下限, QStringLiteral("0"));
}

// Round trip through Save and Load. Quotes, brackets and parentheses in the name must come back
// unchanged, which shows the values are bound rather than spliced into SQL.
void TestGoodsArchive::storedRowReadsBack()
{
    GoodsFixture f;
    f.ensureType(QStringLiteral("饮料"));
    GoodsRecord r = GoodsArchive::NewRecord(f.dm);
    r.名称 = QStringLiteral("奶茶 \"原味\" [大杯] (热)'");
    r.类型 = QStringLiteral("饮料");
    r.条形码 = QStringLiteral("6901234567892");
    r.库存数量 = QStringLiteral("12.5");
    // Money is stored at two decimals: 3.335 reads back as "3.34" and "6" as "6.00". Stock keeps
    // its own decimals, so "12.5" stays "12.5".
    r.进货价 = QStringLiteral("3.335");
    r.零售价 = QStringLiteral("6");
    r.最低售价 = QStringLiteral("5.5");
    r.是否参与打折 = false;
    QVERIFY(GoodsArchive::Check(f.dm, r).ok());
    const qint64 id = GoodsArchive::Save(f.dm, r).id;
    QVERIFY(id > 0);
    const auto back = GoodsArchive::Load(f.dm.db(), id);
    QVERIFY(back.has_value());
    QCOMPARE(back->名称, r.名称);
    QCOMPARE(back->编号, QStringLiteral("00010000001"));
    QCOMPARE(back->库存数量, QStringLiteral("12.5"));
    QCOMPARE(back->进货价, QStringLiteral("3.34"));
    QCOMPARE(back->零售价, QStringLiteral("6.00"));
    QVERIFY(!back->是否参与打折 && back->是否参与积分 && !back->是否注销);
    QCOMPARE(back->登记日期, QDate::currentDate());
    // The add log line names the number that was actually assigned and the name as given.
    QCOMPARE(f.logLines().last(), QStringLiteral("添加新的[商品信息],;编号：00010000001;名称：") + r.名称);
}

void TestGoodsArchive::duplicateNumberRefused()
{
    GoodsFixture f;
    // Numbers need not follow the generated pattern: "A1" and "B1" are seeded directly through the
    // fixture.
    const qint64 a = f.addGoods(QStringLiteral("A1"), QStringLiteral("甲"));
    f.addGoods(QStringLiteral("B1"), QStringLiteral("乙"));
    // An edited row keeps its own number, but cannot take another's.
    GoodsRecord r = *GoodsArchive::Load(f.dm.db(), a);
    // Loading a row and checking it unchanged passes, so the duplicate test must skip the row's
    // own ID.
    QVERIFY(GoodsArchive::Check(f.dm, r).ok());
    r.编号 = QStringLiteral("B1");
    QCOMPARE(GoodsArchive::Check(f.dm, r).message, GoodsArchive::DuplicateNumberMessage());
    // The database itself refuses a second row with the number.
    QVERIFY(!f.dm.db().tryExec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"类型\") VALUES (?,?,?)"),
                               {QStringLiteral("B1"), QStringLiteral("丙"), QStringLiteral("t")}));
}

// The number is free when Check runs but taken when Save runs. Save must turn the constraint
// failure into the ordinary duplicate result rather than throwing or storing a second row.
void TestGoodsArchive::numberTakenAfterCheck()
{
    GoodsFixture f;
    f.ensureType(QStringLiteral("饮料"));
    GoodsRecord r = GoodsArchive::NewRecord(f.dm);
    r.名称 = QStringLiteral("甲");
    r.类型 = QStringLiteral("饮料");
    QVERIFY(GoodsArchive::Check(f.dm, r).ok());
    // Another workstation stores the same number between check and save.
    auto other = f.db.openAnother();
    // The insert goes through a second connection, which stands in for another workstation
    // committing between the two calls.
    other->exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"类型\") VALUES (?,?,?)"),
                {r.编号, QStringLiteral("别处"), QStringLiteral("t")});
    const int logBefore = int(f.logLines().size());
    const GoodsArchive::SaveResult res = GoodsArchive::Save(f.dm, r);
    // Save reports failure with id 0 and a GoodsCheck blaming 编号, the same message Check would
    // give, so the dialog can handle both paths alike.
    QCOMPARE(res.id, qint64(0));
    QCOMPARE(res.check.message, GoodsArchive::DuplicateNumberMessage());
    QCOMPARE(int(res.check.field), int(GoodsField::编号));
    // Only the other workstation's row exists, and no log line was written for the failed save.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 1);
    QCOMPARE(int(f.logLines().size()), logBefore);
}

// Each row changes part of the identity of goods G1 (number, name, type); "all" changes every part
// at once. The name row packs quotes, brackets and parentheses to show the rewrite binds its
// values.
void TestGoodsArchive::cascadeRewritesExactMatches_data()
{
    QTest::addColumn<QString>("newNo");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("newType");
    QTest::newRow("name") << "G1" << "可乐 'zero' [罐] (330ml)\"" << "饮料";
    QTest::newRow("number") << "G1-new" << "可乐" << "饮料";
    QTest::newRow("type") << "G1" << "可乐" << "汽水";
    QTest::newRow("all") << "G9" << "百事" << "汽水";
}

// Copies in the three movement tables follow a save only when both their 商品编号 and 商品名称 equal the
// row's old values exactly. Copies that differ in name, in number, or only in letter case stay as
// they were.
void TestGoodsArchive::cascadeRewritesExactMatches()
{
    QFETCH(QString, newNo);
    QFETCH(QString, newName);
    QFETCH(QString, newType);
    GoodsFixture f;
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"));
    // A second goods row with the same name but number "G10" shows that matching is not by name
    // alone or by prefix.
    f.addGoods(QStringLiteral("G10"), QStringLiteral("可乐"));
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐"));             // follows
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐（旧）"));        // other name: stays
    f.addCopies(QStringLiteral("G10"), QStringLiteral("可乐"));            // other number: stays
    f.addCopies(QStringLiteral("g1"), QStringLiteral("可乐"));             // other case: stays
    GoodsRecord r = *GoodsArchive::Load(f.dm.db(), id);
    r.编号 = newNo;
    r.名称 = newName;
    r.类型 = newType;
    // The barcode changes too, and it travels with the moved copy. The copy format is
    // number|name|type|barcode.
    r.条形码 = QStringLiteral("123");
    f.ensureType(newType);
    QVERIFY(GoodsArchive::Check(f.dm, r).ok());
    QCOMPARE(GoodsArchive::Save(f.dm, r).id, id);
    // For "number", the moved copy reads "G1-new|可乐|饮料|123", and the three untouched copies keep
    // type 饮料 and an empty barcode.
    const QString moved = newNo + QLatin1Char('|') + newName + QLatin1Char('|') + newType + QStringLiteral("|123");
    const QStringList expected{moved, QStringLiteral("G1|可乐（旧）|饮料|"), QStringLiteral("G10|可乐|饮料|"),
                               QStringLiteral("g1|可乐|饮料|")};
    for (const char *t : {"销售单信息", "商品进货信息", "商品报损"}) QCOMPARE(f.copies(QString::fromUtf8(t)), expected);
    // The edit log line uses the new number and name.
    QCOMPARE(f.logLines().last(), QStringLiteral("修改[商品信息],;编号：") + newNo + QStringLiteral(";名称：") + newName);
}

// When number, name and type are all unchanged, the copies are not touched at all. The barcode
// "old" survives even though it differs from the goods row's.
void TestGoodsArchive::unchangedIdentityLeavesCopies()
{
    GoodsFixture f;
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"));
    // A copy whose barcode differs from the goods row: untouched when only
    // the price changes.
    f.dm.db().exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"商品编号\",\"商品名称\",\"商品类型\",\"商品条形码\") VALUES (?,?,?,?)"),
                   {QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("饮料"), QStringLiteral("old")});
    GoodsRecord r = *GoodsArchive::Load(f.dm.db(), id);
    r.零售价 = QStringLiteral("9.90");
    // Only the price changed, so this save takes the path that leaves the copies alone, yet the
    // new price is still stored.
    QVERIFY(GoodsArchive::Save(f.dm, r).id == id);
    QCOMPARE(f.copies(QStringLiteral("销售单信息")), QStringList{QStringLiteral("G1|可乐|饮料|old")});
    QCOMPARE(GoodsArchive::Load(f.dm.db(), id)->零售价, QStringLiteral("9.90"));
}

// Save runs the row update and every copy rewrite in one transaction. A failure in any table rolls
// back the price change, all the copy rewrites and the log line together.
void TestGoodsArchive::failingTableUndoesEverything()
{
    GoodsFixture f;
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"));
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐"));
    // A table holding the goods that refuses the new name.
    Database &db = f.dm.db();
    // The CHECK constraint makes this table refuse exactly the new name "百事". It holds the same
    // 商品编号 and 商品名称 columns as the movement tables, so the cascade tries to rewrite it.
    db.exec(QStringLiteral("CREATE TABLE \"zz_refuses\" (\"ID\" INTEGER PRIMARY KEY, \"商品编号\" VARCHAR(50), "
                           "\"商品名称\" VARCHAR(255) CHECK (\"商品名称\" <> '百事'))"));
    // Lets the database object see the table just created. Without this call the cascade would not
    // include it, and the save would succeed.
    db.invalidateCatalogue();
    db.exec(QStringLiteral("INSERT INTO \"zz_refuses\" (\"ID\",\"商品编号\",\"商品名称\") VALUES (1,?,?)"),
            {QStringLiteral("G1"), QStringLiteral("可乐")});
    const QStringList logBefore = f.logLines();
    GoodsRecord r = *GoodsArchive::Load(db, id);
    r.名称 = QStringLiteral("百事");
    r.零售价 = QStringLiteral("7");
    QVERIFY(GoodsArchive::Check(f.dm, r).ok());
    // The refused write surfaces as a ZvError thrown from Save, not as a GoodsCheck result.
    bool raised = false;
    try {
        GoodsArchive::Save(f.dm, r);
    } catch (const ZvError &) {
        raised = true;
    }
    QVERIFY(raised);
    // No transaction is left open after the throw.
    QCOMPARE(db.transactionDepth(), 0);
    const auto back = GoodsArchive::Load(db, id);
    QCOMPARE(back->名称, QStringLiteral("可乐"));
    // The price edit made together with the rename was rolled back as well, so the stored price is
    // still the fixture's "0.00".
    QCOMPARE(back->零售价, QStringLiteral("0.00"));
    for (const char *t : {"销售单信息", "商品进货信息", "商品报损"})
        QCOMPARE(f.copies(QString::fromUtf8(t)), QStringList{QStringLiteral("G1|可乐|饮料|")});
    QCOMPARE(f.logLines(), logBefore);
}

void TestGoodsArchive::deleteWritesLog()
{
    GoodsFixture f;
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"));
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐"));
    // Delete is keyed by ID; the number and name in the GoodsKey are what the log line names.
    GoodsArchive::Delete(f.dm, {id, QStringLiteral("G1"), QStringLiteral("可乐")});
    QVERIFY(!GoodsArchive::Load(f.dm.db(), id));
    QCOMPARE(f.logLines().last(), QStringLiteral("删除[商品信息],;编号：G1;名称：可乐"));
    // The copy in 销售单信息 survives the delete, since rows that refer to the goods do not block it.
    QCOMPARE(f.copies(QStringLiteral("销售单信息")).size(), 1);   // references are not checked
}

// Cancelling takes a list of keys and writes one log line per key, in the order given. Restoring
// uses the same call with false and a different log verb.
void TestGoodsArchive::cancelAndRestore()
{
    GoodsFixture f;
    QList<GoodsKey> keys;
    for (const char *n : {"甲", "乙", "丙"}) {
        const QString name = QString::fromUtf8(n);
        keys << GoodsKey{f.addGoods(QStringLiteral("N-") + name, name), QStringLiteral("N-") + name, name};
    }
    // A fourth row, never picked, shows that only the listed rows change: the cancelled count is
    // 3, not 4.
    f.addGoods(QStringLiteral("N-丁"), QStringLiteral("丁"));
    // Picked out of creation order, so the three log lines must come out 丙, 甲, 乙.
    const QList<GoodsKey> picked{keys[2], keys[0], keys[1]};
    GoodsArchive::SetCancelled(f.dm, picked, true);
    QStringList tail = f.logLines().mid(f.logLines().size() - 3);
    QCOMPARE(tail, (QStringList{"注销[商品信息],;编号：N-丙;名称：丙", "注销[商品信息],;编号：N-甲;名称：甲",
                                "注销[商品信息],;编号：N-乙;名称：乙"}));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=?"), {true}).toInt(), 3);
    GoodsArchive::SetCancelled(f.dm, {keys[0]}, false);
    QCOMPARE(f.logLines().last(), QStringLiteral("注销恢复[商品信息],;编号：N-甲;名称：甲"));
    QVERIFY(!GoodsArchive::Load(f.dm.db(), keys[0].id)->是否注销);
    QVERIFY(GoodsArchive::Load(f.dm.db(), keys[1].id)->是否注销);
}

// Each lookup category has its own messages and add-log wording; the name column it checks comes
// from GoodsCategories::Info.
void TestGoodsArchive::categoryChecks_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("emptyMessage");
    QTest::addColumn<QString>("duplicateMessage");
    QTest::addColumn<QString>("addLog");
    QTest::newRow("goods type") << int(GoodsCategory::GoodsType) << "商品类型不能为空，请你重新输入"
                                << "该商品类型名称已经存在，请你重新输入" << "添加新的[商品类型],类型名称：";
    QTest::newRow("origin") << int(GoodsCategory::Origin) << "产地类型名称不能为空，请你重新输入"
                            << "该产地类型名称已经存在，请你重新输入" << "添加新的[产地类型],类型名称：";
    QTest::newRow("position") << int(GoodsCategory::Position) << "货位名称不能为空，请你重新输入"
                              << "该货位名称已经存在，请你重新输入" << "添加新的[货位类型],类型名称：";
    QTest::newRow("supplier") << int(GoodsCategory::Supplier) << "供应商名称不能为空，请你重新输入"
                              << "该供应商名称已经存在，请你重新输入" << "添加新的[供货商信息],名称：";
}

// Category Save returns an empty string on success or the message to show. On success it fills the
// row's id.
void TestGoodsArchive::categoryChecks()
{
    QFETCH(int, category);
    QFETCH(QString, emptyMessage);
    QFETCH(QString, duplicateMessage);
    QFETCH(QString, addLog);
    GoodsFixture f;
    const auto c = GoodsCategory(category);
    const QString col = GoodsCategories::Info(c).nameColumn;
    CategoryRow empty;
    // Blank names are refused before the length and character checks.
    empty.values[col] = QStringLiteral("  ");
    QCOMPARE(GoodsCategories::Save(f.dm, c, empty), emptyMessage);
    // A name the column cannot hold, or a character no column takes, is refused by name.
    CategoryRow tooLong;
    tooLong.values[col] = QString(101, QChar(u'名'));
    QCOMPARE(GoodsCategories::Save(f.dm, c, tooLong), QStringLiteral("[%1]最多只能输入100个字符,请您重新输入").arg(col));
    CategoryRow nul;
    nul.values[col] = QStringLiteral("甲") + QChar(0);
    QCOMPARE(GoodsCategories::Save(f.dm, c, nul), QStringLiteral("[%1]含有不能保存的字符,请您重新输入").arg(col));
    // None of the three refused saves stored a row.
    QCOMPARE(GoodsCategories::List(f.dm.db(), c).size(), 0);
    CategoryRow a;
    // Surrounding spaces are trimmed before storing and logging, while the quote and brackets are
    // kept as given.
    a.values[col] = QStringLiteral(" 甲'[1] ");
    QCOMPARE(GoodsCategories::Save(f.dm, c, a), QString());
    QVERIFY(a.id > 0);
    QCOMPARE(f.logLines().last(), addLog + QStringLiteral("甲'[1]"));
    CategoryRow again;
    again.values[col] = QStringLiteral("甲'[1]");
    // A new row with a stored name is refused; the comparison uses the trimmed form.
    QCOMPARE(GoodsCategories::Save(f.dm, c, again), duplicateMessage);
    CategoryRow b;
    b.values[col] = QStringLiteral("乙");
    QCOMPARE(GoodsCategories::Save(f.dm, c, b), QString());
    // An edited row cannot take another row's name either.
    b.values[col] = QStringLiteral("甲'[1]");
    // Renaming b to a's name is refused, so the duplicate check covers edits as well as inserts
    // and skips only the row's own id.
    QCOMPARE(GoodsCategories::Save(f.dm, c, b), duplicateMessage);
    QCOMPARE(GoodsCategories::Names(f.dm.db(), c), (QStringList{"甲'[1]", "乙"}));
    GoodsCategories::Delete(f.dm, c, a);
    QCOMPARE(GoodsCategories::Names(f.dm.db(), c), QStringList{"乙"});
    // The delete log line ends with the category's column name and the deleted name.
    QVERIFY(f.logLines().last().endsWith(QStringLiteral("，") + col + QStringLiteral("：甲'[1]")));
}

// Each goods type has a row in 销售分类打折信息 carrying its discount rate. Adding a type creates that row
// at 100; renaming the type renames the row, keeping the rate; deleting the type removes it.
void TestGoodsArchive::goodsTypeKeepsDiscountRows()
{
    GoodsFixture f;
    const auto T = GoodsCategory::GoodsType;
    auto discount = [&] {
        QStringList r;
        // Formats each discount row as name=rate; QString::number prints 100.0 as "100".
        QSqlQuery q = f.dm.db().exec(QStringLiteral("SELECT \"类型名称\",\"打折率\" FROM \"销售分类打折信息\" ORDER BY \"ID\""));
        while (q.next()) r << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toDouble());
        return r;
    };
    CategoryRow x;
    x.values[QStringLiteral("类型名称")] = QStringLiteral("X");
    QCOMPARE(GoodsCategories::Save(f.dm, T, x), QString());
    QCOMPARE(discount(), QStringList{"X=100"});
    // The rate edited elsewhere survives a rename.
    f.dm.db().exec(QStringLiteral("UPDATE \"销售分类打折信息\" SET \"打折率\"=85"));
    const qint64 g = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("X"));
    // Type "X2" begins with "X", so an exact-match rename must leave it alone.
    f.addGoods(QStringLiteral("G2"), QStringLiteral("雪碧"), QStringLiteral("X2"));
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("X"));
    x.values[QStringLiteral("类型名称")] = QStringLiteral("Y");
    QCOMPARE(GoodsCategories::Save(f.dm, T, x), QString());
    QCOMPARE(discount(), QStringList{"Y=85"});
    // The rename is carried into 商品档案 and into the copies of the three movement tables, but only
    // where the type equals "X".
    QCOMPARE(GoodsArchive::Load(f.dm.db(), g)->类型, QStringLiteral("Y"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT \"类型\" FROM \"商品档案\" WHERE \"编号\"='G2'")).toString(), QStringLiteral("X2"));
    for (const char *t : {"销售单信息", "商品进货信息", "商品报损"})
        QCOMPARE(f.copies(QString::fromUtf8(t)), QStringList{QStringLiteral("G1|可乐|Y|")});
    QCOMPARE(f.logLines().last(), QStringLiteral("修改[商品类型]信息,类型名称：Y"));
    GoodsCategories::Delete(f.dm, T, x);
    QCOMPARE(discount(), QStringList{});
    // Deleting a type does not clear the goods that use it; only the type row and its discount row
    // go.
    QCOMPARE(GoodsArchive::Load(f.dm.db(), g)->类型, QStringLiteral("Y"));   // goods keep their type
    QCOMPARE(f.logLines().last(), QStringLiteral("删除[商品类型]，类型名称：Y"));
}

// A type row inserted without its discount row gets one on its first rename, at rate 100. The
// count of 1 shows that no second row is added beside it.
void TestGoodsArchive::goodsTypeRenameCreatesMissingDiscountRow()
{
    GoodsFixture f;
    f.dm.db().exec(QStringLiteral("INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('X')"));
    CategoryRow x = GoodsCategories::List(f.dm.db(), GoodsCategory::GoodsType).first();
    x.values[QStringLiteral("类型名称")] = QStringLiteral("Y");
    QCOMPARE(GoodsCategories::Save(f.dm, GoodsCategory::GoodsType, x), QString());
    QCOMPARE(f.scalar(QStringLiteral("SELECT \"打折率\" FROM \"销售分类打折信息\" WHERE \"类型名称\"='Y'")).toDouble(), 100.0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售分类打折信息\"")).toInt(), 1);
}

// Each row pairs a category with the 商品档案 column that holds its names.
void TestGoodsArchive::renameCarriedToReferringColumns_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("column");
    QTest::newRow("origin") << int(GoodsCategory::Origin) << "产地";
    QTest::newRow("position") << int(GoodsCategory::Position) << "货位";
    QTest::newRow("supplier") << int(GoodsCategory::Supplier) << "供应商";
}

// Renaming an origin, position or supplier rewrites the goods rows whose column equals the old
// name exactly. "甲公司分部" starts with the old name and must stay.
void TestGoodsArchive::renameCarriedToReferringColumns()
{
    QFETCH(int, category);
    QFETCH(QString, column);
    GoodsFixture f;
    const auto c = GoodsCategory(category);
    const QString nameCol = GoodsCategories::Info(c).nameColumn;
    CategoryRow row;
    row.values[nameCol] = QStringLiteral("甲公司");
    QCOMPARE(GoodsCategories::Save(f.dm, c, row), QString());
    const qint64 g = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"));
    f.addGoods(QStringLiteral("G2"), QStringLiteral("雪碧"));
    Database &db = f.dm.db();
    // The column name comes from the data row and is quoted with Dialect::quoteIdent, since it
    // cannot be bound as a parameter.
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET %1=? WHERE \"ID\"=?").arg(Dialect::quoteIdent(column)),
            {QStringLiteral("甲公司"), g});
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET %1=? WHERE \"ID\"<>?").arg(Dialect::quoteIdent(column)),
            {QStringLiteral("甲公司分部"), g});
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐"));   // stock-in row with 供应商 甲公司
    row.values[nameCol] = QStringLiteral("乙公司");
    QCOMPARE(GoodsCategories::Save(f.dm, c, row), QString());
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM \"商品档案\" ORDER BY \"ID\"").arg(Dialect::quoteIdent(column)));
    QStringList values;
    while (q.next()) values << q.value(0).toString();
    QCOMPARE(values, (QStringList{"乙公司", "甲公司分部"}));
    // 商品进货信息 keeps a 供应商 column of its own, which only a supplier rename rewrites; origin and
    // position renames leave it at "甲公司".
    if (c == GoodsCategory::Supplier)
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"供应商\" FROM \"商品进货信息\"")).toString(), QStringLiteral("乙公司"));
    else
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"供应商\" FROM \"商品进货信息\"")).toString(), QStringLiteral("甲公司"));
}

// Defines main for the suite without a GUI application; the slot bodies below still belong to the
// class declared above.
QTEST_GUILESS_MAIN(TestGoodsArchive)
namespace {
// The goods window's figures for the goods of one type, through the list
// (count, key range, "库存总值:" and the other sums) ...
QStringList listFigures(Database &db, const QString &type)
{
    // Runs the paged list as the goods window does: its parameterised query, filtered to one type
    // and ordered by number.
    TPageShow p;
    p.AdoConnection = &db;
    p.AntSqlStr = QStringLiteral("select * from \"商品档案\" where \"类型\"=? order by \"编号\"");
    p.AntParams = {type};
    // CountWithSums returns one formatted sum per item of ListSums(true). AllCount, MinKey and
    // MaxKey are appended so that count and key range are compared too.
    QStringList r = p.CountWithSums(GoodsArchive::ListSums(true));
    r << QString::number(p.AllCount) << QString::number(p.MinKey) << QString::number(p.MaxKey);
    return r;
}
// ... and summed over the rows by a plain statement.
QStringList rowFigures(Database &db, const QString &type)
{
    // Column i of this statement is paired with item i of ListSums(true) for formatting, so its
    // first five sums follow that list's order. Columns 5 to 7 are the count and the ID range.
    const RowSet rs = db.fetch(QStringLiteral("SELECT sum(\"库存数量\"), sum(\"库存数量\"*\"进货价\"), sum(\"库存数量\"*\"零售价\"), "
                                              "sum(\"进货数量\"), sum(\"进货总额\"), count(*), min(\"ID\"), max(\"ID\") "
                                              "FROM \"商品档案\" WHERE \"类型\"=?"),
                               {type});
    const auto &row = rs.rows[0];
    const qint64 n = row[5].toLongLong();
    QStringList r;
    const QStringList items = GoodsArchive::ListSums(true).split(QLatin1Char('|'));
    // With no rows the sums are NULL, so "0" is written instead. The key range becomes -1, which
    // is what the list is expected to report for an empty group.
    for (int i = 0; i < 5; ++i)
        r << (n == 0 ? QStringLiteral("0") : TPageShow::FormatSum(row[i], TPageShow::IsMoneyColumn(items[i])));
    r << QString::number(n) << QString::number(n ? row[6].toLongLong() : -1) << QString::number(n ? row[7].toLongLong() : -1);
    return r;
}
} // namespace

// The figures of one type are kept by triggers: every kind of change,
// committed, rolled back or made by two workstations at once, leaves them
// equal to the rows' sums, and the list reads them from there.
void TestGoodsArchive::typeTotalsFollowEveryChange()
{
    GoodsFixture f;
    Database &db = f.dm.db();
    // One type contains a quote and parentheses, to test quoting in the kept totals. "无货" never
    // receives a row, so it tests the empty group.
    const QStringList types{QStringLiteral("乳制品"), QStringLiteral("饮料"), QStringLiteral("O'Brien (进口)"), QStringLiteral("无货")};
    const auto check = [&](const char *step) {
        for (const QString &t : types) {
            schema::KeptFigures k;
            // ReadKeptGroupTotals returns false when there are no kept figures for the group. Each
            // step requires that they exist and that the list agrees with a fresh sum over the
            // rows.
            QVERIFY2(schema::ReadKeptGroupTotals(db, QStringLiteral("商品档案"), QStringLiteral("类型"), t,
                                                 GoodsArchive::ListSums(true).split(QLatin1Char('|')), &k),
                     step);
            QCOMPARE(listFigures(db, t), rowFigures(db, t));
        }
    };
    // 进货数量 is given the stock value and 进货总额 a fixed 10.10, so all five listed sums move with
    // every insert.
    const auto add = [&](const QString &no, const QVariant &type, const QVariant &stock, const QVariant &cost, const QVariant &price) {
        db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"类型\",\"库存数量\",\"进货价\",\"零售价\",\"进货数量\",\"进货总额\") "
                               "VALUES (?,?,?,?,?,?,?,?)"),
                {no, no, type, stock, cost, price, stock, QStringLiteral("10.10")});
    };
    check("empty");
    for (int i = 0; i < 12; ++i)
        add(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), types[i % 3], 0.5 * i, QStringLiteral("1.35"), QStringLiteral("2.05"));
    // A row with no type, and a 乳制品 row with NULL stock and purchase price. The triggers must skip
    // the first and treat the NULLs in the second as SQL sums do.
    add(QStringLiteral("N1"), QVariant(), 7, QStringLiteral("1"), QStringLiteral("2"));
    add(QStringLiteral("Z1"), types[0], QVariant(), QVariant(), QStringLiteral("3.3"));
    check("inserted");

    // Each statement hits a different case: stock change within a type, move between types, move
    // to NULL, move from NULL with a price change, a change to no summed column, and deletes.
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = \"库存数量\" - 1.25 WHERE \"编号\" LIKE 'G0%'"));
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"类型\" = ? WHERE \"编号\" IN ('G01','G04')"), {types[1]});
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"类型\" = NULL WHERE \"编号\" = 'G02'"));
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"类型\" = ?, \"零售价\" = 9.99 WHERE \"编号\" = 'N1'"), {types[2]});
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"名称\" = 'renamed' WHERE \"编号\" = 'G05'"));
    db.exec(QStringLiteral("DELETE FROM \"商品档案\" WHERE \"编号\" IN ('G06','G07')"));
    check("changed");

    {
        // Leaving the scope without commit rolls back the insert and the type change, and the kept
        // totals must roll back with them.
        Transaction tx(db);
        add(QStringLiteral("X"), types[0], 1000, QStringLiteral("1.11"), QStringLiteral("2.22"));
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"类型\" = ?"), {types[1]});
        // (no commit: rolled back)
    }
    check("rolled back");

    // Two workstations change goods of the same type at once (SQLite has one
    // writer at a time: there the second follows the first).
    std::unique_ptr<Database> other = f.db.openAnother();
    {
        // On PostgreSQL both transactions are open at once and A commits after B. Elsewhere A
        // commits first, because SQLite takes one writer at a time.
        const bool together = db.engine() == Engine::PostgreSQL;
        Transaction a(db);
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = \"库存数量\" + 3 WHERE \"编号\" = 'G00'"));
        if (!together) a.commit();
        Transaction b(*other);
        // G03 leaves its type and changes stock in one statement, so two groups' figures change
        // inside B's transaction.
        other->exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = \"库存数量\" + 5, \"类型\" = ? WHERE \"编号\" = 'G03'"),
                    {types[2]});
        other->exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"类型\",\"库存数量\",\"进货价\") VALUES ('Y','Y',?,2,'4.5')"),
                    {types[0]});
        b.commit();
        if (together) a.commit();
    }
    check("two workstations");

    // Without the triggers (before a bulk load) the rows are summed; the
    // figures come back counted from the rows.
    schema::DropKeptTotals(db);
    schema::KeptFigures k;
    QVERIFY(!schema::ReadKeptGroupTotals(db, QStringLiteral("商品档案"), QStringLiteral("类型"), types[0], {QStringLiteral("库存数量")}, &k));
    for (const QString &t : types) QCOMPARE(listFigures(db, t), rowFigures(db, t));
    add(QStringLiteral("L1"), types[1], 4, QStringLiteral("2"), QStringLiteral("3"));
    // EnsureKeptTotals restores the triggers and recounts from the rows, so L1 is included in the
    // check that follows.
    schema::EnsureKeptTotals(db);
    check("counted again");
}

// Workstation B opens goods G1 in its dialog; workstation A (its own
// connection and data module) saves the same row; then B saves. Fields
// changed on one side only are both kept; a field both changed is refused
// to B, which stores nothing; the copies keep A's identity.
void TestGoodsArchive::twoWorkstationsEditOneRow_data()
{
    // An empty aField means A deletes the row instead of editing it.
    QTest::addColumn<QString>("aField");   // what A changes
    QTest::addColumn<QString>("bField");   // what B changes
    QTest::addColumn<bool>("bStored");
    QTest::newRow("A renames, B prices") << "名称" << "零售价" << true;
    QTest::newRow("A prices, B renames") << "零售价" << "名称" << true;
    QTest::newRow("both rename") << "名称" << "名称" << false;
    QTest::newRow("both price") << "零售价" << "零售价" << false;
    QTest::newRow("A renumbers, B changes supplier") << "编号" << "供应商" << true;
    QTest::newRow("A deletes") << "" << "零售价" << false;
}

// Save takes the record as first read as a third argument. It compares that snapshot with the
// stored row and with the edited record to decide per field whether B's save may go through.
void TestGoodsArchive::twoWorkstationsEditOneRow()
{
    QFETCH(QString, aField);
    QFETCH(QString, bField);
    QFETCH(bool, bStored);
    GoodsFixture f;
    // Seeds G1 with type 饮料, stock 10 and price "3.00"; the empty fourth argument leaves that
    // parameter empty.
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("饮料"), QString(), 10,
                                 QStringLiteral("3.00"));
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐"));
    // Workstation a has its own connection and data module, so its saves are those of another
    // user.
    GoodsFixture::Workstation a(f);
    const auto change = [](GoodsRecord &r, const QString &field, const QString &side) {
        // Changing the same field gives different values per side, such as "可乐A" and "可乐B", so a
        // lost or overwritten change is visible.
        if (field == QStringLiteral("名称")) r.名称 = QStringLiteral("可乐") + side;
        else if (field == QStringLiteral("零售价")) r.零售价 = side == QStringLiteral("A") ? QStringLiteral("3.50") : QStringLiteral("4.00");
        else if (field == QStringLiteral("编号")) r.编号 = QStringLiteral("G1-") + side;
        else if (field == QStringLiteral("供应商")) r.供应商 = QStringLiteral("供应商") + side;
    };
    // B opens the dialog.
    const GoodsRecord bRead = *GoodsArchive::Load(f.dm.db(), id);
    // A saves meanwhile (or deletes the row).
    if (aField.isEmpty()) {
        GoodsArchive::Delete(a.dm, {id, QStringLiteral("G1"), QStringLiteral("可乐")});
    } else {
        const GoodsRecord aRead = *GoodsArchive::Load(a.dm.db(), id);
        GoodsRecord aRec = aRead;
        change(aRec, aField, QStringLiteral("A"));
        QVERIFY(GoodsArchive::Check(a.dm, aRec).ok());
        // A passes its own snapshot too, and since nothing changed under A its save must succeed.
        QVERIFY(GoodsArchive::Save(a.dm, aRec, &aRead).check.ok());
    }
    const GoodsRecord afterA = aField.isEmpty() ? GoodsRecord() : *GoodsArchive::Load(f.dm.db(), id);
    const QStringList copiesAfterA = f.copies(QStringLiteral("销售单信息"));
    const int logBefore = int(f.logLines().size());
    // B saves what it changed.
    GoodsRecord bRec = bRead;
    change(bRec, bField, QStringLiteral("B"));
    QVERIFY(GoodsArchive::Check(f.dm, bRec).ok());
    // Only the fields B changed against bRead are written. A field that A changed too makes the
    // whole save fail, with nothing stored.
    const GoodsArchive::SaveResult res = GoodsArchive::Save(f.dm, bRec, &bRead);
    QCOMPARE(res.check.ok(), bStored);
    QCOMPARE(int(f.logLines().size()), logBefore + (bStored ? 1 : 0));
    if (aField.isEmpty()) {
        // After A's delete, Save reports gone with its own message and does not recreate the row.
        QVERIFY(res.gone);
        QCOMPARE(res.check.message, QStringLiteral("该商品已经被删除"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 0);
        return;
    }
    const GoodsRecord now = *GoodsArchive::Load(f.dm.db(), id);
    if (!bStored) {
        // Both sides changed the same field, so the result is flagged changedMeanwhile, B writes
        // nothing, and the copies stay as A left them.
        QVERIFY(res.changedMeanwhile);
        QCOMPARE(res.check.message, GoodsArchive::ChangedMeanwhileMessage());
        // Nothing of B's is written: the row is A's.
        QCOMPARE(now.名称, afterA.名称);
        QCOMPARE(now.零售价, afterA.零售价);
        QCOMPARE(now.编号, afterA.编号);
        QCOMPARE(f.copies(QStringLiteral("销售单信息")), copiesAfterA);
        return;
    }
    // Both changes are there, each written once.
    GoodsRecord expected = bRead;
    change(expected, aField, QStringLiteral("A"));
    change(expected, bField, QStringLiteral("B"));
    QCOMPARE(now.名称, expected.名称);
    QCOMPARE(now.编号, expected.编号);
    // Stored prices come back in money form, so the typed value is normalised the same way before
    // comparing.
    QCOMPARE(now.零售价, Money::fromString(expected.零售价).toString());
    QCOMPARE(now.供应商, expected.供应商);
    // Neither side touched stock, and it stays at the seeded 10.
    QCOMPARE(now.库存数量, QStringLiteral("10"));
    // The copies hold the row's identity as it is now: A's rename or
    // renumbering is not carried back by B's save.
    QCOMPARE(f.copies(QStringLiteral("销售单信息")),
             QStringList{now.编号 + QLatin1Char('|') + now.名称 + QStringLiteral("|饮料|")});
    // B's log line names the row as it is stored, not as B read it.
    QCOMPARE(f.logLines().last(), QStringLiteral("修改[商品信息],;编号：") + now.编号 + QStringLiteral(";名称：") + now.名称);
}

// The dialog shows stock 10; a till sells 3 and a stock-in adds 20 on
// another connection before the dialog is saved.
void TestGoodsArchive::stockKeepsMovementsPostedMeanwhile_data()
{
    // The expected stock is the stored value plus the change typed in the dialog. After the sale
    // and stock-in the row holds 10 - 3 + 20 = 27; typing 15 adds 5 to give 32, and typing 0
    // subtracts 10 to give 17.
    QTest::addColumn<QString>("typedStock");
    QTest::addColumn<double>("expected");
    QTest::newRow("price edited, stock untouched") << "10" << 27.0;
    QTest::newRow("stock corrected up by 5") << "15" << 32.0;
    QTest::newRow("stock corrected down to 0") << "0" << 17.0;
    QTest::newRow("stock typed as decimal") << "10.5" << 27.5;
}

// Save writes stock as a change against the snapshot's value rather than as a replacement.
// Movements posted by other connections after the dialog was read therefore survive.
void TestGoodsArchive::stockKeepsMovementsPostedMeanwhile()
{
    QFETCH(QString, typedStock);
    QFETCH(double, expected);
    GoodsFixture f;
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("饮料"), QString(), 10,
                                 QStringLiteral("3.00"));
    const GoodsRecord read = *GoodsArchive::Load(f.dm.db(), id);
    QCOMPARE(read.库存数量, QStringLiteral("10"));
    auto other = f.db.openAnother();
    {
        // A sale and a stock-in as the till and the stock window post them.
        Transaction tx(*other);
        other->exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-?,\"销售数量\"=\"销售数量\"+? WHERE \"ID\"=?"),
                    {3, 3, id});
        other->exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"+?,\"进货数量\"=\"进货数量\"+? WHERE \"ID\"=?"),
                    {20, 20, id});
        tx.commit();
    }
    GoodsRecord r = read;
    r.零售价 = QStringLiteral("3.20");
    r.库存数量 = typedStock;
    QVERIFY(GoodsArchive::Check(f.dm, r).ok());
    QVERIFY(GoodsArchive::Save(f.dm, r, &read).check.ok());
    const GoodsRecord now = *GoodsArchive::Load(f.dm.db(), id);
    QCOMPARE(now.库存数量.toDouble(), expected);
    // The sold and stocked-in counters are left as the other connection set them; the save writes
    // neither.
    QCOMPARE(now.销售数量, 3.0);
    QCOMPARE(now.进货数量, 20.0);
    QCOMPARE(now.零售价, QStringLiteral("3.20"));
}

// The lookup editors of the goods archive: B edits a row that A renamed or
// deleted meanwhile; B's change of another column of the row is kept.
void TestGoodsArchive::categoryEditMeetsAnotherWorkstation_data()
{
    // "stored" means B's save succeeds, "changed" means it is refused because the name changed
    // meanwhile, and "gone" means the row was deleted.
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("bColumn");
    QTest::addColumn<QString>("expected");   // "stored", "changed", "gone"
    QTest::newRow("type renamed twice") << int(GoodsCategory::GoodsType) << "类型名称" << "changed";
    QTest::newRow("origin renamed twice") << int(GoodsCategory::Origin) << "类型名称" << "changed";
    QTest::newRow("supplier renamed twice") << int(GoodsCategory::Supplier) << "名称" << "changed";
    QTest::newRow("supplier renamed, B phone") << int(GoodsCategory::Supplier) << "联系电话" << "stored";
    QTest::newRow("position deleted") << int(GoodsCategory::Position) << "类型名称" << "gone";
}

// Category Save takes the row as read, like GoodsArchive::Save. It refuses B's save only when B's
// changed column was also changed meanwhile, or when the row is gone.
void TestGoodsArchive::categoryEditMeetsAnotherWorkstation()
{
    QFETCH(int, category);
    QFETCH(QString, bColumn);
    QFETCH(QString, expected);
    GoodsFixture f;
    const auto c = GoodsCategory(category);
    const QString nameCol = GoodsCategories::Info(c).nameColumn;
    CategoryRow row;
    row.values[nameCol] = QStringLiteral("原名");
    QVERIFY(GoodsCategories::Save(f.dm, c, row).isEmpty());
    GoodsFixture::Workstation a(f);
    // B's snapshot is taken before A acts; A's own save uses the same snapshot, which still
    // matches the stored row at that moment.
    const CategoryRow bRead = GoodsCategories::List(f.dm.db(), c).first();
    if (expected == QStringLiteral("gone")) {
        GoodsCategories::Delete(a.dm, c, bRead);
    } else {
        CategoryRow aRow = bRead;
        aRow.values[nameCol] = QStringLiteral("A名");
        QVERIFY(GoodsCategories::Save(a.dm, c, aRow, &bRead).isEmpty());
    }
    CategoryRow bRow = bRead;
    // In the "changed" rows, bColumn is the name column A just renamed. In "supplier renamed, B
    // phone" it is a different column, so B's change can be kept.
    bRow.values[bColumn] = QStringLiteral("B值");
    const QString message = GoodsCategories::Save(f.dm, c, bRow, &bRead);
    const QList<CategoryRow> now = GoodsCategories::List(f.dm.db(), c);
    if (expected == QStringLiteral("gone")) {
        QCOMPARE(message, GoodsCategories::GoneMessage());
        QVERIFY(now.isEmpty());
        return;
    }
    QCOMPARE(now.size(), 1);
    // A's name is stored in every case except "gone", so a refused B never overwrites it, and an
    // accepted B does not undo it.
    QCOMPARE(now.first().values.value(nameCol), QStringLiteral("A名"));
    if (expected == QStringLiteral("changed")) {
        QCOMPARE(message, GoodsCategories::ChangedMeanwhileMessage());
    } else {
        QCOMPARE(message, QString());
        QCOMPARE(now.first().values.value(bColumn), QStringLiteral("B值"));
    }
}

// What the checks let through, the server stores: a name of exactly the
// column's width, one character of it outside the basic plane (two UTF-16
// units, one character for the server), and a barcode of 50 characters.
void TestGoodsArchive::textAtItsLimitIsStored()
{
    // Runs the name-at-limit case of saveChecks through the server. The 101 UTF-16 units of the
    // name count as 100 characters, matching the 100-character column.
    GoodsFixture f;
    f.ensureType(QStringLiteral("饮料"));
    GoodsRecord r = GoodsArchive::NewRecord(f.dm);
    r.名称 = QString(99, QChar(u'茶')) + QString::fromUtf8("\U00020000");
    // size() counts UTF-16 units; the supplementary character takes two of them.
    QCOMPARE(r.名称.size(), 101);
    r.类型 = QStringLiteral("饮料");
    r.条形码 = QString(50, QLatin1Char('6'));
    QVERIFY(GoodsArchive::Check(f.dm, r).ok());
    const qint64 id = GoodsArchive::Save(f.dm, r).id;
    QVERIFY(id > 0);
    // The name reads back unchanged, so the server accepted all 100 characters without truncating.
    QCOMPARE(GoodsArchive::Load(f.dm.db(), id)->名称, r.名称);
    QCOMPARE(GoodsArchive::Load(f.dm.db(), id)->条形码, r.条形码);
    // One more character is refused before the server sees it.
    GoodsRecord longer = *GoodsArchive::Load(f.dm.db(), id);
    // One more character makes 101, and Check refuses it with the same length message as in
    // saveChecks.
    longer.名称 += QLatin1Char('x');
    QCOMPARE(GoodsArchive::Check(f.dm, longer).message, QStringLiteral("[名称]最多只能输入100个字符,请您重新输入"));
}

#include "tst_goodsarchive.moc"
