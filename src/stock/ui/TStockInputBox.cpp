/*
 * Builds a modal prompt with one numeric edit and OK and Cancel buttons; Ask runs it on the stack
 * and hands back the text only when the user accepts.
 */
#include "stock/ui/TStockInputBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TStockInputBox::TStockInputBox(const QString &caption, const QString &prompt, const QString &value, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TStockInputBox"));
    setWindowTitle(caption);
    auto *vl = new QVBoxLayout(this);
    // The prompt's "\r" breaks its line.
    m_prompt = new QLabel(QString(prompt).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    vl->addWidget(m_prompt);
    m_edit = new QLineEdit(value, this);
    // An optional leading minus and up to nine digits are allowed, so a correction can be
    // negative; the text can still be empty or a lone "-", and the caller must parse it.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), m_edit));
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The initial value is selected so typing replaces it.
    m_edit->selectAll();
    vl->addWidget(m_edit);
    auto *hl = new QHBoxLayout;
    hl->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // OK is the default button, so Enter accepts.
    m_ok->setDefault(true);
    hl->addWidget(m_ok);
    hl->addWidget(m_cancel);
    vl->addLayout(hl);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<QString> TStockInputBox::Ask(QWidget *parent, const QString &caption, const QString &prompt, const QString &value)
{
    TStockInputBox box(caption, prompt, value, parent);
    // Any close other than OK, Escape included, yields nullopt.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.edit()->text();
}
