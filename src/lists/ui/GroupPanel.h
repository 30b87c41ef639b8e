#pragma once
#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

// The grouping panel above a list's grid: a column heading dragged here
// groups the rows shown by that column. While nothing is grouped it shows
// the hint "拖曳某一 [ 列标 ] 到此以实现按该列进行分组显示"; while a column is
// grouped it shows that column, with a button that ends the grouping.
class GroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GroupPanel(QWidget *parent = nullptr);
    static QString HintText();
    // The mime type of a dragged heading (the field name as UTF-8).
    static QString MimeType();

    // Called with the field dropped ("" when the grouping ends).
    void setHandler(std::function<void(const QString &field)> handler) { m_handler = std::move(handler); }
    // Shows the grouped column's heading, or the hint when empty.
    void showGrouped(const QString &heading);
    QString hint() const;
    QPushButton *clearButton() const { return m_clear; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QLabel *m_label;
    QPushButton *m_clear;
    std::function<void(const QString &)> m_handler;
};
