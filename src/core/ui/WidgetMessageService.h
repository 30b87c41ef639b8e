#pragma once
#include "core/MessageService.h"

#include <QMessageBox>

// The message service of the running program: modal message boxes with the
// system's Chinese buttons. An empty title gives the application title.
class WidgetMessageService : public MessageService {
public:
    void error(const QString &text, const QString &title = QString()) override;
    void information(const QString &text, const QString &title = QString()) override;
    bool question(const QString &text, const QString &title = QString()) override;
    bool okCancel(const QString &text, const QString &title = QString()) override;

    // Installs one service for the whole run (idempotent).
    static void install();
    static QString DefaultTitle() { return QStringLiteral("泽沃商品销售管理系统"); }
    // Widens a box whose text is shorter than its title, so that the title
    // is shown whole; kTitleBarRoom is the title bar's buttons and margins.
    static constexpr int kTitleBarRoom = 140;
    static void FitTitle(QMessageBox &box);

private:
    enum class Buttons { Ok, YesNo, OkCancel };
    static QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString &text, const QString &title,
                                            Buttons buttons);
};
