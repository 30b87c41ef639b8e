/*
 * Opens an existing .xlsx package and works out the changes that add one exported sheet to it.
 * open() finds the workbook through the package relationships. It then reads the workbook, its
 * relationships and the content types, and records the sheet names, zip entries, namespaces and
 * which sheets show themselves selected. prepare() must follow open(): it picks a free
 * relationship id and part name, appends the export's formats to the styles or adds a styles part,
 * and splices the new sheet into the workbook, its relationships and the content types, leaving
 * the results in m_replaced and m_added. Each change is spliced as text at byte offsets the tag
 * scanner reports, so the rest of every part keeps its bytes; read and parse failures end in
 * refuse().
 */
#include "XlsxWorkbook.h"

#include "XlsxWriter.h"
#include "XmlTags.h"
#include "db/ZvError.h"

#include <algorithm>

namespace {

// The package relationship namespace is shared with the writer, so relationships read here are
// checked against the same string the writer emits.
const QByteArray kPackageRelNs(XlsxWriter::kPackageRelNamespace);
const QByteArray kContentTypesNs("http://schemas.openxmlformats.org/package/2006/content-types");
// The workbook's namespaces: transitional and strict.
const QByteArray kMainNs(XlsxWriter::kMainNamespace);
// Strict files use these namespaces in place of the transitional ones; open() accepts either, but
// both the main and the relationship namespace must come from the same family.
const QByteArray kStrictMainNs("http://purl.oclc.org/ooxml/spreadsheetml/main");
const QByteArray kRelNs(XlsxWriter::kRelNamespace);
const QByteArray kStrictRelNs("http://purl.oclc.org/ooxml/officeDocument/relationships");
// Content types of the parts prepare() can add: the new sheet, a new styles part, and a new
// workbook relationships part when no Default covers the rels extension.
const char kWorksheetType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char kStylesType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char kRelsType[] = "application/vnd.openxmlformats-package.relationships+xml";
// The head of a sheet is looked for in at most this much of its start.
constexpr qsizetype kMaxSheetHead = 4 << 20;

// Text spliced into a part: replaces len bytes at pos.
struct Edit {
    // Byte offsets into the part as it was read, before any edit; len 0 makes the edit a pure
    // insertion at pos.
    qsizetype pos, len;
    QByteArray text;
};

// Applies the edits from the highest position down, so each splice leaves the offsets of the edits
// still to come valid. Edits must not overlap. Among edits at the same position, the stable sort
// keeps their listed order, so the one listed later is inserted in front of the earlier one.
QByteArray applyEdits(QByteArray xml, QVector<Edit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.pos > b.pos; });
    for (const Edit &e : edits) xml.replace(e.pos, e.len, e.text);
    return xml;
}

// Elements written without a prefix, given the prefix of the part's
// elements of that namespace.
QByteArray withPrefix(const QByteArray &xml, const QByteArray &prefix)
{
    // An empty prefix means the part uses the default namespace, and the markup is already right.
    if (prefix.isEmpty()) return xml;
    QByteArray out;
    out.reserve(xml.size() + xml.size() / 4);
    // Puts the prefix after every '<' and every '</'; e.g. "<a><b/></a>" with prefix "x" gives
    // "<x:a><x:b/></x:a>". The input must therefore hold only elements, with no comments or
    // declarations.
    for (qsizetype i = 0; i < xml.size(); ++i) {
        out += xml[i];
        if (xml[i] != '<') continue;
        if (i + 1 < xml.size() && xml[i + 1] == '/') {
            out += '/';
            ++i;
        }
        out += prefix + ':';
    }
    return out;
}

// Sets an attribute of a start tag: its value replaced, or the attribute
// added after the element's name.
Edit setAttr(const XmlTags::Tag &t, const QByteArray &local, const QByteArray &value)
{
    // An existing attribute keeps its quotes, and only the bytes between them change.
    if (const XmlTags::Attr *a = t.attr(local)) return {a->valueBegin, a->valueEnd - a->valueBegin, value};
    // Inserted just after "<" and the qualified name, so it lands before every other attribute;
    // e.g. "<x:fonts>" gets " count=\"3\"" at offset 1 + 7.
    return {t.begin + 1 + t.qname.size(), 0, " " + local + "=\"" + value + "\""};
}

