#pragma once
// "可选条件": a category tree (columns "级别", "名称" and "上级") from which the
// operator picks a node; the answer is its path, names joined by "/".
#include <QDialog>

class Database;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmTreeSel : public QDialog {
    Q_OBJECT
public:
    TfrmTreeSel(Database &db, const QString &table, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QTreeWidget *tree() const { return m_tree; }
    QPushButton *selectButton() const { return m_select; }

    // The path of a node: the names from the root joined by "/".
    static QString PathOf(const QTreeWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose();

    QTreeWidget *m_tree;
    QPushButton *m_select;
    QPushButton *m_cancel;
    QString m_path;
};
