#pragma once
// The kit's socket layer: one IPv4 socket per kit socket, non-blocking, whose sends and receives
// are described by I/O completion contexts. An operation that cannot finish at once stays pending
// until the notifier's wait (poll over the pending sockets, plus an eventfd that ends a wait early)
// finds its socket ready and issues it again. The notifier owns eight contexts, so it serves at
// most four sockets (one send and one receive context each).

#include <atomic>
#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Sockets/SocketDriver.h"

namespace Ostrel
{
class IOCompletionNotifier;
class Socket;
class StringStream;

// Starts and stops the platform's socket library (nothing to do on Linux: both succeed).
bool StartSockets();
bool StopSockets();

// One outstanding socket operation.
struct IOCompletionContext : public RootObject
{
    enum State : uint8_t
    {
        IDLE = 0,
        IO_PENDING = 1,
        READY_FOR_COMPL = 2
    };
    enum IOType : uint8_t
    {
        NONE = 0,
        CONNECTING = 1,
        SENDING = 2,
        RECEIVING = 3
    };

    uint8_t* m_pBuffer = nullptr;
    uint32_t m_uiBufferSize = 0;
    uint32_t m_uiIOSize = 0;
    // errno of the finished operation, 0 when it succeeded.
    uint32_t m_uiReturnCode = 0;
    InetAddress* m_pInetAddress = nullptr;
    // Read by the owner without the notifier's lock once it is READY_FOR_COMPL.
    std::atomic<uint8_t> m_byState{IDLE};
    uint8_t m_byIOType = NONE;
    void* m_oUserContext = nullptr;
    // The notifier's slot of this context.
    const void* hEvent = nullptr;
    struct
    {
        uint32_t len = 0;
        uint8_t* buf = nullptr;
    } WSABuf;
    Socket* m_pSocket = nullptr;
    IOCompletionNotifier* m_pNotifier = nullptr;

    uint8_t GetState() const { return m_byState.load(std::memory_order_acquire); }
    void SetState(uint8_t state) { m_byState.store(state, std::memory_order_release); }
    // Every member back to zero (the notifier and slot stay).
    void Reset();
};

StringStream& operator<<(StringStream& stream, const IOCompletionContext& context);

class IOCompletionNotifier : public RootObject
{
public:
    static constexpr uint32_t SlotCount = 8;

    IOCompletionNotifier();
    ~IOCompletionNotifier();
    IOCompletionNotifier(const IOCompletionNotifier&) = delete;
    IOCompletionNotifier& operator=(const IOCompletionNotifier&) = delete;

    // A new context in the first free slot; null when all eight are taken.
    IOCompletionContext* AcquireContext();
    // A context that this notifier does not hold is left alone.
    void ReleaseContext(IOCompletionContext* context);
    // True when at least one context is ready for completion, at once or within the time-out.
    bool Wait(uint32_t timeout);
    bool WaitForContext(IOCompletionContext* context, uint32_t timeout);
    // The result without waiting; the incomplete flag is set while the operation is pending.
    bool GetOverlappedResult(IOCompletionContext* context, bool* incomplete, uint32_t* error);
    // Ends a wait in progress early (an operation was issued from another thread).
    void Wake();
    // Wakes a wait in progress; nothing when none is.
    void WakeIfWaiting();
    CriticalSection& GetLock() { return m_lock; }

private:
    bool AnyReadyLocked() const;
    bool IsHeldLocked(const IOCompletionContext* context) const;
    bool WaitThroughDriver(uint32_t timeout);

    CriticalSection m_lock;
    IOCompletionContext* m_slots[SlotCount] = {};
    int m_wakeDescriptor = -1;
    std::atomic<bool> m_waiting{false};
};

class Socket : public RootObject
{
public:
    enum State : uint32_t
    {
        StateOpen = 0,
        StateBound = 1,
        StateClosed = 3
    };

    explicit Socket(uint32_t trafficType);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Open(bool udp);
    // Binds to the address (updated in place with the port the system or the driver picked).
    bool Bind(InetAddress& address);
    // 0 when the operation completed or is pending, -1 when it failed.
    int32_t SendTo(const uint8_t* data, uint32_t length, InetAddress* destination, IOCompletionContext* context);
    int32_t RecvFrom(uint8_t* buffer, uint32_t size, InetAddress* sender, IOCompletionContext* context);
    bool Connect(InetAddress* address, IOCompletionContext* context);
    // errno of the finished operation, 0 on success (EINPROGRESS while pending).
    uint32_t GetIOResult(IOCompletionContext* context);
    // Issues a pending operation again (the notifier found its socket ready).
    void Reissue(IOCompletionContext* context);

    bool SetSendBufferSize(uint32_t bytes);
    bool SetRecvBufferSize(uint32_t bytes);
    bool SetNonBlocking(bool on);
    bool SetBroadcast(bool on);
    bool SetIPOption(uint32_t value);

    const InetAddress& GetAddress() const { return m_address; }
    uint16_t GetPort() const { return m_address.GetPort(); }
    int32_t Close();
    uint32_t GetState() const { return m_state; }
    bool IsOpenOrBound() const { return m_state == StateOpen || m_state == StateBound; }
    int GetHandle() const { return m_handle; }
    uint32_t GetTrafficType() const { return m_trafficType; }
    uint32_t GetMTU() const { return m_mtu; }
    void SetMTU(uint32_t mtu) { m_mtu = mtu; }
    bool IsUDP() const { return m_udp; }
    bool IsVDP() const { return m_vdp; }
    void SetVDP(bool on) { m_vdp = on; }
    uint32_t GetRecvAddressLength() const { return m_recvAddressLength; }
    SocketDriver::Socket* GetDriverSocket() const { return m_driverSocket; }

    // The address the kit's sockets bind: the setting "BindAddress" (a dotted address, any address
    // by default); false, any address given, when the setting does not hold one.
    static bool GetBindAddress(InetAddress& out);
    static SystemTextSetting BindAddress;

private:
    // Fills the context for an operation of the kind.
    void Prepare(IOCompletionContext* context, uint8_t kind, uint8_t* buffer, uint32_t size, InetAddress* address);
    static bool EvaluatePlatform(bool succeeded, int error, int pendingError, IOCompletionContext* context);
    static bool EvaluateDriver(int32_t code, IOCompletionContext* context);
    // A socket buffer's size (SO_SNDBUF or SO_RCVBUF); the failure is logged with its words.
    bool SetBufferSize(int option, uint32_t bytes, const char* failure);

    uint32_t m_state = StateClosed;
    InetAddress m_address;
    uint32_t m_recvAddressLength = 16;
    bool m_udp = true;
    uint32_t m_trafficType;
    int m_handle = -1;
    uint32_t m_mtu = 1000;
    bool m_vdp = false;
    SocketDriver::Socket* m_driverSocket = nullptr;
};

StringStream& operator<<(StringStream& stream, const Socket& socket);
}  // namespace Ostrel
