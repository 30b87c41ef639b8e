/*
 * Reads the tags of a UTF-8 XML document one at a time, recording the byte offsets of each tag and
 * attribute value so callers can splice changes in at those offsets. next() skips to the next "<",
 * steps over comments, CDATA and processing instructions, and parses a start or end tag. It keeps
 * a stack of scopes that holds each open element's namespace declarations, and resolve() and
 * prefixOf() walk that stack from the innermost scope out. decode() expands attribute values. Any
 * breach of well-formedness throws Error with the byte position reached. ToUtf8() turns other
 * encodings into the UTF-8 the walker expects, and Escape() forms text to be spliced back.
 */
#include "XmlTags.h"

#include <QStringDecoder>

namespace {

const QByteArray kXmlNs("http://www.w3.org/XML/1998/namespace");
const QByteArray kXmlnsNs("http://www.w3.org/2000/xmlns/");

// The four whitespace characters XML allows between names and attributes.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A name ends at whitespace or at a character that may follow it in a tag, so "<a/>" and "<a>"
// both give the name "a".
inline bool endsName(char c) { return isBlank(c) || c == '>' || c == '/' || c == '='; }

} // namespace

const XmlTags::Attr *XmlTags::Tag::attr(const QByteArray &name, const QByteArray &space) const
{
    // Matches on local name and resolved namespace, never on the prefix as written; the first
    // match is returned.
    for (const Attr &a : attrs)
        if (a.local == name && a.ns == space) return &a;
    return nullptr;
}

QString XmlTags::Tag::value(const QByteArray &name, const QByteArray &space) const
{
    const Attr *a = attr(name, space);
    return a ? a->value : QString();
}

XmlTags::XmlTags(const QByteArray &xml) : m_xml(xml) {}

void XmlTags::fail(const char *what) const
{
    // During a tag m_pos still points at its "<", so the position names the tag being read; after
    // running out of input it is the document's length.
    throw Error{QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(m_pos)};
}

QString XmlTags::decode(qsizetype begin, qsizetype end) const
{
    QByteArray out;
    out.reserve(end - begin);
    // Replaces the five predefined entities and numeric references, and turns each literal tab,
    // line feed or carriage return into a space, as XML does for attribute values. A reference
    // keeps its character, so "a&#10;b" decodes to a line feed but a raw line break gives "a b".
    for (qsizetype i = begin; i < end; ++i) {
        const char c = m_xml[i];
        if (c == '&') {
            // The semicolon must fall inside the value, so an unfinished "&amp" at the end of a
            // value fails instead of reading into the next bytes.
            const qsizetype semi = m_xml.indexOf(';', i);
            if (semi < 0 || semi >= end) fail("unfinished reference");
            const QByteArray ref = m_xml.mid(i + 1, semi - i - 1);
            if (ref == "amp") out += '&';
            else if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
            else if (ref.startsWith('#')) {
                bool ok = false;
                // "#x41" is read as hexadecimal and "#65" as decimal; zero and values beyond the
                // Unicode range are refused, and the character is added as UTF-8 bytes so the
                // buffer is decoded once at the end.
                const uint code = ref.startsWith("#x") ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF) fail("bad character reference");
                const char32_t cp = char32_t(code);
                out += QString::fromUcs4(&cp, 1).toUtf8();
            } else {
                fail("unknown entity");
            }
            // The loop's increment then steps past the semicolon.
            i = semi;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out += ' ';   // attribute values are normalised so
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

QByteArray XmlTags::resolve(const QByteArray &prefix, bool isAttr) const
{
    // The xml and xmlns prefixes are bound by XML itself and need no declaration.
    if (prefix == "xml") return kXmlNs;
    if (prefix == "xmlns") return kXmlnsNs;
    // An attribute without a prefix is in no namespace.
    if (isAttr && prefix.isEmpty()) return {};
    // Innermost scope first, so a closer declaration hides an outer one of the same prefix.
    for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
        const auto it = m_stack[i].bindings.constFind(prefix);
        if (it != m_stack[i].bindings.constEnd()) return *it;
    }
    // An unprefixed element with no default namespace in scope is in no namespace; an unknown
    // prefix is an error.
    if (!prefix.isEmpty()) fail("undeclared prefix");
    return {};
}

QByteArray XmlTags::prefixOf(const QByteArray &ns, bool *found) const
{
    // Each binding to ns is a candidate, innermost scope first. If an outer scope binds "a" to the
    // namespace and an inner one rebinds "a" elsewhere, resolve("a") yields the inner namespace
    // and the outer binding is passed over.
    for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
        for (auto it = m_stack[i].bindings.constBegin(); it != m_stack[i].bindings.constEnd(); ++it) {
            if (*it != ns) continue;
            // Not hidden by a closer declaration of the same prefix.
            if (resolve(it.key(), false) == ns) {
                *found = true;
                return it.key();
            }
        }
    }
    *found = false;
    return {};
}

