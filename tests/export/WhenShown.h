#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs f on the first visible top-level widget of the class once it shows
// (a modal dialog's loop is running by then).
inline void whenShown(const char *className, std::function<void(QWidget *)> f)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, className, f] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->inherits(className) && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                QApplication::setActiveWindow(w);
                f(w);
                return;
            }
        }
    });
    timer->start();
}
