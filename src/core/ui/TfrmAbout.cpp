/*
 * Draws a frameless about box entirely in paintEvent and handles the mouse itself. A left click
 * inside closeArea closes the box; any other left press starts a drag that moves the window until
 * the button is released. The close mark is both painted and hit-tested through closeArea, so the
 * two stay in step.
 */
#include "TfrmAbout.h"

#include "core/Startup.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(460, 280);
}

// A 24 by 24 square, 10 pixels in from the top and right edges; at a width of 460 it spans x 426
// to 450.
QRect TfrmAbout::closeArea() const { return QRect(width() - 34, 10, 24, 24); }

void TfrmAbout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();

    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    bg.setColorAt(1, QColor(0x3f, 0x8f, 0xc9));
    p.fillRect(r, bg);

    // A few soft circles for depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawEllipse(QPointF(r.width() - 60, r.height() - 20), 140, 140);
    p.drawEllipse(QPointF(40, 30), 80, 80);

    // Emblem: a shopping-bag outline.
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(255, 255, 255, 40));
    const QRectF bag(36, 70, 70, 62);
    p.drawRoundedRect(bag, 8, 8);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 180*16 draws the upper half circle that forms the
    // bag's handle.
    p.drawArc(QRectF(54, 52, 34, 36), 0, 180 * 16);

    QFont title = font();
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(124, 62, r.width() - 140, 40), Qt::AlignLeft | Qt::AlignVCenter, Startup::ApplicationTitle());

    QFont body = font();
    body.setPixelSize(14);
    p.setFont(body);
    p.setPen(QColor(230, 240, 255));
    // The version line is drawn only when the application has a version set.
    if (!QCoreApplication::applicationVersion().isEmpty())
        p.drawText(QRectF(126, 104, r.width() - 140, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("版本 ") + QCoreApplication::applicationVersion());

    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(QPointF(30, 160), QPointF(r.width() - 30, 160));
    p.setPen(QColor(230, 240, 255));
    p.drawText(QRectF(30, 172, r.width() - 60, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("商品销售、会员管理、进货库存与统计报表\n适用于单店及连锁门店"));

    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(200, 220, 245));
    p.drawText(QRectF(30, r.height() - 34, r.width() - 60, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("按 Esc 键或单击右上角关闭"));

    // The close mark.
    const QRectF c = closeArea();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(c);
    p.setPen(QPen(Qt::white, 2));
    // The cross is inset 7 pixels from each corner of the close circle.
    p.drawLine(c.topLeft() + QPointF(7, 7), c.bottomRight() - QPointF(7, 7));
    p.drawLine(c.topRight() + QPointF(-7, 7), c.bottomLeft() + QPointF(7, -7));
}

void TfrmAbout::mousePressEvent(QMouseEvent *event)
{
    // Buttons other than the left one go to QDialog unchanged.
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    if (closeArea().contains(event->position().toPoint())) {
        close();
        return;
    }
    m_dragging = true;
    // The offset from the frame's corner to the cursor is kept so the window moves with the cursor
    // instead of jumping its corner to it.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfrmAbout::mouseMoveEvent(QMouseEvent *event)
{
    // The window moves only while a drag started here and the left button is still held.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - m_dragOffset);
}

void TfrmAbout::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
