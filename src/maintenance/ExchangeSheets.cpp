#include "ExchangeSheets.h"

#include "db/ZvError.h"
#include "spreadsheets/XlsxWorkbook.h"
#include "spreadsheets/XmlTags.h"
#include "spreadsheets/ZipReader.h"

#include <QFileInfo>

namespace exchange {
namespace {

const QByteArray kOfficeDocument("/officeDocument");
const QByteArray kWorksheet("/worksheet");

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw ZvError(QStringLiteral("您所打开的EXCEL文件有误,不能识别\n%1\n%2").arg(QFileInfo(path).fileName(), reason));
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

struct Rel {
    QString id, type, target;
};

QVector<Rel> relationships(const QByteArray &xml)
{
    QVector<Rel> r;
    XmlTags t(xml);
    while (t.next()) {
        const XmlTags::Tag &g = t.tag();
        if (g.closing || g.local != "Relationship") continue;
        r << Rel{g.value("Id"), g.value("Type"), g.value("Target")};
    }
    return r;
}

QByteArray part(ZipReader &zip, const QByteArray &name, const QString &path)
{
    const int i = zip.find(name);
    if (i < 0) refuse(path, QStringLiteral("missing part %1").arg(QString::fromUtf8(name)));
    return XmlTags::ToUtf8(zip.read(i));
}

// Column index of a cell reference ("B7" -> 1); -1 when there is none.
int columnOf(const QString &ref)
{
    int n = 0, letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z') break;
        n = n * 26 + (u - u'A' + 1);
        if (++letters > 3) return -1;
    }
    return letters ? n - 1 : -1;
}

int rowOf(const QString &ref)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) ++i;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    return ok ? r : -1;
}

QVector<QVector<ExchangeCell>> readSheet(const QByteArray &xml)
{
    QVector<QVector<ExchangeCell>> rows;
    XmlTags t(xml);
    QVector<ExchangeCell> *row = nullptr;
    ExchangeCell cell;
    int column = -1;
    QString type;
    bool inCell = false;
    qsizetype textBegin = -1;   // after <t> or <v>
    QByteArray pieces;          // the text of the cell so far (XML form)
    bool haveValue = false;
    while (t.next()) {
        const XmlTags::Tag &g = t.tag();
        if (g.local == "row" && !g.closing) {
            const int r = g.value("r").toInt();
            // Rows left out are empty rows.
            while (r > 0 && rows.size() < r - 1) rows.push_back({});
            rows.push_back({});
            row = &rows.last();
            column = -1;
            if (g.empty) row = nullptr;
            continue;
        }
        if (g.local == "row" && g.closing) {
            row = nullptr;
            continue;
        }
        if (!row) continue;
        if (g.local == "c" && !g.closing) {
            const QString ref = g.value("r");
            const int c = ref.isEmpty() ? column + 1 : columnOf(ref);
            column = c < 0 ? column + 1 : c;
            if (!ref.isEmpty() && rowOf(ref) > 0 && rowOf(ref) != rows.size()) {
                // A cell that names another row than its own: not a sheet of ours.
                throw XmlTags::Error{QStringLiteral("cell %1 outside its row").arg(ref)};
            }
            type = g.value("t");
            cell = ExchangeCell();
            pieces.clear();
            haveValue = false;
            inCell = !g.empty;
            if (g.empty) {
                while (row->size() <= column) row->push_back({});
            }
            continue;
        }
        if (!inCell) continue;
        if ((g.local == "t" || g.local == "v") && !g.closing) {
            textBegin = g.empty ? -1 : g.end;
            if (g.empty) haveValue = true;
            continue;
        }
        if ((g.local == "t" || g.local == "v") && g.closing) {
            if (textBegin >= 0) pieces += xml.mid(textBegin, g.begin - textBegin);
            textBegin = -1;
            haveValue = true;
            continue;
        }
        if (g.local == "c" && g.closing) {
            inCell = false;
            if (haveValue) {
                const QString text = DecodeCellText(pieces);
                if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) {
                    cell.kind = ExchangeCell::Text;
                    cell.text = text;
                } else if (type.isEmpty() || type == QLatin1String("n") || type == QLatin1String("b")) {
                    bool ok = false;
                    const double d = text.trimmed().toDouble(&ok);
                    if (!ok) throw XmlTags::Error{QStringLiteral("number cell holds \"%1\"").arg(text.left(40))};
                    cell.kind = ExchangeCell::Number;
                    cell.number = d;
                } else {
                    // Shared strings, errors: not written by the exchange.
                    throw XmlTags::Error{QStringLiteral("cell type \"%1\" not read").arg(type)};
                }
            }
            while (row->size() <= column) row->push_back({});
            (*row)[column] = cell;
        }
    }
    return rows;
}

