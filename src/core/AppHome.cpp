/*
 * Works out where the program keeps its files and makes sure that folder is complete. Resolve
 * picks the home folder, and the path helpers build fixed locations under it; each helper passes
 * the home through withSlash, so a home given with or without a trailing slash gives the same
 * path. EnsureFolders creates the folder tree. EnsureIniFile copies the default INI, the
 * background picture and the help pages out of the compiled-in resources; it refreshes the help
 * pages by calling EnsureHelpFolder.
 */
#include "AppHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Registers the compiled-in resource collections so that ":/" paths can be read. The calls sit in
// free functions outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initCoreResources() { Q_INIT_RESOURCE(core); }
static void initHelpResources() { Q_INIT_RESOURCE(zvhelp); }

namespace AppHome {

// cleanPath drops duplicate and trailing separators first, so exactly one "/" ends the result:
// "/opt/zv//" becomes "/opt/zv" and then "/opt/zv/", while "/" stays "/".
static QString withSlash(QString p)
{
    p = QDir::cleanPath(p);
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

QString Resolve(const QString &executableDir)
{
    const QString env = qEnvironmentVariable("ZVPOS_HOME");
    // A relative value is made absolute against the current working directory.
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
    // mkpath also returns true when a folder already exists. The call comes before "&& ok", so
    // every folder is still attempted after one of them fails.
    bool ok = d.mkpath(QStringLiteral("."));
    for (const char *sub : {"Param", "Database", "Images", "Backup", "Help", "PrintTemplate/Files", "PrintTemplate/Images"})
        ok = d.mkpath(QString::fromUtf8(sub)) && ok;
    return ok;
}

// Copies a file the program ships into the home when it is missing there.
static void ensureShippedFile(const QString &resource, const QString &path)
{
    // A file that already exists is never overwritten, even when it differs from the shipped copy.
    if (QFileInfo::exists(path)) return;
    initCoreResources();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::copy(resource, path);
    // Sets the copy's permissions explicitly so the owner can write it and everyone else can read
    // it.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther);
}

// The help pages the program carries (resource folder :/Help) are written
// into the home's Help folder when missing there or different.
void EnsureHelpFolder(const QString &home)
{
    initHelpResources();
    const QString root = QStringLiteral(":/Help");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString resource = it.next();
        // Strips ":/Help/" (root size 6, plus 1 for the slash), so ":/Help/images/a.png" becomes
        // HelpFolder + "images/a.png".
        const QString path = HelpFolder(home) + resource.mid(root.size() + 1);
        QFile src(resource);
        if (!src.open(QIODevice::ReadOnly)) continue;
        const QByteArray shipped = src.readAll();
        QFile current(path);
        // The size check comes first, so a file of a different size is rewritten without reading
        // its contents.
        if (current.exists() && current.size() == shipped.size() && current.open(QIODevice::ReadOnly)
            && current.readAll() == shipped)
            continue;
        current.close();
        // Written whole or not at all: a page is never left half-written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile dst(path);
        // The data is committed only when every byte was written; otherwise the QSaveFile is
        // dropped and the old page stays as it was.
        if (dst.open(QIODevice::WriteOnly) && dst.write(shipped) == shipped.size()) dst.commit();
    }
}

QString HelpFolder(const QString &home) { return withSlash(home) + QStringLiteral("Help/"); }

QString HelpPage(const QString &helpFolder, const QStringList &classNames)
{
    const QString folder = withSlash(helpFolder);
    for (const QString &c : classNames) {
        const QString page = folder + c + QStringLiteral(".html");
        // Empty class names are skipped. The index.html fallback is returned even when it does not
        // exist.
        if (!c.isEmpty() && QFileInfo::exists(page)) return page;
    }
    return folder + QStringLiteral("index.html");
}

bool EnsureIniFile(const QString &home)
{
    const QString path = IniPath(home);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ensureShippedFile(QStringLiteral(":/definebackground.jpg"), withSlash(home) + QStringLiteral("Param/definebackground.jpg"));
    // The picture and the help pages are checked on every call, including calls where the INI file
    // already exists.
    EnsureHelpFolder(home);
    if (QFileInfo::exists(path)) return true;
    initCoreResources();
    QFile src(QStringLiteral(":/default-param.ini"));
    if (!src.open(QIODevice::ReadOnly)) return false;
    QFile dst(path);
    // NewOnly makes the open fail when the file appeared after the existence check, so an existing
    // INI is never replaced.
    if (!dst.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    return dst.write(src.readAll()) >= 0;
}

} // namespace AppHome
