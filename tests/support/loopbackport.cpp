/*
 * Holds a loopback TCP port by keeping a bound socket open for the object's lifetime; a failed
 * step leaves the port number at 0.
 */
#include "support/loopbackport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackPort::LoopbackPort(Kind kind)
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With sin_port zero, bind picks a free port, which getsockname reads back.
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && (kind == Kind::Closed || listen(m_fd, 8) == 0)
        && getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

LoopbackPort::~LoopbackPort()
{
    if (m_fd >= 0)
        close(m_fd);
}
