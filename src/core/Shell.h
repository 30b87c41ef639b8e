#pragma once
#include <QString>
#include <functional>

class TDM;

// What the program asks of the operating system: ending itself, starting
// itself again for a change of operator, and opening a document in the
// desktop's viewer. Each step goes through a replaceable hook so that the
// windows that use them can be exercised without ending the process.
namespace Shell {

using EndHook = std::function<void()>;
using RestartHook = std::function<void(int delayMs)>;
using OpenHook = std::function<bool(const QString &path)>;

// Ends the event loop (default: QCoreApplication::quit()).
void EndProgram();
// Closes the business connection of `dm`, then waits `delayMs`, starts the
// same executable again and ends this one (default hook).
void RestartProgram(TDM &dm, int delayMs);
// Opens a file with the desktop's viewer; a missing file is handed over as it
// is (the viewer reports it). Returns what the viewer answered.
bool OpenDocument(const QString &path);

// Replace a step; an empty function restores the default. Returns the
// previous hook.
EndHook SetEndHook(EndHook hook);
RestartHook SetRestartHook(RestartHook hook);
OpenHook SetOpenHook(OpenHook hook);

} // namespace Shell
