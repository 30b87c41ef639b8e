/*
 * A modal progress dialog with a title but no close button: a label over a bar that starts at 0 of
 * 0..10. Callers set the text and range, then call setValue as their work advances.
 */
#include "TfrmProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmProgress::TfrmProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TfrmProgress"));
    setWindowTitle(QStringLiteral("进程......"));
    Label1 = new QLabel(DefaultText(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    setMinimumWidth(380);
    setModal(true);
}

void TfrmProgress::setText(const QString &text) { Label1->setText(text); }

void TfrmProgress::setRange(int minimum, int maximum) { ProgressBar1->setRange(minimum, maximum); }

void TfrmProgress::setValue(int value)
{
    ProgressBar1->setValue(value);
    // Lets the dialog repaint without delivering clicks or keys, so no other window can act in the
    // middle of the caller's loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
