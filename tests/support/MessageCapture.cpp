#include "MessageCapture.h"

MessageCapture::MessageCapture(bool answer) : defaultAnswer(answer) { m_previous = SetMessageService(this); }

MessageCapture::~MessageCapture() { SetMessageService(m_previous); }

void MessageCapture::error(const QString &text, const QString &) { entries.append({QStringLiteral("error"), text}); }

void MessageCapture::information(const QString &text, const QString &)
{
    entries.append({QStringLiteral("information"), text});
}

bool MessageCapture::question(const QString &text, const QString &)
{
    entries.append({QStringLiteral("question"), text});
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

QStringList MessageCapture::texts() const
{
    QStringList r;
    for (const auto &e : entries) r << e.text;
    return r;
}

QStringList MessageCapture::texts(const QString &kind) const
{
    QStringList r;
    for (const auto &e : entries)
        if (e.kind == kind) r << e.text;
    return r;
}
