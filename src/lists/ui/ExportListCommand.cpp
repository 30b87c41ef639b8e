#include "ExportListCommand.h"

#include "ExportDataset.h"
#include "TListWindow.h"
#include "core/ui/WindowHelpers.h"
#include "lists/Dataset.h"

void ExportListWindow(TListWindow &window)
{
    // The rows stream from the database while they are written, so a long
    // list never sits in memory.
    std::unique_ptr<DatasetQuery> data;
    if (!zvui::Guarded([&] {
            data = DatasetQuery::ForList(window.pages(), Dialect::bareName(window.setup().table), window.sortField(),
                                         window.sortDescending());
        }))
        return;
    // Windows pass the key column in the excluded list.
    const QString key = Dialect::bareName(window.pages().MainID);
    ExportDataset(&window, *data, 0, true, key, window.ReportTitle(), -1, window.pages().AdoConnection,
                  Dialect::bareName(window.setup().table));
}

void InstallListExport() { TListWindow::SetExcelHandler(&ExportListWindow); }
