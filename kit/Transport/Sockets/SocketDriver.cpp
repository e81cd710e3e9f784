/*
 * Carries out socket operations on plain non-blocking IPv4 system sockets and holds the pointer to
 * the process-wide driver. A socket starts without a handle: Open creates one, Bind and the
 * transfers use it, and Close gives it up. Transfers run under their socket's own lock and turn
 * the system's result into a driver code, so a caller that gets WouldBlock can wait in Select and
 * try again. Select merges its entries into one poll call and spreads the answer back over them.
 */
#include "kit/Transport/Sockets/SocketDriver.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/Sockets/Socket.h"

namespace Ostrel
{
namespace
{
std::atomic<SocketDriver*> s_installedDriver{nullptr};

sockaddr_in DriverSockAddr(const SocketDriver::Address& address)
{
    sockaddr_in out;
    memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address.address);
    out.sin_port = htons(address.port);
    return out;
}

// Reads errno for a negative result, so it must run before any other call that could change errno.
// A result of 0 counts as Done, which covers an empty datagram.
int32_t DriverCodeOf(ssize_t result)
{
    if (result >= 0)
        return SocketDriver::Done;
    return errno == EAGAIN || errno == EWOULDBLOCK ? SocketDriver::WouldBlock : SocketDriver::Failed;
}
}  // namespace

// Stores the pointer only: the previous driver is not deleted, and ownership of the new one is not
// taken.
void SocketDriver::SetInstalled(SocketDriver* driver)
{
    s_installedDriver.store(driver);
}

SocketDriver* SocketDriver::GetInstalled()
{
    return s_installedDriver.load();
}

BerkeleySocketDriver::BerkeleySocket::~BerkeleySocket()
{
    Close();
}

