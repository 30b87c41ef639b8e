/*
 * Holds the application's settings and database helpers: INI reads and writes, SQL dialect pieces,
 * record-number generation, schema upkeep and updates across tables. The INI file is opened lazily
 * from the path given to setIniFilePath, and each write saves the whole file at once.
 * GetDefineIniValues reads the settings into public fields, clamps some of them and writes the
 * clamped values back, then loads the mail and message parameters once per database connection.
 * Dialect strings come from the connected database when m_db is set, otherwise from the stored
 * class name. Schema helpers report integer result codes and treat database errors as absence or
 * failure instead of throwing.
 */
#include "TZelvorin.h"

#include "db/Database.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

namespace {
// Quotes a bare identifier in the connected dialect's form, so Chinese table and column names can
// be used in SQL.
QString q(const QString &name) { return Dialect::quoteIdent(name); }

// Pieces are trimmed and blank ones dropped, e.g. "a, ,b," gives ["a", "b"].
QStringList splitList(const QString &commaList)
{
    QStringList r;
    for (const QString &p : commaList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty()) r << p.trimmed();
    return r;
}

// Compares bare names without regard to case, so a list entry matches a table however either of
// them is written.
bool containsCi(const QStringList &list, const QString &name)
{
    for (const QString &s : list)
        if (Dialect::bareName(s).compare(Dialect::bareName(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An empty text is not a number, so a value that is the stem alone never counts as a counter. Only
// ASCII digits pass.
bool allDigits(const QString &s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}
} // namespace

TZelvorin::TZelvorin() = default;

QString TZelvorin::Sys_DatabaseClass() const
{
    // A live connection's own class takes precedence over the name stored for the disconnected
    // case.
    if (m_db) return m_db->dialect().databaseClass();
    return m_databaseClass;
}

std::unique_ptr<Dialect> TZelvorin::dialect() const
{
    const QString c = Sys_DatabaseClass().toLower();
    // Any class name containing "postgres", in any case, selects PostgreSQL; every other name
    // selects SQLite. A new Dialect is built on each call.
    return Dialect::create(c.contains(QLatin1String("postgres")) ? Engine::PostgreSQL : Engine::SQLite);
}

void TZelvorin::setAppPath(const QString &path)
{
    m_appPath = path;
    // The trailing slash lets PrintTemplatePath and similar paths be formed by plain appending.
    if (!m_appPath.isEmpty() && !m_appPath.endsWith(QLatin1Char('/'))) m_appPath += QLatin1Char('/');
}

void TZelvorin::setIniFilePath(const QString &path)
{
    // The loaded file is dropped, so the new path is read fresh. If the file does not exist yet,
    // ini() loads it later, once it does.
    m_ini.reset();
    m_iniPath = path;
    if (!path.isEmpty() && QFileInfo::exists(path)) m_ini = std::make_unique<IniFile>(path);
}

bool TZelvorin::IniFileExists() const
{
    // This is checked on every access, so a file removed after loading makes each later read and
    // write throw.
    return !m_iniPath.isEmpty() && QFileInfo::exists(m_iniPath);
}

const IniFile &TZelvorin::ini() const
{
    // Shares the lazy loading of the non-const overload; loading fills the cached IniFile even
    // through a const object.
    return const_cast<TZelvorin *>(this)->ini();
}

IniFile &TZelvorin::ini()
{
    // Reads and writes both throw with IniMissingMessage when the file is absent; nothing is
    // created here.
    if (!IniFileExists()) throw ZvError(IniMissingMessage());
    if (!m_ini) m_ini = std::make_unique<IniFile>(m_iniPath);
    return *m_ini;
}

// A missing or unparsable key reads as false, -1, -1.0 or an empty text. The -1 falls below every
// minimum that GetDefineIniValues enforces.
bool TZelvorin::IniReadBool(const QString &s, const QString &k) const { return ini().readBool(s, k, false); }
int TZelvorin::IniReadInteger(const QString &s, const QString &k) const { return ini().readInt(s, k, -1); }
double TZelvorin::IniReadFloat(const QString &s, const QString &k) const { return ini().readFloat(s, k, -1.0); }
QString TZelvorin::IniReadString(const QString &s, const QString &k) const { return ini().value(s, k); }

void TZelvorin::IniWriteBool(const QString &s, const QString &k, bool v)
{
    IniFile &f = ini();
    // Booleans are written as "1" and "0", which readBool reads back as a non-zero integer.
    f.setValue(s, k, v ? QStringLiteral("1") : QStringLiteral("0"));
    // The value is already changed in memory when saving fails, so later reads see it even though
    // the file does not.
    if (!f.save()) throw ZvError(QStringLiteral("INI文件不能写入: %1").arg(m_iniPath));
}

void TZelvorin::IniWriteInteger(const QString &s, const QString &k, int v)
{
    IniFile &f = ini();
    f.setValue(s, k, QString::number(v));
    if (!f.save()) throw ZvError(QStringLiteral("INI文件不能写入: %1").arg(m_iniPath));
}

void TZelvorin::IniWriteString(const QString &s, const QString &k, const QString &v)
{
    IniFile &f = ini();
    f.setValue(s, k, v);
    if (!f.save()) throw ZvError(QStringLiteral("INI文件不能写入: %1").arg(m_iniPath));
}

QStringList TZelvorin::InstalledImes() const
{
    // The list is built once and then kept for the life of the object.
    if (m_installedImes) return *m_installedImes;
    // The system-default item always comes first; GetDefineIniValues relies on this position.
    QStringList r{QStringLiteral("当前操作系统默认输入法")};
    // Ask the running input-method framework for its engines when it answers.
    const QString ibus = QStandardPaths::findExecutable(QStringLiteral("ibus"));
    // ibus is asked only when it is found on the path and a session bus is set.
    if (!ibus.isEmpty() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QProcess p;
        p.start(ibus, {QStringLiteral("list-engine"), QStringLiteral("--name-only")});
        // Waits at most 1.5 seconds. Output lines are trimmed, and blank or repeated names are
        // skipped.
        if (p.waitForFinished(1500) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty() && !r.contains(line.trimmed())) r << line.trimmed();
        } else {
            // On a timeout or failure the process is ended, and the list keeps only the
            // system-default item, which is then cached.
            p.kill();
            p.waitForFinished(200);
        }
    }
    m_installedImes = r;
    return r;
}

void TZelvorin::GetDefineIniValues()
{
    // Reading needs the INI file, so this whole method throws when the file is missing.
    DefaultImeName = IniReadString(QStringLiteral("PARAM"), QStringLiteral("默认输入法")).trimmed();
    // The first item of the list, "当前操作系统默认输入法", means the
    // system's own input method: no name is kept.
    if (!DefaultImeName.isEmpty()) {
        const QStringList installed = InstalledImes();
        // The system-default item, or a name that is not installed, leaves no name set.
        if (DefaultImeName == installed.constFirst() || !installed.contains(DefaultImeName)) DefaultImeName.clear();
    }

    const QString unit = IniReadString(QStringLiteral("PARAM"), QStringLiteral("单位编号")).trimmed();
    // The literal text "NULL" counts as empty. The machine code is the unit code followed by the
    // machine number, e.g. "01" and "3" give "013".
    UnitCode = unit == QLatin1String("NULL") ? QString() : unit;
    QString machine = IniReadString(QStringLiteral("PARAM"), QStringLiteral("操作机编号")).trimmed();
    if (machine == QLatin1String("NULL")) machine.clear();
    MachineCode = UnitCode + machine;

    const QString excel = IniReadString(QStringLiteral("PARAM"), QStringLiteral("默认EXCEL格式")).trimmed();
    // A missing value or "NULL" gives "xls".
    DefaultExcelFormat = (excel == QLatin1String("NULL") || excel.isEmpty()) ? QStringLiteral("xls") : excel;

    ShowGraphicMenu = IniReadBool(QStringLiteral("PARAM"), QStringLiteral("默认显示图形菜单"));
    NoAlertsAtStart = IniReadBool(QStringLiteral("PARAM"), QStringLiteral("默认启动不显示系统提醒"));

    // Without a GUI application or a primary screen, screenHeight keeps its earlier value.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (app->primaryScreen()) screenHeight = app->primaryScreen()->size().height();
    InfoWindowHeight = IniReadInteger(QStringLiteral("DATAINFOWIN"), QStringLiteral("WINHEIGHT"));
    // A missing or non-positive height gives the screen height minus 20, e.g. 1080 gives 1060.
    if (InfoWindowHeight <= 0) InfoWindowHeight = screenHeight - 20;
    ListRowHeight = IniReadInteger(QStringLiteral("DATALISTWIN"), QStringLiteral("ROWHEIGHT"));
    // Values below 4, including the -1 of a missing key, are raised to 4 and written back, so the
    // next start reads 4.
    if (ListRowHeight < 4) {
        ListRowHeight = 4;
        IniWriteInteger(QStringLiteral("DATALISTWIN"), QStringLiteral("ROWHEIGHT"), 4);
    }
    RestartDelay = IniReadInteger(QStringLiteral("ZELVORIN"), QStringLiteral("REMEM_TIME"));
    // The same clamp with a minimum of 50 is written back to the file.
    if (RestartDelay < 50) {
        RestartDelay = 50;
        IniWriteInteger(QStringLiteral("ZELVORIN"), QStringLiteral("REMEM_TIME"), 50);
    }
    AutoSearch = IniReadBool(QStringLiteral("SEARCH"), QStringLiteral("ISAUTOSEARCH"));
    PrintTemplatePath = m_appPath + QStringLiteral("PrintTemplate/");
    LastLoginDate = IniReadString(QStringLiteral("ZELVORIN"), QStringLiteral("LASTLOGINDATE"));

    zv_SYS_WIN_GetWinShowAbbInfo();

    // Runs only once per connection name. The name is recorded only after success, so a failed
    // upkeep is tried again on the next call.
    if (m_db && m_upkeptConnection != m_db->connectionName()) {
        try {
            UpkeepMailAndSmsTables();
            m_upkeptConnection = m_db->connectionName();
        } catch (...) {
            // The mail and message settings are not used by any operation; a
            // failure here must not stop the start (and is tried next time).
        }
    }
}

// --- Dialect ------------------------------------------------------------

QString TZelvorin::DateQuote() const { return dialect()->dateQuote(); }
// Each of these builds a new dialect from the class name; column expressions are trimmed before
// use.
QString TZelvorin::TextQuote() const { return dialect()->textQuote(); }
QString TZelvorin::TrueLiteral() const { return dialect()->trueLiteral(); }
QString TZelvorin::FalseLiteral() const { return dialect()->falseLiteral(); }
QString TZelvorin::DatabaseLetter() const { return dialect()->databaseLetter(); }
QString TZelvorin::DateOnlyExpr(const QString &c) const { return dialect()->dateOnlyExpr(c.trimmed()); }
QString TZelvorin::DateTextExpr(const QString &c) const { return dialect()->dateTextExpr(c.trimmed()); }
QString TZelvorin::NullSafeExpr(const QString &c, const QString &kind) const
{
    return dialect()->nullSafeExpr(c.trimmed(), kind);
}

// --- Record numbers ---------------------------------------------------------

QString TZelvorin::RecordNoStem(const QString &prefix, const QString &format, int width) const
{
    // Only the prefix and format shape the stem; the counter width is applied by NextRecordNo.
    Q_UNUSED(width);
    // The format is trimmed and upper-cased, so "[yyyymmdd]" matches "[YYYYMMDD]".
    const QString f = format.trimmed().toUpper();
    const QDateTime now = QDateTime::currentDateTime();
    QString stem;
    // An empty format or "NO" gives the unit code alone, without the machine number. An
    // unrecognised format gives no date part.
    if (f.isEmpty() || f == QLatin1String("NO")) stem = UnitCode;
    else if (f == QLatin1String("DATE") || f == QLatin1String("DATESIGN") || f == QLatin1String("[YYYYMMDD]"))
        stem = now.toString(QStringLiteral("yyyyMMdd"));
    else if (f == QLatin1String("[YYMMDD]")) stem = now.toString(QStringLiteral("yyMMdd"));
    else if (f == QLatin1String("[YYYYMM]")) stem = now.toString(QStringLiteral("yyyyMM"));
    else if (f == QLatin1String("[YYMM]")) stem = now.toString(QStringLiteral("yyMM"));
    else if (f == QLatin1String("[YYYY]")) stem = now.toString(QStringLiteral("yyyy"));
    else if (f == QLatin1String("[YY]")) stem = now.toString(QStringLiteral("yy"));
    else if (f == QLatin1String("[YYYYMMDDHHNNSS]")) stem = now.toString(QStringLiteral("yyyyMMddhhmmss"));
    else if (f == QLatin1String("[YYMMDDHHNNSS]")) stem = now.toString(QStringLiteral("yyMMddhhmmss"));
    else if (f == QLatin1String("[YYYYMMDDHHNNSSZZ]"))
        stem = (now.toString(QStringLiteral("yyyyMMddhhmmss")) + now.toString(QStringLiteral("zzz"))).leftJustified(17, QLatin1Char('0'));
    else if (f == QLatin1String("[YYMMDDHHNNSSZZ]"))
        stem = (now.toString(QStringLiteral("yyMMddhhmmss")) + now.toString(QStringLiteral("zzz"))).leftJustified(15, QLatin1Char('0'));
    // Every other format, recognised or not, gets the machine code in front; e.g. MachineCode
    // "013" with "[YYYY]" gives "013" followed by the four-digit year.
    if (!f.isEmpty() && f != QLatin1String("NO")) stem = MachineCode + stem;
    // The prefix comes outermost, giving prefix + machine code + date part.
    if (!prefix.trimmed().isEmpty()) stem = prefix.trimmed() + stem;
    return stem;
}

QString TZelvorin::NextRecordNo(const QString &table, const QString &startIn, int width, const QString &prefix,
                                const QString &format, const SqlFragment &extraWhere, const QString &column)
{
    QString start = startIn.trimmed();
    // Only the exact untrimmed text "NO" forces the start "00001" and a default width of 5.
    if (format == QLatin1String("NO")) {
        start = QStringLiteral("00001");
        if (width <= 0) width = 5;
    } else if (width < 0) {
        // A width of 0 returns the stem alone, without a counter and without touching the
        // database.
        width = 0;
    }
    const QString stem = RecordNoStem(prefix, format, width);
    if (width == 0) return stem;
    if (!m_db) throw ZvError(QStringLiteral("数据库没有连接"));

    const Dialect &d = m_db->dialect();
    const QString col = q(Dialect::bareName(column));
    // On PostgreSQL the "C" collation makes the range and ordering compare by code, as SQLite
    // already does by default.
    const QString collate = d.engine() == Engine::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
    QString where;
    QVariantList params;
    if (!extraWhere.isEmpty()) {
        where = QStringLiteral("(") + extraWhere.sql + QStringLiteral(")");
        params = extraWhere.params;
    }
    if (!stem.isEmpty()) {
        if (!where.isEmpty()) where += QStringLiteral(" AND ");
        where += QStringLiteral("%1%2 >= ? AND %1%2 < ?").arg(col, collate);
        params << stem << (stem + QChar(0xFFFF));
    }
    // Numbers of the width, and numbers that have outgrown it (a counter of
    // 99999 goes on as 100000): longest first, then highest.
    if (!where.isEmpty()) where += QStringLiteral(" AND ");
    where += QStringLiteral("%1 IS NOT NULL AND %1 <> '' AND %2 >= ?").arg(col, d.lengthExpr(col));
    // Only values at least as long as the stem plus the width are read, e.g. stem "P013" with
    // width 4 requires 8 characters.
    params << int(stem.size() + width);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %5 DESC, %1%4 DESC")
                            .arg(col, q(Dialect::bareName(table)), where, collate, d.lengthExpr(col));

    QString counter;
    try {
        QSqlQuery query = m_db->exec(sql, params);
        qulonglong best = 0;
        bool found = false;
        while (query.next()) {
            const QString v = query.value(0).toString();
            // The prefix is checked again here because the range above is only a bound on the
            // ordering.
            if (!v.startsWith(stem)) continue;
            const QString tail = v.mid(stem.size());
            const bool plain = allDigits(tail);
            QString number;
            // The digits before the first dash also count, e.g. a tail "0012-1" gives 0012.
            if (plain) number = tail;
            else if (tail.contains(QLatin1Char('-')) && allDigits(tail.left(tail.indexOf(QLatin1Char('-')))))
                number = tail.left(tail.indexOf(QLatin1Char('-')));
            else continue;
            // Longer than the width only when the counter grew past it; a
            // longer text with a leading zero is some other numbering.
            if (number.size() > width && number.startsWith(QLatin1Char('0'))) continue;
            bool ok = false;
            const qulonglong n = number.toULongLong(&ok);
            // A text too long for an unsigned 64-bit number fails to parse and is skipped.
            if (!ok) continue;
            if (!found || n > best) best = n;
            found = true;
            // Rows come longest first, then highest: the first plain
            // number is the highest; a dashed one may only precede it.
            if (plain) break;
        }
        // E.g. stem "P013", width 4 and highest value "P0130099": best 99, so the counter becomes
        // "100", padded to "0100" below.
        if (found) counter = QString::number(best + 1);
    } catch (const ZvError &e) {
        // A lost connection is passed on unchanged; any other SQL failure is rethrown with the
        // statement's text.
        if (e.kind() == ZvError::Kind::ConnectionLost) throw;
        throw ZvError(QStringLiteral("SQL内容:\"") + sql + QStringLiteral("\"参数有误"));
    }
    // When no value matches, the counter starts at the given start, or at "1".
    if (counter.isEmpty()) counter = start.isEmpty() ? QStringLiteral("1") : start;
    // A shorter counter is zero-padded, e.g. "1" with width 5 gives "00001". A longer one is kept
    // whole, never cut.
    if (counter.size() < width) counter = counter.rightJustified(width, QLatin1Char('0'));
    return stem + counter;
}

// --- Schema helpers ------------------------------------------------------------

bool TZelvorin::TableExists(const QString &table) const
{
    if (!m_db) return false;
    // Any database error reads as "does not exist", so callers may go on to create the table.
    try { return m_db->tableExists(table.trimmed()); } catch (...) { return false; }
}

bool TZelvorin::ColumnExists(const QString &table, const QString &column) const
{
    if (!m_db) return false;
    try { return m_db->columnExists(table.trimmed(), column.trimmed()); } catch (...) { return false; }
}

int TZelvorin::CreateTableIfMissing(const QString &tableIn, bool withId)
{
    const QString table = Dialect::bareName(tableIn);
    // Codes: 1 the table exists, 0 it was created, 2 there is no connection, the statement failed
    // or the table cannot be built.
    if (TableExists(table)) return 1;
    if (!m_db) return 2;
    QString sql;
    if (withId) sql = QStringLiteral("CREATE TABLE %1 (%2)").arg(q(table), m_db->dialect().keyColumnDef(QStringLiteral("ID")));
    else if (m_db->engine() == Engine::PostgreSQL) sql = QStringLiteral("CREATE TABLE %1 ()").arg(q(table));
    else return 2;   // the embedded engine cannot hold a table without columns
    const bool ok = m_db->tryExec(sql);
    // The cached catalogue is dropped even after a failure, so the next existence check reads the
    // database again.
    m_db->invalidateCatalogue();
    return ok ? 0 : 2;
}

namespace {
// Maps the column-type words used by callers; an unknown word returns false, which both callers
// report as 3.
bool typeWordToColType(const QString &word, ColType *t)
{
    const QString w = word.trimmed();
    if (w == QStringLiteral("字符型")) *t = ColType::Text;
    else if (w == QStringLiteral("备注型")) *t = ColType::Memo;
    else if (w == QStringLiteral("日期型")) *t = ColType::DateTime;
    else if (w == QStringLiteral("布尔型")) *t = ColType::Boolean;
    else if (w == QStringLiteral("OLE型")) *t = ColType::Image;
    else if (w == QStringLiteral("数字型")) *t = ColType::Real;
    else if (w == QStringLiteral("整数型")) *t = ColType::Integer;
    else if (w == QStringLiteral("货币型")) *t = ColType::Money;
    else return false;
    return true;
}

// The default of a numeric word: "NULL" or a text that does not parse gives 0.
QString numericDefault(ColType t, const QString &def)
{
    const QString v = def.trimmed();
    bool ok = false;
    if (t == ColType::Integer) {
        const qlonglong n = v.toLongLong(&ok);
        // E.g. "25" gives "25", while "abc" or "NULL" gives "0".
        return ok ? QString::number(n) : QStringLiteral("0");
    }
    const double n = v.toDouble(&ok);
    // Reals keep 15 significant digits, e.g. "1.50" gives "1.5".
    return ok ? QString::number(n, 'g', 15) : QStringLiteral("0");
}

bool boolDefault(const QString &def)
{
    const QString v = def.trimmed().toUpper();
    // Only "TRUE" in any case or "1" is true; "yes", "0", "NULL" and anything else are false.
    return v == QLatin1String("TRUE") || v == QLatin1String("1");
}
} // namespace

int TZelvorin::AddColumnIfMissing(const QString &tableIn, const QString &columnIn, const QString &typeWord,
                                  const QString &defaultValue, int length, const QString &constraintName)
{
    Q_UNUSED(constraintName);   // named default constraints are not needed on our engines
    const QString table = Dialect::bareName(tableIn);
    const QString column = Dialect::bareName(columnIn);
    // Codes: 1 no such table, 3 an unknown type word or a failed statement, 2 the column exists, 0
    // it was added.
    if (!TableExists(table)) return 1;
    ColType t;
    if (!typeWordToColType(typeWord, &t)) return 3;
    // A picture is stored as two columns, name+PATH and name+OLE, so the existing check looks at
    // the PATH column.
    if (t == ColType::Image ? ColumnExists(table, column + QStringLiteral("PATH")) : ColumnExists(table, column)) return 2;
    if (length <= 0) length = 255;
    // TableExists is false without a connection, so m_db is set from here on.
    const Dialect &d = m_db->dialect();
    const QString def = defaultValue;
    // "NULL" in any case means the new column gets no default.
    const bool isNull = def.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    QStringList statements;
    const QString alter = QStringLiteral("ALTER TABLE %1 ADD COLUMN ").arg(q(table));
    switch (t) {
    case ColType::Text:
    case ColType::Memo:
        // Any other text, including an empty one, becomes the default, so "" gives DEFAULT ''.
        statements << alter + q(column) + QLatin1Char(' ') + d.columnType(t, length)
                          + (isNull ? QString() : QStringLiteral(" DEFAULT ") + Dialect::textLiteral(def));
        break;
    case ColType::DateTime:
        // Dates get a default only when the value is neither "NULL" nor blank.
        statements << alter + q(column) + QLatin1Char(' ') + d.columnType(t)
                          + (isNull || def.trimmed().isEmpty() ? QString()
                                                               : QStringLiteral(" DEFAULT ") + Dialect::textLiteral(def.trimmed()));
        break;
    case ColType::Boolean:
        // Booleans always get a default, which is false unless boolDefault reads the value as
        // true.
        statements << alter + q(column) + QLatin1Char(' ') + d.columnType(t) + QStringLiteral(" DEFAULT ")
                          + d.booleanDefault(boolDefault(def));
        break;
    case ColType::Image:
        // A picture adds a text path of 255 characters defaulting to '' and a binary column for
        // the bytes.
        statements << alter + q(column + QStringLiteral("PATH")) + QLatin1Char(' ') + d.columnType(ColType::Text, 255)
                          + QStringLiteral(" DEFAULT ''");
        statements << alter + q(column + QStringLiteral("OLE")) + QLatin1Char(' ') + d.columnType(ColType::Image);
        break;
    default:
        // Integers, reals and money always get a numeric default, 0 when the value does not parse.
        statements << alter + q(column) + QLatin1Char(' ') + d.columnType(t) + QStringLiteral(" DEFAULT ")
                          + numericDefault(t, def);
        break;
    }
    try {
        // The statements run in one transaction and are committed only when every one succeeds; a
        // ZvError returns 3 before the commit.
        Transaction tx(*m_db);
        for (const QString &s : statements) m_db->exec(s);
        tx.commit();
    } catch (const ZvError &) {
        return 3;
    }
    m_db->invalidateCatalogue();
    // The catalogue is dropped first so the fill sees the new column. Rows whose value is NULL are
    // then filled, and the fill's result is not checked.
    FillColumnDefault(table, column, typeWord, defaultValue);
    return 0;
}

int TZelvorin::FillColumnDefault(const QString &tableIn, const QString &columnIn, const QString &typeWord,
                                 const QString &defaultValue, const SqlFragment &condition)
{
    const QString table = Dialect::bareName(tableIn);
    QString column = Dialect::bareName(columnIn);
    if (!TableExists(table)) return 1;
    ColType t;
    if (!typeWordToColType(typeWord, &t)) return 3;
    // For a picture, only the path column is filled.
    if (t == ColType::Image) column += QStringLiteral("PATH");
    if (!ColumnExists(table, column)) return 2;
    const bool isNull = defaultValue.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    QVariant value;
    switch (t) {
    case ColType::Text:
    case ColType::Memo:
    case ColType::Image: value = isNull ? QString() : defaultValue; break;
    case ColType::DateTime:
        // A date without a usable default leaves the rows as they are and reports success.
        if (isNull || defaultValue.trimmed().isEmpty()) return 0;   // nothing to fill
        value = defaultValue.trimmed();
        break;
    case ColType::Boolean: value = boolDefault(defaultValue); break;
    case ColType::Integer: value = numericDefault(t, defaultValue).toLongLong(); break;
    default: value = numericDefault(t, defaultValue).toDouble(); break;
    }
    // A given condition replaces the IS NULL test instead of being added to it. The value's
    // parameter comes first to match the placeholder order.
    SqlFragment where = condition.isEmpty() ? SqlFragment(q(column) + QStringLiteral(" IS NULL")) : condition;
    QVariantList params{value};
    params += where.params;
    return m_db->tryExec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(q(table), q(column), where.sql), params) ? 0 : 3;
}

void TZelvorin::ResetIdentity(const QString &tableIn, const QString &columnIn)
{
    if (!m_db) return;
    const QString table = Dialect::bareName(tableIn);
    const QString column = Dialect::bareName(columnIn);
    // SQLite: the table's AUTOINCREMENT counter is set to the current maximum, or 0 when the table
    // is empty, so the next id is one higher.
    if (m_db->engine() == Engine::SQLite) {
        m_db->tryExec(QStringLiteral("UPDATE sqlite_sequence SET seq = (SELECT COALESCE(MAX(%1),0) FROM %2) WHERE name = ?")
                          .arg(q(column), q(table)),
                      {table});
    } else {
        // PostgreSQL: setval with is_called false makes the next value exactly max + 1, e.g. max
        // 41 gives 42. Errors are ignored in both cases.
        m_db->tryExec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT MAX(%1) FROM %2),0)+1, false)")
                          .arg(q(column), q(table)),
                      {q(table), column});
    }
}

