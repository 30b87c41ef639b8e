/*
 * Installs and reads the change log behind LocalCopy refreshes. Ensure creates zv_row_changes and
 * one set of triggers per tracked table, numbered in the order of Tables(). Each insert, update or
 * delete then writes or overwrites the row's single entry with a new change number. Present looks
 * only for the trigger of the last table. Mark gives the bound a reader stores before it reads
 * changes.
 */
#include "db/RowChanges.h"

#include "db/Database.h"

namespace RowChanges {
namespace {
const QString kTable = QStringLiteral("zv_row_changes");

// Table 3's update trigger on SQLite is zv_row_change_3u. On PostgreSQL, zv_row_change_3 covers
// all three events.
QString triggerName(int n, const QString &what) { return QStringLiteral("zv_row_change_%1%2").arg(n).arg(what); }

QStringList sqliteTriggers(const QString &table, int n)
{
    const QString q = Dialect::quoteIdent(table);
    // INSERT OR REPLACE keeps one entry per (tbl,row_id), so a row changed twice keeps only its
    // latest number. The table name goes into the SQL as a literal. %2 stays open for the row-id
    // expression each trigger fills in.
    const QString put = QStringLiteral("INSERT OR REPLACE INTO zv_row_changes (tbl,row_id,change_no) VALUES ('%1',%2,"
                                       "(SELECT COALESCE(MAX(change_no),0)+1 FROM zv_row_changes))")
                            .arg(table);
    // The delete trigger takes OLD.ID, so the entry outlives the row and the copy learns of the
    // deletion.
    return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3; END")
                .arg(triggerName(n, QStringLiteral("i")), q, put.arg(QStringLiteral("NEW.\"ID\""))),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON %2 BEGIN %3; END")
                .arg(triggerName(n, QStringLiteral("u")), q, put.arg(QStringLiteral("NEW.\"ID\""))),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3; END")
                .arg(triggerName(n, QStringLiteral("d")), q, put.arg(QStringLiteral("OLD.\"ID\"")))};
}
} // namespace

const QStringList &Tables()
{
    // Trigger names carry each table's position here. Appending a table raises the last number, so
    // Present reports the triggers missing and Ensure adds the new table's set.
    static const QStringList t{QStringLiteral("系统参数"), QStringLiteral("操作权限"), QStringLiteral("管理员档案"),
                               QStringLiteral("商品类型"), QStringLiteral("销售分类打折信息"), QStringLiteral("会员类型"),
                               QStringLiteral("商品档案"), QStringLiteral("会员档案")};
    return t;
}

bool Present(Database &db)
{
    if (!db.tableExists(kTable)) return false;
    // Ensure creates the last table's trigger last, in one transaction, so finding it means the
    // earlier ones exist.
    const int last = int(Tables().size());
    if (db.engine() == Engine::SQLite)
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name=?"),
                         {triggerName(last, QStringLiteral("d"))})
                   .toInt()
            > 0;
    // PostgreSQL trigger names have no event suffix. The search is limited to the current schema.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_trigger t JOIN pg_class c ON c.oid=t.tgrelid "
                                    "JOIN pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname=current_schema() AND t.tgname=?"),
                     {triggerName(last, QString())})
               .toInt()
        > 0;
}

void Ensure(Database &db)
{
    // Triggers on tables that do not exist yet would fail.
    for (const QString &t : Tables())
        if (!db.tableExists(t)) return;   // an empty database: the schema comes first
    if (Present(db)) return;
    // One transaction, so a failure leaves no partial set behind for Present to misread.
    Transaction tx(db);
    if (db.engine() == Engine::SQLite) {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS zv_row_changes (tbl TEXT NOT NULL, row_id INTEGER NOT NULL, "
                               "change_no INTEGER NOT NULL, PRIMARY KEY (tbl,row_id))"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS zv_row_changes_no ON zv_row_changes (tbl,change_no)"));
        // The next number is the largest plus one, found at the end of
        // this index (without it every changed row would read the table).
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS zv_row_changes_last ON zv_row_changes (change_no)"));
        // n runs from 1 to the table count, matching the name Present looks for.
        int n = 0;
        for (const QString &t : Tables())
            for (const QString &s : sqliteTriggers(t, ++n)) db.exec(s);
    } else {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS zv_row_changes (tbl VARCHAR(50) NOT NULL, row_id BIGINT NOT NULL, "
                               "change_no BIGINT NOT NULL, PRIMARY KEY (tbl,row_id))"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS zv_row_changes_no ON zv_row_changes (tbl,change_no)"));
        // The change number is the writing transaction's id. ON CONFLICT keeps one entry per row,
        // as INSERT OR REPLACE does on SQLite. The function is shared by every tracked table
        // through TG_TABLE_NAME.
        db.exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION zv_note_row_change() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "INSERT INTO zv_row_changes (tbl,row_id,change_no) VALUES (TG_TABLE_NAME, "
            "CASE WHEN TG_OP='DELETE' THEN OLD.\"ID\" ELSE NEW.\"ID\" END, pg_current_xact_id()::text::bigint) "
            "ON CONFLICT (tbl,row_id) DO UPDATE SET change_no=EXCLUDED.change_no; RETURN NULL; END $$"));
        int n = 0;
        for (const QString &t : Tables()) {
            const QString name = triggerName(++n, QString());
            // Dropped and recreated so that a rerun does not fail on a trigger name that already
            // exists.
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, Dialect::quoteIdent(t)));
            db.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW "
                                   "EXECUTE FUNCTION zv_note_row_change()")
                        .arg(name, Dialect::quoteIdent(t)));
        }
    }
    // Rows already there count as changed once: a copy made from now on
    // reads them all anyway, as it starts empty.
    tx.commit();
    db.invalidateCatalogue();
}

qint64 Mark(Database &db)
{
    // The oldest transaction id still running in the current snapshot. Any transaction committing
    // later has an id at least this large.
    if (db.engine() == Engine::PostgreSQL)
        return db.scalar(QStringLiteral("SELECT pg_snapshot_xmin(pg_current_snapshot())::text::bigint")).toLongLong();
    // The number the next change will get. With entries up to 41 the mark is 42, and the next
    // refresh reads change_no >= 42.
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(change_no),0)+1 FROM zv_row_changes")).toLongLong();
}

} // namespace RowChanges
