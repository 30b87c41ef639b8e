#pragma once
#include "db/SqlFragment.h"

#include <QDialog>
#include <QTimer>

class QLineEdit;
class QPushButton;
class QTableWidget;

// "会员信息列表": the member picker, a borderless dropdown under the button
// that opened it. It filters a moment after the last key by a fragment of
// the number, card number or name, shows at most kMaxRows members, and
// never reads the photo or the password.
class TfrmMemList : public QDialog {
    Q_OBJECT
public:
    struct Picked {
        QString no, card, name;
        bool isEmpty() const { return no.isEmpty(); }
    };
    static constexpr int kMaxRows = 300;
    static constexpr int kFilterDelayMs = 250;

    explicit TfrmMemList(const SqlFragment &condition = {}, QWidget *parent = nullptr);

    // Opens the picker under `anchor` (may be null); all empty when cancelled.
    static Picked Pick(QWidget *anchor, const SqlFragment &condition = {});
    // Where a dropdown of `size` opens for an anchor at `anchor` (global
    // coordinates): under it, left-aligned, but moved left, or above the
    // anchor, so that it stays on the screen's `available` area.
    static QPoint DropDownPosition(const QRect &anchor, const QSize &size, const QRect &available);

    const Picked &picked() const { return m_picked; }
    QLineEdit *filterField() const { return m_filter; }
    QTableWidget *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    // Re-reads the rows for the filter text now (the timer does it otherwise).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();
    SqlFragment m_condition;
    Picked m_picked;
    QLineEdit *m_filter;
    QTableWidget *m_grid;
    QPushButton *m_ok, *m_cancel;
    QTimer m_delay;
};
