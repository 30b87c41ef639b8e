#pragma once
#include <QString>

// Every message box of the system goes through this service. The window
// layer installs one that shows real boxes; tests install one that records
// the texts and answers questions.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual void error(const QString &text, const QString &title = QString()) = 0;
    virtual void information(const QString &text, const QString &title = QString()) = 0;
    // Yes/No question; true for Yes.
    virtual bool question(const QString &text, const QString &title = QString()) = 0;
    // OK/Cancel question with Cancel as the default button (the
    // confirmation of a delete); true for OK.
    virtual bool okCancel(const QString &text, const QString &title = QString()) { return question(text, title); }
};

// The installed service (a plain one writing to standard error by default).
MessageService &Messages();
// Installs a service; null restores the default. Returns the previous one.
MessageService *SetMessageService(MessageService *service);
