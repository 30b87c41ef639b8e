#pragma once
#include "FieldTypes.h"
#include "Pinyin.h"
#include "db/SqlFragment.h"
#include "TextHelpers.h"
#include "db/Dialect.h"
#include "framework/IniFile.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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
    // Asked of the input-method framework once (up to 1.5 s); later calls
    // give the same list.
    QStringList InstalledImes() const;

    // Reads the settings of the INI file. The mail and message tables are
    // kept up once per connection, not on every call.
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

    // --- Field-type words and text helpers (see FieldTypes.h, TextHelpers.h) --
    static QString FieldTypeName(const QString &name) { return zv::FieldTypeName(name); }
    static bool IsBooleanType(const QString &name) { return zv::IsBooleanType(name); }
    static bool IsDateTimeType(const QString &name) { return zv::IsDateTimeType(name); }
    static bool IsFloatType(const QString &name) { return zv::IsFloatType(name); }
    static bool IsIntegerType(const QString &name) { return zv::IsIntegerType(name); }
    static bool IsTextType(const QString &name) { return zv::IsTextType(name); }
    static bool IsMemoType(const QString &name) { return zv::IsMemoType(name); }
    static QStringList SplitText(const QString &t, const QString &d) { return zv::SplitText(t, d); }
    static QString ReplaceText(const QString &t, const QString &o, const QString &n, bool all) { return zv::ReplaceText(t, o, n, all); }
    static bool IsNumberText(const QString &t) { return zv::IsNumberText(t); }
    static bool IsDigitsOnly(const QString &t) { return zv::IsDigitsOnly(t); }
    static bool IsEmailText(const QString &t) { return zv::IsEmailText(t); }
    static QString CenterText(const QString &t, int w) { return zv::CenterText(t, w); }
    static QString RepeatText(const QString &t, int w) { return zv::RepeatText(t, w); }
    static int LastPosOf(const QString &w, const QString &t) { return zv::LastPosOf(w, t); }
    static QString PinyinInitials(const QString &t) { return zv::PinyinInitials(t); }
    static QString NormalizeDateText(const QString &t) { return zv::NormalizeDateText(t); }
    static QString NormalizeNumberText(const QString &t) { return zv::NormalizeNumberText(t); }
    static QString CodePassword(const QString &t, const QString &k, bool encode) { return zv::CodePassword(t, k, encode); }

    // --- Window placement, program folders, code columns (FormServices.cpp) --
    // Reads section "WIN" into WinPlacement; a WIDTH of 0 or less (or none)
    // gives the defaults (maximised, 1000 x 800 at 400, 140), written back.
    void zv_SYS_WIN_GetWinShowAbbInfo();
    void zv_SYS_WIN_SetWinShowAbbInfo();
    // "Files", "Images" and "PrintTemplate" under Sys_AppPath when it exists.
    bool EnsureAppFolders() const;
    static bool IsCodeColumn(const QString &name);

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
    mutable std::optional<QStringList> m_installedImes;
    QString m_upkeptConnection;   // the connection whose tables were kept up
};
