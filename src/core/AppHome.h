#pragma once
#include <QString>
#include <QStringList>

// The program home: everything the program keeps on disk lives under it.
namespace AppHome {

// $ZVPOS_HOME when set; else the executable's folder when it holds
// Param/param.ini; else ~/.local/share/zvpos. Ends with "/".
QString Resolve(const QString &executableDir);

QString IniPath(const QString &home);          // Param/param.ini
QString SettingsPath(const QString &home);     // zvsystem.zv
QString DefaultDatabasePath(const QString &home);  // Database/zvpos.db

// Creates Param, Database, Images, Backup, Help and PrintTemplate with its
// Files and Images folders; false when one cannot be made.
bool EnsureFolders(const QString &home);
// Writes the default INI file and the default background picture
// (Param/definebackground.jpg) when they are missing, and the help pages
// (Help/index.html, a page per window, Help/images/) the program ships when
// they are missing or differ from the shipped ones (an updated program
// brings its pages); false when the INI file cannot be written.
bool EnsureIniFile(const QString &home);

QString HelpFolder(const QString &home);       // Help/
// Writes the help pages the program ships into the home's Help folder where
// they are missing or differ.
void EnsureHelpFolder(const QString &home);
// The help folder's page for a window: the first of these class names
// (the window's class, then the classes it derives from) that has a page
// `<Class>.html` in helpFolder, else the contents page index.html.
QString HelpPage(const QString &helpFolder, const QStringList &classNames);

} // namespace AppHome
