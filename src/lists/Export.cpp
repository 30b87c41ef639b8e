/*
 * Writes a Dataset to an xlsx, xls or csv file, and supplies the naming and file-dialog helpers
 * around that. Write() opens the dataset and picks the columns. It refuses a row count beyond the
 * format's limit and asks before overwriting a file. It then feeds each row through Cell() to a
 * writer, which works on a temporary file beside the target. Only a complete pass replaces the
 * target, keeping the old file as target.bak. A refusal, a cancellation or an error leaves the
 * target untouched and removes the temporary file.
 */
#include "Export.h"

#include "spreadsheets/CsvWriter.h"
#include "spreadsheets/XlsWriter.h"
#include "spreadsheets/XlsxWriter.h"
#include "core/MessageService.h"
#include "db/Database.h"
#include "db/Money.h"
#include "db/ZvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <memory>

QString Export::SanitiseTitle(const QString &title)
{
    QString t = title;
    // Backslash, slash, star and question mark become underscores, so "A/B?" gives "A_B_".
    for (const QChar ch : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('*'), QLatin1Char('?')})
        t.replace(ch, QLatin1Char('_'));
    return t;
}

QString Export::SheetName(const QString &title)
{
    QString t = SanitiseTitle(title).trimmed();
    for (const QChar ch : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char(':')}) t.replace(ch, QLatin1Char('_'));
    // The name is cut to 31 characters before the apostrophes are stripped. A name trimmed to
    // nothing becomes "Sheet1".
    t = t.left(31);
    while (t.startsWith(QLatin1Char('\''))) t.remove(0, 1);
    while (t.endsWith(QLatin1Char('\''))) t.chop(1);
    return t.isEmpty() ? QStringLiteral("Sheet1") : t;
}

QString Export::UniqueSheetName(const QString &title, const QStringList &names)
{
    const auto taken = [&](const QString &n) { return names.contains(n, Qt::CaseInsensitive); };
    // An empty title numbers sheets from "Sheet1" upward, taking the first name not yet in use.
    const bool untitled = SanitiseTitle(title).trimmed().isEmpty();
    const QString base = untitled ? QStringLiteral("Sheet") : SheetName(title);
    if (!untitled && !taken(base)) return base;
    for (int n = 1;; ++n) {
        const QString number = QString::number(n);
        // The base is shortened so that base plus number stays within 31 characters. Example: a
        // taken 31-character base becomes its first 30 characters plus "1". Names are compared
        // without regard to case.
        const QString candidate = base.left(31 - number.size()) + number;
        if (!taken(candidate)) return candidate;
    }
}

QString Export::DefaultFileName(const QString &title, const QDate &today)
{
    // The title with its path characters replaced, then the given day in parentheses as
    // yyyy-MM-dd. The extension is added later by ApplyExtension().
    return SanitiseTitle(title) + QLatin1Char('(') + today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(')');
}

bool Export::NeverExported(const DatasetColumn &column)
{
    const QString n = column.name.trimmed();
    // Picture columns, a column named IMAGE in any case, and any column whose name contains "密码"
    // are dropped whatever the caller chose.
    return column.type == ColType::Image || n.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0
           || n.contains(QStringLiteral("密码"));
}

QVector<int> Export::ExportedColumns(const QVector<DatasetColumn> &columns, int firstColumn, int lastColumn,
                                     const QString &excluded)
{
    const int lastIndex = int(columns.size()) - 1;
    // Bounds are zero-based indexes, and 0 or any out-of-range value means no bound. Example: with
    // five columns, first 2 and last 7 give columns 2 to 4. With no columns the range is empty,
    // and Write() refuses.
    if (firstColumn < 1 || firstColumn > lastIndex) firstColumn = 0;
    if (lastColumn < 1 || lastColumn > lastIndex) lastColumn = lastIndex;
    QStringList ex;
    // The excluded names form a comma-separated list. Blank entries are ignored, and names are
    // matched trimmed and without regard to case.
    for (const QString &e : excluded.split(QLatin1Char(',')))
        if (!e.trimmed().isEmpty()) ex << e.trimmed();
    QVector<int> r;
    for (int i = firstColumn; i <= lastColumn; ++i) {
        if (NeverExported(columns[i])) continue;
        if (ex.contains(columns[i].name.trimmed(), Qt::CaseInsensitive)) continue;
        r << i;
    }
    return r;
}

qint64 Export::MaxRows(ExportFormat format)
{
    switch (format) {
    // One row of the sheet's limit is kept for the caption line.
    case ExportFormat::Xls: return XlsWriter::kMaxRows - 1;
    case ExportFormat::Xlsx: return 1048575;
    // -1 means no limit.
    case ExportFormat::Csv: return -1;
    }
    return -1;
}

