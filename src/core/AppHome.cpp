#include "AppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

static void initCoreResources() { Q_INIT_RESOURCE(core); }

namespace AppHome {

static QString withSlash(QString p)
{
    p = QDir::cleanPath(p);
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

QString Resolve(const QString &executableDir)
{
    const QString env = qEnvironmentVariable("ZVPOS_HOME");
    if (!env.trimmed().isEmpty()) return withSlash(QDir(env.trimmed()).absolutePath());
    if (!executableDir.isEmpty() && QFileInfo::exists(executableDir + QStringLiteral("/Param/param.ini")))
        return withSlash(executableDir);
    return withSlash(QDir::homePath() + QStringLiteral("/.local/share/zvpos"));
}

QString IniPath(const QString &home) { return withSlash(home) + QStringLiteral("Param/param.ini"); }
QString SettingsPath(const QString &home) { return withSlash(home) + QStringLiteral("zvsystem.zv"); }
QString DefaultDatabasePath(const QString &home) { return withSlash(home) + QStringLiteral("Database/zvpos.db"); }

bool EnsureFolders(const QString &home)
{
    QDir d(home);
    bool ok = d.mkpath(QStringLiteral("."));
    for (const char *sub : {"Param", "Database", "Images", "Backup", "Help", "PrintTemplate/Files", "PrintTemplate/Images"})
        ok = d.mkpath(QString::fromUtf8(sub)) && ok;
    return ok;
}

// Copies a file the program ships into the home when it is missing there.
static void ensureShippedFile(const QString &resource, const QString &path)
{
    if (QFileInfo::exists(path)) return;
    initCoreResources();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::copy(resource, path);
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther);
}

bool EnsureIniFile(const QString &home)
{
    const QString path = IniPath(home);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ensureShippedFile(QStringLiteral(":/definebackground.jpg"), withSlash(home) + QStringLiteral("Param/definebackground.jpg"));
    ensureShippedFile(QStringLiteral(":/help-index.html"), withSlash(home) + QStringLiteral("Help/index.html"));
    if (QFileInfo::exists(path)) return true;
    initCoreResources();
    QFile src(QStringLiteral(":/default-param.ini"));
    if (!src.open(QIODevice::ReadOnly)) return false;
    QFile dst(path);
    if (!dst.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    return dst.write(src.readAll()) >= 0;
}

} // namespace AppHome