struct Book {
    ZipReader zip;
    QStringList names;
    QVector<QByteArray> parts;
};

void openBook(const QString &path, Book &b)
{
    try {
        b.zip.open(path);
        QByteArray workbook;
        for (const Rel &r : relationships(part(b.zip, "_rels/.rels", path)))
            if (r.type.endsWith(QString::fromLatin1(kOfficeDocument))) workbook = XlsxWorkbook::ResolvePart("", r.target);
        if (workbook.isEmpty()) refuse(path, QStringLiteral("no workbook part"));
        const qsizetype slash = workbook.lastIndexOf('/');
        const QByteArray relsName = (slash < 0 ? QByteArray() : workbook.left(slash + 1)) + "_rels/"
                                    + workbook.mid(slash + 1) + ".rels";
        QHash<QString, QByteArray> targets;
        for (const Rel &r : relationships(part(b.zip, relsName, path)))
            if (r.type.endsWith(QString::fromLatin1(kWorksheet))) targets.insert(r.id, XlsxWorkbook::ResolvePart(workbook, r.target));
        XmlTags t(part(b.zip, workbook, path));
        while (t.next()) {
            const XmlTags::Tag &g = t.tag();
            if (g.closing || g.local != "sheet") continue;
            QString id;
            for (const XmlTags::Attr &a : g.attrs)
                if (a.local == "id" && !a.ns.isEmpty()) id = a.value;
            if (!targets.contains(id)) continue;   // a chart sheet
            b.names << g.value("name");
            b.parts << targets.value(id);
        }
    } catch (const ZipReader::Error &e) {
        refuse(path, e.reason);
    } catch (const XmlTags::Error &e) {
        refuse(path, e.reason);
    }
}

} // namespace

QString DecodeCellText(const QByteArray &xml)
{
    // Most cells hold plain text.
    if (!xml.contains('&') && !xml.contains("_x") && !xml.contains('\r')) return QString::fromUtf8(xml);
    QString s;
    {
        // Entity references, as an attribute value would have them.
        QByteArray wrapped = "<x a=\"";
        QByteArray body = xml;
        body.replace('"', "&quot;");
        wrapped += body + "\"/>";
        XmlTags t(wrapped);
        if (!t.next()) return QString();
        s = t.tag().value("a");
    }
    // Attribute values normalise line breaks and tabs to blanks; cell texts
    // keep them, so they are taken from the bytes again.
    if (xml.contains('\n') || xml.contains('\t') || xml.contains('\r')) {
        QString raw;
        QByteArray piece;
        for (char c : xml) {
            if (c == '\n' || c == '\t' || c == '\r') {
                if (!piece.isEmpty()) raw += DecodeCellText(piece);
                piece.clear();
                raw += QLatin1Char(c == '\r' ? '\n' : c);
            } else {
                piece += c;
            }
        }
        if (!piece.isEmpty()) raw += DecodeCellText(piece);
        s = raw;
    }
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_')
            && hexValue(s[i + 2]) >= 0 && hexValue(s[i + 3]) >= 0 && hexValue(s[i + 4]) >= 0 && hexValue(s[i + 5]) >= 0) {
            const int code = (hexValue(s[i + 2]) << 12) | (hexValue(s[i + 3]) << 8) | (hexValue(s[i + 4]) << 4) | hexValue(s[i + 5]);
            out += QChar(char16_t(code));
            i += 6;
            continue;
        }
        out += s[i];
    }
    return out;
}

QVector<ExchangeSheet> ReadWorkbook(const QString &path)
{
    Book b;
    openBook(path, b);
    QVector<ExchangeSheet> sheets;
    try {
        for (int i = 0; i < b.names.size(); ++i) {
            ExchangeSheet s;
            s.name = b.names[i];
            s.rows = readSheet(part(b.zip, b.parts[i], path));
            sheets << s;
        }
    } catch (const ZipReader::Error &e) {
        refuse(path, e.reason);
    } catch (const XmlTags::Error &e) {
        refuse(path, e.reason);
    }
    return sheets;
}

QStringList WorkbookSheetNames(const QString &path)
{
    Book b;
    openBook(path, b);
    return b.names;
}

} // namespace exchange
