/*
 * Helpers for tests that read exported spreadsheets back. ReadBack runs the script named by
 * ZV_EXPORT_READBACK under python3, passing the kind, path, row limit and sheet index, and parses
 * its standard output as a JSON object. cell builds the expected [type, value, format] arrays that
 * compareRow checks against one read-back row. filesIn and readFile supply folder listings and
 * file bytes for comparisons.
 */
#include "ExportReadback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

QString ReadbackPython()
{
    // Debian's own interpreter first: its packages hold the readers.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) return QStringLiteral("/usr/bin/python3");
    // Otherwise the first python3 on PATH is used. findExecutable gives an empty string when there
    // is none, and tests check for that to skip.
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QJsonObject ReadBack(const QString &kind, const QString &path, int maxRows, int sheet)
{
    QProcess p;
    p.start(ReadbackPython(), {QStringLiteral(ZV_EXPORT_READBACK), kind, path, QString::number(maxRows), QString::number(sheet)});
    // Waits up to 300000 ms. A timeout, crash or nonzero exit returns an empty object, so the
    // callers' lookups fail their comparisons instead of crashing.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("readback failed: %s", p.readAllStandardError().constData());
        return {};
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &err);
    // A parse error is only warned about. A null document, or one whose top level is not an
    // object, gives an empty object.
    if (err.error != QJsonParseError::NoError) qWarning("readback output: %s", qPrintable(err.errorString()));
    return doc.object();
}

QJsonArray cell(const char *type, const QJsonValue &value, const char *format)
{
    QJsonArray a{QString::fromLatin1(type), value};
    // With no format, the cell has two items and compareRow skips the format check.
    if (format) a << QString::fromLatin1(format);
    return a;
}

void compareRow(const QJsonArray &got, const QList<QJsonArray> &expected, int row)
{
    // A failing QCOMPARE returns only from compareRow, not from the calling test.
    QCOMPARE(got.size(), expected.size());
    for (int c = 0; c < expected.size(); ++c) {
        const QJsonArray g = got[c].toArray();
        const QJsonArray e = expected[c];
        const QString where = QStringLiteral("row %1 column %2: got %3").arg(row).arg(c).arg(
            QString::fromUtf8(QJsonDocument(g).toJson(QJsonDocument::Compact)));
        QVERIFY2(g[0] == e[0], qPrintable(where));
        if (e[1].isDouble()) QVERIFY2(qAbs(g[1].toDouble() - e[1].toDouble()) < 1e-9, qPrintable(where));
        else QVERIFY2(g[1] == e[1], qPrintable(where));
        // The comparison ignores case, so "YYYY-MM-DD" matches "yyyy-mm-dd". A read-back cell with
        // no third item compares as an empty string.
        if (e.size() > 2) QVERIFY2(g[2].toString().compare(e[2].toString(), Qt::CaseInsensitive) == 0, qPrintable(where));
    }
}

QStringList filesIn(const QString &dir)
{
    // Hidden files are listed so leftover dot-files also count. Sorting by name keeps comparisons
    // stable.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file looks the same as an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