bool XmlTags::next()
{
    // The scope of an empty element stays pushed while the caller looks at it, so prefixOf() still
    // sees its declarations; it is dropped only on the following call.
    if (m_popAfterEmpty) {
        m_stack.removeLast();
        m_popAfterEmpty = false;
    }
    const qsizetype n = m_xml.size();
    for (;;) {
        // Text between tags is not parsed; everything up to the next "<" is passed over.
        const qsizetype lt = m_xml.indexOf('<', m_pos);
        if (lt < 0) {
            m_pos = n;
            // Running out of input is accepted only once the root element has closed.
            if (!m_stack.isEmpty()) fail("document cut short");
            if (!m_sawRoot) fail("no root element");
            return false;
        }
        m_pos = lt;
        const auto skipTo = [&](const char *close, int len) {
            const qsizetype e = m_xml.indexOf(close, m_pos);
            if (e < 0) fail("document cut short");
            m_pos = e + len;
        };
        if (m_xml.mid(lt, 4) == "<!--") {
            skipTo("-->", 3);
            continue;
        }
        if (m_xml.mid(lt, 9) == "<![CDATA[") {
            // CDATA is text, so it may only appear inside the root element.
            if (m_stack.isEmpty()) fail("text outside the root element");
            skipTo("]]>", 3);
            continue;
        }
        if (m_xml.mid(lt, 2) == "<?") {
            skipTo("?>", 2);
            continue;
        }
        // Any other "<!" is a document type declaration, which is refused rather than processed.
        if (m_xml.mid(lt, 2) == "<!") fail("document type declarations are not allowed");
        break;
    }

    Tag t;
    t.begin = m_pos;
    qsizetype p = m_pos + 1;
    if (p < n && m_xml[p] == '/') {
        t.closing = true;
        ++p;
    }
    const qsizetype nameBegin = p;
    while (p < n && !endsName(m_xml[p])) ++p;
    if (p == nameBegin || p >= n) fail("bad tag");
    t.qname = m_xml.mid(nameBegin, p - nameBegin);
    const qsizetype colon = t.qname.indexOf(':');
    t.prefix = colon < 0 ? QByteArray() : t.qname.left(colon);
    t.local = colon < 0 ? t.qname : t.qname.mid(colon + 1);

    if (t.closing) {
        while (p < n && isBlank(m_xml[p])) ++p;
        if (p >= n || m_xml[p] != '>') fail("bad end tag");
        // An end tag must match the innermost open element by its qualified name as written.
        if (m_stack.isEmpty() || m_stack.last().qname != t.qname) fail("end tag does not match");
        t.end = p + 1;
        // Resolved before the scope is popped, so the element's own declarations still apply; the
        // depth then equals that of its start tag.
        t.ns = resolve(t.prefix, false);
        t.depth = int(m_stack.size()) - 1;
        m_stack.removeLast();
        m_pos = t.end;
        m_tag = std::move(t);
        return true;
    }

    // Once the root element has closed, any further start tag is refused.
    if (m_stack.isEmpty() && m_sawRoot) fail("a second root element");
    for (;;) {
        const qsizetype before = p;
        while (p < n && isBlank(m_xml[p])) ++p;
        if (p >= n) fail("document cut short");
        if (m_xml[p] == '>') {
            ++p;
            break;
        }
        if (m_xml[p] == '/') {
            if (p + 1 >= n || m_xml[p + 1] != '>') fail("bad tag");
            t.empty = true;
            p += 2;
            break;
        }
        // Attributes need whitespace between them: "a='1' b='2'" passes, while in "a='1'b='2'"
        // nothing is skipped before b and it fails here.
        if (p == before) fail("attributes run together");
        const qsizetype an = p;
        while (p < n && !endsName(m_xml[p])) ++p;
        if (p == an) fail("bad attribute");
        Attr a;
        a.qname = m_xml.mid(an, p - an);
        while (p < n && isBlank(m_xml[p])) ++p;
        if (p >= n || m_xml[p] != '=') fail("attribute without a value");
        ++p;
        while (p < n && isBlank(m_xml[p])) ++p;
        if (p >= n || (m_xml[p] != '"' && m_xml[p] != '\'')) fail("attribute value without quotes");
        const char quote = m_xml[p];
        // The value runs to the next quote of the same kind, so the other kind may appear inside
        // it.
        const qsizetype close = m_xml.indexOf(quote, p + 1);
        if (close < 0) fail("document cut short");
        a.valueBegin = p + 1;
        a.valueEnd = close;
        const qsizetype lt = m_xml.indexOf('<', a.valueBegin);
        if (lt >= 0 && lt < close) fail("\"<\" in a value");
        a.value = decode(a.valueBegin, a.valueEnd);
        p = close + 1;
        // Duplicates are compared by qualified name as written.
        for (const Attr &o : t.attrs)
            if (o.qname == a.qname) fail("attribute given twice");
        t.attrs << a;
    }
    t.end = p;
    m_pos = p;

    Scope scope;
    scope.qname = t.qname;
    // Declarations are gathered from all attributes before any name is resolved, so a prefix
    // declared on a tag applies to that tag's own name and attributes whatever their order.
    for (const Attr &a : t.attrs) {
        if (a.qname == "xmlns") scope.bindings.insert(QByteArray(), a.value.toUtf8());
        else if (a.qname.startsWith("xmlns:")) scope.bindings.insert(a.qname.mid(6), a.value.toUtf8());
    }
    m_stack << scope;
    t.depth = int(m_stack.size()) - 1;
    t.ns = resolve(t.prefix, false);
    for (Attr &a : t.attrs) {
        const qsizetype c = a.qname.indexOf(':');
        const QByteArray prefix = c < 0 ? QByteArray() : a.qname.left(c);
        a.local = c < 0 ? a.qname : a.qname.mid(c + 1);
        // A plain "xmlns" attribute has no prefix, so it is placed in the xmlns namespace here
        // rather than left in none by resolve().
        a.ns = a.qname == "xmlns" ? kXmlnsNs : resolve(prefix, true);
    }
    m_sawRoot = true;
    if (t.empty) m_popAfterEmpty = true;
    m_tag = std::move(t);
    return true;
}

