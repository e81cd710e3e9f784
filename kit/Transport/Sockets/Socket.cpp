#include "kit/Transport/Sockets/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
SystemTextSetting Socket::BindAddress("BindAddress", "0.0.0.0", 7, 15);

namespace
{
const char* const kContextStateNames[] = {"IDLE:", "IO_PENDING:", "READY_FOR_COMPL:"};
const char* const kContextTypeNames[] = {"NONE:", "CONNECTING:", "SENDING:", "RECEIVING:"};

void LogBufferSizeFailure(const char* what, int error)
{
    if (EventLog::GetLevel() > EventLog::Warning)
        return;
    StringStream message;
    message << what << int32_t(error);
    EventLog::Log(EventLog::Warning, "%s", message.CStr());
}
}  // namespace

bool StartSockets()
{
    return true;
}

bool StopSockets()
{
    return true;
}

void IOCompletionContext::Reset()
{
    m_pBuffer = nullptr;
    m_uiBufferSize = 0;
    m_uiIOSize = 0;
    m_uiReturnCode = 0;
    m_pInetAddress = nullptr;
    SetState(IDLE);
    m_byIOType = NONE;
    m_oUserContext = nullptr;
    WSABuf.len = 0;
    WSABuf.buf = nullptr;
    m_pSocket = nullptr;
}

StringStream& operator<<(StringStream& stream, const IOCompletionContext& context)
{
    const uint8_t state = context.GetState();
    const uint8_t kind = context.m_byIOType;
    stream << "IOCompletionContext" << " m_pBuffer=" << static_cast<const void*>(context.m_pBuffer)
           << " m_uiBufferSize=" << context.m_uiBufferSize << " m_uiIOSize=" << context.m_uiIOSize
           << " m_uiReturnCode=" << context.m_uiReturnCode << " m_oUserContext=" << context.m_oUserContext
           << " m_byState=" << (state <= 2 ? kContextStateNames[state] : "") << uint32_t(state)
           << " m_byIOType=" << (kind <= 3 ? kContextTypeNames[kind] : "") << uint32_t(kind)
           << " m_pSocket=" << static_cast<const void*>(context.m_pSocket)
           << " m_pInetAddress=" << static_cast<const void*>(context.m_pInetAddress);
    if (context.m_pInetAddress != nullptr)
        stream << " " << *context.m_pInetAddress;
    stream << " hEvent=" << context.hEvent << " WSABuf=(" << static_cast<const void*>(context.WSABuf.buf) << ","
           << context.WSABuf.len << ")";
    return stream;
}

// ---------------------------------------------------------------------------------------------
// Notifier

