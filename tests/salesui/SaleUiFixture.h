#pragma once
// The sale fixture installed as the program's data module, with a message
// capture, for the sale windows and flows.
#include "login/LoginFixture.h"
#include "sales/SaleFixture.h"
#include "support/MessageCapture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

// The boxes shown, as "kind:text".
inline QStringList Shown(const MessageCapture &messages)
{
    QStringList r;
    for (const auto &e : messages.entries) r << e.kind + QLatin1Char(':') + e.text;
    return r;
}

struct SaleUiFixture : SaleFixture {
    MessageCapture messages{true};

    SaleUiFixture() { SetDM(&dm); }
    ~SaleUiFixture() { SetDM(nullptr); }

    QStringList shown() const { return Shown(messages); }
};

// Where the pictures of the dialogs go: ZV_SCREENSHOT_DIR, else a folder
// under the temporary directory.
inline void SaveShot(QWidget *w, const QString &name)
{
    QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/zvpos-shots");
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Replaces the text of a field by typing it.
inline void Retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

// Runs `action` on the modal window of type T once it is open (see
// WhenShown); a window still open afterwards (a failed check returns early)
// is cancelled, so no test waits forever.
template <typename T>
void Answer(std::function<void(T *)> action, bool *seen = nullptr)
{
    WhenShown<T>([action, seen](T *w) {
        if (seen) *seen = true;
        action(w);
        if (w->isVisible()) w->reject();
    });
}
