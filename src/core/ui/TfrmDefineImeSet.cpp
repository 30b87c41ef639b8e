/*
 * Lets the user choose the default input method and stores it in the INI file under section
 * "PARAM", key "默认输入法". The constructor fills the combo box with the installed input methods and
 * preselects the stored value. save writes the choice, has TZelvorin read its INI values again,
 * and accepts only when both steps succeeded. showEvent runs PrepareForm on the first showing
 * only.
 */
#include "TfrmDefineImeSet.h"

#include "core/MessageService.h"
#include "framework/ui/FormServices.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "db/ZvError.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDefineImeSet::TfrmDefineImeSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDefineImeSet"));
    setWindowTitle(QStringLiteral("默认输入法"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TZelvorin &z = DM().Zelvorin1;
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->addItems(z.InstalledImes());
    ComboBox1->setMinimumWidth(260);
    QString current;
    try {
        current = z.IniReadString(QStringLiteral("PARAM"), QStringLiteral("默认输入法")).trimmed();
    } catch (const ZvError &) {
        // No INI file: the system default is shown.
    }
    // An empty stored value selects entry 0. A stored name that is not in the list makes findText
    // return -1, which also falls back to entry 0.
    const int index = current.isEmpty() ? 0 : ComboBox1->findText(current);
    ComboBox1->setCurrentIndex(index < 0 ? 0 : index);

    BtnSave = new QPushButton(QStringLiteral("保存(&A)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->setDefault(true);
    BtnExit = new QPushButton(QStringLiteral("退出(&C)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("默认输入法："), this));
    row->addWidget(ComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnExit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(14);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Fixed at the size hint, which is taken after the layout is filled, so the dialog cannot be
    // resized.
    setFixedSize(sizeHint());

    connect(BtnSave, &QPushButton::clicked, this, &TfrmDefineImeSet::save);
    connect(BtnExit, &QPushButton::clicked, this, &TfrmDefineImeSet::reject);
}

void TfrmDefineImeSet::save()
{
    TZelvorin &z = DM().Zelvorin1;
    // When GuardAction reports failure the dialog stays open, so the user can save again or leave
    // with BtnExit.
    if (!zvui::GuardAction(this, [&] {
            z.IniWriteString(QStringLiteral("PARAM"), QStringLiteral("默认输入法"), ComboBox1->currentText());
            // Runs after the write so that it reads back the value just stored.
            z.GetDefineIniValues();
        }))
        return;
    accept();
}

void TfrmDefineImeSet::showEvent(QShowEvent *event)
{
    // m_prepared limits PrepareForm to the first showing, not every re-show.
    if (!m_prepared) {
        m_prepared = true;
        zv::PrepareForm(this);
    }
    QDialog::showEvent(event);
}
