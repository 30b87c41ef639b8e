#pragma once
#include "SqlFragment.h"
#include "core/Dialect.h"
#include "core/IniFile.h"

#include <QString>
#include <QStringList>
#include <memory>

class Database;

// The shared service object of the system: dialect tokens and expressions,
// record numbering, INI settings, schema upkeep, propagation of renamed
// values and the field-type vocabulary. One instance lives on the data
// module; every window reaches it there.
class TZelvorin {
public:
    TZelvorin();

    // --- Published properties -------------------------------------------
    void setConnection(Database *db) { m_db = db; }
    Database *Sys_AdoConnection() const { return m_db; }
    // "sqlite" or "postgresql" (follows the connection when one is set).
    QString Sys_DatabaseClass() const;
    void setDatabaseClass(const QString &cls) { m_databaseClass = cls; }
    const QString &Sys_AppPath() const { return m_appPath; }
    void setAppPath(const QString &path);
    const QString &Ini_IniFilePath() const { return m_iniPath; }
    // Opens the file when it exists; otherwise only the path is kept.
    void setIniFilePath(const QString &path);

    // --- Settings read from the INI file ---------------------------------
    QString DefaultImeName;
    QString UnitCode;
    QString MachineCode;
    QString DefaultExcelFormat = QStringLiteral("xls");
    bool ShowGraphicMenu = false;
    bool NoAlertsAtStart = false;
    int InfoWindowHeight = 0;
    int ListRowHeight = 4;
    int RestartDelay = 50;
    bool AutoSearch = false;
    QString LastLoginDate;
    QString PrintTemplatePath;
    struct WinPlacementInfo { bool autoMax = true; int width = -1, height = -1, left = -1, top = -1; } WinPlacement;
    int ExcelVersionCache = 0;

    struct MailParams {
        QString sender, account, password, nameInMail, smtpHost, displayName, lastAlertSendDate;
        int port = 25;
        bool sslTls = false, needLogin = false;
    } MailParameters;
    struct SmsParams {
        QString gateway, user, password, proxyMode = QStringLiteral("不使用代理"), proxyHost, proxyPort, proxyUser,
                                                     proxyPassword;
    } SmsParameters;

    // Screen height used when the INI gives no info window height.
    int screenHeight = 768;
    // The input methods the machine offers (first: the system default).
    QStringList InstalledImes() const;

    void GetDefineIniValues();
    bool IniFileExists() const;
    bool IniReadBool(const QString &section, const QString &key) const;
    int IniReadInteger(const QString &section, const QString &key) const;
    double IniReadFloat(const QString &section, const QString &key) const;
    QString IniReadString(const QString &section, const QString &key) const;
    void IniWriteBool(const QString &section, const QString &key, bool value);
    void IniWriteInteger(const QString &section, const QString &key, int value);
    void IniWriteString(const QString &section, const QString &key, const QString &value);
    static QString IniMissingMessage() { return QStringLiteral("INI文件不存在,请先指定要访问的INI文件"); }

    // --- Dialect tokens and expressions ----------------------------------
    QString DateQuote() const;
    QString TextQuote() const;
    QString TrueLiteral() const;
    QString FalseLiteral() const;
    QString DatabaseLetter() const;
    QString DateOnlyExpr(const QString &column) const;
    QString DateTextExpr(const QString &column) const;
    QString NullSafeExpr(const QString &column, const QString &kind) const;

    // --- Record numbers ---------------------------------------------------
    // The next free number of column in table: stem (unit/machine code and
    // date by format, after prefix) followed by a counter of width digits.
    QString NextRecordNo(const QString &table, const QString &start, int width, const QString &prefix,
                         const QString &format, const SqlFragment &extraWhere, const QString &column);
    // The stem alone (exposed for the callers that show it).
    QString RecordNoStem(const QString &prefix, const QString &format, int width) const;

    // --- Schema helpers (return codes as documented, never raise) --------
    bool TableExists(const QString &table) const;
    bool ColumnExists(const QString &table, const QString &column) const;
    int CreateTableIfMissing(const QString &table, bool withId);
    int AddColumnIfMissing(const QString &table, const QString &column, const QString &typeWord,
                           const QString &defaultValue, int length, const QString &constraintName);
    int FillColumnDefault(const QString &table, const QString &column, const QString &typeWord,
                          const QString &defaultValue, const SqlFragment &condition = {});
    // Restarts the key numbering above the largest key still in the table.
    void ResetIdentity(const QString &table, const QString &column = QStringLiteral("ID"));

    // --- Cross-table updates ---------------------------------------------
    QString TablesWithColumn(const QString &column) const;
    // Runs UPDATE t SET <assignment> for each table; a failing table is skipped.
    void UpdateTables(const QString &tables, const SqlFragment &assignment);
    void PropagateValue(const QString &column, const SqlFragment &assignment, const QString &onlyTables,
                        const QString &exceptTables, const QString &condTables,
                        const QList<SqlFragment> &condValues);
    // "column" renamed from oldValue to newValue in every table that has it.
    void PropagateRename(const QString &column, const QString &oldValue, const QString &newValue,
                         const QString &onlyTables = QString(), const QString &exceptTables = QString());

    // --- Field types of a table's columns -----------------------------------
    // One of "文本型", "数字型", "时间型", "布尔型", "OLE型" for a column.
    QString ColumnTypeName(const QString &table, const QString &column) const;

    // Creates or extends "邮件参数" and "短信参数" and reads their rows.
    void UpkeepMailAndSmsTables();

private:
    const IniFile &ini() const;
    IniFile &ini();
    std::unique_ptr<Dialect> dialect() const;

    Database *m_db = nullptr;
    QString m_databaseClass = QStringLiteral("sqlite");
    QString m_appPath;
    QString m_iniPath;
    std::unique_ptr<IniFile> m_ini;
};
