#pragma once
#include <QDialog>

class QListWidget;

// The machine's printers: a click on a name, or Enter, chooses it; Esc
// leaves the choice as it was. Input and output are the printer's position
// in the list as text.
class TfrmPrinterList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrinterList(const QString &index, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QString result() const { return m_result; }
    QString chosenName() const { return m_name; }
    // Shows the list modally; the chosen position, or `index` unchanged.
    // *name receives the chosen printer's name.
    static QString Choose(QWidget *parent, const QString &index, QString *name = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose();
    QListWidget *m_list;
    QString m_result, m_name;
    bool m_warned = false;
};
