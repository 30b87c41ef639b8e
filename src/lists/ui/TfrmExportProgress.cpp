/*
 * A small progress window shown on top of its owner during an export: start() gives both bars a
 * range and shows the window, advance() moves the bars and pumps events, and complete() fills the
 * bars. Cancel, Esc and the close box never close the window; they only set a flag that the
 * exporting code reads through cancelled().
 */
#include "TfrmExportProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int kWidth = 310, kHeight = 120;
}

TfrmExportProgress::TfrmExportProgress(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfrmExportProgress"));
    setWindowTitle(QStringLiteral("进程......"));
    setFixedSize(kWidth, kHeight);
    setWindowModality(Qt::ApplicationModal);
    Label1 = new QLabel(Text(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 15, kWidth - 80, 18);
    const auto bar = [this](const char *name, int top) {
        auto *b = new QProgressBar(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(20, top, kWidth - 40, 16);
        // A range of 0..1 at value 0 draws an empty bar, while 0..0 would draw a busy indicator.
        b->setRange(0, 1);
        b->setValue(0);
        b->setTextVisible(false);
        return b;
    };
    ProgressBar1 = bar("ProgressBar1", 40);
    ProgressBar2 = bar("ProgressBar2", 62);
    CancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry((kWidth - 80) / 2, 86, 80, 26);
    connect(CancelButton, &QPushButton::clicked, this, &TfrmExportProgress::reject);
}

void TfrmExportProgress::start(qint64 rows, int columns)
{
    // For example, 1000 rows and 6 columns give m_extra 10 and a range of 0..1010; rows -1 gives
    // 0..0, a busy bar that advance() and complete() leave alone.
    m_extra = columns + 4;
    for (QProgressBar *b : {ProgressBar1, ProgressBar2}) {
        if (rows >= 0) b->setRange(0, int(std::min<qint64>(rows + m_extra, INT_MAX)));
        else b->setRange(0, 0);
        b->setValue(0);
    }
    if (QWidget *owner = parentWidget()) {
        const QRect o = owner->window()->frameGeometry();
        move(o.center() - QPoint(kWidth / 2, kHeight / 2));
    }
    show();
    raise();
}

void TfrmExportProgress::advance(qint64 done)
{
    for (QProgressBar *b : {ProgressBar1, ProgressBar2})
        if (b->maximum() > 0) b->setValue(int(std::min<qint64>(done, b->maximum())));
    QCoreApplication::processEvents();
}

void TfrmExportProgress::complete()
{
    for (QProgressBar *b : {ProgressBar1, ProgressBar2})
        if (b->maximum() > 0) b->setValue(b->maximum());
    // User input is left out here, so a late click is not handled once the bars show the end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmExportProgress::reject()
{
    // The export notices at its next row and removes what it wrote.
    m_cancelled = true;
    CancelButton->setEnabled(false);
}

void TfrmExportProgress::closeEvent(QCloseEvent *event)
{
    reject();
    // Ignoring the event keeps the window open until its owner hides or deletes it.
    event->ignore();
}
