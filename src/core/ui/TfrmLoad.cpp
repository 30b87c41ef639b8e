/*
 * Draws the graphic menu by hand and maps mouse positions to commands. layoutAreas runs once in
 * the constructor and places CommandTable::GraphicMenu as one row per group: a label on the left,
 * then the group's tiles from left to right. paintEvent, the mouse handlers and the tooltip
 * handler all look these rectangles up in m_areas and m_groups. The Availability callback decides
 * for each command whether its tile is coloured and clickable and shows its caption as a tooltip.
 * An empty callback makes every command available.
 */
#include "TfrmLoad.h"

#include "core/Startup.h"
#include "core/ui/WindowRegistry.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

// Titles and colours of the graphic menu's groups, in group order.
struct GroupStyle { const char *title; QColor colour; };
// Indexed by group number. A group past the end of this table gets an empty title and is drawn
// grey.
const GroupStyle kGroups[] = {
    {"系统设置", QColor(0x4a, 0x6f, 0xa5)},
    {"商品库存", QColor(0x2e, 0x8b, 0x57)},
    {"会员管理", QColor(0xd0, 0x7a, 0x1f)},
    {"销售收银", QColor(0xc0, 0x39, 0x2b)},
    {"统计报表", QColor(0x6c, 0x4f, 0xa3)},
    {"帮助信息", QColor(0x1b, 0x8a, 0x9a)},
};

// Worked layout: row y = kHeader + 6 + g * kRowPitch, and the pitch of 62 is tile height 54 plus
// gap 8. Group 1 is at y = 118, and its tile i = 2 is at x = 78 + 12 + 2 * 102 = 294. Within the
// 600 pixel width five tiles fit (i = 0 to 4), because a sixth would start at 600. Group 5 ends at
// 420, inside the height of 431.
const int kHeader = 50;
const int kLabelWidth = 78;
const int kTileWidth = 94;
const int kTileHeight = 54;
const int kGap = 8;
const int kRowPitch = 62;

} // namespace

TfrmLoad::TfrmLoad(Availability available, QWidget *parent) : QWidget(parent), m_available(std::move(available))
{
    setObjectName(QStringLiteral("TfrmLoad"));
    setWindowTitle(QStringLiteral("图形菜单"));
    // A child window without caption buttons.
    setWindowFlag(Qt::FramelessWindowHint);
    // The size is fixed because every rectangle is placed by hand and does not follow resizing.
    setFixedSize(PictureSize());
    // Tracking delivers moves with no button held, which the hover highlight and the cursor depend
    // on.
    setMouseTracking(true);
    layoutAreas();
}

void TfrmLoad::layoutAreas()
{
    const auto groups = CommandTable::GraphicMenu();
    for (int g = 0; g < groups.size(); ++g) {
        const int y = kHeader + 6 + g * kRowPitch;
        const QString title = g < int(std::size(kGroups)) ? QString::fromUtf8(kGroups[g].title) : QString();
        // The label is 70 wide and ends at 82. The dotted line in paintEvent runs from there to
        // 90, where the first tile starts.
        m_groups << Group{title, QRect(12, y, kLabelWidth - 8, kTileHeight)};
        for (int i = 0; i < groups[g].size(); ++i) {
            const QRect r(kLabelWidth + 12 + i * (kTileWidth + kGap), y, kTileWidth, kTileHeight);
            m_areas << Area{r, groups[g][i], g};
        }
    }
}

QRect TfrmLoad::areaOf(const QString &caption) const
{
    // The first caption that matches wins. No match returns a null QRect.
    for (const Area &a : m_areas)
        if (a.command->caption == caption) return a.rect;
    return QRect();
}

// For a width of 600 the close area spans x 562 to 588 and y 12 to 38. It lies inside the 50 pixel
// header, so it never overlaps a tile.
QRect TfrmLoad::closeArea() const { return QRect(width() - 38, 12, 26, 26); }

const TfrmLoad::Area *TfrmLoad::areaAt(const QPoint &pos) const
{
    // Tiles are separated by 8 pixels both ways, so at most one rectangle contains the point.
    for (const Area &a : m_areas)
        if (a.rect.contains(pos)) return &a;
    return nullptr;
}

