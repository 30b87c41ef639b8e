#pragma once
#include <QString>
#include <stdexcept>

// An unexpected failure (database, file) carrying the text shown to the user.
class ZvError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        // The database refused a value as taken (a unique key).
        Duplicate,
        // The connection to the server was lost; it has been opened again
        // where that was possible. Nothing of the interrupted work was saved.
        ConnectionLost,
        // Another workstation held a lock on the same rows (the write lock of
        // the embedded file) longer than a statement waits: nothing of the
        // work was saved and it may simply be tried again.
        Busy,
        // The database file, its folder or one of its side files cannot be
        // written: nothing was saved.
        ReadOnly,
        // The disk holding the database is full: nothing was saved.
        DiskFull,
    };
    explicit ZvError(const QString &message, Kind kind = Kind::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    const QString &message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};
