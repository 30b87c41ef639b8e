#include "WidgetMessageService.h"

#include <QApplication>
#include <QPushButton>

QMessageBox::StandardButton WidgetMessageService::show(QMessageBox::Icon icon, const QString &text,
                                                       const QString &title, bool yesNo)
{
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(icon, title.isEmpty() ? DefaultTitle() : title, text, QMessageBox::NoButton, parent);
    if (yesNo) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.setDefaultButton(QMessageBox::Ok);
    }
    return QMessageBox::StandardButton(box.exec());
}

void WidgetMessageService::error(const QString &text, const QString &title)
{
    show(QMessageBox::Critical, text, title, false);
}

void WidgetMessageService::information(const QString &text, const QString &title)
{
    show(QMessageBox::Information, text, title, false);
}

bool WidgetMessageService::question(const QString &text, const QString &title)
{
    return show(QMessageBox::Question, text, title, true) == QMessageBox::Yes;
}

void WidgetMessageService::install()
{
    static WidgetMessageService service;
    SetMessageService(&service);
}
