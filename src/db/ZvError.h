#pragma once
#include <QString>
#include <stdexcept>

// An unexpected failure (database, file) carrying the text shown to the user.
class ZvError : public std::runtime_error {
public:
    explicit ZvError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
