#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class Database;

// The settings database "zvsystem.zv": one table "system" of item/value
// pairs saying which business database to use. Created readable by its owner
// only; it has no built-in password.
class SettingsDb {
public:
    ~SettingsDb();
    static QString fileName() { return QStringLiteral("zvsystem.zv"); }
    // The items, in the order start-up reads them.
    static const QStringList &Items();

    // Creates the file (owner-only) with every item present and empty.
    static bool create(const QString &path, QString *error);
    // Opens an existing file; false with a message otherwise. Read-only
    // writes nothing at all to the file or beside it (for tools that only
    // look).
    bool open(const QString &path, QString *error, bool readOnly = false);
    // The file is there but is no settings database (not a database at all,
    // or one without the settings table).
    static bool isDamaged(const QString &path);
    // Moves a damaged file aside (same folder, "<name>.damaged-<time>") so
    // that the settings can be set up again; *movedTo gets the new path.
    static bool setAside(const QString &path, QString *movedTo, QString *error);
    bool isOpen() const { return m_db != nullptr; }

    // The trimmed value; *found is false when the item is missing or unreadable.
    QString read(const QString &item, bool *found = nullptr) const;
    // Writes the trimmed value; a missing item is added.
    void write(const QString &item, const QString &value);
    // Every item and its value, in table order.
    QList<QPair<QString, QString>> all() const;

private:
    std::unique_ptr<Database> m_db;
};
