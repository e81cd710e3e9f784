/*
 * Plays a peer that is permanently connected and not accepted: the state queries give fixed
 * answers whatever the setters were told. Connect, Disconnect and Send report success at once and
 * reach no transport. Only the two ids and the send counters ever change, so a target reads the
 * counters to learn what the code under test sent.
 */
#pragma once
// An end point with no stream for the kit's fuzz targets: it counts what is sent on it.

#include <cstdint>

#include "kit/Core/Data/Buffer.h"
#include "kit/Transport/Reliable/EndPoint.h"

class fzKitEndPoint : public Ostrel::EndPoint
{
public:
    explicit fzKitEndPoint(const char* url) : EndPoint(nullptr, Ostrel::StationURL(url)) {}
    ~fzKitEndPoint() override
    {
        // This body runs before the base destructor, which therefore finds both ids already zero.
        m_connectionId = 0;
        m_principalId = 0;
    }
    void SetIds(uint32_t principal, uint32_t connection)
    {
        m_principalId = principal;
        m_connectionId = connection;
    }
    bool IsNotConnected() const override { return false; }
    bool IsConnecting() const override { return false; }
    bool IsDisconnecting() const override { return false; }
    bool IsFaulty() const override { return false; }
    bool IsConnected() const override { return true; }
    bool IsAccepted() const override { return false; }
    bool IsNotAccepted() const override { return true; }
    void SetKeepAliveTimeout(uint32_t) override {}
    void SetIdleTimeout(uint32_t) override {}
    uint32_t GetKeepAliveTimeout() const override { return 0; }
    uint32_t GetIdleTimeout() const override { return 0; }
    void SetAccepted() override {}
    void ClearAccepted() override {}
    uint32_t GetState() const override { return Ostrel::EndPointState::Connected; }
    // Accepts any state yet stores nothing, so GetState still answers Connected afterwards.
    bool SetState(uint32_t) override { return true; }
    uint32_t GetLastRTT() const override { return 0; }
    uint32_t GetRTT() const override { return 0; }
    // The completion is never called and the output pointer never written; the returned Success is
    // all a caller gets.
    Ostrel::Result Connect(Ostrel::Buffer*, Ostrel::Buffer*, Ostrel::EndPointCompletion, uint32_t*, int32_t) override
    {
        return Ostrel::Result(Ostrel::Result::Success);
    }
    Ostrel::Result Disconnect(Ostrel::EndPointCompletion, uint32_t*, int32_t) override
    {
        return Ostrel::Result(Ostrel::Result::Success);
    }
    Ostrel::Result Send(Ostrel::Buffer* buffer, uint32_t) override
    {
        ++sent;
        // A null buffer counts as a send of no bytes: 10 bytes and then null leave sent at 2 and
        // bytes at 10.
        bytes += buffer != nullptr ? buffer->GetLength() : 0;
        return Ostrel::Result(Ostrel::Result::Success);
    }
    uint32_t sent = 0;
    uint64_t bytes = 0;
};