// A container element of a part: its start tag, where its end tag begins,
// and its children.
struct Container {
    // present is set only for the first container of a kind; later duplicates are neither counted
    // nor edited.
    bool present = false;
    XmlTags::Tag start;
    // Stays -1 for a self-closing container, which has no end tag to insert before.
    qsizetype closeBegin = -1;
    // Only direct children of the expected name in the main namespace are counted; the count
    // attribute the file declares is ignored.
    int children = 0;
};

QByteArray num(qint64 v) { return QByteArray::number(v); }

} // namespace

void XlsxWorkbook::refuse(const QString &detail) const
{
    Q_UNUSED(detail);
    // The detail is dropped: every failure shows the user the same message with the file's path.
    // The method never returns, which lets callers such as readPart end inside a catch.
    throw ZvError(QStringLiteral("您所打开的EXCEL文件有误,不能识别\n%1").arg(m_path));
}

QByteArray XlsxWorkbook::ResolvePart(const QByteArray &source, const QString &target)
{
    // A target starting with '/' is taken from the package root; otherwise it is relative to the
    // folder of the source part. E.g. source "xl/workbook.xml" with "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml"; source "" (the package) with "xl/workbook.xml" gives that path
    // as it stands.
    QByteArray t = target.trimmed().toUtf8();
    QByteArray path;
    if (t.startsWith('/')) {
        path = t.mid(1);
    } else {
        const qsizetype slash = source.lastIndexOf('/');
        path = (slash < 0 ? QByteArray() : source.left(slash + 1)) + t;
    }
    QList<QByteArray> parts;
    // Empty and "." segments are skipped, and ".." removes the previous segment; e.g.
    // "xl/worksheets/../media/a.png" becomes "xl/media/a.png". A ".." with nothing left to remove
    // is dropped, so the result never climbs above the root.
    for (const QByteArray &s : path.split('/')) {
        if (s.isEmpty() || s == ".") continue;
        if (s == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << s;
    }
    return parts.join('/');
}

QByteArray XlsxWorkbook::readPart(int index)
{
    try {
        // The part is converted to UTF-8 before any tag scan, so all offsets used later refer to
        // the UTF-8 text.
        return XmlTags::ToUtf8(m_zip.read(index));
    } catch (const ZipReader::Error &e) {
        refuse(e.reason);
    } catch (const XmlTags::Error &e) {
        refuse(e.reason);
    }
}

QVector<XlsxWorkbook::Relationship> XlsxWorkbook::readRelationships(const QByteArray &relsPart, const QByteArray &source,
                                                                    bool *present)
{
    QVector<Relationship> rels;
    const int index = m_zip.find(relsPart);
    *present = index >= 0;
    if (index < 0) return rels;
    const QByteArray xml = readPart(index);
    try {
        XmlTags tags(xml);
        while (tags.next()) {
            const XmlTags::Tag &t = tags.tag();
            // The root must be Relationships in the package namespace; any other root refuses the
            // file.
            if (t.depth == 0 && !t.closing && (t.local != "Relationships" || t.ns != kPackageRelNs))
                refuse(QStringLiteral("not relationships"));
            if (t.depth != 1 || t.closing || t.local != "Relationship" || t.ns != kPackageRelNs) continue;
            Relationship r;
            r.id = t.value("Id");
            r.type = t.value("Type").trimmed();
            r.target = t.value("Target");
            r.external = t.value("TargetMode").trimmed().compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
            // External targets such as links get no part, and the loops that look for parts skip
            // them.
            if (!r.external) r.part = ResolvePart(source, r.target);
            rels << r;
        }
    } catch (const XmlTags::Error &e) {
        refuse(e.reason);
    }
    return rels;
}

void XlsxWorkbook::open(const QString &path)
{
    m_path = path;
    try {
        m_zip.open(path);
    } catch (const ZipReader::Error &e) {
        refuse(e.reason);
    }
    // Any entry with one of these flag bits set makes the whole file refused as encrypted, even if
    // the workbook itself would be readable.
    for (const ZipReader::Entry &e : m_zip.entries())
        if (e.flags & 0x41) refuse(QStringLiteral("encrypted"));

    // The workbook: the package's main document.
    bool present = false;
    const QVector<Relationship> packageRels = readRelationships("_rels/.rels", "", &present);
    for (const Relationship &r : packageRels) {
        if (r.external) continue;
        // The relationship type tells both where the workbook is and which namespace family the
        // package uses; the first internal officeDocument relationship wins.
        for (const QByteArray &ns : {kRelNs, kStrictRelNs}) {
            if (r.type == QString::fromUtf8(ns + "/officeDocument")) {
                m_relNs = ns;
                m_workbookPart = r.part;
            }
        }
        if (!m_workbookPart.isEmpty()) break;
    }
    m_workbookEntry = m_workbookPart.isEmpty() ? -1 : m_zip.find(m_workbookPart);
    if (m_workbookEntry < 0) refuse(QStringLiteral("no workbook part"));
    // The entry's stored name replaces the resolved path, so later derived names such as the
    // relationships part follow the spelling in the zip.
    m_workbookPart = m_zip.entries()[m_workbookEntry].name;
    m_contentTypesEntry = m_zip.find("[Content_Types].xml");
    if (m_contentTypesEntry < 0) refuse(QStringLiteral("no content types"));
    m_contentTypesXml = readPart(m_contentTypesEntry);
    m_workbookXml = readPart(m_workbookEntry);

    const qsizetype slash = m_workbookPart.lastIndexOf('/');
    // E.g. "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash, left(0) is
    // empty, and the result is "_rels/workbook.xml.rels".
    m_workbookRelsPart = m_workbookPart.left(slash + 1) + "_rels/" + m_workbookPart.mid(slash + 1) + ".rels";
    m_workbookRels = readRelationships(m_workbookRelsPart, m_workbookPart, &present);
    m_workbookRelsEntry = present ? m_zip.find(m_workbookRelsPart) : -1;
    // The raw XML is kept because prepare() splices the new relationships into it.
    if (present) m_workbookRelsXml = readPart(m_workbookRelsEntry);

    QStringList sheetRelIds;
    try {
        XmlTags tags(m_workbookXml);
        bool inSheets = false;
        while (tags.next()) {
            const XmlTags::Tag &t = tags.tag();
            if (t.depth == 0 && !t.closing) {
                // The root's namespace decides m_mainNs, and every later tag is matched against
                // it, so a transitional root and a strict root are both handled by the same loop.
                if (t.local != "workbook" || (t.ns != kMainNs && t.ns != kStrictMainNs)) refuse(QStringLiteral("no workbook"));
                m_mainNs = t.ns;
            }
            // Becomes true after the start tag of a non-empty sheets element and false again at
            // its end tag; a self-closing sheets element never turns it on.
            if (t.depth == 1 && t.local == "sheets" && t.ns == m_mainNs) inSheets = !t.closing && !t.empty;
            if (t.depth == 1 && !t.closing && t.local == "workbookPr" && t.ns == m_mainNs) {
                const QString v = t.value("date1904").trimmed();
                // Only "1" or "true" in any letter case counts; any other value, or a missing
                // attribute, leaves the 1900 date system.
                m_dates1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            }
            if (!inSheets || t.depth != 2 || t.closing || t.local != "sheet" || t.ns != m_mainNs) continue;
            m_sheetNames << t.value("name");
            // The largest sheetId, not the sheet count, is kept, because ids may have gaps; the
            // new sheet takes one more than this. A missing or non-numeric id reads as 0.
            m_maxSheetId = std::max(m_maxSheetId, t.value("sheetId").toUInt());
            // The sheet's relationship id is an attribute in the relationship namespace found
            // above, not in the main one.
            sheetRelIds << t.value("id", m_relNs);
        }
    } catch (const XmlTags::Error &e) {
        refuse(e.reason);
    }
    // The strict namespaces go together.
    if ((m_mainNs == kStrictMainNs) != (m_relNs == kStrictRelNs)) refuse(QStringLiteral("mixed namespaces"));

    for (const Relationship &r : m_workbookRels) {
        if (r.external) continue;
        // When several relationships of one type exist, the last one read wins. find() returns -1
        // when the part is not in the zip.
        if (r.type == QString::fromUtf8(m_relNs + "/styles")) m_stylesEntry = m_zip.find(r.part);
        if (r.type == QString::fromUtf8(m_relNs + "/sharedStrings")) m_sharedStringsEntry = m_zip.find(r.part);
    }
    // One entry per sheet name, in the same order, so sheetEntries() lines up with sheetNames();
    // an id with no internal relationship leaves -1.
    for (const QString &id : sheetRelIds) {
        int entry = -1;
        for (const Relationship &r : m_workbookRels)
            if (r.id == id && !r.external) entry = m_zip.find(r.part);
        m_sheetEntries << entry;
    }
    // The sheets that show themselves selected.
    for (const QString &id : sheetRelIds) {
        for (const Relationship &r : m_workbookRels) {
            if (r.id != id || r.external) continue;
            const int index = m_zip.find(r.part);
            // Each sheet part is inflated only as far as its head, to learn whether a view is
            // tab-selected; the edited head is discarded here, and only the entry index is kept.
            if (index >= 0 && sheetSelected(index)) m_selected.insert(index);
        }
    }
}

bool XlsxWorkbook::sheetSelected(int index)
{
    QByteArray head;
    try {
        // Decompression stops as soon as the head's end is found or kMaxSheetHead bytes have been
        // read, so a large sheet is not inflated in full just for this check.
        m_zip.inflate(index, [&](const char *data, qsizetype size) {
            head.append(data, size);
            return SheetHeadEnd(head) < 0 && head.size() < kMaxSheetHead;
        });
    } catch (const ZipReader::Error &e) {
        refuse(e.reason);
    }
    const qsizetype end = SheetHeadEnd(head);
    // A head that does not end within the limit counts as unselected, and the sheet is then copied
    // unchanged.
    if (end < 0 && head.size() >= kMaxSheetHead) return false;
    if (end >= 0) head.truncate(end);
    return UnselectSheetViews(head, m_mainNs);
}

qsizetype XlsxWorkbook::SheetHeadEnd(const QByteArray &xml)
{
    // The first "sheetViews" or "sheetData" element (whatever its prefix).
    for (qsizetype at = xml.indexOf('<'); at >= 0; at = xml.indexOf('<', at + 1)) {
        // The name runs up to whitespace, '>' or '/'; a name that reaches the end of the bytes so
        // far means more data is needed, so the result is -1.
        qsizetype p = at + 1;
        const bool closing = p < xml.size() && xml[p] == '/';
        if (closing) ++p;
        qsizetype e = p;
        while (e < xml.size() && xml[e] != '>' && xml[e] != '/' && xml[e] != ' ' && xml[e] != '\t' && xml[e] != '\r'
               && xml[e] != '\n')
            ++e;
        if (e >= xml.size()) return -1;
        QByteArray name = xml.mid(p, e - p);
        const qsizetype colon = name.indexOf(':');
        // The prefix is dropped without checking its namespace, so "x:sheetData" matches too.
        if (colon >= 0) name = name.mid(colon + 1);
        // sheetData ends the head at its own '<', so no row bytes are ever part of the head.
        if (name == "sheetData" && !closing) return at;
        if (name != "sheetViews") continue;
        const qsizetype gt = xml.indexOf('>', e);
        if (gt < 0) return -1;
        // "<sheetViews/>" ends here; "<sheetViews>" at its end tag.
        if (closing || xml[gt - 1] == '/') return gt + 1;
    }
    return -1;
}

bool XlsxWorkbook::UnselectSheetViews(QByteArray &head, const QByteArray &mainNs)
{
    QVector<Edit> edits;
    try {
        XmlTags tags(head);
        while (tags.next()) {
            const XmlTags::Tag &t = tags.tag();
            // Only sheetView start tags in the workbook's main namespace are looked at, at any
            // depth.
            if (t.closing || t.local != "sheetView" || t.ns != mainNs) continue;
            const XmlTags::Attr *a = t.attr("tabSelected");
            if (!a) continue;
            const QString v = a->value.trimmed();
            // Only "1" and "true" count as selected, and here the letter case must match exactly;
            // the value becomes "0" in place, and the attribute stays.
            if (v == QLatin1String("1") || v == QLatin1String("true")) edits << Edit{a->valueBegin, a->valueEnd - a->valueBegin, "0"};
        }
    } catch (const XmlTags::Error &) {
        // The head stops in the middle of the part.
    }
    if (edits.isEmpty()) return false;
    head = applyEdits(head, edits);
    return true;
}

QByteArray XlsxWorkbook::AppendStyles(const QByteArray &xml, const QByteArray &mainNs, Styles *styles)
{
    // The containers in their order in the style sheet, with the child each
    // holds and what a missing or empty one starts with.
    struct Kind {
        const char *name, *child;
        QByteArray defaults;
    };
    const Kind kinds[] = {
        {"numFmts", "numFmt", {}},
        {"fonts", "font", "<font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"3\"/><charset val=\"134\"/></font>"},
        {"fills", "fill", "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"},
        {"borders", "border", "<border><left/><right/><top/><bottom/><diagonal/></border>"},
        {"cellStyleXfs", "xf", "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"},
        {"cellXfs", "xf", "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"},
    };
    // Must match the number of entries in kinds; the arrays below are indexed by the same k.
    constexpr int kKinds = 6;
    // Elements that come after the six containers in a style sheet; the first of them is where a
    // missing container goes when no later container is present.
    const char *const later[] = {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"};
    Container c[kKinds];
    XmlTags::Tag root;
    qsizetype rootClose = -1;
    qsizetype laterBegin = -1;
    // Starting at 163 puts the first appended number format at 164 or above; e.g. existing ids 164
    // and 170 give a date format of 171 and a date-time format of 172.
    int maxFormat = 163;
    {
        XmlTags tags(xml);
        // Index of the container whose children are being counted, or -1 between containers and
        // inside any other depth-1 element.
        int open = -1;
        while (tags.next()) {
            const XmlTags::Tag &t = tags.tag();
            if (t.depth == 0) {
                if (t.closing) rootClose = t.begin;
                else root = t;
                continue;
            }
            if (t.depth == 1 && t.ns == mainNs) {
                if (t.closing) {
                    if (open >= 0) c[open].closeBegin = t.begin;
                    open = -1;
                    continue;
                }
                // Any other depth-1 start tag closes counting, so children of unrelated elements
                // are not counted.
                open = -1;
                for (int k = 0; k < kKinds; ++k) {
                    if (t.local != kinds[k].name || c[k].present) continue;
                    c[k].present = true;
                    c[k].start = t;
                    // A self-closing container gets no closeBegin and no children.
                    if (!t.empty) open = k;
                }
                for (const char *l : later)
                    if (t.local == l && laterBegin < 0) laterBegin = t.begin;
                continue;
            }
            if (t.depth == 2 && !t.closing && open >= 0 && t.local == kinds[open].child && t.ns == mainNs) {
                ++c[open].children;
                if (open == 0) maxFormat = std::max(maxFormat, t.value("numFmtId").trimmed().toInt());
            }
        }
    }
    // Thrown as a parse error so that prepare() turns it into the same refusal as malformed XML.
    if (root.local != "styleSheet" || root.ns != mainNs) throw XmlTags::Error{QStringLiteral("not a style sheet")};
    // Containers that are missing get the root's prefix, so new markup matches how the part writes
    // its elements.
    const QByteArray prefix = root.prefix;

    // Ids of what is appended, counted from what each container will hold:
    // a missing or empty container first gets the defaults a style sheet
    // starts with.
    const auto leadCount = [&](int k) {
        if (c[k].children > 0) return 0;
        // Fills need two defaults, the "none" and the gray125 fill; numFmts needs none; every
        // other container needs one.
        return k == 0 ? 0 : k == 2 ? 2 : 1;
    };
    const auto lead = [&](int k) { return c[k].children > 0 ? QByteArray() : kinds[k].defaults; };
    int base[kKinds];
    // Index of the first appended item of each kind; e.g. 3 fonts already present give base[1] =
    // 3, and an empty fills container gives base[2] = 2, so the header fill is 3.
    for (int k = 0; k < kKinds; ++k) base[k] = c[k].children + leadCount(k);
    styles->dateFormat = maxFormat + 1;
    styles->dateTimeFormat = maxFormat + 2;
    const int font = base[1], noneFill = base[2], headerFill = base[2] + 1, border = base[3];
    styles->xf[XlsxWriter::StyleDefault] = 0;
    // The cell formats are appended after the existing cellXfs, one per style, offset from base[5]
    // by the style's place in the Style enum; StyleDefault keeps format 0.
    for (int s = XlsxWriter::StyleCell; s <= XlsxWriter::StyleHeader; ++s) styles->xf[s] = base[5] + s - 1;

    const QByteArray added[kKinds] = {
        XlsxWriter::StyleNumberFormats(styles->dateFormat, styles->dateTimeFormat),
        XlsxWriter::StyleFonts(),
        "<fill><patternFill patternType=\"none\"/></fill>" + XlsxWriter::StyleHeaderFill(),
        XlsxWriter::StyleBorder(),
        {},
        XlsxWriter::StyleCellFormats(font, noneFill, headerFill, border, styles->dateFormat, styles->dateTimeFormat),
    };
    // How many items each entry of added holds; together with leadCount they give the count
    // written on each container.
    const int addedCount[kKinds] = {2, 2, 2, 1, 0, 5};

    QVector<Edit> edits;
    if (root.empty) {
        // "<styleSheet/>": everything goes inside.
        QByteArray inner;
        // A self-closing root gets all six containers in style-sheet order, each with its defaults
        // and the export's items.
        for (int k = 0; k < kKinds; ++k) {
            const int count = leadCount(k) + addedCount[k];
            inner += withPrefix("<" + QByteArray(kinds[k].name) + " count=\"" + num(count) + "\">" + lead(k) + added[k] + "</"
                                    + kinds[k].name + ">",
                                prefix);
        }
        // Drops the trailing "/>" and closes the tag with ">", keeping the root's attributes and
        // namespace declarations.
        const QByteArray open = xml.mid(root.begin, root.end - root.begin - 2).trimmed() + ">";
        edits << Edit{root.begin, root.end - root.begin, open + inner + "</" + root.qname + ">"};
        return applyEdits(xml, edits);
    }
    for (int k = 0; k < kKinds; ++k) {
        const int count = c[k].children + leadCount(k) + addedCount[k];
        // Only a cellStyleXfs that already has children is left untouched; every other container
        // gains items.
        if (count == c[k].children) continue;   // nothing to add here
        // A present container keeps its own prefix, which may differ from the root's.
        const QByteArray body = withPrefix(lead(k) + added[k], c[k].present ? c[k].start.prefix : prefix);
        if (!c[k].present) {
            // Before the first container present that comes later.
            qsizetype at = laterBegin >= 0 ? laterBegin : rootClose;
            for (int j = k + 1; j < kKinds; ++j)
                if (c[j].present) {
                    at = c[j].start.begin;
                    break;
                }
            edits << Edit{at, 0,
                          withPrefix("<" + QByteArray(kinds[k].name) + " count=\"" + num(count) + "\">", prefix) + body
                              + withPrefix("</" + QByteArray(kinds[k].name) + ">", prefix)};
            continue;
        }
        const XmlTags::Tag &t = c[k].start;
        if (t.empty) {
            // The tag without "/>" and trailing whitespace, so that ">" can follow the last
            // attribute directly.
            QByteArray open = xml.mid(t.begin, t.end - t.begin - 2);
            while (open.endsWith(' ') || open.endsWith('\t') || open.endsWith('\n') || open.endsWith('\r')) open.chop(1);
            // The count set on the opened tag, then the children and the end.
            QByteArray opened = open + ">";
            if (const XmlTags::Attr *a = t.attr("count")) {
                // The attribute offsets are relative to the part; subtracting t.begin makes them
                // relative to the copied tag.
                opened.replace(a->valueBegin - t.begin, a->valueEnd - a->valueBegin, num(count));
            } else {
                opened.insert(1 + t.qname.size(), " count=\"" + num(count) + "\"");
            }
            edits << Edit{t.begin, t.end - t.begin, opened + body + "</" + t.qname + ">"};
            continue;
        }
        // A container with an end tag keeps its children; only its count changes, and the new
        // items go just before the end tag.
        edits << setAttr(t, "count", num(count));
        edits << Edit{c[k].closeBegin, 0, body};
    }
    return applyEdits(xml, edits);
}

void XlsxWorkbook::prepare(const QString &sheetName)
{
    // Results from an earlier call are cleared, so each call describes a single new sheet.
    m_replaced.clear();
    m_added.clear();
    const qsizetype slash = m_workbookPart.lastIndexOf('/');
    const QByteArray dir = m_workbookPart.left(slash + 1);

    // An unused relationship id and part name.
    QSet<QString> ids;
    QSet<QByteArray> taken;
    // Part names are compared in lower case, so a new name never differs from an existing one only
    // in letter case.
    for (const Relationship &r : m_workbookRels) {
        ids.insert(r.id);
        taken.insert(r.part.toLower());
    }
    for (const ZipReader::Entry &e : m_zip.entries()) taken.insert(e.name.toLower());
    const auto newId = [&] {
        // Ids are tried from "rId" plus one more than the relationship count, upward; e.g. with
        // rId1..rId3 the first id tried is rId4.
        for (int n = int(m_workbookRels.size()) + 1;; ++n) {
            const QString id = QStringLiteral("rId%1").arg(n);
            if (!ids.contains(id)) {
                ids.insert(id);
                return id.toUtf8();
            }
        }
    };
    const auto newPart = [&](const QByteArray &stem, int from) {
        for (int n = from;; ++n) {
            const QByteArray name = stem + num(n) + ".xml";
            if (!taken.contains((dir + name).toLower())) {
                taken.insert((dir + name).toLower());
                return name;
            }
        }
    };
    const QByteArray sheetRelId = newId();
    const QByteArray sheetTarget = newPart("worksheets/sheet", int(m_sheetNames.size()) + 1);
    m_sheetPart = dir + sheetTarget;

    // Styles: the export's formats after the workbook's.
    QByteArray stylesRelId, stylesTarget;
    try {
        if (m_stylesEntry >= 0) {
            // The styles part is read and rewritten now; any parse error from AppendStyles is
            // caught below and refuses the file.
            m_replaced.insert(m_stylesEntry, AppendStyles(readPart(m_stylesEntry), m_mainNs, &m_styles));
        } else {
            stylesRelId = newId();
            stylesTarget = "styles.xml";
            // Falls back to a numbered name when styles.xml exists but is not the workbook's
            // styles relationship.
            if (taken.contains((dir + stylesTarget).toLower())) stylesTarget = newPart("styles", 1);
            // The defaults in Styles already match the layout of a new style sheet, so the indexes
            // are reset rather than computed.
            m_styles = Styles();
            // Its default font is the one the spreadsheet programs take when
            // a workbook has no styles, so the cells there look as before.
            m_added << Part{dir + stylesTarget,
                            XlsxWriter::NewStyleSheet(m_mainNs, "<font><sz val=\"11\"/><color theme=\"1\"/><name "
                                                                "val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>")};
        }
    } catch (const XmlTags::Error &e) {
        refuse(e.reason);
    }

    try {
        // The workbook: the sheet after the last, and the active one.
        {
            QVector<Edit> edits;
            XmlTags tags(m_workbookXml);
            bool sawViews = false;
            XmlTags::Tag sheetsTag, viewsTag;
            qsizetype sheetsClose = -1, viewsClose = -1;
            QByteArray relPrefix;
            bool relPrefixFound = false;
            int views = 0;
            while (tags.next()) {
                const XmlTags::Tag &t = tags.tag();
                // Only elements of the main namespace count; sheets and bookViews are expected as
                // children of the root.
                if (t.ns != m_mainNs) continue;
                if (t.depth == 1 && t.local == "sheets") {
                    if (t.closing) {
                        sheetsClose = t.begin;
                    } else {
                        sheetsTag = t;
                        relPrefix = tags.prefixOf(m_relNs, &relPrefixFound);
                        // An empty prefix would be the default namespace, which attributes cannot
                        // use, so it counts as not found.
                        if (relPrefix.isEmpty()) relPrefixFound = false;   // attributes need a prefix
                    }
                } else if (t.depth == 1 && t.local == "bookViews") {
                    if (t.closing) viewsClose = t.begin;
                    else {
                        viewsTag = t;
                        sawViews = true;
                    }
                } else if (t.depth == 2 && t.local == "workbookView" && !t.closing) {
                    ++views;
                    // Each existing workbook view is pointed at the new sheet; its zero-based
                    // index equals the current sheet count.
                    edits << setAttr(t, "activeTab", num(m_sheetNames.size()));
                }
            }
            // Without a sheets element there is nowhere to put the new sheet, and the file is
            // refused.
            if (sheetsTag.qname.isEmpty()) refuse(QStringLiteral("no sheets element"));
            const QByteArray p = sheetsTag.prefix.isEmpty() ? QByteArray() : sheetsTag.prefix + ":";
            QByteArray sheet = "<" + p + "sheet name=\"" + XmlTags::Escape(sheetName) + "\" sheetId=\"" + num(m_maxSheetId + 1)
                               + "\" ";
            if (relPrefixFound) sheet += relPrefix + ":id=\"" + sheetRelId + "\"/>";
            else sheet += "xmlns:zvr=\"" + m_relNs + "\" zvr:id=\"" + sheetRelId + "\"/>";
            if (sheetsTag.empty) {
                QByteArray open = m_workbookXml.mid(sheetsTag.begin, sheetsTag.end - sheetsTag.begin - 2);
                edits << Edit{sheetsTag.begin, sheetsTag.end - sheetsTag.begin,
                              open.trimmed() + ">" + sheet + "</" + sheetsTag.qname + ">"};
            } else {
                edits << Edit{sheetsClose, 0, sheet};
            }
            const QByteArray view = "<" + p + "workbookView activeTab=\"" + num(m_sheetNames.size()) + "\"/>";
            if (!sawViews) {
                // With no bookViews at all, one is inserted just before sheets, where bookViews
                // comes in the workbook's element order.
                edits << Edit{sheetsTag.begin, 0, "<" + p + "bookViews>" + view + "</" + p + "bookViews>"};
            } else if (views == 0) {
                const QByteArray vp = viewsTag.prefix.isEmpty() ? QByteArray() : viewsTag.prefix + ":";
                const QByteArray v = "<" + vp + "workbookView activeTab=\"" + num(m_sheetNames.size()) + "\"/>";
                if (viewsTag.empty)
                    edits << Edit{viewsTag.begin, viewsTag.end - viewsTag.begin,
                                  "<" + viewsTag.qname + ">" + v + "</" + viewsTag.qname + ">"};
                else edits << Edit{viewsClose, 0, v};
            }
            m_replaced.insert(m_workbookEntry, applyEdits(m_workbookXml, edits));
        }

        // The workbook's relationships.
        {
            QByteArray rels = "<Relationship Id=\"" + sheetRelId + "\" Type=\"" + m_relNs + "/worksheet\" Target=\""
                              + sheetTarget + "\"/>";
            if (!stylesRelId.isEmpty())
                rels += "<Relationship Id=\"" + stylesRelId + "\" Type=\"" + m_relNs + "/styles\" Target=\"" + stylesTarget
                        + "\"/>";
            if (m_workbookRelsEntry >= 0) {
                XmlTags tags(m_workbookRelsXml);
                QVector<Edit> edits;
                while (tags.next()) {
                    const XmlTags::Tag &t = tags.tag();
                    // Only the root's tags are used: a self-closing root is opened up, and
                    // otherwise the new relationships go just before its end tag.
                    if (t.depth != 0) continue;
                    const QByteArray body = withPrefix(rels, t.prefix);
                    if (t.empty) {
                        const QByteArray open = m_workbookRelsXml.mid(t.begin, t.end - t.begin - 2);
                        edits << Edit{t.begin, t.end - t.begin, open.trimmed() + ">" + body + "</" + t.qname + ">"};
                    } else if (t.closing) {
                        edits << Edit{t.begin, 0, body};
                    }
                }
                m_replaced.insert(m_workbookRelsEntry, applyEdits(m_workbookRelsXml, edits));
            } else {
                // The new relationships part is placed first among the added parts.
                m_added.prepend(Part{m_workbookRelsPart, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n")
                                                             + "<Relationships xmlns=\"" + kPackageRelNs + "\">" + rels
                                                             + "</Relationships>"});
            }
        }

        // The content types of the new parts.
        {
            XmlTags tags(m_contentTypesXml);
            QVector<Edit> edits;
            bool relsDefault = false;
            while (tags.next()) {
                const XmlTags::Tag &t = tags.tag();
                // The root must be Types in the content types namespace; anything else refuses the
                // file.
                if (t.depth == 0 && !t.closing && (t.local != "Types" || t.ns != kContentTypesNs))
                    refuse(QStringLiteral("not content types"));
                // A Default for the "rels" extension already covers a new relationships part, so
                // no Override is needed for it.
                if (t.depth == 1 && !t.closing && t.local == "Default"
                    && t.value("Extension").trimmed().compare(QLatin1String("rels"), Qt::CaseInsensitive) == 0)
                    relsDefault = true;
                // Only the root's tags carry an edit; by the time its end tag is reached, every
                // Default has been seen.
                if (t.depth != 0) continue;
                // Content-type part names start with '/', whereas the stored entry names do not.
                QByteArray types = "<Override PartName=\"/" + m_sheetPart + "\" ContentType=\"" + kWorksheetType + "\"/>";
                if (!stylesTarget.isEmpty())
                    types += "<Override PartName=\"/" + dir + stylesTarget + "\" ContentType=\"" + kStylesType + "\"/>";
                if (m_workbookRelsEntry < 0 && !relsDefault)
                    types += "<Override PartName=\"/" + m_workbookRelsPart + "\" ContentType=\"" + kRelsType + "\"/>";
                types = withPrefix(types, t.prefix);
                if (t.empty) {
                    const QByteArray open = m_contentTypesXml.mid(t.begin, t.end - t.begin - 2);
                    edits << Edit{t.begin, t.end - t.begin, open.trimmed() + ">" + types + "</" + t.qname + ">"};
                } else if (t.closing) {
                    edits << Edit{t.begin, 0, types};
                }
            }
            m_replaced.insert(m_contentTypesEntry, applyEdits(m_contentTypesXml, edits));
        }
    } catch (const XmlTags::Error &e) {
        refuse(e.reason);
    }
}
