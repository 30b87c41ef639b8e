#pragma once
// The record lists of the corrections without a supplier:
// "商品库存盘点" (counts; " 盘点 " opens the counting dialog, " 修改 " changes
// the counted quantity, "未盘点商品列表" lists the goods not counted in a
// period) and "商品库存报损" (write-offs; " 报损 ", " 修改 " changes the
// quantity). Records cannot be deleted. Without "查看进货价及利润" the
// purchase price and the values at purchase price are withheld.
#include "lists/ui/TListWindow.h"

#include <QDialog>
#include <QPointer>

class QAction;
class WindowRegistry;
class TfrmNoPDDBCInfo;

class TStockRecordRec : public TListWindow {
    Q_OBJECT
public:
    enum class Kind { Count, WriteOff };
    ReportDefinition reportDefinition(const RowSet &rows) const override;
    QAction *uncountedAction() const { return m_uncounted; }
    // "未盘点商品列表": the period, then the uncounted list with its condition.
    void uncountedCommand();
    // The uncounted list opened last (tests).
    QWidget *uncountedWindow() const;

protected:
    TStockRecordRec(Kind kind, WindowRegistry *registry, QWidget *parent);
    void openRecord(qint64 id, bool readOnly) override;

private:
    static ListWindowSetup Setup(Kind kind);
    void correctCount(qint64 id);
    void correctWriteOff(qint64 id);

    Kind m_kind;
    WindowRegistry *m_registry;
    QAction *m_uncounted = nullptr;
    QPointer<QWidget> m_ownUncounted;
};

class TfrmPDRec : public TStockRecordRec {
    Q_OBJECT
public:
    explicit TfrmPDRec(WindowRegistry *registry = nullptr, QWidget *parent = nullptr)
        : TStockRecordRec(Kind::Count, registry, parent) {}
};

class TfrmBSRec : public TStockRecordRec {
    Q_OBJECT
public:
    explicit TfrmBSRec(QWidget *parent = nullptr) : TStockRecordRec(Kind::WriteOff, nullptr, parent) {}
};

// "未盘点商品信息": the goods not counted within a period, by goods type.
class TfrmNoPDDBCInfo : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmNoPDDBCInfo(QWidget *parent = nullptr);
    ReportDefinition reportDefinition(const RowSet &rows) const override;
    class QTreeWidget *typeTree() const { return m_tree; }

private:
    static ListWindowSetup Setup();
    class QTreeWidget *m_tree;
};

// "盘点期段": the start and end of a period.
class TfrmPDTimes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPDTimes(QWidget *parent = nullptr);
    class QDateEdit *startEdit() const { return m_start; }
    class QDateEdit *endEdit() const { return m_end; }
    class QPushButton *okButton() const { return m_ok; }
    // Both dates "yyyy-MM-dd", or two empty texts when cancelled.
    QString startText() const { return m_startText; }
    QString endText() const { return m_endText; }
    void confirm();

private:
    class QDateEdit *m_start, *m_end;
    class QPushButton *m_ok, *m_cancel;
    QString m_startText, m_endText;
};
