/*
 * Shows a file selected in the desktop file manager through an asynchronous ShowItems call on the
 * session bus. When the bus is unreachable or the call fails, it opens the file's folder instead.
 */
#include "ShowInExplorer.h"

#include "core/Shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace {
// Opens the directory that holds the file, not the file itself, because absolutePath drops the
// file name.
void OpenFolder(const QString &path) { Shell::OpenDocument(QFileInfo(path).absolutePath()); }
} // namespace

void ShowInExplorer(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id; the empty string passes no id.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    // A call that times out after 5000 ms also finishes with an error, so a silent bus ends in the
    // folder fallback.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
        // No file manager on the bus (or it refused): the folder instead.
        if (watcher->isError()) OpenFolder(path);
        watcher->deleteLater();
    });
}
