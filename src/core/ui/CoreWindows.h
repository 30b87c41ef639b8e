#pragma once

class TfrmMain;

// Registers the main window's own windows and actions: the graphic menu,
// the background and input-method dialogs, the about box, the picture
// viewer, the lock screen, the exit dialog, and the exit, shift-change and
// help commands.
void RegisterCoreWindows(TfrmMain &main);
