#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// Walks the tags of an XML document held as UTF-8 bytes, giving the place
// of each tag and of each attribute value in the bytes, so that a part can
// be changed by splicing in text while every other byte stays as it was.
// Names are resolved against the namespace declarations in scope, so the
// same element is found whatever prefix the writer of the file chose.
// Comments, processing instructions, CDATA sections and text are stepped
// over. A document that is not well formed raises XmlTags::Error.
class XmlTags {
public:
    struct Error {
        QString reason;
    };
    struct Attr {
        QByteArray qname;          // as written, with its prefix
        QByteArray ns;             // resolved namespace (empty: none)
        QByteArray local;
        QString value;             // entities replaced
        qsizetype valueBegin = 0;  // the value's bytes, without the quotes
        qsizetype valueEnd = 0;
    };
    struct Tag {
        qsizetype begin = 0, end = 0;  // "<" to after ">"
        bool closing = false;          // "</name>"
        bool empty = false;            // "<name/>"
        int depth = 0;                 // the root element has depth 0
        QByteArray qname, prefix, local, ns;
        QVector<Attr> attrs;
        const Attr *attr(const QByteArray &local, const QByteArray &ns = {}) const;
        QString value(const QByteArray &local, const QByteArray &ns = {}) const;
    };

    explicit XmlTags(const QByteArray &xml);
    // The next start or end tag; false at the end of the document (which
    // must then be complete).
    bool next();
    const Tag &tag() const { return m_tag; }
    // The prefix bound to the namespace in the scope of the current tag
    // (empty for the default namespace); sets *found.
    QByteArray prefixOf(const QByteArray &ns, bool *found) const;

    // A text as an attribute value or element content: "&", "<", ">", quotes,
    // tabs and line breaks as references; UTF-8.
    static QByteArray Escape(const QString &text);
    // The document as UTF-8, whatever encoding it declares or its byte-order
    // mark says; a declaration of another encoding is rewritten to say
    // UTF-8. Raises Error for an encoding that is not known.
    static QByteArray ToUtf8(const QByteArray &xml);

private:
    [[noreturn]] void fail(const char *what) const;
    QString decode(qsizetype begin, qsizetype end) const;
    QByteArray resolve(const QByteArray &prefix, bool isAttr) const;

    const QByteArray m_xml;
    qsizetype m_pos = 0;
    Tag m_tag;
    bool m_popAfterEmpty = false;
    bool m_sawRoot = false;
    struct Scope {
        QByteArray qname;
        QHash<QByteArray, QByteArray> bindings;   // prefix -> namespace declared here
    };
    QVector<Scope> m_stack;
};
