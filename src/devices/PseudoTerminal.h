#pragma once
#include <QByteArray>
#include <QString>

namespace zv {

// A pseudo-terminal pair standing in for a serial device: the program opens
// slavePath() as its port, the other side reads and writes the master.
// The slave is kept open here as well (in raw mode), so the pair lives as
// long as this object even while the program has its port closed.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Bytes the program wrote, waiting up to timeoutMs for at least minBytes;
    // stops early when nothing more comes for quietMs.
    QByteArray read(int minBytes = 1, int timeoutMs = 2000, int quietMs = 50);
    // Everything available now, without waiting.
    QByteArray readAvailable();
    // Sends bytes to the program.
    bool write(const QByteArray &bytes);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

} // namespace zv