IOCompletionNotifier::IOCompletionNotifier()
{
    m_wakeDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

IOCompletionNotifier::~IOCompletionNotifier()
{
    for (IOCompletionContext*& slot : m_slots)
    {
        delete slot;
        slot = nullptr;
    }
    if (m_wakeDescriptor >= 0)
        close(m_wakeDescriptor);
}

IOCompletionContext* IOCompletionNotifier::AcquireContext()
{
    ScopedCS hold(m_lock);
    for (IOCompletionContext*& slot : m_slots)
        if (slot == nullptr)
        {
            slot = new IOCompletionContext();
            if (slot != nullptr)
            {
                slot->hEvent = &slot;
                slot->m_pNotifier = this;
            }
            return slot;
        }
    return nullptr;
}

void IOCompletionNotifier::ReleaseContext(IOCompletionContext* context)
{
    if (context == nullptr)
        return;
    ScopedCS hold(m_lock);
    for (IOCompletionContext*& slot : m_slots)
        if (slot == context)
        {
            delete slot;
            slot = nullptr;
            return;
        }
}

bool IOCompletionNotifier::IsHeldLocked(const IOCompletionContext* context) const
{
    for (const IOCompletionContext* slot : m_slots)
        if (slot == context)
            return true;
    return false;
}

bool IOCompletionNotifier::AnyReadyLocked() const
{
    for (const IOCompletionContext* slot : m_slots)
        if (slot != nullptr && slot->GetState() == IOCompletionContext::READY_FOR_COMPL)
            return true;
    return false;
}

void IOCompletionNotifier::Wake()
{
    if (m_wakeDescriptor < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wakeDescriptor, &one, sizeof(one));
}

void IOCompletionNotifier::WakeIfWaiting()
{
    if (m_waiting.load())
        Wake();
}

bool IOCompletionNotifier::Wait(uint32_t timeout)
{
    pollfd descriptors[SlotCount + 1];
    IOCompletionContext* waited[SlotCount];
    uint32_t count = 0;
    if (SocketDriver::GetInstalled() != nullptr)
        return WaitThroughDriver(timeout);
    {
        ScopedCS hold(m_lock);
        if (AnyReadyLocked())
            return true;
        for (IOCompletionContext* slot : m_slots)
        {
            if (slot == nullptr || slot->GetState() != IOCompletionContext::IO_PENDING || slot->m_pSocket == nullptr ||
                slot->m_pSocket->GetHandle() < 0)
                continue;
            descriptors[count].fd = slot->m_pSocket->GetHandle();
            descriptors[count].events = slot->m_byIOType == IOCompletionContext::RECEIVING ? POLLIN : POLLOUT;
            descriptors[count].revents = 0;
            waited[count++] = slot;
        }
    }
    descriptors[count].fd = m_wakeDescriptor;
    descriptors[count].events = POLLIN;
    descriptors[count].revents = 0;
    m_waiting.store(true);
    const int ready = poll(descriptors, count + 1, int(timeout));
    m_waiting.store(false);
    if (ready <= 0)
        return false;
    if ((descriptors[count].revents & POLLIN) != 0)
    {
        uint64_t drained;
        [[maybe_unused]] const ssize_t got = read(m_wakeDescriptor, &drained, sizeof(drained));
    }
    ScopedCS hold(m_lock);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (descriptors[i].revents == 0)
            continue;
        // The context may have been released, or completed by its owner, meanwhile.
        IOCompletionContext* context = waited[i];
        if (IsHeldLocked(context) && context->GetState() == IOCompletionContext::IO_PENDING && context->m_pSocket != nullptr)
            context->m_pSocket->Reissue(context);
    }
    return AnyReadyLocked();
}

bool IOCompletionNotifier::WaitThroughDriver(uint32_t timeout)
{
    SocketDriver* driver = SocketDriver::GetInstalled();
    SocketDriver::SelectEntry entries[SlotCount];
    IOCompletionContext* waited[SlotCount];
    uint32_t count = 0;
    {
        ScopedCS hold(m_lock);
        if (AnyReadyLocked())
            return true;
        for (IOCompletionContext* slot : m_slots)
        {
            if (slot == nullptr || slot->GetState() != IOCompletionContext::IO_PENDING || slot->m_pSocket == nullptr ||
                slot->m_pSocket->GetDriverSocket() == nullptr)
                continue;
            entries[count].socket = slot->m_pSocket->GetDriverSocket();
            entries[count].flags = slot->m_byIOType == IOCompletionContext::RECEIVING ? 1 : 2;
            waited[count++] = slot;
        }
    }
    if (count == 0 || !driver->Select(entries, count, timeout))
        return false;
    ScopedCS hold(m_lock);
    for (uint32_t i = 0; i < count; ++i)
    {
        IOCompletionContext* context = waited[i];
        if (!IsHeldLocked(context) || context->GetState() != IOCompletionContext::IO_PENDING)
            continue;
        const bool writable = entries[i].result == 2;
        const bool readable = entries[i].result == 1;
        if (context->m_byIOType == IOCompletionContext::CONNECTING && writable)
        {
            context->m_uiReturnCode = 0;
            context->m_byIOType = IOCompletionContext::NONE;
            context->SetState(IOCompletionContext::READY_FOR_COMPL);
        }
        else if ((context->m_byIOType == IOCompletionContext::SENDING && writable) ||
                 (context->m_byIOType == IOCompletionContext::RECEIVING && readable))
            context->m_pSocket->Reissue(context);
    }
    return true;
}

bool IOCompletionNotifier::WaitForContext(IOCompletionContext* context, uint32_t timeout)
{
    if (context == nullptr)
        return false;
    int fd = -1;
    short events = 0;
    {
        ScopedCS hold(m_lock);
        if (context->GetState() != IOCompletionContext::IO_PENDING)
            return true;
        if (context->m_pSocket == nullptr || context->m_pSocket->GetHandle() < 0)
            return false;
        fd = context->m_pSocket->GetHandle();
        events = context->m_byIOType == IOCompletionContext::RECEIVING ? POLLIN : POLLOUT;
    }
    pollfd descriptor = {fd, events, 0};
    if (poll(&descriptor, 1, int(timeout)) <= 0)
        return false;
    ScopedCS hold(m_lock);
    if (context->GetState() == IOCompletionContext::IO_PENDING)
        context->m_pSocket->Reissue(context);
    return context->GetState() != IOCompletionContext::IO_PENDING;
}

