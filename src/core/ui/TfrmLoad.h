#pragma once
#include "core/CommandTable.h"

#include <QWidget>
#include <functional>

// The graphic menu: one picture of 600 by 431 pixels with a clickable area
// per command of the graphic menu and a close area. A click on an area runs
// its command; a click on the close area asks to close the menu.
class TfrmLoad : public QWidget {
    Q_OBJECT
public:
    using Availability = std::function<bool(const Command &)>;

    explicit TfrmLoad(Availability available, QWidget *parent = nullptr);

    static QSize PictureSize() { return QSize(600, 431); }
    // The clickable area of a command (empty when it is not in the menu).
    QRect areaOf(const QString &caption) const;
    QRect closeArea() const;
    // Repaints after commands became available.
    void refresh() { update(); }

signals:
    void commandClicked(const Command *command);
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Area { QRect rect; const Command *command; int group; };
    struct Group { QString title; QRect rect; };
    void layoutAreas();
    const Area *areaAt(const QPoint &pos) const;

    Availability m_available;
    QVector<Area> m_areas;
    QVector<Group> m_groups;
    const Area *m_hover = nullptr;
    bool m_hoverClose = false;
};
