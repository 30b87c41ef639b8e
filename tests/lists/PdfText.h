#pragma once
// Reads the text of a PDF file page by page with pdftotext.
#include <QProcess>
#include <QStringList>

inline QStringList PdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// Text without blanks and line breaks (wrapped lines and spaced columns
// read as one run).
inline QString Squeezed(const QString &text)
{
    QString r;
    for (QChar c : text)
        if (!c.isSpace()) r += c;
    return r;
}

// The lines of a PDF's text as laid out on the page (pdftotext -layout):
// texts on one line of the page share a line.
inline QStringList PdfLayoutLines(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                          QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// The first line (of PdfLayoutLines) holding `what`; -1 when none does.
inline int PdfLineOf(const QStringList &lines, const QString &what)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(what)) return i;
    return -1;
}