bool BerkeleySocketDriver::BerkeleySocket::Open(int32_t kind)
{
    ScopedCS hold(m_lock);
    const bool udp = kind == 0;
    m_handle = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, udp ? IPPROTO_UDP : IPPROTO_TCP);
    if (m_handle < 0)
    {
        if (EventLog::GetLevel() <= EventLog::Error)
        {
            StringStream message;
            message << "Error " << int32_t(errno) << " trying to create UDP socket; socket() returned "
                    << uint32_t(m_handle);
            EventLog::Log(EventLog::Error, "%s", message.CStr());
        }
        m_handle = -1;
        return false;
    }
    // The transfers hold m_lock during their system call, so a blocking handle would keep Close
    // and the other operations waiting until data arrived.
    fcntl(m_handle, F_SETFL, fcntl(m_handle, F_GETFL) | O_NONBLOCK);
    if (udp)
    {
        const int on = 1;
        // Without this option the system refuses datagrams sent to a broadcast address.
        setsockopt(m_handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
    return true;
}

void BerkeleySocketDriver::BerkeleySocket::Close()
{
    ScopedCS hold(m_lock);
    if (m_handle >= 0)
        close(m_handle);
    m_handle = -1;
}

bool BerkeleySocketDriver::BerkeleySocket::Bind(uint16_t port)
{
    ScopedCS hold(m_lock);
    InetAddress local;
    // The result can be ignored because the address is set to any address when the setting holds
    // none. The port comes from the caller, and 0 lets the system pick one.
    Ostrel::Socket::GetBindAddress(local);
    local.SetPort(port);
    const int result = bind(m_handle, reinterpret_cast<const sockaddr*>(&local.GetSockAddr()), sizeof(sockaddr_in));
    if (result == 0)
        return true;
    // Saved at once, since building the message could overwrite errno.
    const int error = errno;
    if (EventLog::GetLevel() <= EventLog::Error)
    {
        StringStream message;
        message << "Error " << StringStream::Hex << int32_t(result) << StringStream::Dec << " (" << int32_t(result)
                << "), last error=" << StringStream::Hex << int32_t(error) << StringStream::Dec
                << " trying to bind UDP port " << uint32_t(port);
        EventLog::Log(EventLog::Error, "%s", message.CStr());
    }
    return false;
}

int32_t BerkeleySocketDriver::BerkeleySocket::RecvFrom(uint8_t* buffer, uint32_t size, Address* from, uint32_t* length)
{
    ScopedCS hold(m_lock);
    sockaddr_in sender;
    socklen_t senderLength = sizeof(sender);
    memset(&sender, 0, sizeof(sender));
    // MSG_TRUNC makes the system return a datagram's full length even when the buffer is smaller.
    // A 1500-byte datagram read into 1000 bytes gives 1500, which is reported as Failed instead of
    // passing on a cut packet. That datagram is consumed, and length and from stay untouched.
    const ssize_t got = recvfrom(m_handle, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (got > ssize_t(size))
        return Failed;
    if (got >= 0)
    {
        *length = uint32_t(got);
        if (from != nullptr)
        {
            from->address = ntohl(sender.sin_addr.s_addr);
            from->port = ntohs(sender.sin_port);
        }
    }
    return DriverCodeOf(got);
}

int32_t BerkeleySocketDriver::BerkeleySocket::SendTo(const uint8_t* data, uint32_t length, const Address& to,
                                                     uint32_t* sent)
{
    ScopedCS hold(m_lock);
    const sockaddr_in destination = DriverSockAddr(to);
    const ssize_t result =
        sendto(m_handle, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
    if (result >= 0 && sent != nullptr)
        *sent = uint32_t(result);
    return DriverCodeOf(result);
}

int32_t BerkeleySocketDriver::BerkeleySocket::Connect(const Address& to)
{
    ScopedCS hold(m_lock);
    const sockaddr_in destination = DriverSockAddr(to);
    if (connect(m_handle, reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) == 0)
        return Done;
    // A non-blocking TCP connect normally ends here with EINPROGRESS; the handle becomes writable
    // once the attempt has finished.
    return errno == EINPROGRESS || errno == EAGAIN ? InProgress : Failed;
}

int32_t BerkeleySocketDriver::BerkeleySocket::Recv(uint8_t* buffer, uint32_t size, uint32_t* length)
{
    ScopedCS hold(m_lock);
    // On a TCP socket, Done with a length of 0 means that the peer has closed its sending side.
    const ssize_t got = recv(m_handle, buffer, size, 0);
    if (got >= 0)
        *length = uint32_t(got);
    return DriverCodeOf(got);
}

int32_t BerkeleySocketDriver::BerkeleySocket::Send(const uint8_t* data, uint32_t length, uint32_t* sent)
{
    ScopedCS hold(m_lock);
    // MSG_NOSIGNAL turns a broken connection into an error code instead of a SIGPIPE, which would
    // end the process by default. A stream may take fewer bytes than asked, so the caller has to
    // look at sent.
    const ssize_t result = send(m_handle, data, length, MSG_NOSIGNAL);
    if (result >= 0 && sent != nullptr)
        *sent = uint32_t(result);
    return DriverCodeOf(result);
}

bool BerkeleySocketDriver::BerkeleySocket::SetIPOption(uint32_t value)
{
    ScopedCS hold(m_lock);
    return setsockopt(m_handle, IPPROTO_IP, 9, &value, sizeof(value)) == 0;
}

SocketDriver::Socket* BerkeleySocketDriver::CreateSocket()
{
    return new BerkeleySocket();
}

void BerkeleySocketDriver::DeleteSocket(Socket* socket)
{
    delete socket;
}

bool BerkeleySocketDriver::Select(SelectEntry* entries, uint32_t count, uint32_t timeout)
{
    pollfd descriptors[64];
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i].result = 0;
        // The cast requires that the entries hold sockets created by this driver.
        BerkeleySocket* socket = static_cast<BerkeleySocket*>(entries[i].socket);
        if (socket == nullptr || socket->GetHandle() < 0)
            continue;
        const short events = short(((entries[i].flags & 1) != 0 ? POLLIN : 0) | ((entries[i].flags & 2) != 0 ? POLLOUT : 0));
        // Entries with the same handle share one descriptor: flags 1 in one and 2 in another give
        // a single POLLIN | POLLOUT. Once 64 different handles are in use, an entry with a further
        // one is skipped and keeps result 0.
        uint32_t at = 0;
        while (at < used && descriptors[at].fd != socket->GetHandle())
            ++at;
        if (at == used)
        {
            if (used == 64)
                continue;
            descriptors[used].fd = socket->GetHandle();
            descriptors[used].events = 0;
            descriptors[used].revents = 0;
            ++used;
        }
        descriptors[at].events = short(descriptors[at].events | events);
    }
    // Both a time-out (0) and an error (-1) leave the results at 0. The time-out is in
    // milliseconds, and 0xFFFFFFFF becomes -1, which poll takes as no limit.
    if (used == 0 || poll(descriptors, used, int(timeout)) < 1)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        BerkeleySocket* socket = static_cast<BerkeleySocket*>(entries[i].socket);
        if (socket == nullptr)
            continue;
        for (uint32_t at = 0; at < used; ++at)
        {
            if (descriptors[at].fd != socket->GetHandle())
                continue;
            // Errors count as ready in both directions and a hang-up as readable, so that the next
            // transfer picks up the failure or the end of the stream. The write test comes second
            // and therefore wins.
            const short ready = descriptors[at].revents;
            if ((ready & (POLLIN | POLLERR | POLLHUP)) != 0 && (descriptors[at].events & POLLIN) != 0)
                entries[i].result = 1;
            if ((ready & (POLLOUT | POLLERR)) != 0 && (descriptors[at].events & POLLOUT) != 0)
                entries[i].result = 2;
        }
    }
    return true;
}
}  // namespace Ostrel