bool IOCompletionNotifier::GetOverlappedResult(IOCompletionContext* context, bool* incomplete, uint32_t* error)
{
    ScopedCS hold(m_lock);
    const bool pending = context->GetState() == IOCompletionContext::IO_PENDING;
    if (incomplete != nullptr)
        *incomplete = pending;
    if (pending)
    {
        if (error != nullptr)
            *error = EINPROGRESS;
        return false;
    }
    if (error != nullptr)
        *error = context->m_uiReturnCode;
    return context->m_uiReturnCode == 0;
}

// ---------------------------------------------------------------------------------------------
// Socket

Socket::Socket(uint32_t trafficType) : m_trafficType(trafficType)
{
    if (SocketDriver* driver = SocketDriver::GetInstalled())
        m_driverSocket = driver->CreateSocket();
}

Socket::~Socket()
{
    Close();
    if (m_driverSocket != nullptr)
    {
        if (SocketDriver* driver = SocketDriver::GetInstalled())
            driver->DeleteSocket(m_driverSocket);
        else
            delete m_driverSocket;
        m_driverSocket = nullptr;
    }
}

bool Socket::GetBindAddress(InetAddress& out)
{
    out.Clear();
    uint8_t text[SystemTextSetting::MaxLength + 1] = {};
    BindAddress.GetValue(text);
    in_addr parsed;
    if (inet_pton(AF_INET, reinterpret_cast<const char*>(text), &parsed) != 1)
        return false;
    out.SetRawIP(parsed.s_addr);
    return true;
}

bool Socket::Open(bool udp)
{
    m_udp = udp;
    if (m_driverSocket != nullptr)
    {
        if (!m_driverSocket->Open(udp ? 0 : 1))
            return false;
    }
    else
    {
        m_handle = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, udp ? IPPROTO_UDP : IPPROTO_TCP);
        if (m_handle < 0)
            return false;
        SetNonBlocking(true);
        if (udp && !m_vdp)
            SetBroadcast(true);
    }
    m_state = StateOpen;
    return true;
}

bool Socket::Bind(InetAddress& address)
{
    if (m_driverSocket != nullptr)
    {
        bool bound = false;
        if (address.GetPort() != 0)
            bound = m_driverSocket->Bind(address.GetPort());
        else
            for (uint16_t port = 9104; port <= 9199 && !bound; ++port)
                if (m_driverSocket->Bind(port))
                {
                    address.SetPort(port);
                    bound = true;
                }
        if (!bound)
            return false;
    }
    else
    {
        if (bind(m_handle, reinterpret_cast<const sockaddr*>(&address.GetSockAddr()), sizeof(sockaddr_in)) != 0)
            return false;
        socklen_t length = sizeof(sockaddr_in);
        if (getsockname(m_handle, reinterpret_cast<sockaddr*>(&address.GetSockAddr()), &length) != 0)
            return false;
    }
    m_state = StateBound;
    m_address = address;
    return true;
}

void Socket::Prepare(IOCompletionContext* context, uint8_t kind, uint8_t* buffer, uint32_t size, InetAddress* address)
{
    context->m_pSocket = this;
    context->m_byIOType = kind;
    if (buffer != nullptr)
    {
        context->m_pBuffer = buffer;
        context->m_uiBufferSize = size;
        context->WSABuf.buf = buffer;
        context->WSABuf.len = size;
    }
    context->m_pInetAddress = address;
    context->m_uiIOSize = 0;
}

bool Socket::EvaluatePlatform(bool succeeded, int error, int pendingError, IOCompletionContext* context)
{
    if (succeeded)
    {
        context->m_uiReturnCode = 0;
        context->m_byIOType = IOCompletionContext::NONE;
        context->SetState(IOCompletionContext::READY_FOR_COMPL);
        return true;
    }
    if (error == pendingError || (pendingError == EAGAIN && error == EWOULDBLOCK))
    {
        context->SetState(IOCompletionContext::IO_PENDING);
        return true;
    }
    context->m_uiReturnCode = uint32_t(error);
    context->m_byIOType = IOCompletionContext::NONE;
    context->SetState(IOCompletionContext::READY_FOR_COMPL);
    return false;
}

