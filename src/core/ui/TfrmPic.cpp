/*
 * Shows one picture in a label that fills the widget with no margin. setPicture and loadPicture
 * both end by fixing the widget to the picture's size and fitting an MDI frame around it. Esc
 * closes the window.
 */
#include "TfrmPic.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

TfrmPic::TfrmPic(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmPic"));
    setWindowTitle(QStringLiteral("照片信息"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    setFocusPolicy(Qt::StrongFocus);
}

void TfrmPic::setPicture(const QPixmap &picture)
{
    Image1->setPixmap(picture);
    // A null picture clears the label but keeps the size the widget already had.
    if (picture.isNull()) return;
    setFixedSize(picture.size());
    // Only inside an MDI sub-window: the frame is resized around the new fixed size.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) frame->adjustSize();
}

bool TfrmPic::loadPicture(const QString &path)
{
    QPixmap p;
    if (!p.load(path)) return false;
    setPicture(p);
    return true;
}

void TfrmPic::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
