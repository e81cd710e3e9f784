#pragma once
// One side of a connection: the peer's identity (station URL, connection id, principal id), the
// handler it reports to, and the use count of the holders that took it from its stream. The stream
// deletes an end point only once no use is held and it is not accepted.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Result.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class Buffer;
class ConnectionOrientedStream;
class EndPointEventHandler;

struct EndPointState
{
    enum : uint32_t
    {
        NotConnected = 0,
        Connecting = 1,
        Connected = 2,
        Disconnecting = 3,
        Faulty = 4
    };
};

// The outcome of a Connect or Disconnect, with the caller's context value.
typedef void (*EndPointCompletion)(class EndPoint* endPoint, Result outcome, uint32_t* context);

class EndPoint : public RootObject
{
public:
    // Send flags.
    enum : uint32_t
    {
        SendReliable = 0x1,
        SendFlag80 = 0x2,
        SendNow = 0x8
    };

    EndPoint(ConnectionOrientedStream* stream, const StationURL& url);
    virtual ~EndPoint();
    EndPoint(const EndPoint&) = delete;
    EndPoint& operator=(const EndPoint&) = delete;

    virtual bool IsNotConnected() const = 0;
    virtual bool IsConnecting() const = 0;
    virtual bool IsDisconnecting() const = 0;
    virtual bool IsFaulty() const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsAccepted() const = 0;
    virtual bool IsNotAccepted() const = 0;
    virtual void DisableKeepAlive() { SetKeepAliveTimeout(0xFFFFFFFFu); }
    virtual void SetKeepAliveTimeout(uint32_t milliseconds) = 0;
    virtual void SetIdleTimeout(uint32_t milliseconds) = 0;
    virtual uint32_t GetKeepAliveTimeout() const = 0;
    virtual uint32_t GetIdleTimeout() const = 0;
    virtual void SetAccepted() = 0;
    virtual void ClearAccepted() = 0;
    virtual uint32_t GetState() const = 0;
    virtual bool SetState(uint32_t state) = 0;
    // 0x8001000E when a handler is already set (the first one stays).
    virtual Result SetEventHandler(EndPointEventHandler* handler);
    virtual void Trace(uint32_t) {}
    virtual uint32_t GetLastRTT() const = 0;
    virtual uint32_t GetRTT() const = 0;
    virtual Result Connect(Buffer* connectData, Buffer* response, EndPointCompletion callback, uint32_t* context,
                           int32_t timeout) = 0;
    virtual Result Disconnect(EndPointCompletion callback, uint32_t* context, int32_t timeout) = 0;
    virtual Result Send(Buffer* buffer, uint32_t flags) = 0;
    virtual void SignalFault(uint32_t, bool) {}

    void SetConnectionID(uint32_t id);
    void SetPrincipalID(uint32_t id);
    uint32_t GetConnectionID() const { return m_connectionId; }
    uint32_t GetPrincipalID() const { return m_principalId; }
    const char* GetStateName() const;
    static const char* GetStateName(uint32_t state);
    void AddUse() { ++m_useCount; }
    void RemoveUse() { --m_useCount; }
    int32_t GetUseCount() const { return m_useCount; }
    // One use more or less through the stream, under the core lock; Release may delete it.
    void Acquire();
    void Release();

    ConnectionOrientedStream* GetStream() const { return m_stream; }
    const StationURL& GetURL() const { return m_url; }
    EndPointEventHandler* GetEventHandler() const { return m_handler; }
    EndPoint* GetOwner() const { return m_owner; }
    void SetOwner(EndPoint* owner) { m_owner = owner; }

protected:
    ConnectionOrientedStream* m_stream;
    StationURL m_url;
    EndPointEventHandler* m_handler = nullptr;
    EndPoint* m_owner = nullptr;
    uint32_t m_connectionId = 0;
    uint32_t m_principalId = 0;
    int32_t m_useCount = 0;
};
}  // namespace Ostrel
