#pragma once
#include <QDialog>

class Database;
class QTableWidget;

// "脱机销售异常": the sales tills made while the server could not be
// reached that the server would have refused when they were sent (a card
// spent meanwhile by another till, a member cancelled): posted as the money
// was taken, listed here with the reason for the manager to settle.
class TfrmOfflineRefused : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOfflineRefused(Database &server, QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("脱机销售异常"); }
    QTableWidget *grid() const { return m_grid; }

private:
    QTableWidget *m_grid;
};
