/*
 * Registers the sale and return query windows with the window registry, and tells the query dialog
 * how to read each of the four lists. RegisterSalesQuerySources must run before the windows are
 * opened, so that their lists find their sources.
 */
#include "sales/ui/SalesQueryWindows.h"

#include "core/TDM.h"
#include "core/ui/WindowRegistry.h"
#include "lists/QuerySources.h"
#include "sales/SalesQuery.h"
#include "sales/ui/TfrmSaleDanRec.h"
#include "sales/ui/TfrmSaleRec.h"

using namespace salesquery;

void RegisterSalesQuerySources()
{
    // Each kind registers its own source under its list's table name.
    for (const Kind k : {Kind::SaleLines, Kind::ReturnLines, Kind::SaleReceipts, Kind::ReturnReceipts}) {
        const QueryList &l = List(k);
        ListQuerySource s;
        // Only lists of lines get a statement of their own; the receipt lists keep the source's
        // default statement.
        if (l.lines()) s.statement = LineSourceStatement(k);
        const QStringList costs = l.costColumns;
        // The set is worked out each time the query runs, not at registration, so a change of
        // right or connection counts at once. With no DM or without the cost right, the list's
        // cost columns are left out.
        s.excluded = [costs] { return HasDM() && DM().HasRight(CostRight()) ? QStringList() : costs; };
        QuerySources::Register(l.table, s);
    }
}

void RegisterSalesQueryWindows(WindowRegistry &registry)
{
    RegisterSalesQuerySources();
    registry.registerWindow(QStringLiteral("TfrmSaleRec"), []() -> QWidget * { return new TfrmSaleRec; });
    registry.registerWindow(QStringLiteral("TfrmSaleBackRec"), []() -> QWidget * { return new TfrmSaleBackRec; });
    registry.registerWindow(QStringLiteral("TfrmSaleDanRec"), []() -> QWidget * { return new TfrmSaleDanRec; });
    registry.registerWindow(QStringLiteral("TfrmSaleBackDanRec"), []() -> QWidget * { return new TfrmSaleBackDanRec; });
}
