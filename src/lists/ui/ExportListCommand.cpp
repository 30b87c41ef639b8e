#include "ExportListCommand.h"

#include "ExportDataset.h"
#include "TListWindow.h"
#include "core/ui/WindowHelpers.h"
#include "lists/Dataset.h"

void ExportListWindow(TListWindow &window)
{
    RowSet rows;
    if (!zvui::Guarded([&] { rows = window.AllRows(); })) return;
    DatasetRows data(rows.columns, std::move(rows.rows), window.setup().table);
    // Windows pass the key column in the excluded list.
    const QString key = Dialect::bareName(window.pages().MainID);
    ExportDataset(&window, data, 0, true, key, window.ReportTitle(), -1, window.pages().AdoConnection,
                  Dialect::bareName(window.setup().table));
}

void InstallListExport() { TListWindow::SetExcelHandler(&ExportListWindow); }
