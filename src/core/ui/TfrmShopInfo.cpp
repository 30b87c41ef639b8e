/*
 * Edits the shop's number, name and contact data as one ParameterStore::ShopInfo. The constructor
 * reads the stored values into the fields. Save checks that number and name are not blank, writes
 * all seven fields back and reports completion. Cancel closes the window without writing anything.
 */
#include "TfrmShopInfo.h"

#include "WindowHelpers.h"
#include "core/ParameterStore.h"
#include "core/TDM.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmShopInfo::TfrmShopInfo(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmShopInfo"));
    setWindowTitle(QStringLiteral("店铺信息"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_no = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_phone = new QLineEdit(this);
    m_fax = new QLineEdit(this);
    m_post = new QLineEdit(this);
    m_address = new QLineEdit(this);
    m_note = new QPlainTextEdit(this);
    m_note->setFixedHeight(80);
    // This is only a hint to input methods; letters can still be typed.
    for (QLineEdit *e : {m_no, m_phone, m_fax, m_post}) e->setInputMethodHints(Qt::ImhPreferNumbers);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("店铺编号:"), m_no);
    form->addRow(QStringLiteral("店铺名称:"), m_name);
    form->addRow(QStringLiteral("联系电话:"), m_phone);
    form->addRow(QStringLiteral("传真号码:"), m_fax);
    form->addRow(QStringLiteral("邮政编码:"), m_post);
    form->addRow(QStringLiteral("所在地址:"), m_address);
    form->addRow(QStringLiteral("备注:"), m_note);
    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto *box = new QGroupBox(this);
    box->setFixedWidth(440);
    auto *bl = new QVBoxLayout(box);
    bl->addLayout(form);
    bl->addLayout(buttons);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(box);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });
    // Loaded once, when the window is built; a failed load leaves the fields empty.
    zvui::Guarded([this] { load(); });
}

void TfrmShopInfo::load()
{
    const ParameterStore::ShopInfo s = ParameterStore::LoadShopInfo(DM());
    m_no->setText(s.店铺编号);
    m_name->setText(s.店铺名称);
    m_phone->setText(s.联系电话);
    m_fax->setText(s.传真号码);
    m_post->setText(s.邮编);
    m_address->setText(s.所在地址);
    m_note->setPlainText(s.备注);
}

bool TfrmShopInfo::Save()
{
    // Blank means empty after trimming, yet the text is stored untrimmed, so " 01" is saved with
    // its space.
    if (m_no->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("店铺编号不能为空,请您重新输入"));
        zvui::FocusAndSelect(m_no);
        return false;
    }
    if (m_name->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("店铺名称不能为空,请您重新输入"));
        zvui::FocusAndSelect(m_name);
        return false;
    }
    ParameterStore::ShopInfo s;
    s.店铺编号 = m_no->text();
    s.店铺名称 = m_name->text();
    s.联系电话 = m_phone->text();
    s.传真号码 = m_fax->text();
    s.邮编 = m_post->text();
    s.所在地址 = m_address->text();
    s.备注 = m_note->toPlainText();
    // A false from Guarded leaves the window open with what was typed, and no completion message
    // is shown.
    if (!zvui::Guarded([&] { ParameterStore::SaveShopInfo(DM(), s); })) return false;
    Messages().information(QStringLiteral("修改完成"));
    // False for each refused or failed save; true only here.
    return true;
}
