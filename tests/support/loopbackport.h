#pragma once

#include <QString>

// A port on the loopback that this object holds for as long as it lives, so that no one
// else takes it: Closed refuses connections (a server that is down); Silent takes them (the
// kernel completes the handshake) and never says a word (a server that never answers).
class LoopbackPort final {
public:
    enum class Kind { Closed, Silent };

    explicit LoopbackPort(Kind kind = Kind::Closed);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    QString Port() const { return QString::number(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};
