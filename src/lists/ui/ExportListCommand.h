#pragma once

class TListWindow;

// The " Excel " command of every list window: every row of the window's
// statement (all pages, in the grid's order, streamed) goes through the export with
// the window's title; the key column and the picture column are left out.
void ExportListWindow(TListWindow &window);
// Makes the list windows' " Excel " command call ExportListWindow.
void InstallListExport();
