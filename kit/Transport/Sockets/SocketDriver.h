#pragma once
// The pluggable socket driver: when one is installed (process-wide), every kit socket works
// through a driver socket of it instead of calling the system itself. BerkeleySocketDriver is the
// implementation on plain non-blocking BSD sockets. Nothing in the kit installs a driver.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
class SocketDriver : public RootObject
{
public:
    // Results of the socket operations.
    enum Code : int32_t
    {
        Done = 0,
        Failed = 1,
        WouldBlock = 2,
        InProgress = 3
    };
    // Host byte order.
    struct Address
    {
        uint32_t address = 0;
        uint16_t port = 0;
    };

    class Socket : public RootObject
    {
    public:
        Socket() = default;
        virtual ~Socket() = default;
        Socket(const Socket&) = delete;
        Socket& operator=(const Socket&) = delete;
        // Kind 0 UDP, 1 TCP.
        virtual bool Open(int32_t kind) = 0;
        virtual void Close() = 0;
        virtual bool Bind(uint16_t port) = 0;
        virtual int32_t RecvFrom(uint8_t* buffer, uint32_t size, Address* from, uint32_t* length) = 0;
        virtual int32_t SendTo(const uint8_t* data, uint32_t length, const Address& to, uint32_t* sent) = 0;
        virtual int32_t Connect(const Address& to) = 0;
        virtual int32_t Recv(uint8_t* buffer, uint32_t size, uint32_t* length) = 0;
        virtual int32_t Send(const uint8_t* data, uint32_t length, uint32_t* sent) = 0;
        virtual bool SetIPOption(uint32_t value)
        {
            (void)value;
            return true;
        }
    };

    // Flags: 1 wants reading, 2 wants writing. Result: 0 not ready, 1 readable, 2 writable.
    struct SelectEntry
    {
        Socket* socket = nullptr;
        uint32_t flags = 0;
        uint32_t result = 0;
    };

    SocketDriver() = default;
    virtual ~SocketDriver() = default;
    SocketDriver(const SocketDriver&) = delete;
    SocketDriver& operator=(const SocketDriver&) = delete;

    virtual Socket* CreateSocket() = 0;
    // Null is ignored.
    virtual void DeleteSocket(Socket* socket) = 0;
    // False on time-out or failure.
    virtual bool Select(SelectEntry* entries, uint32_t count, uint32_t timeout) = 0;

    // The process-wide driver (null: none).
    static void SetInstalled(SocketDriver* driver);
    static SocketDriver* GetInstalled();
};

class BerkeleySocketDriver : public SocketDriver
{
public:
    class BerkeleySocket : public SocketDriver::Socket
    {
    public:
        BerkeleySocket() = default;
        ~BerkeleySocket() override;
        bool Open(int32_t kind) override;
        void Close() override;
        bool Bind(uint16_t port) override;
        int32_t RecvFrom(uint8_t* buffer, uint32_t size, Address* from, uint32_t* length) override;
        int32_t SendTo(const uint8_t* data, uint32_t length, const Address& to, uint32_t* sent) override;
        int32_t Connect(const Address& to) override;
        int32_t Recv(uint8_t* buffer, uint32_t size, uint32_t* length) override;
        int32_t Send(const uint8_t* data, uint32_t length, uint32_t* sent) override;
        bool SetIPOption(uint32_t value) override;
        int GetHandle() const { return m_handle; }

    private:
        int m_handle = -1;
        CriticalSection m_lock;
    };

    Socket* CreateSocket() override;
    void DeleteSocket(Socket* socket) override;
    // Each handle is waited on once; a handle both readable and writable reports 2.
    bool Select(SelectEntry* entries, uint32_t count, uint32_t timeout) override;
};
}  // namespace Ostrel
