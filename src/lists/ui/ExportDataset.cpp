/*
 * Runs the list export for a dataset: an optional column chooser, then a save dialog opened in the
 * operator's last export folder, then Export::ExportToSpreadsheet with a progress window. Columns
 * the chooser leaves unticked join the comma-separated exclusion list, which is used both for the
 * export and for counting the progress window's columns. The chosen format and folder are stored
 * per operator for the next export, in memory and in the INI file when it exists. Everything runs
 * inside zvui::Guarded, so any early return leaves the result empty.
 */
#include "ExportDataset.h"

#include "TfrmExcelItem.h"
#include "ShowInExplorer.h"
#include "TfrmExportProgress.h"
#include "core/MessageService.h"
#include "core/Shell.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "lists/Export.h"
#include "lists/ExportTemplates.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace {

// The operator's last export folder is kept per operator in the INI file
// (and for the run when there is none).
QString folderKey() { return QStringLiteral("最近导出文件夹_") + (HasDM() ? DM().OperatorName.trimmed() : QString()); }
// Folders remembered during this run, keyed by folderKey. They are checked before the INI file, so
// they still serve when there is no INI file.
QHash<QString, QString> &keptFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

// The save dialog opens in the operator's last export folder; the first
// time in the program home's "Files" folder (made when missing).
QString startFolder()
{
    // The search order is the folder kept this run, then the INI entry, then "Files" under the
    // program home, then Documents, then the home folder. A remembered path that is no longer a
    // folder is skipped.
    if (HasDM()) {
        TZelvorin &z = DM().Zelvorin1;
        QString last = keptFolders().value(folderKey());
        if (last.isEmpty() && z.IniFileExists()) last = z.IniReadString(QStringLiteral("PARAM"), folderKey());
        if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
        if (!z.Sys_AppPath().isEmpty()) {
            const QString files = z.Sys_AppPath() + QStringLiteral("Files");
            if (QFileInfo(files).isDir() || QDir().mkpath(files)) return files;
        }
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

void rememberFolder(const QString &target)
{
    if (!HasDM()) return;
    // The folder of the file written is stored, not the file itself.
    const QString folder = QFileInfo(target).absolutePath();
    keptFolders().insert(folderKey(), folder);
    TZelvorin &z = DM().Zelvorin1;
    if (z.IniFileExists()) z.IniWriteString(QStringLiteral("PARAM"), folderKey(), folder);
}

void rememberFormat(const QString &word)
{
    if (!HasDM()) return;
    TZelvorin &z = DM().Zelvorin1;
    // The format word is also kept on the data module, so PreselectedFilter picks it in the next
    // save dialog of this run.
    z.DefaultExcelFormat = word;
    if (z.IniFileExists()) z.IniWriteString(QStringLiteral("PARAM"), QStringLiteral("默认EXCEL格式"), word);
}

} // namespace

QString ExistingFileMissingMessage()
{
    return QStringLiteral("该EXCEL文件并不存在，不能进行【导出到已存在的EXCEL文件中】模式导入，只能按【导出到新的EXCEL文件中】模式导入");
}

QString ExportDataset(QWidget *parent, Dataset &dataset, int firstColumn, bool chooseColumns, const QString &excluded,
                      const QString &title, int lastColumn, Database *templatesDb, const QString &table)
{
    const QString cleanTitle = Export::SanitiseTitle(title);
    QString written;
    zvui::Guarded([&] {
        QString exclude = excluded;
        bool existingMode = false;
        dataset.describe();
        if (chooseColumns) {
            QStringList captions;
            const auto &columns = dataset.columns();
            for (int i : Export::ExportedColumns(columns, firstColumn, lastColumn, excluded)) captions << columns[i].name;
            std::unique_ptr<ExportTemplates> templates;
            if (templatesDb) templates = std::make_unique<ExportTemplates>(*templatesDb);
            TfrmExcelItem chooser(captions, templates.get(), cleanTitle, table, parent);
            chooser.exec();
            if (chooser.answer() != TfrmExcelItem::ConfirmedAnswer()) return;
            existingMode = chooser.existingFileMode();
            const QStringList off = chooser.uncheckedColumns();
            // For example, an excluded list "ID" with Price and Note unticked becomes
            // "ID,Price,Note"; an empty list becomes "Price,Note" without a leading comma.
            if (!off.isEmpty()) exclude += (exclude.trimmed().isEmpty() ? QString() : QStringLiteral(",")) + off.join(QLatin1Char(','));
        }

        const QVector<Export::Filter> filters = Export::Filters(Export::ExcelVersion(), Export::WpsVersion());
        QStringList labels;
        for (const auto &f : filters) labels << f.label;
        QFileDialog dialog(parent, QStringLiteral("EXCEL文件保存路径"), startFolder());
        dialog.setObjectName(QStringLiteral("ExportFileDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The export asks about an existing file itself (and keeps it as ".bak").
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(labels);
        const int pre = Export::PreselectedFilter(filters, HasDM() ? DM().Zelvorin1.DefaultExcelFormat : QString());
        dialog.selectNameFilter(labels[pre]);
        dialog.selectFile(Export::DefaultFileName(cleanTitle, QDate::currentDate()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        // indexOf gives -1 for a label that is not in the list; that case falls back to the first
        // filter.
        const int chosen = std::max<int>(0, int(labels.indexOf(dialog.selectedNameFilter())));
        const Export::Filter &filter = filters[chosen];
        const QString target = Export::ApplyExtension(dialog.selectedFiles().first(), filter.extension);
        rememberFormat(filter.formatWord);
        rememberFolder(target);
        // Existing-file mode needs the file on disk. Otherwise the operator is told and a new file
        // is written.
        if (existingMode && !QFileInfo::exists(target)) {
            Messages().information(ExistingFileMissingMessage());
            existingMode = false;
        }

        ExportParams params;
        params.target = target;
        params.title = cleanTitle;
        params.excluded = exclude;
        params.firstColumn = firstColumn;
        params.lastColumn = lastColumn;
        params.format = filter.format;
        params.csvUtf8 = filter.csvUtf8;
        if (existingMode) params.existing = target;

        // The window goes when the export ends, however it ends.
        TfrmExportProgress progress(parent);
        const int columnCount =
            int(Export::ExportedColumns(dataset.columns(), firstColumn, lastColumn, exclude).size());
        bool shown = false;
        // The progress window starts on the first report, with its total and the exported column
        // count. A report whose done is at or past a known total completes it. Returning false
        // asks the export to stop, which happens once the window reports it was cancelled.
        const auto onProgress = [&](qint64 done, qint64 total) {
            if (!shown) {
                shown = true;
                progress.start(total, columnCount);
            }
            if (total >= 0 && done >= total) progress.complete();
            else progress.advance(done);
            return !progress.cancelled();
        };
        const ExportOutcome outcome = Export::ExportToSpreadsheet(dataset, params, onProgress);
        progress.hide();
        // Only a written file is returned and shown; a cancelled or failed export leaves written
        // empty.
        if (outcome.status == ExportOutcome::Written) {
            written = target;
            // The file manager shows the file written, selected.
            ShowInExplorer(target);
        }
    });
    return written;
}
