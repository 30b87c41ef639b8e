#pragma once
#include "db/Database.h"

#include <QString>

class TDM;
class SettingsDb;

// The start-up of the program up to the login, as services the main window
// calls in order. Every failure message goes through the message service.
class Startup {
public:
    enum class Outcome {
        Continue,            // go on with the next step
        EndProgram,          // the message was shown; the program ends
        OpenConfiguration,   // the database cannot be opened: open the configuration window
    };

    Startup(TDM &dm, const QString &home);

    static QString ApplicationTitle() { return QStringLiteral("泽沃商品销售管理系统"); }
    static QString MainWindowCaption() { return QStringLiteral("商品销售管理系统"); }
    static QString DatabaseOpenFailedMessage()
    {
        return QStringLiteral("您的数据设置为误，或是没有先运行服务器，请先配制一下本系统的相关运行环境信息,配制完成后再运行本系统");
    }
    static QString NetworkPathMessage(const QString &path)
    {
        return QStringLiteral("该网络路径:") + path
               + QStringLiteral(",找不到或是没有权限访问,请您从网络邻居中查看一下该路径是否存在,再运行本系统");
    }
    // Said after a connection that could not be opened.
    static QString ConfigureNextMessage() { return QStringLiteral("接下来打开数据库配置窗口，改正后再运行本系统。"); }
    static QString ItemMissingMessage() { return QStringLiteral("找不到对应的项目"); }

    // True when the home has a settings database (false: a first start).
    bool HasSettings() const;

    // Steps 4 to 9: INI values, settings items, connection, dialect values,
    // opening the database, loading the parameters.
    Outcome ConnectDatabase();
    // Step 10: the caption is the shop name; the background picture path when
    // the INI names an existing file (else empty).
    QString Caption() const;
    QString BackgroundPicture() const;
    // Step 12: the status bar texts.
    QString OperatorStatusText() const;
    QString DateStatusText(const QDate &today = QDate::currentDate()) const;
    // Step 14, then the day's database check (StartDailyCheck).
    void AfterLogin();
    // The quick integrity check, once a day per workstation ("ZELVORIN"/
    // "CHECKDATE" in the INI file), on a thread of its own within
    // QuickCheckTimeLimitMs; a damaged database is named with the way back.
    void StartDailyCheck(const QDate &today = QDate::currentDate());
    static int QuickCheckTimeLimitMs() { return 30000; }

    // The connection the settings items describe (steps 5 and 6). Returns
    // false when the program must end (the message has been shown).
    bool BuildConnection(SettingsDb &settings, ConnectionSettings *out);

    const QString &home() const { return m_home; }

private:
    TDM &m_dm;
    QString m_home;
};
