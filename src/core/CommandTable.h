#pragma once
#include "db/SqlFragment.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class RightsRecord;

// Where a command's window goes.
enum class Placement {
    None,      // an action, no window
    List,      // "L": top-left of the client area, client width - 5 by client height - 5
    Centred,   // "C": centred in the client area
    Own,       // a child window placed by its own settings
    Modal,     // a modal dialog over the main window
};

// How a command asks its window to fill itself.
enum class OpenMode {
    None,      // the window's own behaviour
    Manage,    // all rows, every button
    Report,    // the listed buttons hidden, then all rows
    Today,     // as report, rows limited to today's date column
    Query,     // the query dialog first; its condition limits the rows
};

// The fixed condition some list commands put on their rows.
enum class BaseCondition {
    None,
    ActiveMembers,        // "状态" = "生效中"
    GoodsNotCancelled,    // "是否注销" false
    GoodsCancelled,       // "是否注销" true
};

// One row of the main window's command table. A separator is a row with an
// empty caption. Menus, the tool bar and the graphic menu are all built from
// these rows.
struct Command {
    QString menu;               // menu heading, e.g. "【系统管理】"
    QString caption;            // menu text; empty for a separator
    QString right;              // right column, or the stem of a "_读写"/"_浏览" pair
    bool rightPair = false;     // true: either column of the pair grants the command
    QString target;             // window class name, or the name of an action
    Placement placement = Placement::None;
    OpenMode mode = OpenMode::None;
    QString table;              // the rows' table (today and query modes)
    QString dateColumn;         // today mode
    QString order;              // ORDER BY list, identifiers quoted
    QStringList hiddenButtons;  // report, today and query modes
    int hiddenSeparators = 0;
    BaseCondition base = BaseCondition::None;
    QString windowCaption;      // caption the command gives its window
    QString argument;           // period code or the window's action button text
    bool reapplyWhenOpen = false;  // the command also applies itself to an open window
    int toolSlot = 0;           // tool bar position: group * 10 + place; 0 = not on it
    QString toolCaption;        // caption on the tool bar (menu caption when empty)
    QString toolMenu;           // drop-down tool button that holds the command
    int graphicGroup = 0;       // group in the graphic menu; 0 = not in it

    bool isSeparator() const { return caption.isEmpty(); }
    bool needsRight() const { return !right.isEmpty(); }
    bool isAction() const { return placement == Placement::None; }
    // The right column(s) that grant the command.
    QStringList rightColumns() const;
};

// The request a command hands to the window it opens.
struct CommandRequest {
    QString caption;            // command caption
    OpenMode mode = OpenMode::None;
    QString table;
    QString dateColumn;
    QString order;
    QStringList hiddenButtons;
    int hiddenSeparators = 0;
    SqlFragment baseCondition;  // always applies
    SqlFragment condition;      // today's range or the query dialog's answer
    QString windowCaption;
    QString argument;
    bool reapplyWhenOpen = false;

    // Base condition and condition together.
    SqlFragment where() const { return SqlFragment::andOf(baseCondition, condition); }
    // SELECT * FROM table [WHERE ...] [ORDER BY ...]. Windows whose rows come
    // from a join (the sale and return line queries) put where() and order on
    // their own row source instead.
    SqlFragment statement() const;
};

namespace CommandTable {

// Menu headings in menu-bar order.
const QStringList &Menus();
// Every row in menu order, separators included.
const QVector<Command> &Commands();
// The rows of one menu, in order.
QVector<const Command *> MenuCommands(const QString &menu);
// The command with this caption (never a separator), or null.
const Command *Find(const QString &caption);

// True when the operator's rights record grants the command.
bool Allowed(const Command &command, const RightsRecord &rights);

// The fixed condition of a base condition kind, values bound.
SqlFragment BaseConditionSql(BaseCondition base);
// The half-open range "column >= day AND column < day + 1".
SqlFragment DayCondition(const QString &column, const QDate &day);
// What the command hands its window (today mode limited to `today`).
CommandRequest Request(const Command &command, const QDate &today = QDate::currentDate());

// The tool bar: buttons in order, a drop-down button standing for all its
// commands; `separatorBefore` marks a new group.
struct ToolItem {
    QString caption;                     // tool button caption
    QVector<const Command *> commands;   // one, or the drop-down's commands
    bool separatorBefore = false;
    bool isDropDown() const { return commands.size() > 1; }
};
QVector<ToolItem> ToolBar();

// The graphic menu's commands, by group and in table order within a group.
QVector<QVector<const Command *>> GraphicMenu();

// Action names a command can have as target.
inline QString ExitAction() { return QStringLiteral("ExitProgram"); }
inline QString ShiftChangeAction() { return QStringLiteral("StartShiftChange"); }
inline QString HelpAction() { return QStringLiteral("OpenHelp"); }
inline QString BackupAction() { return QStringLiteral("BackupDatabase"); }
inline QString RestoreAction() { return QStringLiteral("RestoreDatabase"); }
inline QString InitializeAction() { return QStringLiteral("InitializeData"); }
inline QString PurgeAction() { return QStringLiteral("PurgeOldData"); }

} // namespace CommandTable
