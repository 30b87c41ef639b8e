/*
 * Sets up a program home in a temporary folder with its folders and default INI file, plus
 * settings naming a given TestDb.
 */
#include "TestHome.h"

#include "core/AppHome.h"
#include "core/DatabaseSetup.h"
#include "db/SettingsDb.h"

TestHome::TestHome(const TestDb *db)
{
    AppHome::EnsureFolders(path());
    AppHome::EnsureIniFile(path());
    if (db) {
        QString error;
        // Without a TestDb, no database settings are written.
        if (!DatabaseSetup::WriteHomeSettings(path(), db->settings(), &error))
            qFatal("cannot write the test home settings: %s", qPrintable(error));
    }
}

QString TestHome::iniPath() const { return AppHome::IniPath(path()); }
QString TestHome::settingsPath() const { return AppHome::SettingsPath(path()); }

void TestHome::setSetting(const QString &item, const QString &value)
{
    SettingsDb s;
    QString error;
    // Opens the settings database anew on each call.
    if (!s.open(settingsPath(), &error)) qFatal("%s", qPrintable(error));
    s.write(item, value);
}