bool Socket::EvaluateDriver(int32_t code, IOCompletionContext* context)
{
    switch (code)
    {
    case SocketDriver::Done:
    case SocketDriver::Failed:
        context->m_uiReturnCode = code == SocketDriver::Done ? 0 : uint32_t(-1);
        context->m_byIOType = IOCompletionContext::NONE;
        context->SetState(IOCompletionContext::READY_FOR_COMPL);
        return code == SocketDriver::Done;
    case SocketDriver::WouldBlock:
    case SocketDriver::InProgress:
        context->SetState(IOCompletionContext::IO_PENDING);
        return true;
    default:
        return false;
    }
}

int32_t Socket::SendTo(const uint8_t* data, uint32_t length, InetAddress* destination, IOCompletionContext* context)
{
    if (context == nullptr || context->m_pNotifier == nullptr)
        return -1;
    ScopedCS hold(context->m_pNotifier->GetLock());
    Prepare(context, IOCompletionContext::SENDING, const_cast<uint8_t*>(data), length, destination);
    const uint8_t* bytes = context->m_pBuffer;
    const uint32_t count = context->m_uiBufferSize;
    bool ok;
    if (m_driverSocket != nullptr)
    {
        SocketDriver::Address to;
        if (destination != nullptr)
        {
            to.address = destination->GetIP();
            to.port = destination->GetPort();
        }
        uint32_t sent = 0;
        const int32_t code = m_udp ? m_driverSocket->SendTo(bytes, count, to, &sent) : m_driverSocket->Send(bytes, count, &sent);
        if (code == SocketDriver::Done)
            context->m_uiIOSize = sent;
        ok = EvaluateDriver(code, context);
    }
    else
    {
        ssize_t sent;
        if (m_udp && destination != nullptr)
            sent = sendto(m_handle, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination->GetSockAddr()),
                          sizeof(sockaddr_in));
        else
            sent = send(m_handle, bytes, count, MSG_NOSIGNAL);
        const int error = errno;
        if (sent >= 0)
            context->m_uiIOSize = uint32_t(sent);
        ok = EvaluatePlatform(sent >= 0, error, EAGAIN, context);
    }
    if (context->GetState() == IOCompletionContext::IO_PENDING)
        context->m_pNotifier->WakeIfWaiting();
    return ok ? 0 : -1;
}

int32_t Socket::RecvFrom(uint8_t* buffer, uint32_t size, InetAddress* sender, IOCompletionContext* context)
{
    if (context == nullptr || context->m_pNotifier == nullptr)
        return -1;
    ScopedCS hold(context->m_pNotifier->GetLock());
    Prepare(context, IOCompletionContext::RECEIVING, buffer, size, sender);
    m_recvAddressLength = 16;
    uint8_t* into = context->m_pBuffer;
    const uint32_t room = context->m_uiBufferSize;
    bool ok;
    if (m_driverSocket != nullptr)
    {
        SocketDriver::Address from;
        uint32_t got = 0;
        const int32_t code = m_udp ? m_driverSocket->RecvFrom(into, room, &from, &got) : m_driverSocket->Recv(into, room, &got);
        if (code == SocketDriver::Done)
        {
            context->m_uiIOSize = got;
            if (sender != nullptr && m_udp)
            {
                sender->SetIP(from.address);
                sender->SetPort(from.port);
            }
        }
        ok = EvaluateDriver(code, context);
    }
    else
    {
        sockaddr_in from;
        socklen_t fromLength = sizeof(from);
        memset(&from, 0, sizeof(from));
        // A datagram longer than the buffer would arrive cut: it is refused, never parsed.
        ssize_t got = recvfrom(m_handle, into, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
        int error = errno;
        if (got > ssize_t(room))
        {
            got = -1;
            error = EMSGSIZE;
        }
        if (got >= 0)
        {
            context->m_uiIOSize = uint32_t(got);
            if (sender != nullptr)
            {
                sender->SetRawIP(from.sin_addr.s_addr);
                sender->SetRawPort(from.sin_port);
            }
        }
        ok = EvaluatePlatform(got >= 0, error, EAGAIN, context);
    }
    if (context->GetState() == IOCompletionContext::IO_PENDING)
        context->m_pNotifier->WakeIfWaiting();
    return ok ? 0 : -1;
}

bool Socket::Connect(InetAddress* address, IOCompletionContext* context)
{
    if (context == nullptr || context->m_pNotifier == nullptr || address == nullptr)
        return false;
    ScopedCS hold(context->m_pNotifier->GetLock());
    Prepare(context, IOCompletionContext::CONNECTING, nullptr, 0, address);
    bool ok;
    if (m_driverSocket != nullptr)
    {
        SocketDriver::Address to;
        to.address = address->GetIP();
        to.port = address->GetPort();
        ok = EvaluateDriver(m_driverSocket->Connect(to), context);
    }
    else
    {
        const int result = connect(m_handle, reinterpret_cast<const sockaddr*>(&address->GetSockAddr()), sizeof(sockaddr_in));
        ok = EvaluatePlatform(result == 0, errno, EINPROGRESS, context);
    }
    if (context->GetState() == IOCompletionContext::IO_PENDING)
        context->m_pNotifier->WakeIfWaiting();
    return ok;
}

void Socket::Reissue(IOCompletionContext* context)
{
    switch (context->m_byIOType)
    {
    case IOCompletionContext::SENDING:
        SendTo(context->m_pBuffer, context->m_uiBufferSize, context->m_pInetAddress, context);
        break;
    case IOCompletionContext::RECEIVING:
        RecvFrom(context->m_pBuffer, context->m_uiBufferSize, context->m_pInetAddress, context);
        break;
    case IOCompletionContext::CONNECTING:
    {
        int error = 0;
        socklen_t length = sizeof(error);
        if (m_handle >= 0)
            getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length);
        context->m_uiReturnCode = uint32_t(error);
        context->m_byIOType = IOCompletionContext::NONE;
        context->SetState(IOCompletionContext::READY_FOR_COMPL);
        break;
    }
    default:
        break;
    }
}

