/*
 * A fallback message service that prints every text to standard error, and the global pointer
 * Messages() returns. SetMessageService swaps that pointer without taking ownership.
 */
#include "MessageService.h"

#include <cstdio>

namespace {
class StderrMessages final : public MessageService {
public:
    void error(const QString &text, const QString &) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void information(const QString &text, const QString &) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    // With no one to ask, every question is answered No; okCancel, which forwards here by default,
    // gives false too.
    bool question(const QString &text, const QString &) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return false;
    }
};

StderrMessages g_default;
MessageService *g_current = &g_default;
} // namespace

MessageService &Messages() { return *g_current; }

MessageService *SetMessageService(MessageService *service)
{
    MessageService *old = g_current;
    g_current = service ? service : &g_default;
    // The built-in default is returned as null, matching what restores it.
    return old == &g_default ? nullptr : old;
}
