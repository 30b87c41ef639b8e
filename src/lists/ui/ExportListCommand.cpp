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
                                         window.sortDescending(), window.setup().withheldColumns);
        }))
        return;
    // The key column and what the operator may not see are excluded: they
    // are neither offered by the column chooser nor written.
    QStringList excluded{Dialect::bareName(window.pages().MainID)};
    excluded += window.setup().withheldColumns;
    ExportDataset(&window, *data, 0, true, excluded.join(QLatin1Char(',')), window.ReportTitle(), -1,
                  window.pages().AdoConnection, Dialect::bareName(window.setup().table));
}

void InstallListExport() { TListWindow::SetExcelHandler(&ExportListWindow); }
