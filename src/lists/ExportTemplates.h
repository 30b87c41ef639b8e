#pragma once
#include <QString>
#include <QStringList>

class Database;

// The column choices an operator keeps for a list's export, by name, in the
// table "数据表导出模板": one row per list and template name, the chosen
// columns as a comma list in "模板项目信息".
class ExportTemplates {
public:
    explicit ExportTemplates(Database &db) : m_db(db) {}

    // Creates the table when the database lacks it.
    void EnsureTable();
    // The template names kept for a list (its title), in name order.
    QStringList Names(const QString &listName);
    // The chosen columns of a template; false when there is no such template.
    bool Load(const QString &listName, const QString &templateName, QStringList *columns);
    // Keeps (or replaces) a template; table: the table the list reads.
    void Save(const QString &listName, const QString &table, const QString &templateName, const QStringList &columns);
    void Remove(const QString &listName, const QString &templateName);

private:
    Database &m_db;
};
