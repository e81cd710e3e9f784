/*
 * Wraps Linux IPv4 sockets in plain functions, along with host name conversion and a millisecond
 * clock that can be set and held. In an rudpAddress the host stays in network byte order and the
 * port in host byte order; ToSockaddr and FromSockaddr swap the port. Sockets start non-blocking,
 * so send and receive return 0 when they would block and -1 on failure, while rudp_socket_wait
 * does the timed waiting, also for connect. When impairment is active, addressed sends are handed
 * to it and receives pump it first. The clock and the byte totals are process-wide atomics.
 */
#include "RUDP_Socket.h"

#include "RUDP_Impair.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace
{
// A running clock reads TickCount() - s_timeBase; a held one reads s_heldTime. The subtraction is
// unsigned, so it stays right when the tick count wraps.
std::atomic<uint32_t> s_timeBase{0};
std::atomic<int> s_timeHeld{0};
std::atomic<uint32_t> s_heldTime{0};
// Totals over all sockets, wrapping modulo 2^32. Relaxed order is enough because no other data is
// published through them.
std::atomic<uint32_t> s_bytesSent{0};
std::atomic<uint32_t> s_bytesReceived{0};

// Most buffers a single send or receive takes; more is refused.
constexpr size_t kMaxBuffers = 64;

// The monotonic clock is not moved by changes to the wall clock. Cut to 32 bits, it wraps after
// about 49.7 days, so times are compared by subtraction.
uint32_t TickCount()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// A null address becomes the wildcard host with port 0, which lets bind pick a free port.
void ToSockaddr(const rudpAddress* address, sockaddr_in* out)
{
    std::memset(out, 0, sizeof(*out));
    out->sin_family = AF_INET;
    if (address)
    {
        out->sin_addr.s_addr = address->host;
        out->sin_port = htons(address->port);
    }
    else
    {
        out->sin_addr.s_addr = htonl(INADDR_ANY);
        out->sin_port = 0;
    }
}

void FromSockaddr(const sockaddr_in& in, rudpAddress* address)
{
    address->host = in.sin_addr.s_addr;
    address->port = ntohs(in.sin_port);
    address->reserved = 0;
}

int SetNonBlocking(int fd, bool on)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return -1;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) < 0 ? -1 : 0;
}

bool IsStreamSocket(int fd)
{
    int type = 0;
    socklen_t len = sizeof(type);
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM;
}
} // namespace

uint32_t rudp_time_get()
{
    if (s_timeHeld.load(std::memory_order_relaxed))
        return s_heldTime.load(std::memory_order_relaxed);
    return TickCount() - s_timeBase.load(std::memory_order_relaxed);
}

// Both stores are needed, since the clock may be held or running. With a tick count of 5000 and t
// = 200 the base is 4800, so 30 ms later a running clock reads 230.
void rudp_time_set(uint32_t t)
{
    s_heldTime.store(t, std::memory_order_relaxed);
    s_timeBase.store(TickCount() - t, std::memory_order_relaxed);
}

// Holding shows the last value given to rudp_time_set, or 0 if there was none, not the running
// time. Releasing moves the base so that the clock runs on from the held value without a jump.
void rudp_time_hold(int hold)
{
    if (!hold && s_timeHeld.load(std::memory_order_relaxed))
        s_timeBase.store(TickCount() - s_heldTime.load(std::memory_order_relaxed), std::memory_order_relaxed);
    s_timeHeld.store(hold ? 1 : 0, std::memory_order_relaxed);
}

namespace
{
// A name the resolver may be asked about: labels of letters, digits and hyphens, at most 63
// characters each and 253 in all. Names under the reserved top-level domain "invalid" never exist
// and are refused here, without a query.
bool IsResolvableHostName(const char* name)
{
    const size_t length = std::strlen(name);
    // A final dot does not count towards the 253 characters, so a length of 254 passes only with
    // that dot.
    if (length == 0 || length > 254 || (length == 254 && name[253] != '.'))
        return false;
    size_t label = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = name[i];
        if (c == '.')
        {
            // Refuses empty labels: a leading dot, two dots in a row or a lone dot. One final dot
            // after a label passes.
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if ((!letterOrDigit && c != '-') || ++label > 63)
            return false;
    }
    // The final dot is left out of the comparison, and the match must be a whole label:
    // "a.INVALID." is refused, "notinvalid" passes.
    const size_t end = name[length - 1] == '.' ? length - 1 : length;
    static const char k_reserved[] = "invalid";
    const size_t reserved = sizeof(k_reserved) - 1;
    return !(end >= reserved && strncasecmp(name + end - reserved, k_reserved, reserved) == 0 &&
             (end == reserved || name[end - reserved - 1] == '.'));
}
} // namespace

