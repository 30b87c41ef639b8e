#pragma once
#include "TestDb.h"

#include <QTemporaryDir>

// A program home in a temporary folder: the default INI file and a settings
// database that names the given test database.
class TestHome {
public:
    explicit TestHome(const TestDb *db = nullptr);
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString iniPath() const;
    QString settingsPath() const;
    void setSetting(const QString &item, const QString &value);

private:
    QTemporaryDir m_dir;
};
