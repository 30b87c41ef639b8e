#pragma once
#include "devices/MagCardReader.h"

#include <QDialog>

class QLabel;

// The card reader's own "请刷卡" box while a reader waits for a swipe: Esc
// (or closing it) cancels the wait.
class SwipePromptDialog : public QDialog, public zv::SwipePrompt {
    Q_OBJECT
public:
    explicit SwipePromptDialog(QWidget *parent = nullptr);
    void begin(const QString &text) override;
    bool cancelled() override;
    void end() override;

protected:
    void reject() override;

private:
    QLabel *m_text;
    bool m_cancelled = false;
};

// Installs the printer driver over the operating system's printers and the
// swipe prompt for the program's run.
void InstallDeviceServices();
