#pragma once
#include <QString>

class Database;
class Dataset;
class QWidget;

// The " Excel " command of the list windows: asks for the columns (the
// column chooser, when chooseColumns is set), the file name and format (the
// save dialog "EXCEL文件保存路径"), then writes the dataset with the progress
// window, which can cancel it. The chosen format is remembered in
// DefaultExcelFormat (and the INI file). Ends silently when the operator
// cancels a dialog; an unexpected failure is shown once. Returns the file
// written, empty when none was.
//
// templatesDb: the connection that keeps the column templates (null: no
// templates); table: the table the list reads (kept with a template).
QString ExportDataset(QWidget *parent, Dataset &dataset, int firstColumn, bool chooseColumns, const QString &excluded,
                      const QString &title, int lastColumn, Database *templatesDb = nullptr,
                      const QString &table = QString());

// Shown when "导出到已存在的EXCEL文件中" names a file that does not exist;
// the export goes on as a new file.
QString ExistingFileMissingMessage();
