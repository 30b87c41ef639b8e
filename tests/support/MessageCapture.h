#pragma once
#include "core/MessageService.h"

#include <QStringList>
#include <QQueue>

// Records every message box and answers questions from a queue (default:
// the given answer). Installs itself for its lifetime.
class MessageCapture : public MessageService {
public:
    explicit MessageCapture(bool defaultAnswer = false);
    ~MessageCapture() override;

    struct Entry { QString kind; QString text; QString title; };   // kind: error, information, question, okcancel
    QList<Entry> entries;
    QQueue<bool> answers;
    bool defaultAnswer;

    void error(const QString &text, const QString &title) override;
    void information(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool okCancel(const QString &text, const QString &title) override;

    QStringList texts() const;
    QStringList texts(const QString &kind) const;
    void clear() { entries.clear(); }

private:
    MessageService *m_previous;
};