QString Export::TooManyRowsMessage(ExportFormat format, qint64 rows)
{
    // An xls overflow points to xlsx; any other overflow points to csv.
    if (format == ExportFormat::Xls)
        return QStringLiteral("要导出的数据共有%1行,超出了Excel 97-2003 工作簿(*.xls)最多能容纳的%2行,"
                              "请选择Excel 工作簿(*.xlsx)格式导出")
            .arg(rows)
            .arg(MaxRows(format));
    return QStringLiteral("要导出的数据共有%1行,超出了Excel 工作簿(*.xlsx)最多能容纳的%2行,"
                          "请选择CSV 文件(以逗号分隔)(*.csv)格式导出")
        .arg(rows)
        .arg(MaxRows(format));
}

double Export::DateSerial(const QDateTime &dt)
{
    static const QDate epoch(1899, 12, 30);
    // Whole days since the epoch plus the fraction of the day. Example: one day after the epoch at
    // 06:00 gives 1.25.
    return double(epoch.daysTo(dt.date())) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

namespace {

// Reads exactly n characters as a decimal number and gives -1 as soon as one is not a digit.
int digits(const QChar *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" (or with "T", and fractions): read
// digit by digit. A date text is read as it stands, never through the
// local time zone (which costs a look at the zone file on every value).
bool parseDateTimeText(const QString &s, QDate *date, QTime *time)
{
    // The dashes must sit at positions 4 and 7. A text of 10 characters is a date at midnight.
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return false;
    const QChar *p = s.constData();
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 0 || mo < 0 || d < 0) return false;
    *date = QDate(y, mo, d);
    if (!date->isValid()) return false;
    *time = QTime(0, 0);
    if (s.size() == 10) return true;
    // Texts of 11 to 18 characters, or with the wrong separators, are not read as dates.
    if (s.size() < 19 || (s[10] != QLatin1Char(' ') && s[10] != QLatin1Char('T')) || s[13] != QLatin1Char(':')
        || s[16] != QLatin1Char(':'))
        return false;
    const int h = digits(p + 11, 2), mi = digits(p + 14, 2), se = digits(p + 17, 2);
    int ms = 0;
    // Up to three fraction digits are read and scaled to milliseconds. ".5" gives n = 1 and 500
    // ms, and ".123456" gives 123 ms. Anything after the digits read is ignored.
    if (s.size() > 20 && s[19] == QLatin1Char('.')) {
        const int n = int(std::min<qsizetype>(3, s.size() - 20));
        ms = digits(p + 20, n);
        for (int i = n; i < 3; ++i) ms *= 10;
    }
    if (h < 0 || mi < 0 || se < 0 || ms < 0) return false;
    *time = QTime(h, mi, se, ms);
    return time->isValid();
}

} // namespace

ExportCell Export::Cell(const QVariant &value, ColType type)
{
    ExportCell c;
    // A null or invalid value gives the default-constructed cell whatever the column's kind.
    if (!value.isValid() || value.isNull()) return c;
    switch (type) {
    case ColType::Money: {
        bool ok = true;
        // Money stored as text is parsed, and a text that does not parse falls through to the
        // plain-text case below.
        const Money m = value.metaType().id() == QMetaType::QString ? Money::fromString(value.toString(), &ok)
                                                                     : Money::fromVariant(value);
        if (!ok) break;
        c.kind = ExportCell::Money;
        c.number = m.toDouble();
        return c;
    }
    case ColType::Key:
    case ColType::Integer: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok) break;
        c.kind = ExportCell::Number;
        c.number = double(n);
        // Beyond 2^53 a double is not exact: the digits go as text too.
        if (n > (qlonglong(1) << 53) || n < -(qlonglong(1) << 53)) c.text = QString::number(n);
        return c;
    }
    case ColType::Real: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok) break;
        c.kind = ExportCell::Number;
        c.number = d;
        return c;
    }
    case ColType::DateTime: {
        QDate d;
        QTime t;
        if (value.metaType().id() == QMetaType::QString) {
            if (!parseDateTimeText(value.toString().trimmed(), &d, &t)) break;
        } else {
            const QDateTime dt = Database::toDateTime(value);
            if (!dt.isValid()) break;
            d = dt.date();
            t = dt.time();
        }
        // A value at exactly midnight is written as a date. Any other time makes it a date-time:
        // noon on a given day adds 0.5 to that day's serial.
        const bool dateOnly = t == QTime(0, 0);
        c.kind = dateOnly ? ExportCell::Date : ExportCell::DateTime;
        static const QDate epoch(1899, 12, 30);
        c.number = double(epoch.daysTo(d)) + double(t.msecsSinceStartOfDay()) / 86400000.0;
        return c;
    }
    case ColType::Boolean:
        c.kind = ExportCell::Text;
        // A Boolean is written as the word "是" or "否", not as a number.
        c.text = Database::toBool(value) ? QStringLiteral("是") : QStringLiteral("否");
        return c;
    case ColType::Image: return c;
    case ColType::Text:
    case ColType::Memo: break;
    }
    // Text, and values that do not read as their column's kind: as they are.
    c.kind = ExportCell::Text;
    // Dates that reach here are formatted like the date texts that are parsed above, not in the
    // locale's format.
    if (value.metaType().id() == QMetaType::QDateTime)
        c.text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    else if (value.metaType().id() == QMetaType::QDate)
        c.text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    else
        c.text = value.toString();
    return c;
}

