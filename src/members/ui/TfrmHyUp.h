#pragma once
#include "core/ui/WindowRegistry.h"
#include "members/ui/TMemberOpWindow.h"

// "会员挂失" / "会员挂失恢复": reports a card lost or restores it; the menu
// entry that opens the window sets its mode.
class TfrmHyUp : public TMemberOpWindow, public CommandWindow {
    Q_OBJECT
public:
    explicit TfrmHyUp(QWidget *parent = nullptr);
    void applyCommand(const CommandRequest &request) override;
    // Switches the mode: restore when the caption contains "恢复".
    void setMode(bool restoring);
    bool restoring() const { return m_restoring; }

protected:
    void confirm() override;
    void memberAccepted() override;

private:
    bool m_restoring = false;
};
