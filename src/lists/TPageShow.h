#pragma once
#include "db/Database.h"
#include "db/SqlFragment.h"

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariantList>

// One table or join shown page by page. The rows are counted once (with the
// key range and the column sums in the same aggregate statement); each page
// is fetched by key ("key > last key ... LIMIT n"), so a page costs the same
// at the start and at the end of a large table. Pages are cut in key order;
// the statement's order only sorts the rows within a page.
//
// The state changes only when a statement succeeded: a failing count or
// page fetch raises ZvError and leaves the page shown before.
class TPageShow {
public:
    // --- Published properties -------------------------------------------
    QString MainID = QStringLiteral("ID");    // key column; may be qualified ("销售单信息.ID")
    Database *AdoConnection = nullptr;
    bool isAutoSplict = true;                 // split AntSqlStr before every count or fetch
    QString AntSqlStr;                        // select ... from ... [where ...] [order by ...]
    QVariantList AntParams;                   // values bound to the "?" of AntSqlStr
    // Picture columns are left out of "select *" over a single table unless
    // this is set (only windows that show a photo set it).
    bool ReadPictures = false;
    // For a source that joins its key table to others (a derived table):
    // the same source with the key table read by its key only (the
    // embedded engine's "NOT INDEXED"). A page of a condition whose matches
    // lie close together is then found by walking the keys from where the
    // page starts, as over a single table. Empty: such a source is never walked.
    QString WalkFromPart;

    // --- Read by windows ---------------------------------------------------
    qint64 AllCount = 0;
    int PageCount = 0;
    int CurrentPage = 0;
    qint64 FirstKey = -1, LastKey = -1;
    // Smallest and largest key of the matching rows at the last count.
    qint64 MinKey = -1, MaxKey = -1;
    QString KeyColumn;
    bool PriorEnabled = false, NextEnabled = false, FirstEnabled = false, LastEnabled = false;
    bool Empty = true;
    // The page shown (the page query).
    RowSet Page;
    bool PageOpen = false;

    // The statement's parts (kept in their letter case).
    QString SelectPart, FromPart, WherePart, OrderPart;
    QVariantList SelectParams, FromParams, WhereParams;

    int pageSize() const { return m_pageSize; }
    // A size of 0 or less is read as 100.
    void setPageSize(int size) { m_pageSize = size > 0 ? size : 100; }
    // True when the paging panel is shown (more than one page).
    bool panelVisible() const { return PageCount > 1; }

    void ResetPaging();
    // Stores the statement in AntSqlStr and fills the four parts.
    void SplitStatement(const QString &statement, const QVariantList &params = {});
    // Sets the parts directly (windows whose source is a derived table, with
    // automatic splitting switched off).
    void SetParts(const QString &select, const QString &from, const QString &where, const QVariantList &whereParams,
                  const QString &order);

    qint64 CountRecords();
    // Sums of the columns (or expressions such as 数量*单价) separated by
    // "|", as texts in the same order; money columns "0.00".
    QStringList CountWithSums(const QString &columns);

    void ShowFirstPage();
    void ShowLastPage();
    void ShowNextPage();
    void ShowPriorPage();
    // Fetches the page shown again (after a record was changed).
    void ReopenPage();
    // Removes a row of the page after the window deleted it from the table,
    // then shows what the page should show now.
    void RowDeleted(int row);
    void AfterRowDeleted();

    // The key of a page row (-1 when there is none).
    qint64 keyOf(int row) const;
    int rowOfKey(qint64 key) const;

    // Every row of the whole statement (all pages), sorted by the order
    // part, or by sortColumn when one is given. With `columns`, only those
    // columns (and the key) are read where the source is one table or a
    // derived table, so that a report of many rows reads what it prints.
    RowSet AllRows(const QString &sortColumn = QString(), bool descending = false, const QStringList &columns = {});

    // Sorts the page shown by one of its columns (a click on a heading).
    void SortPageBy(const QString &column, bool descending) { sortPage(Page, column, descending); }

    // A count with sums over a table whose keys span at least this many
    // values is read in key ranges by several connections at once on the
    // embedded engine (PartedAggregate).
    static inline qint64 PartedCountMinSpan = 250000;
    // How many connections the last count read with (1: the statement ran
    // whole; 0: the figures were kept ones).
    int LastCountParts = 0;

    static bool IsMoneyColumn(const QString &name);
    // A sum as the status bar shows it.
    static QString FormatSum(const QVariant &value, bool money);

private:
    struct Statement { QString sql; QVariantList params; };
    void split();
    QString keySql() const;
    QString selectSql() const;
    QString fromSql() const;
    QString whereSql() const;
    // The condition with its values and, where the table's owner knows a
    // faster equivalent (an index for a name condition), that added.
    SqlFragment whereFragment(bool forPage = false) const;
    // The condition for the rows whose keys lie from fromKey to toKey, the
    // narrowing asked for those keys only; byKey: the engine may read the
    // range by key (else it keeps to the condition's own index).
    SqlFragment whereFragmentInRange(qint64 fromKey, qint64 toKey, bool byKey) const;
    // The count statement's row read in key ranges at once; false when that
    // does not pay or could not be done (the statement then runs whole).
    bool countInParts(const QString &selectList, const QStringList &items, QVector<QVariant> *row);
    // The source of the count statement summing items: the table, or an
    // index of the table that holds every column the statement reads.
    QString countSource(const QStringList &items) const;
    Statement pageStatement(const QString &keyCondition, const QVariantList &keyParams, bool descending, int limit) const;
    // Whether a page is found sooner by walking the counted keys than
    // through the condition's index.
    bool walksKeys(int limit) const;
    RowSet run(const Statement &s) const;
    // Runs make()'s statement; when one using the narrowing fails, runs it
    // again without. *used receives the statement that ran.
    RowSet run(const std::function<Statement()> &make, Statement *used);
    void emptyPage();
    void takePage(RowSet rows, const Statement &s);
    void sortPage(RowSet &rows, const QString &column = QString(), bool descending = false) const;
    void updateButtons();
    void applyCount(qint64 count, qint64 minKey, qint64 maxKey);
    bool holdsKey(qint64 key) const;

    int m_pageSize = 100;
    Statement m_lastPage;
    // The narrowing of the current condition (whereFragment), computed once
    // per condition.
    bool m_narrowing = true;
    mutable QString m_narrowFor, m_narrowFrom;
    mutable SqlFragment m_narrow;
    // The narrowing finds exactly the condition's rows and stands for it.
    mutable bool m_narrowSame = false;
};
