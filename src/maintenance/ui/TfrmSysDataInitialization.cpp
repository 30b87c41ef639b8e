/*
 * A dialog listing tables that may be emptied, each with a check box. The constructor checks every
 * table except those named in `unchecked`. The three selection buttons share setAll, whose mode
 * checks all, clears all or inverts. confirm() refuses an empty selection and passes the checked
 * names to the caller's Run callback. Only when that returns true does it set the result to "OK"
 * and accept.
 */
#include "TfrmSysDataInitialization.h"

#include "core/MessageService.h"
#include "maintenance/Initialization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSysDataInitialization::TfrmSysDataInitialization(const QStringList &tables, const QStringList &unchecked, Run run,
                                                     QWidget *parent)
    : QDialog(parent), m_run(std::move(run))
{
    setObjectName(QStringLiteral("TfrmSysDataInitialization"));
    setWindowTitle(QStringLiteral("系统初始化"));
    auto *hint = new QLabel(QStringLiteral("请选择要清空的数据表（已勾选的表中的数据将被全部删除）："), this);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    for (const QString &t : tables) {
        auto *item = new QListWidgetItem(t, List);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        bool off = false;
        for (const QString &u : unchecked)
            if (u.compare(t, Qt::CaseInsensitive) == 0) off = true;
        item->setCheckState(off ? Qt::Unchecked : Qt::Checked);
    }
    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BtnAll = button(QStringLiteral("全选择(&Y)"), "BtnAll");
    BtnNone = button(QStringLiteral("全不选(&N)"), "BtnNone");
    BtnInvert = button(QStringLiteral("反选择(&B)"), "BtnInvert");
    BtnOk = button(QStringLiteral("确定(&O)"), "BtnOk");
    BtnCancel = button(QStringLiteral("取消(&C)"), "BtnCancel");

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnAll);
    buttons->addWidget(BtnNone);
    buttons->addWidget(BtnInvert);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);
    resize(520, 520);

    // Mode 0 checks every item, mode 1 clears every item, and mode 2 inverts each one.
    connect(BtnAll, &QPushButton::clicked, this, [this] { setAll(0); });
    connect(BtnNone, &QPushButton::clicked, this, [this] { setAll(1); });
    connect(BtnInvert, &QPushButton::clicked, this, [this] { setAll(2); });
    connect(BtnOk, &QPushButton::clicked, this, &TfrmSysDataInitialization::confirm);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TfrmSysDataInitialization::checkedTables() const
{
    QStringList r;
    // Names are collected in list order, which is the order the tables were given.
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked) r << List->item(i)->text();
    return r;
}

void TfrmSysDataInitialization::setAll(int mode)
{
    for (int i = 0; i < List->count(); ++i) {
        QListWidgetItem *it = List->item(i);
        // Inverting turns any item that is not Checked into Checked, and every Checked item into
        // Unchecked.
        const bool on = mode == 0 ? true : mode == 1 ? false : it->checkState() != Qt::Checked;
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmSysDataInitialization::confirm()
{
    const QStringList tables = checkedTables();
    // An empty list, or a list with nothing checked, shows the empty-list message and keeps the
    // window open.
    if (List->count() == 0 || tables.isEmpty()) {
        Messages().error(maintenance::EmptyListMessage());
        return;
    }
    // A false from the callback keeps the window open with its checks unchanged, so the operator
    // can retry or cancel.
    if (m_run && !m_run(tables)) return;
    m_result = QStringLiteral("OK");
    accept();
}
