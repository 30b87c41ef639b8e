#include "GuardAction.h"

#include "core/MessageService.h"
#include "db/ZvError.h"

#include <QRegularExpression>
#include <QWidget>

namespace zvui {

namespace {

// True when the message starts with Chinese words (after an abbreviation
// such as "INI" or "SQL"): the program's own sentence. A driver's text
// starts with English even where Qt's translations put a Chinese tail on it
// ("database is locked 无法获取行").
bool leadsWithChinese(const QString &text)
{
    static const QRegularExpression own(QStringLiteral("^\\s*[A-Z0-9]{0,8}[\\x{3400}-\\x{9fff}\\x{3010}\\x{ff08}]"));
    return own.match(text).hasMatch();
}

QString withDetail(const QString &sentence, const QString &detail)
{
    const QString d = detail.trimmed();
    return d.isEmpty() ? sentence : sentence + QStringLiteral("\n详细信息：") + d;
}

QString where(QWidget *window)
{
    if (!window) return QStringLiteral("program");
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : window->objectName();
}

bool g_showing = false;

} // namespace

QString UnexpectedErrorText(const ZvError &error)
{
    if (leadsWithChinese(error.message())) return error.message();
    return withDetail(QStringLiteral("数据库操作失败，本次操作没有完成，数据没有改变。"), error.message());
}

QString UnexpectedErrorText(const std::exception &error)
{
    return withDetail(QStringLiteral("程序运行出错，本次操作没有完成。"), QString::fromLocal8Bit(error.what()));
}

void ShowUnexpectedError(QWidget *window, const QString &text)
{
    qWarning("unexpected failure in %s: %s", qPrintable(where(window)), qPrintable(text));
    // A failure while the message of another one is up (its box runs an
    // event loop) is logged, not stacked on the first.
    if (g_showing) return;
    g_showing = true;
    try {
        Messages().error(text);
    } catch (...) {
    }
    g_showing = false;
}

bool GuardAction(QWidget *window, const std::function<void()> &action)
{
    QString text;
    try {
        action();
        return true;
    } catch (const ZvError &e) {
        text = UnexpectedErrorText(e);
    } catch (const std::exception &e) {
        text = UnexpectedErrorText(e);
    }
    // Shown after the handler: the failed action's objects are gone and the
    // message box's event loop runs outside the catch.
    ShowUnexpectedError(window, text);
    return false;
}

} // namespace zvui