int rudp_address_set_host(rudpAddress* address, const char* name)
{
    if (!address || !name || !IsResolvableHostName(name))
        return -1;

    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    // The host found serves datagram sockets as well.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // This call can block on the resolver. The first IPv4 result wins and only the host is
    // written, so the port remains the caller's to set.
    if (getaddrinfo(name, nullptr, &hints, &result) == 0 && result)
    {
        for (addrinfo* r = result; r; r = r->ai_next)
        {
            if (r->ai_family == AF_INET && r->ai_addr && r->ai_addrlen >= sizeof(sockaddr_in))
            {
                address->host = reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr;
                freeaddrinfo(result);
                return 0;
            }
        }
    }
    if (result)
        freeaddrinfo(result);

    in_addr parsed;
    if (inet_pton(AF_INET, name, &parsed) == 1)
    {
        address->host = parsed.s_addr;
        return 0;
    }
    return -1;
}

int rudp_address_get_host_ip(const rudpAddress* address, char* buffer, size_t size)
{
    if (!address || !buffer || size == 0)
        return -1;
    char text[INET_ADDRSTRLEN];
    in_addr in;
    in.s_addr = address->host;
    if (!inet_ntop(AF_INET, &in, text, sizeof(text)))
    {
        buffer[0] = 0;
        return -1;
    }
    size_t len = std::strlen(text);
    // Text that does not fit is cut and still terminated, with 0 returned. INET_ADDRSTRLEN bytes
    // hold any IPv4 text in full.
    if (len >= size)
        len = size - 1;
    std::memcpy(buffer, text, len);
    buffer[len] = 0;
    return 0;
}

int rudp_address_get_host(const rudpAddress* address, char* buffer, size_t size)
{
    if (!address || !buffer || size == 0)
        return -1;
    sockaddr_in in = {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address->host;
    char name[NI_MAXHOST];
    // NI_NAMEREQD turns a missing name into an error, which leads to the numeric form instead.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof(in), name, sizeof(name), nullptr, 0,
                    NI_NAMEREQD) != 0)
        return rudp_address_get_host_ip(address, buffer, size);
    size_t len = std::strlen(name);
    if (len >= size)
        len = size - 1;
    std::memcpy(buffer, name, len);
    buffer[len] = 0;
    return 0;
}

uint32_t rudp_address_parse_ip(const char* text)
{
    in_addr parsed;
    if (!text || inet_pton(AF_INET, text, &parsed) != 1)
        return RUDP_HOST_NONE;
    return parsed.s_addr;
}

rudpSocket rudp_socket_create(int kind, const rudpAddress* address)
{
    const bool datagram = kind == RUDP_SOCKET_DATAGRAM;
    // Setting both flags at creation leaves no gap in which another thread's exec could inherit
    // the descriptor.
    int fd = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return RUDP_SOCKET_NULL;

    if (datagram)
    {
        // The results of these options are not checked, so a refused buffer size does not fail the
        // creation. Without SO_BROADCAST, Linux refuses sends to a broadcast address.
        int size = RUDP_DATAGRAM_BUFFER_SIZE;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
    else if (address)
    {
        // A listener can be restarted at once on the same port.
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }

    sockaddr_in sin;
    ToSockaddr(address, &sin);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof(sin)) < 0)
    {
        close(fd);
        return RUDP_SOCKET_NULL;
    }
    // Only a stream socket created with an address listens; one created with null is left for
    // rudp_socket_connect.
    if (kind == RUDP_SOCKET_STREAM && address && listen(fd, SOMAXCONN) < 0)
    {
        close(fd);
        return RUDP_SOCKET_NULL;
    }
    return fd;
}

int rudp_socket_connect(rudpSocket socket, const rudpAddress* address)
{
    if (socket < 0 || !address)
        return -1;

    // The socket is non-blocking; a connect in progress is waited for, but never
    // longer than the connect timeout, so that an unreachable host cannot hang the caller.
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return -1;
    // A socket may have been made blocking through rudp_socket_set_option. The time limit works
    // only in non-blocking mode, so the old mode is put back afterwards.
    const bool wasBlocking = (flags & O_NONBLOCK) == 0;
    if (wasBlocking && SetNonBlocking(socket, true) < 0)
        return -1;

    sockaddr_in sin;
    ToSockaddr(address, &sin);
    int result = 0;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&sin), sizeof(sin)) < 0)
    {
        result = -1;
        if (errno == EINPROGRESS || errno == EINTR)
        {
            // An interrupted connect carries on in the kernel just as one in progress does, so
            // both are waited for rather than started again.
            uint32_t condition = RUDP_SOCKET_WAIT_SEND;
            if (rudp_socket_wait(socket, &condition, RUDP_CONNECT_TIMEOUT_MS) == 0 && (condition & RUDP_SOCKET_WAIT_SEND))
            {
                // Readiness means only that the attempt has ended, because rudp_socket_wait
                // reports a failed socket as ready too. SO_ERROR separates success, 0, from the
                // cause of the failure.
                int error = 0;
                socklen_t len = sizeof(error);
                if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
                    result = 0;
                else if (error != 0)
                    errno = error;
            }
            else
            {
                errno = ETIMEDOUT;
            }
        }
    }

    if (wasBlocking)
    {
        // The fcntl calls can overwrite errno, which the caller needs for the connect result.
        const int saved = errno;
        SetNonBlocking(socket, false);
        errno = saved;
    }
    return result;
}