QByteArray XmlTags::Escape(const QString &text)
{
    // For example, a"b<c becomes a&quot;b&lt;c. Apostrophes are left as they are, so the result
    // suits a value in double quotes.
    QString s;
    s.reserve(text.size());
    // UTF-16 units are taken one at a time; surrogate halves pass unchanged and toUtf8() joins
    // them again.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': s += QLatin1String("&amp;"); break;
        case u'<': s += QLatin1String("&lt;"); break;
        case u'>': s += QLatin1String("&gt;"); break;
        case u'"': s += QLatin1String("&quot;"); break;
        // Tabs and line breaks become references because a literal one inside a value would be
        // read back as a space, as decode() does.
        case u'\t': s += QLatin1String("&#9;"); break;
        case u'\n': s += QLatin1String("&#10;"); break;
        case u'\r': s += QLatin1String("&#13;"); break;
        default:
            // Other control characters cannot be written in XML at all.
            s += ch.unicode() < 0x20 || ch.unicode() == 0xFFFE || ch.unicode() == 0xFFFF ? QChar(0xFFFD) : ch;
        }
    }
    return s.toUtf8();
}

QByteArray XmlTags::ToUtf8(const QByteArray &xml)
{
    // A UTF-8 byte-order mark is dropped and the rest returned unchecked.
    if (xml.startsWith("\xEF\xBB\xBF")) return xml.mid(3);
    QString text;
    if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF")) {
        // The byte-order mark tells which UTF-16 byte order is used, and it is stripped before
        // decoding.
        QStringDecoder d(xml.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = d.decode(xml.mid(2));
        if (d.hasError()) throw Error{QStringLiteral("bad UTF-16 text")};
    } else {
        // Without a declaration, or with one naming no encoding, the bytes are taken to be UTF-8
        // already.
        if (!xml.startsWith("<?xml")) return xml;
        const qsizetype end = xml.indexOf("?>");
        if (end < 0) return xml;
        const QByteArray decl = xml.left(end);
        const qsizetype at = decl.indexOf("encoding");
        if (at < 0) return xml;
        qsizetype q = at + 8;
        while (q < decl.size() && (isBlank(decl[q]) || decl[q] == '=')) ++q;
        if (q >= decl.size()) return xml;
        const qsizetype close = decl.indexOf(decl[q], q + 1);
        const QByteArray enc = decl.mid(q + 1, close - q - 1).trimmed();
        // UTF-8 under either spelling, in any letter case, is returned untouched.
        if (enc.compare("UTF-8", Qt::CaseInsensitive) == 0 || enc.compare("UTF8", Qt::CaseInsensitive) == 0) return xml;
        QStringDecoder d(enc.constData());
        if (!d.isValid()) throw Error{QStringLiteral("unknown encoding %1").arg(QString::fromLatin1(enc))};
        text = d.decode(xml);
        if (d.hasError()) throw Error{QStringLiteral("bad %1 text").arg(QString::fromLatin1(enc))};
    }
    QByteArray out = text.toUtf8();
    // The text is now UTF-8, so the declaration must no longer name the old encoding:
    // encoding="windows-1252" becomes encoding="UTF-8" with its quotes kept, and the same applies
    // to a UTF-16 document that declares its encoding.
    if (out.startsWith("<?xml")) {
        const qsizetype end = out.indexOf("?>");
        const qsizetype at = out.indexOf("encoding");
        if (at >= 0 && at < end) {
            qsizetype q = at + 8;
            while (q < end && (isBlank(out[q]) || out[q] == '=')) ++q;
            const qsizetype close = q < end ? out.indexOf(out[q], q + 1) : -1;
            if (close > q && close < end) out.replace(q + 1, close - q - 1, "UTF-8");
        }
    }
    return out;
}
