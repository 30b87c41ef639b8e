/*
 * Offers the ways to leave the program as four buttons and records the choice as a result text.
 * Every choice except cancel first goes through the optional leave check. The backup choice also
 * needs a backup function, given by setBackup, that reports success.
 */
#include "TfrmSysExit.h"

#include "core/ui/WindowRegistry.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmSysExit::TfrmSysExit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmSysExit"));
    setWindowTitle(QStringLiteral("退出提示"));

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *text = new QLabel(QStringLiteral("请选择退出系统的方式："), this);

    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(128, 34);
        // No button becomes the default by taking focus, so Enter keeps triggering BtnCancel, the
        // default, whichever button has focus.
        b->setAutoDefault(false);
        return b;
    };
    BtnBackup = button(QStringLiteral("备份并退出(&U)"), "BtnBackup");
    BtnExit = button(QStringLiteral("直接退出(&E)"), "BtnExit");
    BtnCancel = button(QStringLiteral("取消并返回(&B)"), "BtnCancel");
    BtnSwitch = button(QStringLiteral("切换用户(&H)"), "BtnSwitch");
    BtnCancel->setDefault(true);
    // Starts with no backup: the button is disabled, and its tooltip says it is under construction
    // until setBackup supplies a function.
    setBackup({}, false);

    auto *head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(text, 1);
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    grid->addWidget(BtnBackup, 0, 0);
    grid->addWidget(BtnExit, 0, 1);
    grid->addWidget(BtnSwitch, 1, 0);
    grid->addWidget(BtnCancel, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(16);
    layout->addLayout(head);
    layout->addLayout(grid);
    // Fixed to the laid-out size, so the dialog cannot be resized.
    setFixedSize(sizeHint());

    connect(BtnBackup, &QPushButton::clicked, this, [this] {
        // Only a backup that succeeded ends the program; otherwise the
        // dialog stays open.
        if (!m_backup) return;
        if (!mayLeave()) return;
        if (m_backup()) finish(QStringLiteral("CLOSE"));
    });
    connect(BtnExit, &QPushButton::clicked, this, [this] { finish(QStringLiteral("CLOSE")); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { finish(QStringLiteral("CANCEL")); });
    connect(BtnSwitch, &QPushButton::clicked, this, [this] { finish(QStringLiteral("REMEM")); });
    BtnCancel->setFocus();
}

void TfrmSysExit::setBackup(Backup backup, bool mayBackup)
{
    m_backup = std::move(backup);
    // The button is enabled only with both a function and the right. The tooltip depends on the
    // function alone.
    BtnBackup->setEnabled(m_backup && mayBackup);
    BtnBackup->setToolTip(m_backup ? QString() : WindowRegistry::UnderConstruction());
}

bool TfrmSysExit::mayLeave()
{
    if (!m_leaveCheck || m_leaveCheck()) return true;
    // A refusal closes the dialog as "CANCEL", so the caller stays in the program.
    m_result = QStringLiteral("CANCEL");
    reject();
    return false;
}

void TfrmSysExit::finish(const QString &result)
{
    // "CANCEL" never asks the leave check; every other result does. On a refusal, mayLeave has
    // already closed the dialog as "CANCEL".
    if (result != QLatin1String("CANCEL") && !mayLeave()) return;
    m_result = result;
    // Closing by Esc or the title bar also rejects the dialog but leaves m_result empty.
    if (result == QLatin1String("CANCEL")) reject(); else accept();
}
