#pragma once
#include <QString>

// Opens the desktop's file manager with a file selected (after an export):
// the file-manager interface of the session bus
// (org.freedesktop.FileManager1.ShowItems); when no file manager answers
// there, the file's folder is opened with the desktop's viewer
// (Shell::OpenDocument). The call does not wait for the file manager.
void ShowInExplorer(const QString &path);
