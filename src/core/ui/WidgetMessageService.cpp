/*
 * Shows modal message boxes. error, information, question and okCancel each pass an icon and a
 * button set to show. show picks a parent, labels the buttons, sets which one Enter and Escape
 * press, widens the box for its title and returns the button clicked. install keeps one
 * function-local static service, so repeated calls register the same object, which lasts for the
 * rest of the run.
 */
#include "WidgetMessageService.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QPushButton>

QMessageBox::StandardButton WidgetMessageService::show(QMessageBox::Icon icon, const QString &text,
                                                       const QString &title, Buttons buttons)
{
    // An open modal dialog is preferred as parent, so the box sits above it.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    // The box starts with no buttons; each branch adds its own.
    QMessageBox box(icon, title.isEmpty() ? DefaultTitle() : title, text, QMessageBox::NoButton, parent);
    if (buttons == Buttons::YesNo) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        box.setDefaultButton(QMessageBox::Yes);
        // Escape answers No, so question returns false.
        box.setEscapeButton(QMessageBox::No);
    } else if (buttons == Buttons::OkCancel) {
        // Enter on a delete question keeps the record.
        box.addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        // Escape and Enter both answer Cancel, so okCancel returns true only when OK is clicked.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.setDefaultButton(QMessageBox::Ok);
    }
    FitTitle(box);
    // exec returns the standard button clicked, since only standard buttons were added.
    return QMessageBox::StandardButton(box.exec());
}

void WidgetMessageService::FitTitle(QMessageBox &box)
{
    // A short text would make the box narrower than its title, which the
    // window manager then cuts: the box is at least as wide as the title
    // with room for the title bar's buttons.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    // Example: a title 200 pixels wide asks for 200 + 140 = 340.
    const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    // Only a grid layout narrower than wanted is widened; with a size hint of 300, a 340-wide
    // spacer goes into a new bottom row across all columns.
    if (!grid || box.sizeHint().width() >= wanted) return;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void WidgetMessageService::error(const QString &text, const QString &title)
{
    show(QMessageBox::Critical, text, title, Buttons::Ok);
}

void WidgetMessageService::information(const QString &text, const QString &title)
{
    show(QMessageBox::Information, text, title, Buttons::Ok);
}

bool WidgetMessageService::question(const QString &text, const QString &title)
{
    return show(QMessageBox::Question, text, title, Buttons::YesNo) == QMessageBox::Yes;
}

bool WidgetMessageService::okCancel(const QString &text, const QString &title)
{
    return show(QMessageBox::Question, text, title, Buttons::OkCancel) == QMessageBox::Ok;
}

void WidgetMessageService::install()
{
    static WidgetMessageService service;
    SetMessageService(&service);
}