void TfrmLoad::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = rect();

    // Board.
    QLinearGradient bg(0, 0, 0, r.height());
    bg.setColorAt(0, QColor(0xf7, 0xfa, 0xfd));
    bg.setColorAt(1, QColor(0xe3, 0xec, 0xf5));
    p.fillRect(r, bg);
    p.setPen(QPen(QColor(0x8f, 0xa8, 0xc4), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel antialiased border on whole pixels instead of smearing
    // it across two.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));

    // Header band with the program name.
    QLinearGradient head(0, 0, 0, kHeader);
    head.setColorAt(0, QColor(0x2b, 0x5a, 0x96));
    head.setColorAt(1, QColor(0x1d, 0x45, 0x78));
    p.fillRect(QRectF(0, 0, r.width(), kHeader), head);
    QFont title = font();
    title.setPixelSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The width stops 80 pixels short of the right edge so the title stays clear of the close
    // area.
    p.drawText(QRectF(18, 0, r.width() - 80, kHeader), Qt::AlignVCenter | Qt::AlignLeft, Startup::ApplicationTitle());
    QFont sub = font();
    sub.setPixelSize(12);
    p.setFont(sub);
    p.setPen(QColor(0xc9, 0xdb, 0xf0));
    // The right-aligned text ends 52 pixels from the edge, left of the close circle, which starts
    // at width - 38.
    p.drawText(QRectF(0, 0, r.width() - 52, kHeader), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("图形菜单"));

    // Close area.
    const QRectF c = closeArea();
    p.setPen(Qt::NoPen);
    p.setBrush(m_hoverClose ? QColor(0xe0, 0x4f, 0x3f) : QColor(255, 255, 255, 50));
    p.drawEllipse(c);
    p.setPen(QPen(Qt::white, 2));
    // Both strokes of the cross are inset 8 pixels from the corners of the circle's box.
    p.drawLine(c.topLeft() + QPointF(8, 8), c.bottomRight() - QPointF(8, 8));
    p.drawLine(c.topRight() + QPointF(-8, 8), c.bottomLeft() + QPointF(8, -8));

    // Group labels and the line that joins each group's tiles.
    QFont groupFont = font();
    groupFont.setPixelSize(13);
    groupFont.setBold(true);
    for (int g = 0; g < m_groups.size(); ++g) {
        const QColor colour = g < int(std::size(kGroups)) ? kGroups[g].colour : QColor(Qt::gray);
        const QRectF gr = m_groups[g].rect;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(gr, 6, 6);
        p.setFont(groupFont);
        p.setPen(Qt::white);
        p.drawText(gr, Qt::AlignCenter, m_groups[g].title);
        p.setPen(QPen(colour.lighter(150), 2, Qt::DotLine));
        p.drawLine(QPointF(gr.right(), gr.center().y()), QPointF(kLabelWidth + 12, gr.center().y()));
    }

    // Tiles.
    QFont tileFont = font();
    tileFont.setPixelSize(13);
    for (const Area &a : m_areas) {
        // Availability is asked on every paint, so calling refresh() is enough to show changed
        // availability.
        const bool enabled = !m_available || m_available(*a.command);
        const QColor base = a.group < int(std::size(kGroups)) ? kGroups[a.group].colour : QColor(Qt::gray);
        const QRectF tr = QRectF(a.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient tile(tr.topLeft(), tr.bottomLeft());
        if (enabled) {
            // Only enabled tiles react to hover: the hovered one is lighter at the top and not
            // darkened at the bottom.
            const QColor top = (&a == m_hover) ? base.lighter(125) : base.lighter(112);
            tile.setColorAt(0, top);
            tile.setColorAt(1, (&a == m_hover) ? base : base.darker(112));
        } else {
            tile.setColorAt(0, QColor(0xe8, 0xea, 0xed));
            tile.setColorAt(1, QColor(0xd5, 0xd8, 0xdc));
        }
        p.setPen(QPen(enabled ? base.darker(130) : QColor(0xb8, 0xbc, 0xc2), 1));
        p.setBrush(tile);
        p.drawRoundedRect(tr, 7, 7);
        p.setFont(tileFont);
        p.setPen(enabled ? Qt::white : QColor(0x8a, 0x90, 0x98));
        // The text rectangle is 82 by 46, and TextWrapAnywhere may break a long caption in the
        // middle of a word.
        p.drawText(tr.adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextWrapAnywhere, a.command->caption);
    }
}

void TfrmLoad::mousePressEvent(QMouseEvent *event)
{
    // The close area is tested before the tiles. Buttons other than the left one go to the base
    // class.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    if (closeArea().contains(pos)) {
        emit closeClicked();
        return;
    }
    if (const Area *a = areaAt(pos)) {
        // A click on an unavailable tile emits nothing.
        if (!m_available || m_available(*a->command)) emit commandClicked(a->command);
    }
}

void TfrmLoad::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const Area *a = areaAt(pos);
    const bool onClose = closeArea().contains(pos);
    // The cursor and repaint are updated only when the hovered tile or close state changes, not on
    // every movement.
    if (a != m_hover || onClose != m_hoverClose) {
        m_hover = a;
        m_hoverClose = onClose;
        const bool clickable = onClose || (a && (!m_available || m_available(*a->command)));
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void TfrmLoad::leaveEvent(QEvent *)
{
    // Without this, the last hovered tile would stay highlighted after the pointer leaves the
    // widget.
    m_hover = nullptr;
    m_hoverClose = false;
    update();
}

bool TfrmLoad::event(QEvent *event)
{
    // The areas are not widgets, so tooltips are resolved here. Returning true stops the base
    // class. An empty tip, for example over a gap or the header, hides any tip already showing.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString tip;
        if (closeArea().contains(help->pos())) {
            tip = QStringLiteral("关闭图形菜单");
        } else if (const Area *a = areaAt(help->pos())) {
            // An unavailable tile shows WindowRegistry::UnderConstruction() instead of its
            // caption.
            tip = (!m_available || m_available(*a->command)) ? a->command->caption : WindowRegistry::UnderConstruction();
        }
        if (tip.isEmpty()) QToolTip::hideText(); else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
