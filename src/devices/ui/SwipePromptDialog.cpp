/*
 * A modal box that shows while a card reader waits for a swipe. begin shows the text, the waiting
 * code polls cancelled, and end hides the box. Esc or closing the box goes through reject, which
 * sets the flag that cancelled reports. InstallDeviceServices installs the system printer driver
 * and one long-lived prompt.
 */
#include "SwipePromptDialog.h"

#include "QtPrinterDriver.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

SwipePromptDialog::SwipePromptDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("刷卡"));
    setModal(true);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(new QLabel(QStringLiteral("按Esc取消"), this));
    resize(240, 100);
}

void SwipePromptDialog::begin(const QString &text)
{
    m_cancelled = false;
    m_text->setText(text);
    show();
    // The box is painted now because the caller keeps waiting without going back to the event
    // loop.
    QApplication::processEvents();
}

bool SwipePromptDialog::cancelled()
{
    // Each poll handles pending events; this is how an Esc press reaches reject while a reader
    // waits.
    QApplication::processEvents();
    return m_cancelled;
}

void SwipePromptDialog::end() { hide(); }

void SwipePromptDialog::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

void InstallDeviceServices()
{
    static QtPrinterDriver driver;
    // A driver that is already installed, such as a test's PDF writer, is kept.
    if (!zv::CurrentPrinterDriver()) zv::SetPrinterDriver(&driver);
    static SwipePromptDialog *prompt = nullptr;
    if (!prompt) {
        prompt = new SwipePromptDialog;
        // Closing only hides the box, so the same object serves every later swipe.
        prompt->setAttribute(Qt::WA_DeleteOnClose, false);
        zv::SetSwipePrompt(prompt);
    }
}
