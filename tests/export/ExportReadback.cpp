#include "ExportReadback.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

QString ReadbackPython()
{
    // Debian's own interpreter first: its packages hold the readers.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QJsonObject ReadBack(const QString &kind, const QString &path, int maxRows, int sheet)
{
    QProcess p;
    p.start(ReadbackPython(), {QStringLiteral(ZV_EXPORT_READBACK), kind, path, QString::number(maxRows), QString::number(sheet)});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("readback failed: %s", p.readAllStandardError().constData());
        return {};
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &err);
    if (err.error != QJsonParseError::NoError) qWarning("readback output: %s", qPrintable(err.errorString()));
    return doc.object();
}