rudpSocket rudp_socket_accept(rudpSocket socket, rudpAddress* address)
{
    if (socket < 0)
        return RUDP_SOCKET_NULL;
    sockaddr_in sin;
    socklen_t len = sizeof(sin);
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again. With no connection waiting, the result is RUDP_SOCKET_NULL.
    int fd = accept4(socket, reinterpret_cast<sockaddr*>(&sin), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return RUDP_SOCKET_NULL;
    if (address)
        FromSockaddr(sin, address);
    return fd;
}

void rudp_socket_destroy(rudpSocket socket)
{
    if (socket >= 0)
    {
        // This comes before close because the kernel may give the same descriptor number to the
        // next socket as soon as it is free.
        rudp_impair_forget(socket);
        close(socket);
    }
}

int rudp_socket_set_option(rudpSocket socket, int option, int value)
{
    if (socket < 0)
        return -1;
    switch (option)
    {
    case RUDP_SOCKOPT_NONBLOCK:
        return SetNonBlocking(socket, value != 0);
    case RUDP_SOCKOPT_NODELAY:
    {
        int on = value ? 1 : 0;
        return setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0 ? -1 : 0;
    }
    case RUDP_SOCKOPT_RCVTIMEO:
    case RUDP_SOCKOPT_SNDTIMEO:
    {
        // Negative values count as 0, which these options take as no timeout. 1500 ms splits into
        // 1 second and 500000 microseconds, as tv_usec must stay below one million.
        const uint32_t ms = value < 0 ? 0u : static_cast<uint32_t>(value);
        timeval tv;
        tv.tv_sec = static_cast<time_t>(ms / 1000u);
        tv.tv_usec = static_cast<suseconds_t>((ms % 1000u) * 1000u);
        const int name = option == RUDP_SOCKOPT_RCVTIMEO ? SO_RCVTIMEO : SO_SNDTIMEO;
        return setsockopt(socket, SOL_SOCKET, name, &tv, sizeof(tv)) < 0 ? -1 : 0;
    }
    default:
        return -1;
    }
}

int rudp_socket_send(rudpSocket socket, const rudpAddress* address, const rudpBuffer* buffers, size_t bufferCount)
{
    // Sends without an address, as on a connected stream, always go direct.
    if (address && rudp_impair_active())
        return rudp_impair_send(socket, address, buffers, bufferCount);
    return rudp_socket_send_direct(socket, address, buffers, bufferCount);
}

int rudp_socket_send_direct(rudpSocket socket, const rudpAddress* address, const rudpBuffer* buffers,
                            size_t bufferCount)
{
    if (socket < 0 || bufferCount > kMaxBuffers || (bufferCount && !buffers))
        return -1;

    iovec iov[kMaxBuffers];
    for (size_t i = 0; i < bufferCount; ++i)
    {
        iov[i].iov_base = buffers[i].data;
        iov[i].iov_len = buffers[i].dataLength;
    }
    sockaddr_in sin;
    msghdr msg;
    std::memset(&msg, 0, sizeof(msg));
    if (address)
    {
        ToSockaddr(address, &sin);
        msg.msg_name = &sin;
        msg.msg_namelen = sizeof(sin);
    }
    msg.msg_iov = iov;
    msg.msg_iovlen = bufferCount;

    ssize_t sent;
    // MSG_NOSIGNAL makes a send on a broken stream return an error instead of raising SIGPIPE,
    // which by default ends the process.
    do
        sent = sendmsg(socket, &msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    // A stream may also take only part of the data, so the caller has to compare the result with
    // what it passed.
    if (sent < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;

    s_bytesSent.fetch_add(static_cast<uint32_t>(sent), std::memory_order_relaxed);
    return static_cast<int>(sent);
}

int rudp_socket_receive(rudpSocket socket, rudpAddress* address, rudpBuffer* buffers, size_t bufferCount)
{
    // Pumping comes before the argument checks, so it happens even when the receive itself is
    // refused.
    if (rudp_impair_active())
        rudp_impair_pump();
    if (socket < 0 || bufferCount > kMaxBuffers || (bufferCount && !buffers))
        return -1;

    iovec iov[kMaxBuffers];
    size_t capacity = 0;
    for (size_t i = 0; i < bufferCount; ++i)
    {
        iov[i].iov_base = buffers[i].data;
        iov[i].iov_len = buffers[i].dataLength;
        // The total tells a closed stream from a read that had no room and so returned 0 anyway.
        capacity += buffers[i].dataLength;
    }
    sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    msghdr msg;
    std::memset(&msg, 0, sizeof(msg));
    msg.msg_name = &sin;
    msg.msg_namelen = sizeof(sin);
    msg.msg_iov = iov;
    msg.msg_iovlen = bufferCount;

    ssize_t got;
    do
        got = recvmsg(socket, &msg, MSG_NOSIGNAL);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    // The datagram was longer than the buffers. Its tail is lost and the kernel has already taken
    // it off the queue, so a retry cannot fetch it.
    if (msg.msg_flags & MSG_TRUNC)
        return -1;
    // An empty read from a stream socket means the peer has closed it.
    if (got == 0 && capacity > 0 && IsStreamSocket(socket))
        return -1;

    // A stream read usually names no sender; then host and port keep the caller's values and only
    // reserved is cleared.
    if (address)
    {
        if (msg.msg_namelen >= sizeof(sockaddr_in) && sin.sin_family == AF_INET)
            FromSockaddr(sin, address);
        else
            address->reserved = 0;
    }
    s_bytesReceived.fetch_add(static_cast<uint32_t>(got), std::memory_order_relaxed);
    return static_cast<int>(got);
}

int rudp_socket_wait(rudpSocket socket, uint32_t* condition, uint32_t timeoutMs)
{
    if (socket < 0 || !condition)
        return -1;

    pollfd pfd;
    pfd.fd = socket;
    pfd.events = 0;
    pfd.revents = 0;
    if (*condition & RUDP_SOCKET_WAIT_SEND)
        pfd.events |= POLLOUT;
    if (*condition & RUDP_SOCKET_WAIT_RECEIVE)
        pfd.events |= POLLIN;

    // A signal restarts poll with the time that is left: with a limit of 5000 ms and an
    // interruption after 1200, the next poll gets 3800. The cap keeps the value positive as an
    // int, since a negative timeout would wait forever.
    const uint32_t start = TickCount();
    int result;
    for (;;)
    {
        const uint32_t elapsed = TickCount() - start;
        const uint32_t left = elapsed >= timeoutMs ? 0u : timeoutMs - elapsed;
        result = poll(&pfd, 1, left > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(left));
        if (result >= 0 || errno != EINTR)
            break;
    }
    if (result < 0)
        return -1;

    // A timeout is a success with no bits set, so callers must test the bits as well as the return
    // value. On failure the condition keeps what was asked for.
    uint32_t out = RUDP_SOCKET_WAIT_NONE;
    if (result > 0)
    {
        if (pfd.revents & POLLNVAL)
            return -1;
        // A hung-up or failed socket counts as ready, so that the next call reports it.
        const short failed = pfd.revents & (POLLERR | POLLHUP);
        if ((pfd.revents & POLLOUT) || (failed && (pfd.events & POLLOUT)))
            out |= RUDP_SOCKET_WAIT_SEND;
        if ((pfd.revents & POLLIN) || (failed && (pfd.events & POLLIN)))
            out |= RUDP_SOCKET_WAIT_RECEIVE;
    }
    *condition = out;
    return 0;
}

int rudp_socket_readable(rudpSocket socket)
{
    // A timeout of 0 makes this a poll without waiting. A closed peer also gives 1, and the next
    // receive then reports the closure.
    uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
    if (rudp_socket_wait(socket, &condition, 0) < 0)
        return -1;
    return (condition & RUDP_SOCKET_WAIT_RECEIVE) ? 1 : 0;
}

// After a bind to port 0 this gives the port the system chose. address must not be null.
int rudp_socket_get_local_address(rudpSocket socket, rudpAddress* address)
{
    sockaddr_in sin;
    socklen_t len = sizeof(sin);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&sin), &len) < 0 || sin.sin_family != AF_INET)
        return -1;
    FromSockaddr(sin, address);
    return 0;
}

uint32_t rudp_total_bytes_sent()
{
    return s_bytesSent.load(std::memory_order_relaxed);
}

uint32_t rudp_total_bytes_received()
{
    return s_bytesReceived.load(std::memory_order_relaxed);
}

int rudp_linked_version()
{
    return 1;
}

int rudp_transport_stub_zero()
{
    return 0;
}