// --- Cross-table updates ----------------------------------------------------------

QString TZelvorin::TablesWithColumn(const QString &columnIn) const
{
    // Returns a comma-joined list of table names, empty when there is no connection or the query
    // fails.
    if (!m_db) return QString();
    const QString column = Dialect::bareName(columnIn);
    QStringList r;
    try {
        // SQLite leaves out its internal tables. PostgreSQL looks only at ordinary and partitioned
        // tables of the current schema and skips dropped columns.
        QSqlQuery query = m_db->engine() == Engine::SQLite
            ? m_db->exec(QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                        "WHERE m.type='table' AND m.name NOT LIKE 'sqlite_%' AND lower(p.name)=lower(?) "
                                        "ORDER BY m.rowid"),
                         {column})
            : m_db->exec(QStringLiteral("SELECT c.relname FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid "
                                        "JOIN pg_namespace n ON n.oid=c.relnamespace WHERE c.relkind IN ('r','p') "
                                        "AND n.nspname=current_schema() AND a.attnum>0 AND NOT a.attisdropped "
                                        "AND lower(a.attname)=lower(?) ORDER BY c.oid"),
                         {column});
        while (query.next()) r << query.value(0).toString();
    } catch (const ZvError &) {
        return QString();
    }
    return r.join(QLatin1Char(','));
}

