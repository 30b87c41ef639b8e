#pragma once
#include "core/CommandTable.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMdiArea;
class QMdiSubWindow;

// A window opened by a command that takes the command's mode (list windows,
// the fund summaries and rankings with their period, the member windows with
// their mode). The registry calls applyCommand once after the window is
// created and shown, and again each time a command whose request has
// reapplyWhenOpen brings the open window to the front.
class CommandWindow {
public:
    virtual ~CommandWindow() = default;
    virtual void applyCommand(const CommandRequest &request) = 0;
};

// The single-instance registry of the main window's child windows and modal
// dialogs, and the one place where commands are checked and carried out.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;
    using Action = std::function<void(const Command &)>;
    // Shows the query dialog for a table; no value when it returns no condition.
    using QueryDialog = std::function<std::optional<SqlFragment>(const QString &table, const QString &keyColumn)>;

    explicit WindowRegistry(QWidget *mainWindow, QMdiArea *area);

    static QString UnderConstruction() { return QStringLiteral("功能建设中"); }

    void registerWindow(const QString &windowClass, Factory factory);
    void registerAction(const QString &name, Action action);
    void setQueryDialog(QueryDialog dialog);
    // The backup the exit dialog's "备份并退出(&U)" runs; true when it succeeded.
    using Backup = std::function<bool()>;
    void setExitBackup(Backup backup) { m_exitBackup = std::move(backup); }
    const Backup &exitBackup() const { return m_exitBackup; }
    bool hasWindow(const QString &windowClass) const { return m_factories.contains(windowClass); }
    bool hasAction(const QString &name) const { return m_actions.contains(name); }

    // True when everything the command needs is present (its window or action,
    // and for query mode the query dialog). Commands that are not available
    // are shown disabled.
    bool isAvailable(const Command &command) const;

    // Carries out a command: the right check ("您没有这个权限!" and nothing
    // else when it fails), then the action, or the window opened (or brought
    // to the front) in the command's mode. True when something was done.
    bool run(const Command &command);

    // Opens the window of a class, or brings the open one to the front in
    // normal state; null when no factory is registered.
    QWidget *open(const QString &windowClass, Placement placement, const CommandRequest *request = nullptr);
    // The open window of a class, or null.
    QWidget *window(const QString &windowClass) const;
    // The MDI frame of an open child window (null for dialogs).
    QMdiSubWindow *subWindow(const QString &windowClass) const;

    // Placement in the client area (the MDI area) of a frame of size `size`.
    static QRect ListGeometry(const QSize &client);
    static QPoint CentredPosition(const QSize &client, const QSize &window);

signals:
    // A window or action was registered: command states may change.
    void registrationChanged();
    void windowOpened(const QString &windowClass, QWidget *window);
    void windowClosed(const QString &windowClass);

private:
    void bringToFront(QWidget *w);
    // The child windows in the order they were last active, the active one
    // last: a child that closes gives the keyboard back to the one before it.
    void noteActivated(QMdiSubWindow *sub);
    void childClosed(QMdiSubWindow *sub);
    void keepSizeAndPlace(QMdiSubWindow *sub, Placement placement);

    QWidget *m_main;
    QMdiArea *m_area;
    QHash<QString, Factory> m_factories;
    QHash<QString, Action> m_actions;
    QueryDialog m_queryDialog;
    Backup m_exitBackup;
    QHash<QString, QPointer<QWidget>> m_open;
    QList<QPointer<QMdiSubWindow>> m_history;
};
