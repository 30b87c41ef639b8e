/*
 * Records every message the application would show, instead of showing it. Constructing the object
 * installs it as the message service, and destroying it restores the previous service, so its
 * lifetime bounds the capture. Each entry keeps its kind, text and title. Questions and ok/cancel
 * prompts take answers from the queue first, then the default answer. texts() returns all recorded
 * texts in order, or only those of one kind.
 */
#include "MessageCapture.h"

MessageCapture::MessageCapture(bool answer) : defaultAnswer(answer) { m_previous = SetMessageService(this); }

MessageCapture::~MessageCapture() { SetMessageService(m_previous); }

void MessageCapture::error(const QString &text, const QString &title)
{
    entries.append({QStringLiteral("error"), text, title});
}

void MessageCapture::information(const QString &text, const QString &title)
{
    entries.append({QStringLiteral("information"), text, title});
}

bool MessageCapture::question(const QString &text, const QString &title)
{
    entries.append({QStringLiteral("question"), text, title});
    // Queued answers are used first in order; once the queue is empty, the default answer is
    // returned.
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

bool MessageCapture::okCancel(const QString &text, const QString &title)
{
    entries.append({QStringLiteral("okcancel"), text, title});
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
