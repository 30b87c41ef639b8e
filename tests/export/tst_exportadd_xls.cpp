#include "ExportReadback.h"
#include "lists/Dataset.h"
#include "lists/Export.h"
#include "db/ZvError.h"
#include "spreadsheets/XlsCompoundFile.h"
#include "spreadsheets/XlsWriter.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// A sheet added to an existing .xls workbook ("导出到已存在的EXCEL文件中"):
// workbooks written by this system, by python3-xlwt and by LibreOffice get
// the new sheet after theirs, keep every old sheet, format, string and
// stream, and a file that is not a workbook we can read is refused with
// nothing written.

namespace {

const QString kLines = QStringLiteral(
    "SELECT \"销售单号\",\"销售时间\",\"商品编号\",\"商品名称\",\"合计金额\" FROM \"销售单信息\" ORDER BY \"ID\"");

void fillLines(Database &db)
{
    const QString sql = QStringLiteral(
        "INSERT INTO \"销售单信息\" (\"销售单号\",\"销售时间\",\"商品编号\",\"商品名称\",\"合计金额\") VALUES (?,?,?,?,?)");
    db.exec(sql, {QStringLiteral("NO.0020001"), Database::sqlDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))),
                  QStringLiteral("00123"), QStringLiteral("可口可乐"), QStringLiteral("7.00")});
    // "库存" is also a string of the LibreOffice workbook's SST.
    db.exec(sql, {QStringLiteral("NO.0020002"), Database::sqlDateTime(QDateTime(QDate(2024, 3, 6), QTime(0, 0))),
                  QStringLiteral("00456"), QStringLiteral("库存"), QStringLiteral("18.50")});
}