ExportOutcome Export::ExportToSpreadsheet(Dataset &dataset, const ExportParams &params, const ExportProgress &progress)
{
    // Each format goes through Write(). CSV takes the path that forces the format to Csv.
    if (params.format == ExportFormat::Csv) return ExportToCsv(dataset, params, progress);
    return Write(dataset, params, progress);
}

ExportOutcome Export::ExportToCsv(Dataset &dataset, const ExportParams &params, const ExportProgress &progress)
{
    ExportParams p = params;
    p.format = ExportFormat::Csv;
    return Write(dataset, p, progress);
}

namespace {

// The temporary file beside the target; removed unless released.
class PartFile {
public:
    // The file sits in the target's folder so that the final rename stays within one folder. Its
    // name is the target's name after a leading dot, plus a random suffix. Auto-removal is turned
    // off so that the file outlives the QTemporaryFile object. A folder that cannot be written
    // raises ZvError.
    explicit PartFile(const QString &target)
    {
        const QFileInfo fi(target);
        QTemporaryFile t(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
        t.setAutoRemove(false);
        if (!t.open())
            throw ZvError(QStringLiteral("不能在文件夹 %1 中写入文件: %2").arg(fi.absolutePath(), t.errorString()));
        m_path = t.fileName();
        t.close();
    }
    ~PartFile()
    {
        // Removed on every way out of Write() except a completed replace, which calls release()
        // first.
        if (!m_path.isEmpty()) QFile::remove(m_path);
    }
    const QString &path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

} // namespace

ExportOutcome Export::Write(Dataset &dataset, const ExportParams &params, const ExportProgress &progress)
{
    ExportOutcome outcome;
    try {
        dataset.open();
    } catch (const ZvError &e) {
        // Errors from opening the dataset are passed on with a line of context in front of the
        // driver's message.
        throw ZvError(QStringLiteral("数据参数有误,没法进行导出数据到EXCEL\n%1").arg(e.message()));
    }
    const QVector<DatasetColumn> &columns = dataset.columns();
    const QVector<int> chosen = ExportedColumns(columns, params.firstColumn, params.lastColumn, params.excluded);
    if (chosen.isEmpty()) {
        outcome.status = ExportOutcome::Refused;
        outcome.message = QStringLiteral("不能不选择任何导出项目,请选择您要导出的项目");
        Messages().error(outcome.message);
        return outcome;
    }
    const qint64 total = dataset.rowCount();
    const qint64 maxRows = MaxRows(params.format);
    // A count of -1 never exceeds the limit. Such a dataset is checked row by row in the loop
    // below.
    if (maxRows >= 0 && total > maxRows) {
        outcome.status = ExportOutcome::Refused;
        outcome.message = TooManyRowsMessage(params.format, total);
        Messages().error(outcome.message);
        return outcome;
    }
    // A sheet added to the target itself replaces it without asking: the
    // operator chose that workbook.
    const bool adding = !params.existing.isEmpty() && params.format != ExportFormat::Csv;
    // When the rows go into the target workbook itself, the question is not asked.
    const bool intoTarget = !params.existing.isEmpty() && QFileInfo(params.existing) == QFileInfo(params.target);
    if (QFileInfo::exists(params.target) && !intoTarget
        && !Messages().question(QStringLiteral("该文件已经存在,您是否确定要覆盖原来的文件"))) {
        outcome.status = ExportOutcome::Declined;
        return outcome;
    }

    std::unique_ptr<ExportWriter> writer;
    switch (params.format) {
    case ExportFormat::Xlsx: writer = std::make_unique<XlsxWriter>(); break;
    case ExportFormat::Xls: writer = std::make_unique<XlsWriter>(); break;
    case ExportFormat::Csv: {
        QVector<bool> memo;
        // One flag per written column, in the chosen order. CsvWriter looks the flags up by that
        // position, so memo columns are always enclosed in quotes.
        for (int i : chosen) memo << (columns[i].type == ColType::Memo);
        writer = std::make_unique<CsvWriter>(params.csvUtf8, memo);
        break;
    }
    }
    PartFile part(params.target);
    QStringList captions;
    for (int i : chosen) captions << columns[i].name;
    QVector<ExportCell> cells(chosen.size());
    QVariantList values;
    QString sheetName = SheetName(params.title);
    // Sheets of an existing workbook are read first, so the new sheet gets a name none of them
    // uses. Adding is never done for CSV.
    if (adding) {
        try {
            sheetName = UniqueSheetName(params.title, writer->addToWorkbook(params.existing));
        } catch (const ZvError &e) {
            writer->abandon();
            outcome.status = ExportOutcome::Refused;
            outcome.message = e.message();
            Messages().error(outcome.message);
            return outcome;
        }
    }
    try {
        writer->begin(part.path(), sheetName, captions);
        qint64 done = 0;
        while (dataset.next(values)) {
            // The limit is checked before the row is written. The message reports done + 1, the
            // smallest count known to exceed it.
            if (maxRows >= 0 && done >= maxRows) {
                // A dataset that did not know its size turned out too long.
                writer->abandon();
                outcome.status = ExportOutcome::Refused;
                outcome.message = TooManyRowsMessage(params.format, done + 1);
                Messages().error(outcome.message);
                return outcome;
            }
            for (int c = 0; c < chosen.size(); ++c)
                cells[c] = Cell(values.value(chosen[c]), columns[chosen[c]].type);
            writer->addRow(cells);
            ++done;
            // Progress is reported every 200 rows and once after the last row. Returning false
            // cancels, and the partial file is dropped.
            if (progress && (done % 200 == 0) && !progress(done, total)) {
                writer->abandon();
                outcome.status = ExportOutcome::Cancelled;
                outcome.rows = done;
                return outcome;
            }
        }
        if (progress && !progress(done, total)) {
            writer->abandon();
            outcome.status = ExportOutcome::Cancelled;
            outcome.rows = done;
            return outcome;
        }
        writer->finish();
        outcome.rows = done;
    } catch (...) {
        writer->abandon();
        throw;
    }

    // The old file stays as target + ".bak".
    if (QFileInfo::exists(params.target)) {
        const QString bak = params.target + QStringLiteral(".bak");
        // Any earlier backup is removed first, because renaming onto an existing file fails.
        QFile::remove(bak);
        if (!QFile::rename(params.target, bak))
            throw ZvError(QStringLiteral("不能替换文件 %1").arg(params.target));
    }
    // The target is replaced only now, after the whole pass has been written.
    if (!QFile::rename(part.path(), params.target))
        throw ZvError(QStringLiteral("不能保存文件 %1").arg(params.target));
    // Keeps the renamed file from being removed when part is destroyed.
    part.release();
    // The temporary file was private to the owner; the export is an
    // ordinary document.
    QFile::setPermissions(params.target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                             | QFile::ReadGroup | QFile::ReadOther);
    outcome.status = ExportOutcome::Written;
    return outcome;
}

QVector<Export::Filter> Export::Filters(int excelVersion, int wpsVersion)
{
    const Filter xlsx{QStringLiteral("Excel 工作簿(*.xlsx)"), QStringLiteral(".xlsx"), ExportFormat::Xlsx, false,
                      QStringLiteral("xlsx")};
    const Filter xls{QStringLiteral("Excel 97-2003 工作簿(*.xls)"), QStringLiteral(".xls"), ExportFormat::Xls, false,
                     QStringLiteral("xls")};
    const Filter csv{QStringLiteral("CSV 文件(以逗号分隔)(*.csv)"), QStringLiteral(".csv"), ExportFormat::Csv, false,
                     QStringLiteral("csv")};
    const Filter csvUtf8{QStringLiteral("CSV UTF-8 文件(以逗号分隔)(*.csv)"), QStringLiteral(".csv"), ExportFormat::Csv,
                         true, QStringLiteral("csv_utf8")};
    // The other program's formats (wpsVersion != -1) are not written here.
    Q_UNUSED(wpsVersion);
    // Version 12 or later offers xlsx first. Any earlier version offers xls. Without one, only the
    // two CSV choices remain.
    if (excelVersion >= 12) return {xlsx, xls, csv, csvUtf8};
    if (excelVersion > 0) return {xls, csv, csvUtf8};
    return {csv, csvUtf8};
}

int Export::PreselectedFilter(const QVector<Filter> &filters, const QString &defaultFormat)
{
    // The format word is matched trimmed and without regard to case. An unknown word selects the
    // first filter.
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i].formatWord.compare(defaultFormat.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return 0;
}

QString Export::ApplyExtension(const QString &fileName, const QString &extension)
{
    for (const char *ext : {".xlsx", ".xls", ".et", ".csv"}) {
        const QLatin1String e(ext);
        // A known extension is replaced, so "a.xls" with ".xlsx" gives "a.xlsx". Any other name
        // gets the extension appended: "a.txt" gives "a.txt.csv". The match is case-sensitive.
        if (fileName.endsWith(e)) return fileName.left(fileName.size() - e.size()) + extension;
    }
    return fileName + extension;
}