uint32_t Socket::GetIOResult(IOCompletionContext* context)
{
    if (context == nullptr)
        return uint32_t(EINVAL);
    if (m_driverSocket != nullptr)
        return context->m_uiReturnCode;
    uint32_t error = 0;
    if (context->m_pNotifier == nullptr)
        return context->m_uiReturnCode;
    return context->m_pNotifier->GetOverlappedResult(context, nullptr, &error) ? 0 : error;
}

bool Socket::SetBufferSize(int option, uint32_t bytes, const char* failure)
{
    if (m_driverSocket != nullptr)
        return true;
    const int size = int(bytes);
    if (setsockopt(m_handle, SOL_SOCKET, option, &size, sizeof(size)) == 0)
        return true;
    LogBufferSizeFailure(failure, errno);
    return false;
}

bool Socket::SetSendBufferSize(uint32_t bytes)
{
    return SetBufferSize(SO_SNDBUF, bytes, "SetSendBufferSize failed with error ");
}

bool Socket::SetRecvBufferSize(uint32_t bytes)
{
    return SetBufferSize(SO_RCVBUF, bytes, "SetRecvBufferSize failed with error ");
}

bool Socket::SetNonBlocking(bool on)
{
    if (m_driverSocket != nullptr || m_handle < 0)
        return false;
    const int flags = fcntl(m_handle, F_GETFL);
    return flags >= 0 && fcntl(m_handle, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

bool Socket::SetBroadcast(bool on)
{
    if (m_driverSocket != nullptr)
        return true;
    const int value = on ? 1 : 0;
    return setsockopt(m_handle, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)) == 0;
}

bool Socket::SetIPOption(uint32_t value)
{
    if (m_driverSocket != nullptr)
        return m_driverSocket->SetIPOption(value);
    return setsockopt(m_handle, IPPROTO_IP, 9, &value, sizeof(value)) == 0;
}

int32_t Socket::Close()
{
    if (m_state == StateClosed)
        return 0;
    int32_t result = 0;
    if (m_driverSocket != nullptr)
        m_driverSocket->Close();
    else if (m_handle >= 0)
        result = close(m_handle);
    m_state = StateClosed;
    m_handle = -1;
    return result;
}

StringStream& operator<<(StringStream& stream, const Socket& socket)
{
    stream << "Socket: handle=" << int32_t(socket.GetHandle()) << " Addr=" << socket.GetAddress()
           << " State=" << socket.GetState() << " RecvAddrLen=" << socket.GetRecvAddressLength()
           << " UDP? " << socket.IsUDP() << " VDP? " << socket.IsVDP() << " TrafficType=" << socket.GetTrafficType()
           << " MTU=" << socket.GetMTU();
    return stream;
}
}  // namespace Ostrel
