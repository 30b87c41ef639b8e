#pragma once
// "信息选择": the goods picker of the stock and sale windows when a goods
// search finds several articles. The answer is the "编号" of the chosen row,
// in multi-selection mode the numbers of all selected rows joined by "|",
// or "<NONE>" when the operator cancels.
#include "db/SqlFragment.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmInfoSel : public QDialog {
    Q_OBJECT
public:
    TfrmInfoSel(bool multiSelect, QWidget *parent = nullptr);

    // Runs the data module's goods search for the text and shows what it finds.
    void search(const QString &text);
    QString result() const { return m_result; }

    // Shows the goods rows of a statement (a SELECT over "商品档案" with its
    // own order); the first kLimit rows.
    void showStatement(const SqlFragment &statement);

    // Opens the picker on the goods found for `text`; the answer as above.
    static QString Pick(QWidget *parent, const QString &text, bool multiSelect = false);
    // Opens the picker on the rows of a statement (single selection).
    static QString PickFrom(QWidget *parent, const SqlFragment &statement);
    // Rows shown at most; a search finding more says so.
    static constexpr int kLimit = 1000;

    QLineEdit *goodsEdit() const { return m_goods; }
    QTableWidget *grid() const { return m_grid; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *selectAllButton() const { return m_all; }
    QPushButton *clearButton() const { return m_none; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *moreLabel() const { return m_more; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Each column as wide as its title and its widest value (names in
    // full); the room left goes to the name. The dialog grows, within the
    // screen, when the columns need more than it has.
    void fitColumns(bool growDialog);
    void choose();
    void fill(const SqlFragment &sql);

    bool m_multi;
    QLineEdit *m_goods;
    QTableWidget *m_grid;
    QLabel *m_more;
    QPushButton *m_choose, *m_all, *m_none, *m_cancel;
    QString m_result = QStringLiteral("<NONE>");
};
