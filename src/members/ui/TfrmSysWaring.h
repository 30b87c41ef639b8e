#pragma once
#include "core/ui/WindowRegistry.h"
#include "members/SystemAlerts.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

// The rows of one alert page, read in parts as the grid scrolls to them.
// Sorting by a heading reads the page again in that order.
class AlertPageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    AlertPageModel(SystemAlerts::Page page, const SystemAlerts::Settings &settings, const QDate &today,
                   QObject *parent = nullptr);
    // Reads the first part; raises ZvError.
    void load();
    SystemAlerts::Page page() const { return m_page; }
    const QString &sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_descending; }
    // The page's statement in the grid's order.
    SqlFragment statement() const;
    static constexpr int kPart = 200;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    SystemAlerts::Page m_page;
    SystemAlerts::Settings m_settings;
    QDate m_today;
    QStringList m_columns;
    QVector<int> m_kinds;
    QVector<QVector<QVariant>> m_rows;
    bool m_more = false;
    QString m_sortColumn;
    bool m_descending = false;
};

// "系统报警": what needs attention today on six pages. It reads each page
// once, when it opens; its commands change no data.
class TfrmSysWaring : public QWidget, public CommandWindow {
    Q_OBJECT
public:
    explicit TfrmSysWaring(QWidget *parent = nullptr, const QDate &today = QDate::currentDate());
    void applyCommand(const CommandRequest &request) override;

    // Opened by the start-up: the pages whose switch is off go.
    void dropSwitchedOffPages();
    // "导出Excel(&X)" on the page showing; the file written ("" for none).
    QString exportPage();

    QTabWidget *tabs() const { return m_tabs; }
    QTableView *grid(SystemAlerts::Page page) const;
    AlertPageModel *model(SystemAlerts::Page page) const;
    QLabel *dateLabel() const { return m_date; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *closeButton() const { return m_close; }

private:
    QDate m_today;
    QTabWidget *m_tabs;
    QLabel *m_date;
    QPushButton *m_export, *m_close;
};