void TZelvorin::UpdateTables(const QString &tables, const SqlFragment &assignment)
{
    if (!m_db) return;
    // Every listed table gets the same assignment, which may carry its own WHERE; a failure on one
    // table does not stop the others.
    for (const QString &t : splitList(tables))
        m_db->tryExec(QStringLiteral("UPDATE %1 SET %2").arg(q(Dialect::bareName(t)), assignment.sql), assignment.params);
}

void TZelvorin::PropagateValue(const QString &column, const SqlFragment &assignment, const QString &onlyTables,
                               const QString &exceptTables, const QString &condTables,
                               const QList<SqlFragment> &condValues)
{
    if (!m_db) return;
    QStringList tables = splitList(TablesWithColumn(column));
    const QStringList except = splitList(exceptTables);
    const QStringList only = splitList(onlyTables);
    // Excluded tables take precedence: the only-list is used just when no exclusions are given.
    if (!except.isEmpty()) {
        QStringList kept;
        for (const QString &t : tables)
            if (!containsCi(except, t)) kept << t;
        tables = kept;
    } else if (!only.isEmpty()) {
        QStringList kept;
        for (const QString &t : tables)
            if (containsCi(only, t)) kept << t;
        tables = kept;
    }
    // Empty pieces are kept so each position matches condValues, e.g. in "A,,B" table B takes
    // condValues[2]. A name given twice uses its last position.
    const QStringList cond = condTables.split(QLatin1Char(','));
    // When the assignment already holds a WHERE, the table's condition is joined with AND;
    // otherwise a WHERE is added.
    const bool hasWhere = assignment.sql.contains(QLatin1String("where"), Qt::CaseInsensitive);
    for (const QString &t : tables) {
        SqlFragment c;
        int idx = -1;
        for (int i = 0; i < cond.size(); ++i)
            if (!cond[i].trimmed().isEmpty() && Dialect::bareName(cond[i]).compare(t, Qt::CaseInsensitive) == 0) idx = i;
        if (idx >= 0 && idx < condValues.size() && !condValues[idx].isEmpty()) c = condValues[idx];
        else if (idx < 0 && condValues.size() == 1 && splitList(condTables).isEmpty()) c = condValues.first();
        QString sql = QStringLiteral("UPDATE %1 SET %2").arg(q(t), assignment.sql);
        QVariantList params = assignment.params;
        if (!c.isEmpty()) {
            sql += hasWhere ? QStringLiteral(" AND (") + c.sql + QStringLiteral(")") : QStringLiteral(" WHERE ") + c.sql;
            params += c.params;
        }
        m_db->tryExec(sql, params);
    }
}

