/*
 * Builds the grouping panel's frame and handles drags onto it. Only drags that carry MimeType are
 * accepted, a drop passes the field name to the handler, and the clear button passes an empty
 * name. showGrouped switches between the hint and the grouped heading, and shows the clear button
 * only for the heading.
 */
#include "GroupPanel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

GroupPanel::GroupPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("GroupPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::BrightText));
    setPalette(pal);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 6, 4);
    m_label = new QLabel(this);
    m_clear = new QPushButton(QStringLiteral("取消分组"), this);
    m_clear->setFocusPolicy(Qt::NoFocus);
    // The button changes nothing on screen itself; the label changes only when showGrouped is
    // called.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_handler) m_handler(QString());
    });
    layout->addWidget(m_label);
    layout->addWidget(m_clear);
    layout->addStretch(1);
    setMinimumHeight(30);
    showGrouped(QString());
}

QString GroupPanel::HintText() { return QStringLiteral("拖曳某一 [ 列标 ] 到此以实现按该列进行分组显示"); }
QString GroupPanel::MimeType() { return QStringLiteral("application/x-zvpos-list-column"); }

void GroupPanel::showGrouped(const QString &heading)
{
    m_label->setText(heading.isEmpty() ? HintText() : QStringLiteral("按 [ %1 ] 分组").arg(heading));
    m_clear->setVisible(!heading.isEmpty());
}

// Returns the label text only while the clear button is not visible; showGrouped hides the button
// when nothing is grouped.
QString GroupPanel::hint() const { return m_clear->isVisible() ? QString() : m_label->text(); }

void GroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(MimeType())) event->acceptProposedAction();
}

void GroupPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(MimeType())) event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(MimeType())) return;
    event->acceptProposedAction();
    const QString field = QString::fromUtf8(event->mimeData()->data(MimeType()));
    // A drop whose data is empty is accepted but reaches no handler.
    if (m_handler && !field.isEmpty()) m_handler(field);
}
