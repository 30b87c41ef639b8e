#pragma once
#include <QString>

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
// Writes the default INI file, the default background picture
// (Param/definebackground.jpg) and the help page (Help/index.html) when
// they are missing; false when the INI file cannot be written.
bool EnsureIniFile(const QString &home);

} // namespace AppHome
