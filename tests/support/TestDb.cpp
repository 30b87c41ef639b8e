/*
 * Gives each test a throw-away business database on the engine chosen by ZV_TEST_ENGINE: either a
 * SQLite file in a temporary folder, or a uniquely named database on a PostgreSQL server reached
 * through its maintenance database. The constructor creates the storage, opens the main connection
 * and fills it according to Content. The destructor closes that connection before dropping a
 * PostgreSQL database. Every setup failure ends the run through qFatal, so no test continues on a
 * half-built database.
 */
#include "TestDb.h"

#include "db/ZvError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QTest>

namespace {
// Numbers the TestDb objects of this process; together with the process id it keeps database names
// apart across tests and across parallel test processes.
QAtomicInt g_counter;
}

ConnectionSettings TestPgAdminSettings()
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = qEnvironmentVariable("ZV_PG_HOST");
    // qEnvironmentVariableIntValue yields 0 when the variable is unset or not a number, so that
    // case and negative values fall back to port 5432.
    s.port = qEnvironmentVariableIntValue("ZV_PG_PORT");
    if (s.port <= 0) s.port = 5432;
    s.user = qEnvironmentVariable("ZV_PG_USER");
    // Connects to the postgres maintenance database, because a database cannot be created or
    // dropped over a connection to itself.
    s.database = QStringLiteral("postgres");
    return s;
}

void DropTestPgDatabase(const QString &name)
{
    // Does nothing on SQLite or for an empty name; a failed admin connection is also passed over
    // silently.
    if (TestEngine() != Engine::PostgreSQL || name.isEmpty()) return;
    QString error;
    if (auto admin = Database::open(TestPgAdminSettings(), &error))
        admin->tryExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Dialect::quoteIdent(name)));
}

Engine TestEngine()
{
    const QString e = qEnvironmentVariable("ZV_TEST_ENGINE").toLower();
    // Any value starting with "post", or equal to "pg", in any case, selects PostgreSQL; an unset
    // or other value means SQLite.
    return e.startsWith(QLatin1String("post")) || e == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
}

QString TestEngineName() { return TestEngine() == Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"); }

TestDb::TestDb(Content content)
{
    QString error;
    if (TestEngine() == Engine::SQLite) {
        m_settings.engine = Engine::SQLite;
        m_settings.sqlitePath = m_dir.filePath(QStringLiteral("business.db"));
        QFile f(m_settings.sqlitePath);
        // Opening for writing creates an empty file at the path before Database::open runs.
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot create %s", qPrintable(m_settings.sqlitePath));
    } else {
        if (qEnvironmentVariableIsEmpty("ZV_PG_HOST"))
            qFatal("ZV_TEST_ENGINE=postgresql needs ZV_PG_HOST, ZV_PG_PORT and ZV_PG_USER (run the test command)");
        m_settings = TestPgAdminSettings();
        // Example: process 4321 building its third TestDb gets the name zvt_4321_2.
        m_settings.database = QStringLiteral("zvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddRelaxed(1));
        auto admin = Database::open(TestPgAdminSettings(), &error);
        if (!admin) qFatal("cannot reach the test PostgreSQL server: %s", qPrintable(error));
        // Drops a leftover of the same name first, such as one from an earlier run that had the
        // same process id.
        admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Dialect::quoteIdent(m_settings.database)));
        // PostgreSQL requires template0 when the encoding or locale differ from template1's; the C
        // collation fixes the sort order whatever the server default is.
        admin->exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8' TEMPLATE template0")
                        .arg(Dialect::quoteIdent(m_settings.database)));
    }
    m_db = Database::open(m_settings, &error);
    if (!m_db) qFatal("cannot open the test database: %s", qPrintable(error));
    try {
        // Empty leaves the database without tables; Schema and Initialised both create them.
        if (content != Content::Empty) schema::CreateAll(*m_db);
        if (content == Content::Initialised) {
            schema::InitialContent c;
            c.shopName = QStringLiteral("测试店");
            // Uses the static credentials so tests can log in with adminName() and
            // adminPassword().
            c.adminName = adminName();
            c.adminPassword = adminPassword();
            schema::Initialise(*m_db, c);
        }
    } catch (const ZvError &e) {
        qFatal("cannot prepare the test database: %s", qPrintable(e.message()));
    }
}

TestDb::~TestDb()
{
    // Closes the main connection before the drop; after takeConnection m_db is already null and
    // reset does nothing.
    m_db.reset();
    if (m_settings.engine == Engine::PostgreSQL) DropTestPgDatabase(m_settings.database);
}

std::unique_ptr<Database> TestDb::openAnother() const
{
    QString error;
    auto db = Database::open(m_settings, &error);
    // On SQLite both connections share the file in m_dir; on PostgreSQL they reach the same named
    // database.
    if (!db) qFatal("cannot open a second connection: %s", qPrintable(error));
    return db;
}