void TZelvorin::PropagateRename(const QString &column, const QString &oldValue, const QString &newValue,
                                const QString &onlyTables, const QString &exceptTables)
{
    const QString c = q(Dialect::bareName(column));
    // The assignment carries its own WHERE, so only rows holding the old value change in each
    // table found.
    PropagateValue(column, SqlFragment(QStringLiteral("%1 = ? WHERE %1 = ?").arg(c), {newValue, oldValue}), onlyTables,
                   exceptTables, QString(), {});
}

QString TZelvorin::ColumnTypeName(const QString &table, const QString &column) const
{
    if (m_db) {
        const QString c = Dialect::bareName(column);
        // Names are compared without regard to case; the first matching column gives the type
        // word.
        for (const auto &info : m_db->columns(table)) {
            if (info.name.compare(c, Qt::CaseInsensitive) != 0) continue;
            return zv::FieldTypeName(info.type);
        }
    }
    // Without a connection, or when no column matches, the plain text type word is returned.
    return QStringLiteral("文本型");
}

// --- Mail and message parameter tables ----------------------------------------------

void TZelvorin::UpkeepMailAndSmsTables()
{
    if (!m_db) return;
    const QString mail = QStringLiteral("邮件参数");
    try {
        // A missing table is created with an ID key and its columns, then seeded with one row
        // whose account, host and password fields are empty.
        if (!TableExists(mail)) {
            if (CreateTableIfMissing(mail, true) == 0) {
                const struct { const char *col, *type; int len; const char *def, *name; } cols[] = {
                    {"发件电子邮箱", "字符型", 255, "", "zv_Email_Add"},
                    {"邮箱帐户名称", "字符型", 255, "", "zv_Email_UserId"},
                    {"邮箱登录密码", "字符型", 255, "", "zv_Email_UserSn"},
                    {"邮件中采用的名称", "字符型", 255, "", "zv_Email_Name"},
                    {"SMTP服务器", "字符型", 255, "", "zv_Email_SMTP"},
                    {"邮件显示名称", "字符型", 255, "", "zv_Email_ShowName"},
                    {"服务器端口", "整数型", 0, "25", "zv_Email_ServerNo"},
                    {"使用SSL/TLS传输", "布尔型", 0, "0", "zv_Email_IsSLLTLS"},
                    {"是否需要登陆", "布尔型", 0, "0", "zv_Email_ISLOGIN"},
                    {"系统提醒_最后发件日期", "字符型", 255, "", "zv_Email_SysWaring_LastSendDate"}};
                for (const auto &c : cols)
                    AddColumnIfMissing(mail, QString::fromUtf8(c.col), QString::fromUtf8(c.type), QString::fromUtf8(c.def),
                                       c.len, QString::fromUtf8(c.name));
                // No sender, host, account or password of anyone's: the shop fills them in.
                m_db->exec(QStringLiteral("INSERT INTO \"邮件参数\" (\"发件电子邮箱\",\"邮箱帐户名称\",\"邮箱登录密码\","
                                          "\"邮件中采用的名称\",\"SMTP服务器\",\"邮件显示名称\",\"服务器端口\","
                                          "\"使用SSL/TLS传输\",\"是否需要登陆\",\"系统提醒_最后发件日期\") "
                                          "VALUES (?,?,?,?,?,?,?,?,?,?)"),
                           {QString(), QString(), QString(), QStringLiteral("泽沃时代"), QString(),
                            QStringLiteral("泽沃时代"), 25, false, false, QString()});
            }
        } else if (!ColumnExists(mail, QStringLiteral("邮件显示名称"))) {
            // An older table without the display-name column gets the four later columns. The
            // UPDATE below then overwrites them in every row.
            AddColumnIfMissing(mail, QStringLiteral("邮件显示名称"), QStringLiteral("字符型"), QStringLiteral("泽沃时代"), 255,
                               QStringLiteral("zv_Email_ShowName"));
            AddColumnIfMissing(mail, QStringLiteral("服务器端口"), QStringLiteral("整数型"), QStringLiteral("25"), 0,
                               QStringLiteral("zv_Email_ServerNo"));
            AddColumnIfMissing(mail, QStringLiteral("使用SSL/TLS传输"), QStringLiteral("布尔型"), QStringLiteral("0"), 0,
                               QStringLiteral("zv_Email_IsSLLTLS"));
            AddColumnIfMissing(mail, QStringLiteral("是否需要登陆"), QStringLiteral("布尔型"), QStringLiteral("0"), 0,
                               QStringLiteral("zv_Email_ISLOGIN"));
            m_db->tryExec(QStringLiteral("UPDATE \"邮件参数\" SET \"邮件显示名称\"=?, \"服务器端口\"=?, "
                                         "\"使用SSL/TLS传输\"=?, \"是否需要登陆\"=?"),
                          {QStringLiteral("泽沃时代"), 25, false, false});
        }
        // Only the first row by ID is read into MailParameters.
        QSqlQuery r = m_db->exec(QStringLiteral("SELECT * FROM \"邮件参数\" ORDER BY \"ID\""));
        if (r.next()) {
            const auto s = [&](const char *n) {
                const QString name = QString::fromUtf8(n);
                // Columns missing from the table read as empty text instead of failing.
                return r.record().indexOf(name) >= 0 ? r.value(name).toString() : QString();
            };
            MailParameters.sender = s("发件电子邮箱");
            MailParameters.account = s("邮箱帐户名称");
            MailParameters.password = s("邮箱登录密码");
            MailParameters.nameInMail = s("邮件中采用的名称");
            MailParameters.smtpHost = s("SMTP服务器");
            MailParameters.displayName = s("邮件显示名称");
            // A missing or NULL port reads as 0.
            MailParameters.port = r.value(QStringLiteral("服务器端口")).toInt();
            MailParameters.sslTls = Database::toBool(r.value(QStringLiteral("使用SSL/TLS传输")));
            MailParameters.needLogin = Database::toBool(r.value(QStringLiteral("是否需要登陆")));
            MailParameters.lastAlertSendDate = s("系统提醒_最后发件日期");
        }
    } catch (const ZvError &) {
        // Silent: nothing in the system depends on these values.
    }

    const QString sms = QStringLiteral("短信参数");
    try {
        // The message table is created and seeded once. A table that already exists is only read;
        // it is not extended.
        if (!TableExists(sms) && CreateTableIfMissing(sms, true) == 0) {
            const struct { const char *col; int len; const char *name; } cols[] = {
                {"短信网关地址", 255, "zv_Note_Server"},   {"短信用户名", 50, "zv_Note_User"},
                {"短信密码", 50, "zv_Note_Pwd"},           {"代理模式", 50, "zv_Note_Agency_Mod"},
                {"代理主机", 255, "zv_Note_Agency_Server"}, {"代理端口", 50, "zv_Note_Agency_Port"},
                {"代理用户名", 50, "zv_Note_Agency_User"},  {"代理密码", 50, "zv_Note_Agency_Pwd"}};
            for (const auto &c : cols)
                AddColumnIfMissing(sms, QString::fromUtf8(c.col), QStringLiteral("字符型"), QString(), c.len,
                                   QString::fromUtf8(c.name));
            m_db->exec(QStringLiteral("INSERT INTO \"短信参数\" (\"短信网关地址\",\"短信用户名\",\"短信密码\",\"代理模式\","
                                      "\"代理主机\",\"代理端口\",\"代理用户名\",\"代理密码\") VALUES (?,?,?,?,?,?,?,?)"),
                       {QString(), QString(), QString(), QStringLiteral("不使用代理"), QString(), QStringLiteral("1080"),
                        QString(), QString()});
        }
        QSqlQuery r = m_db->exec(QStringLiteral("SELECT * FROM \"短信参数\" ORDER BY \"ID\""));
        if (r.next()) {
            // Unlike the mail lambda, this reads columns without checking that they exist.
            const auto s = [&](const char *n) { return r.value(QString::fromUtf8(n)).toString(); };
            SmsParameters.gateway = s("短信网关地址");
            SmsParameters.user = s("短信用户名");
            SmsParameters.password = s("短信密码");
            const QVariant mode = r.value(QStringLiteral("代理模式"));
            // A NULL proxy mode reads as the same no-proxy text that a new row is seeded with.
            SmsParameters.proxyMode = mode.isNull() ? QStringLiteral("不使用代理") : mode.toString();
            SmsParameters.proxyHost = s("代理主机");
            SmsParameters.proxyPort = s("代理端口");
            SmsParameters.proxyUser = s("代理用户名");
            SmsParameters.proxyPassword = s("代理密码");
        }
    } catch (const ZvError &) {
    }
}