// The sale lines of fillLines as the added sheet shows them.
void checkLinesSheet(const QJsonObject &r)
{
    QCOMPARE(r["nrows"].toInt(), 3);
    const QJsonArray rows = r["rows"].toArray();
    compareRow(rows[0].toArray(),
               {cell("s", QStringLiteral("销售单号")), cell("s", QStringLiteral("销售时间")), cell("s", QStringLiteral("商品编号")),
                cell("s", QStringLiteral("商品名称")), cell("s", QStringLiteral("合计金额"))},
               0);
    compareRow(rows[1].toArray(),
               {cell("s", "NO.0020001"), cell("d", "2024-03-05 14:30:15", "yyyy-mm-dd hh:mm:ss"), cell("s", "00123"),
                cell("s", QStringLiteral("可口可乐"), "General"), cell("n", 7, "0.00")},
               1);
    compareRow(rows[2].toArray(),
               {cell("s", "NO.0020002"), cell("d", "2024-03-06 00:00:00", "yyyy-mm-dd"), cell("s", "00456"),
                cell("s", QStringLiteral("库存"), "General"), cell("n", 18.5, "0.00")},
               2);
    QCOMPARE(r["runs"].toArray(), QJsonArray());
    const QJsonObject h = r["header"].toObject();
    QCOMPARE(h["bold"].toBool(), true);
    QCOMPARE(h["size"].toDouble(), 10.0);
    QCOMPARE(h["border"].toString(), QStringLiteral("thin"));
    QCOMPARE(h["halign"].toString(), QStringLiteral("center"));
    QCOMPARE(h["valign"].toString(), QStringLiteral("center"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

quint16 get16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 get32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
void put16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }

ExportOutcome exportXls(Dataset &data, const QString &path, const QString &title, bool adding)
{
    ExportParams p;
    p.target = path;
    p.title = title;
    p.format = ExportFormat::Xls;
    if (adding) p.existing = path;
    return Export::ExportToSpreadsheet(data, p);
}

// A workbook of our own: sheet "销售明细" of codes and amounts; `rows`
// rows, texts of `width` characters.
void writeOwnWorkbook(const QString &path, int rows = 3, int width = 0)
{
    MemoryDataset d({{QStringLiteral("编号"), ColType::Text}, {QStringLiteral("金额"), ColType::Money}});
    for (int i = 0; i < rows; ++i) {
        QString code = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        if (width > 0) code = (code + QStringLiteral("商品条目").repeated(width)).left(width);
        d.addRow({code, i + 0.25});
    }
    QCOMPARE(exportXls(d, path, QStringLiteral("销售明细"), false).status, ExportOutcome::Written);
}

struct StreamRecord {
    qsizetype pos;
    quint16 type;
    QByteArray data;
};
QList<StreamRecord> records(const QByteArray &s);

// Our own workbook with what Excel writes into a sheet to find its rows:
// an INDEX record holding the stream positions of DEFCOLWIDTH and of the
// rows' DBCELL.
void addIndexRecords(const QString &path)
{
    XlsCompoundFile::Container c = XlsCompoundFile::Read(path);
    QByteArray &s = c.entries[c.rootStream(QStringLiteral("Workbook"))].data;
    const QList<StreamRecord> recs = records(s);
    qsizetype sheetBof = -1, defColWidth = -1, firstRow = -1, window2 = -1;
    for (const StreamRecord &r : recs) {
        if (r.type == 0x0809 && r.pos > 0) sheetBof = r.pos;
        else if (r.type == 0x0055) defColWidth = r.pos;
        else if (r.type == 0x0208 && firstRow < 0) firstRow = r.pos;
        else if (r.type == 0x023E) window2 = r.pos;
    }
    QVERIFY(sheetBof > 0 && defColWidth > sheetBof && firstRow > defColWidth && window2 > firstRow);
    const qsizetype indexAt = sheetBof + 4 + 16, indexSize = 4 + 20;
    QByteArray dbcell = QByteArray::fromHex("d7000400");
    dbcell += QByteArray(4, '\0');
    put32(dbcell, 4, quint32(window2 - firstRow));   // back to the first ROW
    QByteArray index = QByteArray::fromHex("0b021400") + QByteArray(20, '\0');
    put32(index, 4 + 8, 32);                          // rows below 32
    put32(index, 4 + 12, quint32(defColWidth + indexSize));
    put32(index, 4 + 16, quint32(window2 + indexSize));
    s.insert(window2, dbcell);
    s.insert(indexAt, index);
    XlsCompoundFile::Write(path, c);
}

// The same workbook in a container of 4096-byte sectors (version 4).
void toVersion4(const QString &path)
{
    XlsCompoundFile::Container c = XlsCompoundFile::Read(path);
    c.sectorShift = 12;
    XlsCompoundFile::Write(path, c);
    const QByteArray file = readFile(path);
    QCOMPARE(get16(file, 26), quint16(4));
    QCOMPARE(file.size() % 4096, 0);
}

// The workbook with its SST, CONTINUE and EXTSST records replaced: the
// data of an SST record and its CONTINUE records, or none at all.
void replaceStrings(const QString &path, const QList<QByteArray> &sst)
{
    XlsCompoundFile::Container c = XlsCompoundFile::Read(path);
    QByteArray &stream = c.entries[c.rootStream(QStringLiteral("Workbook"))].data;
    QByteArray globals;
    qsizetype sheetAt = -1;
    const auto record = [&](quint16 type, const QByteArray &data) {
        QByteArray h(4, '\0');
        put16(h, 0, type);
        put16(h, 2, quint16(data.size()));
        globals += h + data;
    };
    for (const StreamRecord &r : records(stream)) {
        if (r.type == 0x00FC || r.type == 0x003C || r.type == 0x00FF) continue;
        if (r.type == 0x0809 && r.pos > 0) {
            sheetAt = r.pos;
            break;
        }
        if (r.type == 0x000A)
            for (qsizetype i = 0; i < sst.size(); ++i) record(i == 0 ? 0x00FC : 0x003C, sst[i]);
        record(r.type, r.data);
    }
    QVERIFY(sheetAt > 0);
    // The only sheet comes right after the globals.
    for (const StreamRecord &r : records(globals))
        if (r.type == 0x0085) put32(globals, r.pos + 4, quint32(globals.size()));
    stream = globals + stream.mid(sheetAt);
    XlsCompoundFile::Write(path, c);
}

// source: "own", "own+index", "libreoffice" or "xlwt:VARIANT"
// (tests/export/makexls.py).
void makeWorkbook(const QString &source, const QString &path)
{
    if (source.startsWith(QLatin1String("own"))) {
        writeOwnWorkbook(path);
        if (source == QLatin1String("own+index")) addIndexRecords(path);
    } else if (source == QLatin1String("libreoffice")) {
        QVERIFY(QFile::copy(QStringLiteral(ZV_EXPORT_FIXTURES "/libreoffice.xls"), path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    } else {
        QProcess p;
        p.start(ReadbackPython(), {QStringLiteral(ZV_EXPORT_MAKEXLS), source.mid(5), path});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
    QVERIFY(QFileInfo::exists(path));
}

// A sheet as read back, without the workbook-wide lists.
QJsonObject sheetJson(const QString &path, int sheet, int maxRows = 50)
{
    QJsonObject o = ReadBack(QStringLiteral("xls"), path, maxRows, sheet);
    o.remove(QStringLiteral("sheets"));
    o.remove(QStringLiteral("selected"));
    o.remove(QStringLiteral("shown"));
    return o;
}

QByteArray workbookStream(const QString &path)
{
    const XlsCompoundFile::Container c = XlsCompoundFile::Read(path);
    const int i = c.rootStream(QStringLiteral("Workbook"));
    return i < 0 ? QByteArray() : c.entries[i].data;
}

// Every record of a workbook stream that holds nothing but records (and
// zeros at the end, as some writers pad it).
QList<StreamRecord> records(const QByteArray &s)
{
    QList<StreamRecord> out;
    qsizetype pos = 0;
    while (pos + 4 <= s.size()) {
        if (get32(s, pos) == 0 && s.mid(pos).count('\0') == s.size() - pos) return out;
        const quint16 len = get16(s, pos + 2);
        out << StreamRecord{pos, get16(s, pos), s.mid(pos + 4, len)};
        pos += 4 + len;
    }
    return pos == s.size() ? out : QList<StreamRecord>();
}

// The positions the stream keeps of itself are right: every sheet starts
// where its BOUNDSHEET says, every INDEX entry is a DBCELL, every EXTSST
// bucket lies in the SST or one of its CONTINUE records. Gives the active
// sheet, the first tab shown and the number of INDEX entries.
void checkPositions(const QByteArray &s, int *activeSheet, int *firstTab, int *indexEntriesOut = nullptr)
{
    const QList<StreamRecord> recs = records(s);
    QVERIFY(!recs.isEmpty());
    QHash<qsizetype, quint16> at;
    for (const StreamRecord &r : recs) at.insert(r.pos, r.type);
    int sheets = 0, indexEntries = 0;
    for (const StreamRecord &r : recs) {
        if (r.type == 0x0085) {
            ++sheets;
            QCOMPARE(at.value(get32(r.data, 0)), quint16(0x0809));
        } else if (r.type == 0x020B) {
            if (get32(r.data, 12)) QCOMPARE(at.value(get32(r.data, 12)), quint16(0x0055));
            for (qsizetype p = 16; p + 4 <= r.data.size(); p += 4, ++indexEntries)
                QCOMPARE(at.value(get32(r.data, p)), quint16(0x00D7));
        } else if (r.type == 0x00FF) {
            for (qsizetype p = 2; p + 8 <= r.data.size(); p += 8) {
                const quint32 ib = get32(r.data, p);
                const quint16 offset = get16(r.data, p + 4);
                const quint16 type = at.value(ib - offset);
                QVERIFY(type == 0x00FC || type == 0x003C);
            }
        } else if (r.type == 0x003D && activeSheet) {
            *activeSheet = get16(r.data, 10);
            *firstTab = get16(r.data, 12);
        }
    }
    QVERIFY(sheets > 0);
    if (indexEntriesOut) *indexEntriesOut = indexEntries;
}

int window1(const QString &path, int field)
{
    for (const StreamRecord &r : records(workbookStream(path)))
        if (r.type == 0x003D) return get16(r.data, field);
    return -1;
}

QList<bool> flags(const QJsonObject &o, const char *key)
{
    QList<bool> out;
    for (const QJsonValue v : o[QLatin1String(key)].toArray()) out << v.toBool();
    return out;
}

} // namespace

class TstExportAddXls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
    }

    // The sale lines as a sheet of its own after the workbook's sheets:
    // the old sheets read back as before, every other stream kept byte for
    // byte, the new sheet active and the only one selected. A second sheet
    // added the same way goes after the first.
    void addSheet_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("own workbook") << "own" << QStringLiteral("销售明细")
                                      << QStringList{QStringLiteral("销售明细"), QStringLiteral("销售明细1")};
        QTest::newRow("own workbook with INDEX records") << "own+index" << QStringLiteral("日报")
                                                         << QStringList{QStringLiteral("销售明细"), QStringLiteral("日报")};
        QTest::newRow("own workbook in 4096-byte sectors") << "own+v4" << QStringLiteral("日报")
                                                           << QStringList{QStringLiteral("销售明细"), QStringLiteral("日报")};
        QTest::newRow("xlwt workbook") << "xlwt:plain" << QStringLiteral("销售明细")
                                       << QStringList{QStringLiteral("销售明细"), "Notes", QStringLiteral("销售明细1")};
        QTest::newRow("xlwt, title taken in other letter case") << "xlwt:plain" << "NOTES"
                                                                << QStringList{QStringLiteral("销售明细"), "Notes", "NOTES1"};
        QTest::newRow("LibreOffice workbook") << "libreoffice" << QStringLiteral("销售/日报")
                                              << QStringList{QStringLiteral("库存"), QStringLiteral("备注"), QStringLiteral("销售_日报")};
    }
    void addSheet()
    {
        QFETCH(QString, source);
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        TestDb t(TestDb::Content::Schema);
        fillLines(t.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("工作簿.xls"));
        // xlrd reads no container of 4096-byte sectors: the sheets are read
        // before the container is changed, the result is in 512-byte ones.
        const bool version4 = source == QLatin1String("own+v4");
        makeWorkbook(version4 ? QStringLiteral("own") : source, path);
        if (QTest::currentTestFailed()) return;
        const int oldSheets = int(names.size() - 1);
        QList<QJsonObject> oldJson;
        for (int i = 0; i < oldSheets; ++i) oldJson << sheetJson(path, i);
        QVERIFY(!oldJson[0].isEmpty());
        const int firstTab = window1(path, 12);
        int indexesBefore = 0, unused = 0;
        checkPositions(workbookStream(path), &unused, &unused, &indexesBefore);
        if (version4) toVersion4(path);
        const QByteArray original = readFile(path);
        const XlsCompoundFile::Container before = XlsCompoundFile::Read(path);

        MessageCapture messages;
        DatasetQuery data(t.db(), kLines, {}, QStringLiteral("销售单信息"));
        const ExportOutcome o = exportXls(data, path, title, true);
        QCOMPARE(o.status, ExportOutcome::Written);
        QCOMPARE(o.rows, 2);
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("工作簿.xls"), QStringLiteral("工作簿.xls.bak")}));
        QCOMPARE(readFile(path + QStringLiteral(".bak")), original);

        const QJsonObject added = ReadBack(QStringLiteral("xls"), path, 50, oldSheets);
        QVERIFY(!added.isEmpty());
        QCOMPARE(added["sheets"].toArray(), QJsonArray::fromStringList(names));
        checkLinesSheet(added);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(added["header"].toObject()["fill"].toString(), QStringLiteral("A5CBF1"));
        QList<bool> onlyLast(names.size(), false);
        onlyLast.last() = true;
        QCOMPARE(flags(added, "selected"), onlyLast);
        QCOMPARE(flags(added, "shown"), onlyLast);
        for (int i = 0; i < oldSheets; ++i) QCOMPARE(sheetJson(path, i), oldJson[i]);

        int active = -1, first = -1, indexEntries = 0;
        checkPositions(workbookStream(path), &active, &first, &indexEntries);
        QCOMPARE(active, oldSheets);
        QCOMPARE(first, firstTab);
        if (source == QLatin1String("own+index")) QCOMPARE(indexesBefore, 1);
        QCOMPARE(indexEntries, indexesBefore);

        // Every entry of the container as it was but for where its stream
        // lies; every stream but the workbook's byte for byte.
        const XlsCompoundFile::Container after = XlsCompoundFile::Read(path);
        QCOMPARE(after.entries.size(), before.entries.size());
        QCOMPARE(after.sectorShift, 9);
        const int book = before.rootStream(QStringLiteral("Workbook"));
        for (int i = 0; i < before.entries.size(); ++i) {
            QCOMPARE(after.entries[i].raw.left(116), before.entries[i].raw.left(116));
            if (i != book) QCOMPARE(after.entries[i].data, before.entries[i].data);
        }

        // Once more: the first added sheet stays as it was.
        const QJsonObject firstAdded = sheetJson(path, oldSheets);
        DatasetQuery again(t.db(), kLines, {}, QStringLiteral("销售单信息"));
        QCOMPARE(exportXls(again, path, title, true).status, ExportOutcome::Written);
        const QJsonObject second = ReadBack(QStringLiteral("xls"), path, 50, oldSheets + 1);
        const QJsonArray sheets = second["sheets"].toArray();
        QCOMPARE(sheets.size(), names.size() + 1);
        QCOMPARE(sheets.last().toString(), Export::UniqueSheetName(title, names));
        checkLinesSheet(second);
        QCOMPARE(sheetJson(path, oldSheets), firstAdded);
        for (int i = 0; i < oldSheets; ++i) QCOMPARE(sheetJson(path, i), oldJson[i]);
        checkPositions(workbookStream(path), &active, &first);
        QCOMPARE(active, oldSheets + 1);
    }

    // The header fill: the palette's own colour, else a colour no font or
    // cell format of the workbook uses set to it, else the nearest colour.
    // The old cells keep their colours.
    void headerFill_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fill");
        QTest::newRow("own workbook") << "own" << "A5CBF1";
        QTest::newRow("the palette holds the colour") << "xlwt:exact-colour" << "A5CBF1";
        QTest::newRow("colour 44 in use") << "xlwt:colour-44" << "A5CBF1";
        QTest::newRow("every colour in use: the nearest") << "xlwt:all-colours" << "99CCFF";
    }
    void headerFill()
    {
        QFETCH(QString, source);
        QFETCH(QString, fill);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xls"));
        makeWorkbook(source, path);
        if (QTest::currentTestFailed()) return;
        const QJsonObject old = sheetJson(path, 0, 100);
        QVERIFY(!old.isEmpty());
        MemoryDataset d({{QStringLiteral("名称"), ColType::Text}});
        d.addRow({QStringLiteral("新")});
        QCOMPARE(exportXls(d, path, QStringLiteral("新表"), true).status, ExportOutcome::Written);
        const QJsonObject added = ReadBack(QStringLiteral("xls"), path, 10, 1);
        QCOMPARE(added["header"].toObject()["fill"].toString(), fill);
        QCOMPARE(added["rows"].toArray()[1].toArray()[0].toArray()[1].toString(), QStringLiteral("新"));
        QCOMPARE(sheetJson(path, 0, 100), old);
        if (source.startsWith(QLatin1String("xlwt"))) QCOMPARE(old["header"].toObject()["fill"].toString(), QStringLiteral("99CCFF"));
    }

    // Workbooks past the simple cases: one whose container needs the DIFAT
    // (more than 109 FAT sectors), one whose strings fill several CONTINUE
    // records, before and after the new sheet's strings join them.
    void bigWorkbooks_data()
    {
        QTest::addColumn<bool>("difat");
        QTest::newRow("container with a DIFAT") << true;
        QTest::newRow("strings in CONTINUE records") << false;
    }
    void bigWorkbooks()
    {
        QFETCH(bool, difat);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("大.xls"));
        if (difat) writeOwnWorkbook(path, 60000, 70);
        else makeWorkbook(QStringLiteral("xlwt:many-strings"), path);
        if (QTest::currentTestFailed()) return;
        const int maxRows = difat ? 5 : 4000;
        const QJsonObject old = sheetJson(path, 0, maxRows);
        QVERIFY(!old.isEmpty());
        if (difat) QVERIFY(get32(readFile(path), 72) > 0);

        MemoryDataset d({{QStringLiteral("名称"), ColType::Text}, {QStringLiteral("金额"), ColType::Money}});
        QStringList texts;
        const int rows = difat ? 3 : 3000;
        for (int i = 0; i < rows; ++i) {
            texts << QStringLiteral("新添加的商品名称，编号%1").arg(i, 5, 10, QLatin1Char('0')).repeated(3);
            d.addRow({texts.last(), i / 4.0});
        }
        QCOMPARE(exportXls(d, path, QStringLiteral("新表"), true).status, ExportOutcome::Written);
        if (difat) QVERIFY(get32(readFile(path), 72) > 0);

        const QByteArray stream = workbookStream(path);
        int active = -1, first = -1;
        checkPositions(stream, &active, &first);
        QCOMPARE(active, 1);
        if (!difat) {
            // The old strings alone needed CONTINUE records; now more do.
            int continues = 0;
            bool inSst = false;
            for (const StreamRecord &r : records(stream)) {
                if (r.type == 0x00FC) inSst = true;
                else if (r.type == 0x003C && inSst) ++continues;
                else inSst = false;
            }
            QVERIFY2(continues >= 20, qPrintable(QString::number(continues)));
        }
        QCOMPARE(sheetJson(path, 0, maxRows), old);
        const QJsonObject added = ReadBack(QStringLiteral("xls"), path, rows + 1, 1);
        QCOMPARE(added["nrows"].toInt(), rows + 1);
        const QJsonArray got = added["rows"].toArray();
        for (int i = 0; i < rows; ++i) {
            compareRow(got[i + 1].toArray(), {cell("s", texts[i], "General"), cell("n", i / 4.0, "0.00")}, i + 1);
            if (QTest::currentTestFailed()) return;
        }
    }

    // Strings stored as other writers store them: characters that go on in
    // a CONTINUE record two bytes each after one byte each, rich text,
    // phonetic data split over two records, no EXTSST. The old cells show
    // them as before, the phonetic data is kept, and a new cell of the same
    // plain text shows the stored string instead of a second copy.
    void storedStrings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xls"));
        writeOwnWorkbook(path);   // its cells show strings 0 to 4
        const auto u16 = [](quint16 v) { QByteArray b(2, '\0'); put16(b, 0, v); return b; };
        const auto u32 = [](quint32 v) { QByteArray b(4, '\0'); put32(b, 0, v); return b; };
        const auto wide = [&](const QString &t) {
            QByteArray b;
            for (const QChar ch : t) b += u16(ch.unicode());
            return b;
        };
        const QByteArray phonetic("PHONETIC-BLOCK-0123456789");
        QByteArray sst = u32(5) + u32(5);
        sst += u16(2) + '\x01' + wide(QStringLiteral("编号"));
        sst += u16(4) + '\x00' + "ab";
        QByteArray more = QByteArray(1, '\x01') + wide(QStringLiteral("中文"));
        more += u16(4) + '\x09' + u16(2) + wide(QStringLiteral("普通加粗")) + u16(0) + u16(0) + u16(2) + u16(5);
        more += u16(2) + '\x05' + u32(quint32(phonetic.size())) + wide(QStringLiteral("日本")) + phonetic.left(10);
        QByteArray last = phonetic.mid(10);
        last += u16(3) + '\x0C' + u16(1) + u32(4) + "xyz" + u16(1) + u16(5) + "PHON";

        replaceStrings(path, {sst, more, last});
        if (QTest::currentTestFailed()) return;

        const QJsonObject old = sheetJson(path, 0);
        QVERIFY(!old.isEmpty());
        const QJsonArray rows = old["rows"].toArray();
        const auto text = [&](int r, int col) { return rows[r].toArray()[col].toArray()[1].toString(); };
        QCOMPARE(text(0, 0), QStringLiteral("编号"));
        QCOMPARE(text(0, 1), QStringLiteral("ab中文"));
        QCOMPARE(text(1, 0), QStringLiteral("普通加粗"));
        QCOMPARE(text(2, 0), QStringLiteral("日本"));
        QCOMPARE(text(3, 0), QStringLiteral("xyz"));
        QCOMPARE(old["runs"].toArray().size(), 2);

        MemoryDataset d({{QStringLiteral("名称"), ColType::Text}});
        d.addRow({QStringLiteral("编号")});
        d.addRow({QStringLiteral("日本")});
        QCOMPARE(exportXls(d, path, QStringLiteral("新表"), true).status, ExportOutcome::Written);
        QCOMPARE(sheetJson(path, 0), old);
        const QJsonArray added = ReadBack(QStringLiteral("xls"), path, 10, 1)["rows"].toArray();
        QCOMPARE(added.size(), 3);
        QCOMPARE(added[1].toArray()[0].toArray()[1].toString(), QStringLiteral("编号"));
        QCOMPARE(added[2].toArray()[0].toArray()[1].toString(), QStringLiteral("日本"));
        const QByteArray after = workbookStream(path);
        QCOMPARE(after.count(phonetic.left(10)), 1);
        QCOMPARE(after.count("PHON"), 2);
        checkPositions(after, nullptr, nullptr);
        // "名称" and "日本" are new; "编号" is shown from the stored string.
        for (const StreamRecord &r : records(after))
            if (r.type == 0x00FC) {
                QCOMPARE(get32(r.data, 0), quint32(5 + 3));
                QCOMPARE(get32(r.data, 4), quint32(5 + 2));
            }
    }

    // A workbook without an SST (its cells are numbers) gets one for the
    // new sheet's strings.
    void workbookWithoutStrings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xls"));
        makeWorkbook(QStringLiteral("xlwt:numbers"), path);
        if (QTest::currentTestFailed()) return;
        replaceStrings(path, {});
        if (QTest::currentTestFailed()) return;
        for (const StreamRecord &r : records(workbookStream(path))) QVERIFY(r.type != 0x00FC);
        const QJsonObject old = sheetJson(path, 0);
        QCOMPARE(old["nrows"].toInt(), 2);
        MemoryDataset d({{QStringLiteral("名称"), ColType::Text}});
        d.addRow({QStringLiteral("00123")});
        QCOMPARE(exportXls(d, path, QStringLiteral("新表"), true).status, ExportOutcome::Written);
        QCOMPARE(sheetJson(path, 0), old);
        const QJsonObject added = ReadBack(QStringLiteral("xls"), path, 10, 1);
        QCOMPARE(added["sheets"].toArray(), (QJsonArray{QStringLiteral("Sheet1"), QStringLiteral("新表")}));
        compareRow(added["rows"].toArray()[0].toArray(), {cell("s", QStringLiteral("名称"))}, 0);
        compareRow(added["rows"].toArray()[1].toArray(), {cell("s", "00123", "General")}, 1);
        checkPositions(workbookStream(path), nullptr, nullptr);
    }

    // A file that is not a BIFF8 workbook we can read is refused with its
    // name; nothing is written and the file stays as it was.
    void refused_data()
    {
        QTest::addColumn<QString>("damage");
        for (const char *d : {"text file", "truncated file", "loop in the FAT", "FAT sector out of range",
                              "loop in the directory", "BIFF5 Book stream", "BIFF5 Workbook stream", "encrypted",
                              "record past the end", "sheet offset outside the stream", "more strings than the SST holds",
                              "stream longer than its sectors", "loop in the mini FAT"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void refused()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("坏.xls"));
        if (damage == QLatin1String("text file")) {
            writeFile(path, QStringLiteral("商品编号,名称\n00123,可乐\n").toUtf8());
        } else if (damage == QLatin1String("BIFF5 Book stream")) {
            // A BIFF5 workbook: BOF version 0x0500, then EOF.
            QByteArray s = QByteArray::fromHex("0908080000050500bb0dcc07") + QByteArray::fromHex("0a000000");
            s.append(QByteArray(4096, '\0'));
            XlsCompoundFile::Write(path, QStringLiteral("Book"), s);
        } else {
            // A stream in sectors of its own, or one in the mini stream.
            const bool mini = damage.contains(QLatin1String("mini"));
            writeOwnWorkbook(path, mini ? 3 : 300);
            QByteArray file = readFile(path);
            XlsCompoundFile::Container c = XlsCompoundFile::Read(path);
            const int book = c.rootStream(QStringLiteral("Workbook"));
            QVERIFY(book > 0);
            QByteArray &s = c.entries[book].data;
            QCOMPARE(s.size() < 4096, mini);
            const quint32 dirSector = get32(file, 48);
            const qsizetype entry = (qsizetype(dirSector) + 1) * 512 + book * 128;
            const quint32 start = get32(file, entry + 116);
            const qsizetype fatEntry = (qsizetype(get32(file, 76)) + 1) * 512 + qsizetype(start) * 4;
            if (damage == QLatin1String("loop in the mini FAT")) {
                put32(file, (qsizetype(get32(file, 60)) + 1) * 512 + qsizetype(start) * 4, start);
            } else if (damage == QLatin1String("stream longer than its sectors")) {
                put32(file, entry + 120, quint32(s.size() + 1024));
            } else if (damage == QLatin1String("truncated file")) {
                file.truncate(file.size() / 2);
            } else if (damage == QLatin1String("loop in the FAT")) {
                put32(file, fatEntry, start);
            } else if (damage == QLatin1String("FAT sector out of range")) {
                put32(file, fatEntry, 1000000);
            } else if (damage == QLatin1String("loop in the directory")) {
                put32(file, entry + 68, quint32(book));
            } else {
                if (damage == QLatin1String("BIFF5 Workbook stream")) {
                    put16(s, 4, 0x0500);
                } else if (damage == QLatin1String("encrypted")) {
                    const qsizetype afterBof = 4 + get16(s, 2);
                    s.insert(afterBof, QByteArray::fromHex("2f000600000034127856"));
                } else if (damage == QLatin1String("record past the end")) {
                    const qsizetype second = 4 + get16(s, 2);
                    put16(s, second + 2, 0x2000);
                    s.truncate(second + 0x1000);
                } else if (damage == QLatin1String("sheet offset outside the stream")) {
                    for (const StreamRecord &r : records(s))
                        if (r.type == 0x0085) put32(s, r.pos + 4, quint32(s.size() + 100));
                } else if (damage == QLatin1String("more strings than the SST holds")) {
                    for (const StreamRecord &r : records(s))
                        if (r.type == 0x00FC) put32(s, r.pos + 8, 0x00FFFFFF);
                }
                XlsCompoundFile::Write(path, c);
                file = readFile(path);
            }
            writeFile(path, file);
        }
        const QByteArray bytes = readFile(path);

        MessageCapture messages;
        MemoryDataset d({{QStringLiteral("名称"), ColType::Text}});
        d.addRow({QStringLiteral("新")});
        const ExportOutcome o = exportXls(d, path, QStringLiteral("新表"), true);
        QCOMPARE(o.status, ExportOutcome::Refused);
        QCOMPARE(o.message, QStringLiteral("您所打开的EXCEL文件有误,不能识别\n") + path);
        QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{o.message});
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("坏.xls")});
    }

    // Damage anywhere in a workbook: every byte of the file in turn set to
    // values that break lengths, sector numbers and record types. The
    // writer either refuses the file or adds a sheet that completes; it
    // never crashes or hangs.
    void damagedBytes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("own workbook") << "own";
        QTest::newRow("LibreOffice workbook") << "libreoffice";
    }
    void damagedBytes()
    {
        QFETCH(QString, source);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.xls"));
        makeWorkbook(source, good);
        if (QTest::currentTestFailed()) return;
        const QByteArray original = readFile(good);
        const QString path = dir.filePath(QStringLiteral("bad.xls"));
        const QString out = dir.filePath(QStringLiteral("out.xls"));
        int refused = 0, added = 0;
        for (qsizetype at = 0; at < original.size(); ++at) {
            // The bytes past the header's own that a sector of the file holds
            // are mostly padding: every 4th of them is enough.
            if (at >= 512 && at % 4 != 0) continue;
            for (const char value : {char(0xFF), char(0x00), char(original[at] ^ 0x41)}) {
                if (value == original[at]) continue;
                QByteArray bad = original;
                bad[at] = value;
                writeFile(path, bad);
                XlsWriter w;
                try {
                    w.addToWorkbook(path);
                } catch (const ZvError &e) {
                    QCOMPARE(e.message(), XlsCompoundFile::UnreadableMessage(path));
                    ++refused;
                    continue;
                }
                w.begin(out, QStringLiteral("新表"), {QStringLiteral("名称")});
                w.addRow({ExportCell{ExportCell::Text, 0, QStringLiteral("新")}});
                w.finish();
                QVERIFY(QFileInfo(out).size() > 0);
                ++added;
            }
        }
        QVERIFY(refused > 100);
        QVERIFY(added > 100);
    }

    // The 65,535 data rows of a sheet hold for an added sheet too: a longer
    // list is refused before the workbook is read or written.
    void tooManyRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xls"));
        writeOwnWorkbook(path);
        const QByteArray bytes = readFile(path);
        MemoryDataset d({{QStringLiteral("编号"), ColType::Integer}});
        const qint64 rows = Export::MaxRows(ExportFormat::Xls) + 1;
        for (qint64 i = 0; i < rows; ++i) d.addRow({i});
        MessageCapture messages;
        const ExportOutcome o = exportXls(d, path, QStringLiteral("新表"), true);
        QCOMPARE(o.status, ExportOutcome::Refused);
        QCOMPARE(o.message, Export::TooManyRowsMessage(ExportFormat::Xls, rows));
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.xls")});
    }
};

QTEST_GUILESS_MAIN(TstExportAddXls)
#include "tst_exportadd_xls.moc"
