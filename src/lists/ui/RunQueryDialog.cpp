#include "lists/ui/RunQueryDialog.h"

#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "lists/ui/TfrmFind_Multi.h"
#include "lists/ui/TfrmFind_Single.h"
#include "lists/QuerySources.h"

QString RunQueryDialog(QWidget *parent, const QueryDialogOptions &options)
{
    QueryDialogOptions o = options;
    // A list named by its table reads its columns where its rows come from,
    // without what the operator may not see.
    if (!o.sourceIsStatement && o.tableOverride.isEmpty())
        if (const ListQuerySource *s = QuerySources::Find(o.source)) {
            if (!s->statement.isEmpty()) {
                o.source = s->statement;
                o.sourceIsStatement = true;
            }
            if (s->excluded) o.excludedColumns += s->excluded();
        }
    const bool ready = zvui::Guarded([&] {
        if (!o.db) o.db = &DM().db();
        if (!o.lookups) o.lookups = &DM().LookupFields;
        if (o.columns.isEmpty())
            o.columns = QueryCondition::ReadColumns(*o.db, o.source, o.sourceIsStatement, o.tableOverride,
                                                    o.excludedColumns, o.captionNames, o.captionTexts);
    });
    if (!ready) return QString();
    // The operator may switch between the two dialogs as often as wanted;
    // each opens afresh with the same arguments.
    bool single = o.single;
    for (;;) {
        if (single) {
            TfrmFind_Single dialog(o, parent);
            if (dialog.exec() == QDialog::Accepted) return dialog.answer();
            if (!dialog.switchRequested()) return QString();
        } else {
            TfrmFind_Multi dialog(o, parent);
            if (dialog.exec() == QDialog::Accepted) return dialog.answer();
            if (!dialog.switchRequested()) return QString();
        }
        single = !single;
    }
}
