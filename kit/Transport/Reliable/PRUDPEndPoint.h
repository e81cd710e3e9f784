#pragma once
// One side of a reliable-UDP connection: the SYN and CONNECT handshake, numbered and acknowledged
// reliable packets resent on a round-trip estimate, in-order delivery through the dispatch queue,
// fragmentation and reassembly of large messages, keep-alive pings, the idle timeout and the
// disconnection. Its stream hands it the packets of its peer and sends what it sends; everything
// here runs under the core lock.

#include <cstdint>

#include "kit/Core/Time.h"
#include "kit/Transport/Reliable/DispatchQueue.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Reliable/RTTEstimator.h"
#include "kit/Transport/Reliable/SlidingWindow.h"
#include "kit/Transport/Reliable/TimeoutQueue.h"

namespace Ostrel
{
class Buffer;
class Packet;
class PacketIn;
class PacketOut;
class PRUDPStream;
class StreamSeal;
class SystemSetting;

class PRUDPEndPoint : public EndPoint, public PacketTimeoutHandler
{
public:
    // The header and allowance taken from the datagram size for one DATA part.
    static constexpr uint32_t PartOverhead = 29 + 8;
    // Milliseconds a synchronous Connect or Disconnect sleeps between polls.
    static constexpr uint32_t PollPeriod = 50;
    // Fault reasons.
    static constexpr uint32_t FaultReason = 2;

    PRUDPEndPoint(PRUDPStream* stream, const StationURL& url);
    ~PRUDPEndPoint() override;

    bool IsNotConnected() const override { return m_state == EndPointState::NotConnected; }
    bool IsConnecting() const override { return m_state == EndPointState::Connecting; }
    bool IsDisconnecting() const override { return m_state == EndPointState::Disconnecting; }
    bool IsFaulty() const override { return m_state == EndPointState::Faulty; }
    bool IsConnected() const override { return m_state == EndPointState::Connected; }
    bool IsAccepted() const override { return m_accepted; }
    bool IsNotAccepted() const override { return !m_accepted; }
    void SetKeepAliveTimeout(uint32_t milliseconds) override;
    void SetIdleTimeout(uint32_t milliseconds) override { m_idleTimeout = milliseconds; }
    uint32_t GetKeepAliveTimeout() const override { return m_keepAliveTimeout; }
    uint32_t GetIdleTimeout() const override { return m_idleTimeout; }
    void SetAccepted() override { m_accepted = true; }
    void ClearAccepted() override { m_accepted = false; }
    uint32_t GetState() const override { return m_state; }
    bool SetState(uint32_t state) override;
    uint32_t GetLastRTT() const override { return m_rtt.GetLastSample(); }
    uint32_t GetRTT() const override { return m_rtt.GetRTT(); }
    // A timeout of -1 waits 10,000,000 ms; without a callback the call waits for the outcome.
    Result Connect(Buffer* connectData, Buffer* response, EndPointCompletion callback, uint32_t* context,
                   int32_t timeout) override;
    Result Disconnect(EndPointCompletion callback, uint32_t* context, int32_t timeout) override;
    Result Send(Buffer* buffer, uint32_t flags) override;
    void SignalFault(uint32_t reason, bool immediately) override;

    // A packet of this end point's peer (the stream checked its signature).
    void ProcessPacket(PacketIn* packet);
    Result SendPacket(PacketOut* packet);
    void Transmit(PacketOut* packet);
    void OnAcknowledgement(Packet* acknowledgement);
    void OnPacketTimeout(PacketOut* packet) override;
    void KeepAliveTick();
    void Fault(uint32_t reason);
    void StartKeepAlive();
    void StopKeepAlive();
    Result SendFragmented(Buffer* buffer, uint8_t flags, bool sendNow, uint32_t partSize);
    void SendNextInWindow();

    uint16_t GetLocalPort() const { return m_localPort; }
    void SetLocalPort(uint16_t port) { m_localPort = port; }
    uint32_t GetPeerSignature() const { return m_peerSignature; }
    uint8_t GetLocalSessionId() const { return m_localSession; }
    uint8_t GetRemoteSessionId() const { return m_remoteSession; }
    uint32_t GetPendingFault() const { return m_pendingFault; }
    SlidingWindow& GetWindow() { return m_window; }
    DispatchQueue& GetDispatchQueue() { return m_dispatch; }
    RTTEstimator& GetRTTEstimator() { return m_rtt; }
    PacketOut* GetPing() const { return m_ping; }
    PacketOut* GetSYN() const { return m_syn; }
    uint8_t GetExpectedPart() const { return m_expectedPart; }
    Time GetLastReceive() const { return m_lastReceive; }
    uint16_t GetExpectedUnreliable() const { return m_expectedUnreliable; }
    // The largest payload of one DATA packet.
    uint32_t GetMaxPayload() const;
    // The seal of a secure connection (a reference is taken): every packet but SYN goes out
    // sealed with it and must come in sealed with it.
    void SetSeal(StreamSeal* seal);
    StreamSeal* GetSeal() const { return m_seal; }
    PRUDPStream* GetPRUDPStream() const;

    // The largest reassembled message (bytes): beyond it the message is dropped and the end point
    // faulted.
    static SystemSetting MaxMessageSize;

private:
    struct Completion
    {
        Buffer* response = nullptr;
        Buffer* connectData = nullptr;
        EndPointCompletion callback = nullptr;
        uint32_t context = 0;
    };
    void ClearCompletion();
    // True when a message is complete in the reassembly buffer.
    bool Reassemble(Packet* packet);
    void Deliver(Buffer* payload);
    void SendAcknowledgement(Packet* request);
    TimeoutQueue& Timers() const;
    void CountTraffic(uint32_t index, uint32_t value) const;
    // Hands a packet to the stream, with the connection's seal.
    void Hand(PacketOut* packet);
    Result WaitWhile(bool (PRUDPEndPoint::*condition)() const, const char* text, int32_t timeout);

    uint16_t m_localPort = 0;
    DispatchQueue m_dispatch;
    SlidingWindow m_window;
    PacketOut* m_ping = nullptr;
    PacketOut* m_syn = nullptr;
    bool m_connectSent = false;
    uint32_t m_idleTimeout;
    uint32_t m_keepAliveTimeout;
    uint32_t m_state = EndPointState::NotConnected;
    bool m_accepted = false;
    uint32_t m_pendingFault = 0;
    RTTEstimator m_rtt;
    Time m_lastSend;
    Time m_lastReceive;
    uint16_t m_unreliableSequence = 0;
    uint16_t m_expectedUnreliable = 0;
    Buffer* m_reassembly = nullptr;
    uint8_t m_expectedPart = 1;
    uint32_t m_peerSignature = 0;
    uint8_t m_remoteSession = 0;
    uint8_t m_localSession;
    Completion m_completion;
    StreamSeal* m_seal = nullptr;
    // The answer to the first CONNECT request, sent again to every repeated one.
    Buffer* m_connectAnswer = nullptr;
};
}  // namespace Ostrel
