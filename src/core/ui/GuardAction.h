#pragma once
#include <QString>
#include <exception>
#include <functional>

class QWidget;
class ZvError;

// One policy for unexpected failures (database, file): they are caught
// where the operator's action started (a command, a window action, a step
// of the start-up), shown once through the message service, and the window
// and the data stay as they were (writes run in a transaction that rolls
// back). Nothing but the operator ends the program.
namespace zvui {

// The text shown for an unexpected failure: a Chinese sentence first, the
// driver's or system's own words as a detail line. A message that already
// leads with Chinese words is shown as it is.
QString UnexpectedErrorText(const ZvError &error);
QString UnexpectedErrorText(const std::exception &error);

// Runs one action of `window` (may be null: the program itself). An
// unexpected failure is shown once and logged; false when it failed.
bool GuardAction(QWidget *window, const std::function<void()> &action);

// Shows a failure caught outside an action (the application's last net);
// a failure that arrives while such a message is up is only logged.
void ShowUnexpectedError(QWidget *window, const QString &text);

} // namespace zvui
