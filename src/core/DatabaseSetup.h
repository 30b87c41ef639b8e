#pragma once
#include "db/Database.h"
#include "db/Schema.h"

#include <QString>

// Creating a program home and its business database, shared by the
// configuration window, the command-line tool and the first start.
namespace DatabaseSetup {

// Creates the business database the settings describe: the SQLite file
// (owner-only) or the PostgreSQL database (when missing, UTF-8 with byte
// order collation), then every table, index and the initial content.
// Refuses a database that already has operators.
bool CreateBusinessDatabase(const ConnectionSettings &cs, const schema::InitialContent &content, QString *error);

// Opens the database and checks that it holds the business tables.
bool TestConnection(const ConnectionSettings &cs, QString *error);

// Writes the connection into the settings database of the home (creating it,
// the folders and the INI file when missing).
bool WriteHomeSettings(const QString &home, const ConnectionSettings &cs, QString *error);

// Reads the connection from the settings database of the home.
bool ReadHomeSettings(const QString &home, ConnectionSettings *cs, QString *error);

// The shop number and name kept in "系统参数" of the business database;
// false when the database cannot be read.
bool ReadShop(const ConnectionSettings &cs, QString *shopNo, QString *shopName);

} // namespace DatabaseSetup
