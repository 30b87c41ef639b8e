#pragma once
#include "core/CommandTable.h"

#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>

class QCheckBox;
class QLabel;
class Startup;
class QToolButton;
class WindowRegistry;
class TfrmLoad;

// The client area of the main window: the MDI area with the background
// picture scaled to fill it.
class TMainClientArea : public QMdiArea {
    Q_OBJECT
public:
    explicit TMainClientArea(QWidget *parent = nullptr);
    // False (and the built-in background kept) when the file is no picture.
    bool setPicture(const QString &path);
    const QString &picturePath() const { return m_path; }

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A click on the background gives the main window the keyboard (Esc
    // then closes it), also while a child window such as the graphic menu
    // stays open.
    bool viewportEvent(QEvent *event) override;

private:
    QPixmap m_picture;
    QPixmap m_scaled;
    QString m_path;
};

// The main window: the frame of every child window, with the menu bar, the
// tool bar and the graphic menu built from the command table, the status
// bar and the background picture. Its close request always goes to the exit
// dialog.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    WindowRegistry &registry() { return *m_registry; }
    TMainClientArea *clientArea() const { return m_client; }

    // Runs the command with this caption (right check included); false when
    // nothing was done.
    bool RunCommand(const QString &caption);
    bool RunCommand(const Command &command);

    // Menu action and tool button of a command (tool button by its caption).
    QAction *commandAction(const QString &caption) const { return m_actions.value(caption); }
    QToolButton *toolButton(const QString &toolCaption) const { return m_toolButtons.value(toolCaption); }
    QCheckBox *graphicMenuBox() const { return m_graphicBox; }
    QLabel *statusPanel(int index) const;
    int statusPanelCount() const { return m_panels.size(); }

    // Enables each command whose window or action is present; the others
    // stay disabled with the tooltip "功能建设中".
    void RefreshCommandStates();

    // The start-up steps after the login: status bar, graphic menu, member
    // states, start-up alerts. Each runs guarded: one that fails is shown
    // once and the others still run.
    void StartAfterLogin(Startup &startup);

    // Start-up steps after the login.
    void SetBackground(const QString &path);
    void ShowLoginStatus(const QString &operatorText, const QString &dateText);
    // Sets the box and shows or closes the graphic menu (no INI write).
    void ApplyGraphicMenuSetting(bool show);
    // Opens the system alert window when any start-up alert is switched on
    // and the window is present; a new window gets a request whose argument
    // is StartupArgument().
    void OpenStartupAlerts();
    static QString StartupArgument() { return QStringLiteral("STARTUP"); }

    // The graphic menu window when open.
    TfrmLoad *graphicMenu() const;

    // The graphic menu's close area: unchecks the box, remembers the choice
    // in the INI file and closes the menu.
    void CloseGraphicMenuByUser();

    // The exit dialog; its result is carried out when it closes.
    void ExitPrompt();
    void CarryOutExitChoice(const QString &result);
    // "开始交班": asks, then restarts the program for the next operator.
    void StartShiftChange();
    // Asks every open child window that has work in progress (its
    // invokable `bool mayLeave()`); false, with that window brought forward,
    // when one of them keeps the program.
    bool ConfirmLeaving();
    // Ends the program or restarts it (the close of the main window is then
    // let through).
    void EndProgram();
    void RestartProgram();
    bool isEnding() const { return m_ending; }

    // Opens the help page of the window in front (a dialog, or the active
    // child window; with none of them the contents page HelpFilePath());
    // says which file is missing or could not be opened.
    void OpenHelp();
    // Opens this help page, with the same messages.
    void OpenHelpPage(const QString &path);
    // The page OpenHelp() opens now.
    QString FrontHelpPage() const;
    static QString HelpFilePath();
    static QString HelpMissingMessage(const QString &path) { return QStringLiteral("找不到帮助文件：") + path; }
    static QString HelpNotOpenedMessage(const QString &path)
    {
        return QStringLiteral("无法打开帮助文件：") + path + QStringLiteral("\n没有可以显示它的浏览程序，请安装网页浏览器后再试。");
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void graphicBoxClicked(bool checked);
    void showGraphicMenu(bool show);

    TMainClientArea *m_client;
    WindowRegistry *m_registry;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QToolButton *> m_toolButtons;
    QHash<QToolButton *, QVector<const Command *>> m_toolCommands;
    QCheckBox *m_graphicBox = nullptr;
    QVector<QLabel *> m_panels;
    bool m_ending = false;
};
