/*
 * Imports the ticked sheets of a spreadsheet into one table. The table's columns, less the
 * requested exclusions, fill the dialog's identity list. Each chosen sheet is then read and passed
 * to SpreadsheetImport::ImportSheet under a progress window without a cancel button. The loop
 * stops at the first unexpected failure or row error, and the result tells whether any sheet wrote
 * rows.
 */
#include "ImportFromSpreadsheet.h"

#include "TfrmExcelToDataDialog.h"
#include "TfrmExportProgress.h"
#include "core/MessageService.h"
#include "core/ui/GuardAction.h"
#include "db/Database.h"
#include "framework/TZelvorin.h"

#include <QLabel>
#include <QPushButton>

bool ImportFromSpreadsheet(QWidget *parent, Database &db, TZelvorin &z, const ImportRequest &request)
{
    // The identity list offers the table's columns that may be imported.
    QStringList columns;
    if (!zvui::GuardAction(parent, [&] {
            for (const ColumnInfo &c : db.columns(request.table)) {
                bool excluded = false;
                // Exclusions are trimmed and compared without regard to case, so " id" leaves out
                // a column named ID.
                for (const QString &e : request.excluded)
                    excluded = excluded || e.trimmed().compare(c.name, Qt::CaseInsensitive) == 0;
                if (!excluded) columns << c.name;
            }
        }))
        return false;

    TfrmExcelToDataDialog dialog(request, columns, parent);
    if (dialog.exec() != QDialog::Accepted) return false;

    bool wrote = false;
    SpreadsheetImport import(db, z);
    for (const int sheet : dialog.chosenSheets()) {
        ImportOutcome outcome;
        // The progress window lives inside the guarded block, so it closes before any message
        // about that sheet is shown.
        const bool ran = zvui::GuardAction(parent, [&] {
            const QVector<SheetRow> rows = dialog.reader().rows(sheet, SpreadsheetImport::kMaxColumns);
            TfrmExportProgress progress(parent);
            progress.Label1->setText(QStringLiteral("正在进行数据导入操作,请稍候......"));
            progress.CancelButton->hide();
            progress.start(rows.size(), 6);
            outcome = import.ImportSheet(rows, request, dialog.chosenIdentity(), dialog.chosenNumbered(), dialog.mode(),
                                         [&](int done, int) { progress.advance(done); });
            progress.complete();
        });
        if (!ran) break;   // shown; that sheet left as it was
        wrote = wrote || outcome.written() > 0;
        if (!outcome.rowError.isEmpty()) {
            Messages().error(outcome.rowError);
            break;
        }
        // Any other outcome text is shown with the sheet's name in brackets before it, and the
        // next sheet is still imported.
        if (outcome.text != SpreadsheetImport::DoneText() && outcome.text != SpreadsheetImport::FailedText())
            Messages().error(QStringLiteral("[%1] %2").arg(dialog.reader().sheetNames().value(sheet), outcome.text));
    }
    return wrote;
}
