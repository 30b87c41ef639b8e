#pragma once
#include "db/Database.h"
#include "db/Schema.h"

#include <QTemporaryDir>
#include <memory>

// The engine the test runs on: ZV_TEST_ENGINE=sqlite|postgresql.
Engine TestEngine();
QString TestEngineName();

// The test server's maintenance database (PostgreSQL only).
ConnectionSettings TestPgAdminSettings();
// Drops a server database a test created by other means (no-op on SQLite).
void DropTestPgDatabase(const QString &name);

// A fresh, empty business database of the test's engine, dropped at the end.
// PostgreSQL comes from ZV_PG_HOST (socket folder or host), ZV_PG_PORT and
// ZV_PG_USER, which the test command sets for its throw-away server.
class TestDb {
public:
    enum class Content { Empty, Schema, Initialised };
    explicit TestDb(Content content = Content::Initialised);
    ~TestDb();

    Database &db() { return *m_db; }
    const ConnectionSettings &settings() const { return m_settings; }
    // Another connection to the same database (a second workstation).
    std::unique_ptr<Database> openAnother() const;
    // Drops and reopens the main connection (for code that takes ownership).
    std::unique_ptr<Database> takeConnection() { return std::move(m_db); }

    static QString adminName() { return QStringLiteral("管理员"); }
    static QString adminPassword() { return QStringLiteral("pw-1234"); }

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    std::unique_ptr<Database> m_db;
};
