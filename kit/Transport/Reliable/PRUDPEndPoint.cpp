#include "kit/Transport/Reliable/PRUDPEndPoint.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/Reliable/EndPointEventHandler.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Reliable/SequenceOrder.h"
#include "kit/Transport/Security/StreamSeal.h"
#include "kit/Transport/StreamSettings.h"

namespace Ostrel
{
SystemSetting PRUDPEndPoint::MaxMessageSize("PRUDPMaxMessageSize", 1 << 20);

namespace
{
constexpr uint32_t kDisconnectResend = 500;
constexpr uint32_t kDefaultPing = 1000;
constexpr int32_t kForever = 10000000;

bool PingsOff(uint32_t keepAlive)
{
    return keepAlive == 0 || keepAlive == 0xFFFFFFFFu;
}

uint8_t SessionFromClock()
{
    const uint8_t low = uint8_t(Time::GetTime().GetValue() & 0xFF);
    return low == 0 ? 1 : low;
}
}  // namespace

PRUDPEndPoint::PRUDPEndPoint(PRUDPStream* stream, const StationURL& url)
    : EndPoint(stream, url),
      m_dispatch(StreamSettings::Get(stream->GetStreamType()).GetWindowSize()),
      m_window(uint16_t(StreamSettings::Get(stream->GetStreamType()).GetWindowSize())),
      m_idleTimeout(StreamSettings::Get(stream->GetStreamType()).GetIdleTimeout()),
      m_keepAliveTimeout(StreamSettings::Get(stream->GetStreamType()).GetKeepAliveTimeout()),
      m_rtt(StreamSettings::Get(stream->GetStreamType()).GetInitialRTT()),
      m_localSession(SessionFromClock())
{
    m_syn = new PacketOut(static_cast<PacketTimeoutHandler*>(this), PacketType::SYN, PacketFlag::NEED_ACK, nullptr);
}

PRUDPEndPoint::~PRUDPEndPoint()
{
    ScopedCS hold(Core::GetCoreLock());
    TimeoutQueue& timers = Timers();
    if (m_ping != nullptr)
    {
        timers.Remove(m_ping);
        m_ping->Release();
        m_ping = nullptr;
    }
    timers.Remove(m_syn);
    m_syn->Release();
    m_syn = nullptr;
    // Queued ids lie from the oldest unacknowledged on (a full window holds all 65536).
    uint32_t left = m_window.GetCount();
    for (uint16_t id = m_window.GetOldestUnacknowledged(); left != 0; ++id)
        if (PacketOut* packet = m_window.Find(id))
        {
            timers.Remove(packet);
            --left;
        }
    m_window.Purge();
    m_dispatch.Clear();
    if (m_reassembly != nullptr)
        m_reassembly->Release();
    m_reassembly = nullptr;
    ClearCompletion();
    if (m_connectAnswer != nullptr)
        m_connectAnswer->Release();
    SetSeal(nullptr);
}

void PRUDPEndPoint::SetSeal(StreamSeal* seal)
{
    ScopedCS hold(Core::GetCoreLock());
    if (seal != nullptr)
        seal->AddRef();
    if (m_seal != nullptr)
        m_seal->Release();
    m_seal = seal;
}

void PRUDPEndPoint::Hand(PacketOut* packet)
{
    if (packet->GetType() != PacketType::SYN)
        packet->SetSeal(m_seal);
    GetPRUDPStream()->SendPacket(m_localPort, uint8_t(m_url.GetStreamID()), packet);
}

PRUDPStream* PRUDPEndPoint::GetPRUDPStream() const
{
    return static_cast<PRUDPStream*>(m_stream);
}

TimeoutQueue& PRUDPEndPoint::Timers() const
{
    return GetPRUDPStream()->GetTimeoutQueue();
}

void PRUDPEndPoint::CountTraffic(uint32_t index, uint32_t value) const
{
    if (RootTransport* transport = m_stream->GetTransport())
        transport->GetCounters().Add(index, value);
}

uint32_t PRUDPEndPoint::GetMaxPayload() const
{
    RootTransport* transport = m_stream->GetTransport();
    const uint32_t datagram = transport != nullptr ? transport->GetMaxDatagramSize() : RootTransport::DefaultMaxDatagramSize;
    const uint32_t overhead = PartOverhead + (m_seal != nullptr ? StreamSeal::Overhead : 0);
    return datagram > overhead ? datagram - overhead : 1;
}

void PRUDPEndPoint::ClearCompletion()
{
    if (m_completion.connectData != nullptr)
        m_completion.connectData->Release();
    m_completion = Completion();
}

bool PRUDPEndPoint::SetState(uint32_t state)
{
    const uint32_t old = m_state;
    m_state = state;
    if (m_completion.callback != nullptr)
    {
        const bool reached = (old == EndPointState::Connecting && state == EndPointState::Connected) ||
                             (old == EndPointState::Disconnecting && state == EndPointState::NotConnected);
        const Result outcome = reached ? Result(Result::Success, "PRUDPEndPoint", __LINE__) : Result(0x80050007, "PRUDPEndPoint", __LINE__);
        const EndPointCompletion callback = m_completion.callback;
        uint32_t context = m_completion.context;
        ClearCompletion();
        callback(this, outcome, &context);
    }
    return true;
}

void PRUDPEndPoint::SetKeepAliveTimeout(uint32_t milliseconds)
{
    ScopedCS hold(Core::GetCoreLock());
    m_keepAliveTimeout = milliseconds;
    StopKeepAlive();
    StartKeepAlive();
}

Result PRUDPEndPoint::WaitWhile(bool (PRUDPEndPoint::*condition)() const, const char* text, int32_t timeout)
{
    SpinTest wait(PollPeriod, uint32_t(timeout));
    wait.SetSignalMode();
    for (;;)
    {
        {
            ScopedCS hold(Core::GetCoreLock());
            if (!(this->*condition)())
                break;
        }
        if (!wait.Test(__FILE__, __LINE__, text))
            break;
        Scheduler::DispatchAll(0);
    }
    ScopedCS hold(Core::GetCoreLock());
    ClearCompletion();
    return Result(Result::Success, "PRUDPEndPoint", __LINE__);
}

Result PRUDPEndPoint::Connect(Buffer* connectData, Buffer* response, EndPointCompletion callback, uint32_t* context,
                              int32_t timeout)
{
    if (timeout == -1)
        timeout = kForever;
    {
        ScopedCS hold(Core::GetCoreLock());
        if ((!m_accepted && m_state != EndPointState::NotConnected) || IsConnecting() || IsConnected())
            return Result(0x80050002, "PRUDPEndPoint", __LINE__);
        m_connectSent = false;
        SetState(EndPointState::Connecting);
        ClearCompletion();
        m_completion.connectData = connectData;
        if (connectData != nullptr)
            connectData->AddRef();
        m_completion.response = response;
        m_completion.callback = callback;
        m_completion.context = context != nullptr ? *context : 0;
        m_syn->GetResendTimer()->SetDeadlineIn(uint32_t(timeout));
        m_syn->m_peer = m_url.GetInetAddress();
        Transmit(m_syn);
        if (callback != nullptr)
            return Result(Result::Success, "PRUDPEndPoint", __LINE__);
    }
    WaitWhile(&PRUDPEndPoint::IsConnecting, "IsConnecting()", timeout);
    ScopedCS hold(Core::GetCoreLock());
    if (IsConnected())
        return Result(Result::Success, "PRUDPEndPoint", __LINE__);
    SetState(EndPointState::NotConnected);
    return Result(0x80050008, "PRUDPEndPoint", __LINE__);
}

Result PRUDPEndPoint::Disconnect(EndPointCompletion callback, uint32_t* context, int32_t timeout)
{
    {
        ScopedCS hold(Core::GetCoreLock());
        // An accepted connection (the peer opened it) can be closed from this side too.
        if (!IsConnected() && !m_accepted)
            return Result(0x80050002, "PRUDPEndPoint", __LINE__);
        SetState(EndPointState::Disconnecting);
        ClearCompletion();
        m_completion.callback = callback;
        m_completion.context = context != nullptr ? *context : 0;
        PacketOut* packet = new PacketOut(static_cast<PacketTimeoutHandler*>(this), PacketType::DISCONNECT,
                                          PacketFlag::RELIABLE | PacketFlag::NEED_ACK, nullptr);
        packet->GetResendTimer()->SetDeadlineIn(uint32_t(timeout < 0 ? kForever : timeout));
        packet->GetResendTimer()->SetTimeout(kDisconnectResend);
        Timers().Add(packet);
        const Result sent = SendPacket(packet);
        packet->Release();
        if (!sent.IsSuccess())
            return sent;
        if (callback != nullptr)
            return Result(Result::Success, "PRUDPEndPoint", __LINE__);
    }
    WaitWhile(&PRUDPEndPoint::IsDisconnecting, "IsDisconnecting()", timeout < 0 ? kForever : timeout);
    ScopedCS hold(Core::GetCoreLock());
    if (m_state == EndPointState::NotConnected)
        return Result(Result::Success, "PRUDPEndPoint", __LINE__);
    SetState(EndPointState::NotConnected);
    return Result(0x80050008, "PRUDPEndPoint", __LINE__);
}

Result PRUDPEndPoint::Send(Buffer* buffer, uint32_t flags)
{
    ScopedCS hold(Core::GetCoreLock());
    if (!IsConnected() && !m_accepted)
        return Result(0x80050002, "PRUDPEndPoint", __LINE__);
    if (buffer == nullptr)
        return Result(0x8001000A, "PRUDPEndPoint", __LINE__);
    const bool reliable = (flags & SendReliable) != 0;
    uint8_t packetFlags = reliable ? uint8_t(PacketFlag::RELIABLE | PacketFlag::NEED_ACK) : 0;
    if ((flags & SendFlag80) != 0)
        packetFlags = uint8_t(packetFlags | 0x80);
    const bool now = (flags & SendNow) != 0;
    const uint32_t maximum = GetMaxPayload();
    if (buffer->GetLength() > maximum)
    {
        if (!reliable)
            return Result(0x8001000A, "PRUDPEndPoint", __LINE__);
        return SendFragmented(buffer, packetFlags, now, maximum);
    }
    PacketOut* packet = new PacketOut(static_cast<PacketTimeoutHandler*>(this), PacketType::DATA, packetFlags, buffer);
    packet->m_partNumber = 0;
    packet->m_sendNow = now;
    const Result result = SendPacket(packet);
    packet->Release();
    return result;
}

Result PRUDPEndPoint::SendFragmented(Buffer* buffer, uint8_t flags, bool sendNow, uint32_t partSize)
{
    const uint32_t length = buffer->GetLength();
    const uint32_t count = (length + partSize - 1) / partSize;
    for (uint32_t index = 0; index < count; ++index)
    {
        const uint32_t offset = index * partSize;
        const uint32_t size = length - offset < partSize ? length - offset : partSize;
        Buffer* part = new Buffer(size);
        part->WriteAt(buffer->GetContent() + offset, size, -1);
        PacketOut* packet = new PacketOut(static_cast<PacketTimeoutHandler*>(this), PacketType::DATA, flags, part);
        part->Release();
        packet->m_partNumber = Packet::PartNumberOf(index, count);
        packet->m_sendNow = sendNow;
        const Result result = SendPacket(packet);
        packet->Release();
        if (!result.IsSuccess())
            return result;
    }
    return Result(Result::Success, "PRUDPEndPoint", __LINE__);
}

Result PRUDPEndPoint::SendPacket(PacketOut* packet)
{
    ScopedCS hold(Core::GetCoreLock());
    packet->m_peer = m_url.GetInetAddress();
    packet->m_signature = m_peerSignature;
    packet->m_sessionId = m_localSession;
    if (packet->HasFlag(PacketFlag::RELIABLE))
    {
        CountTraffic(TrafficCounters::ReliableXmit, 1);
        if (packet->m_sendCount == 0 && !m_window.Push(packet))
        {
            SignalFault(FaultReason, false);
            if (EventLog::GetLevel() <= EventLog::Error)
            {
                StringStream text;
                text << "[[Error Code == " << "Transport" << "::" << "CongestedEndPoint" << " (" << "0x8005000d" << ")]]   "
                     << "EndPoint: " << m_url.CStr() << " is congested. A fault is signaled.";
                EventLog::Log(EventLog::Error, "%s", text.CStr());
            }
            return Result(0x8005000D, "PRUDPEndPoint", __LINE__);
        }
        SendNextInWindow();
        return Result(Result::Success, "PRUDPEndPoint", __LINE__);
    }
    if (!packet->HasFlag(PacketFlag::ACK))
    {
        CountTraffic(TrafficCounters::UnreliableXmit, 1);
        if (packet->GetType() == PacketType::DATA)
            packet->m_sequenceId = m_unreliableSequence++;
    }
    Hand(packet);
    return Result(Result::Success, "PRUDPEndPoint", __LINE__);
}

void PRUDPEndPoint::SendNextInWindow()
{
    if (PacketOut* next = m_window.GetNextToSend())
    {
        m_lastSend = Time::GetTime();
        Transmit(next);
    }
}

void PRUDPEndPoint::Transmit(PacketOut* packet)
{
    ScopedCS hold(Core::GetCoreLock());
    if (packet->GetType() == PacketType::DISCONNECT && m_window.HasData())
    {
        Timers().Add(packet);
        return;
    }
    const uint32_t count = ++packet->m_sendCount;
    const StreamSettings& settings = StreamSettings::Get(m_stream->GetStreamType());
    const float factor = count < settings.GetResendFactorThreshold() ? settings.GetEarlyResendFactor() : settings.GetLateResendFactor();
    const uint32_t timeout = uint32_t(float(count * uint32_t(m_rtt.GetRTO())) * factor);
    if (count >= 2)
        CountTraffic(TrafficCounters::ReliableRexmit, 1);
    packet->GetResendTimer()->SetTimeout(timeout);
    Timers().Add(packet);
    Hand(packet);
}

void PRUDPEndPoint::OnPacketTimeout(PacketOut* packet)
{
    ScopedCS hold(Core::GetCoreLock());
    if (packet == m_ping)
    {
        KeepAliveTick();
        return;
    }
    const StreamSettings& settings = StreamSettings::Get(m_stream->GetStreamType());
    if (packet->m_sendCount >= settings.GetMaxSendCount() || packet->GetResendTimer()->IsDeadlinePassed())
    {
        const uint8_t type = packet->GetType();
        if (type == PacketType::DISCONNECT && IsDisconnecting())
            SetState(EndPointState::NotConnected);
        else if ((type == PacketType::SYN || type == PacketType::CONNECT) && IsConnecting())
            SetState(EndPointState::NotConnected);
        if (IsConnected())
            SignalFault(FaultReason, false);
        return;
    }
    Transmit(packet);
}

void PRUDPEndPoint::OnAcknowledgement(Packet* acknowledgement)
{
    PacketOut* packet = m_window.Find(acknowledgement->m_sequenceId);
    if (packet == nullptr)
        return;
    const StreamSettings& settings = StreamSettings::Get(m_stream->GetStreamType());
    if (packet->m_sendCount < settings.GetRTTSampleMaxSendCount())
        m_rtt.Update(uint32_t(acknowledgement->m_timeStamp.GetValue() - packet->m_timeStamp.GetValue()));
    Timers().Remove(packet);
    m_window.Acknowledged(acknowledgement->m_sequenceId);
    SendNextInWindow();
}

void PRUDPEndPoint::SendAcknowledgement(Packet* request)
{
    const bool connect = request->GetType() == PacketType::CONNECT;
    // The first request's payload is the answer the acceptance wrote; a repeated request (its
    // acknowledgement lost) gets that answer again, not its own bytes back.
    if (connect && m_connectAnswer == nullptr && request->GetPayload() != nullptr)
        m_connectAnswer = Buffer::Buffer_Copy(*request->GetPayload());
    PacketOut* ack = new PacketOut(static_cast<PacketTimeoutHandler*>(this), request->GetType(), PacketFlag::ACK,
                                   connect ? m_connectAnswer : nullptr);
    ack->m_sequenceId = request->m_sequenceId;
    ack->m_partNumber = request->m_partNumber;
    ack->m_sendNow = true;
    if (connect)
        ack->m_connectionSignature = GetPRUDPStream()->GetSignatures().GenerateSignature(request->m_peer);
    SendPacket(ack);
    ack->Release();
}

void PRUDPEndPoint::Deliver(Buffer* payload)
{
    if (m_handler != nullptr)
        m_handler->OnData(this, payload);
}

bool PRUDPEndPoint::Reassemble(Packet* packet)
{
    Buffer* payload = packet->GetPayload();
    const bool fresh = m_reassembly == nullptr;
    if (fresh)
    {
        // A single-part message is handed on as it came; a first part starts a buffer of its own.
        if (payload == nullptr)
            m_reassembly = new Buffer(0);
        else if (packet->m_partNumber == 0)
        {
            m_reassembly = payload;
            payload->AddRef();
        }
        else
            m_reassembly = Buffer::Buffer_Copy(*payload);
    }
    if (packet->m_partNumber != 0 && packet->m_partNumber != m_expectedPart)
    {
        m_reassembly->Release();
        m_reassembly = nullptr;
        m_expectedPart = 1;
        return false;
    }
    if (!fresh && payload != nullptr)
    {
        if (uint64_t(m_reassembly->GetLength()) + payload->GetLength() > uint64_t(uint32_t(MaxMessageSize.GetValue())))
        {
            m_reassembly->Release();
            m_reassembly = nullptr;
            m_expectedPart = 1;
            SignalFault(FaultReason, true);
            return false;
        }
        m_reassembly->Append(*payload);
    }
    if (packet->m_partNumber == 0)
        return true;
    m_expectedPart = m_expectedPart == 255 ? 1 : uint8_t(m_expectedPart + 1);
    return false;
}

void PRUDPEndPoint::ProcessPacket(PacketIn* packet)
{
    ScopedCS hold(Core::GetCoreLock());
    const uint8_t type = packet->GetType();
    const bool ack = packet->HasFlag(PacketFlag::ACK);
    if ((type == PacketType::SYN && ack) || (type == PacketType::CONNECT && !ack))
        m_peerSignature = packet->m_connectionSignature;
    if (type != PacketType::SYN)
    {
        if (m_remoteSession == 0)
            m_remoteSession = packet->m_sessionId;
        else if (packet->m_sessionId != m_remoteSession)
        {
            if (type == PacketType::CONNECT && !ack)
                Fault(FaultReason);
            return;
        }
    }
    if (packet->HasFlag(PacketFlag::NEED_ACK))
        SendAcknowledgement(packet);
    m_lastReceive = Time::GetTime();
    if (packet->HasFlag(PacketFlag::RELIABLE))
        m_dispatch.Insert(packet);
    switch (type)
    {
    case PacketType::SYN:
        if (IsConnecting() && ack && !m_connectSent)
        {
            PacketOut* connect = new PacketOut(static_cast<PacketTimeoutHandler*>(this), PacketType::CONNECT,
                                               PacketFlag::RELIABLE | PacketFlag::NEED_ACK, m_completion.connectData);
            connect->m_connectionSignature = GetPRUDPStream()->GetSignatures().GenerateSignature(m_url.GetInetAddress());
            connect->GetResendTimer()->SetDeadline(m_syn->GetResendTimer()->GetDeadline());
            SendPacket(connect);
            connect->Release();
            Timers().Remove(m_syn);
            m_connectSent = true;
        }
        break;
    case PacketType::CONNECT:
        if (IsConnecting())
        {
            if (ack)
            {
                if (m_completion.response != nullptr)
                {
                    if (packet->GetPayload() != nullptr)
                        m_completion.response->Assign(*packet->GetPayload());
                    else
                        m_completion.response->Clear();
                    m_completion.response = nullptr;
                }
                OnAcknowledgement(packet);
                SetState(EndPointState::Connected);
            }
            else
                m_accepted = true;
        }
        else if (!ack)
            m_accepted = true;
        StartKeepAlive();
        break;
    case PacketType::DATA:
        if (ack)
            OnAcknowledgement(packet);
        else if (!packet->HasFlag(PacketFlag::RELIABLE))
        {
            const int32_t d = SequenceDistance(packet->m_sequenceId, m_expectedUnreliable);
            if (d < 0)
                CountTraffic(TrafficCounters::PacketsLost, uint32_t(-1));
            else
            {
                CountTraffic(TrafficCounters::PacketsLost, uint32_t(d));
                m_expectedUnreliable = uint16_t(packet->m_sequenceId + 1);
            }
            Deliver(packet->GetPayload());
        }
        break;
    case PacketType::DISCONNECT:
        if (!ack)
        {
            const bool wasAccepted = m_accepted;
            // A connection this side opened and the peer closed ends here too.
            const bool wasConnected = IsConnected();
            m_accepted = false;
            if (wasConnected)
            {
                StopKeepAlive();
                SetState(EndPointState::NotConnected);
            }
            if ((wasAccepted || wasConnected) && m_handler != nullptr)
                m_handler->OnDisconnect(this);
            GetPRUDPStream()->RemoveEndPoint(this);
        }
        else
        {
            const bool closed = IsDisconnecting();
            if (closed)
                SetState(EndPointState::NotConnected);
            OnAcknowledgement(packet);
            if (closed && m_accepted)
            {
                m_accepted = false;
                GetPRUDPStream()->RemoveEndPoint(this);
            }
        }
        break;
    case PacketType::PING:
        if (ack && m_ping != nullptr && packet->m_sequenceId == m_ping->m_sequenceId)
            m_rtt.Update(uint32_t(packet->m_timeStamp.GetValue() - m_ping->m_timeStamp.GetValue()));
        break;
    default:
        break;
    }
    while (Packet* next = m_dispatch.GetNext())
    {
        if (next->GetType() == PacketType::DATA && Reassemble(next))
        {
            Buffer* message = m_reassembly;
            m_reassembly = nullptr;
            m_expectedPart = 1;
            Deliver(message);
            message->Release();
        }
        m_dispatch.Remove(next);
        if (IsFaulty())
            break;
    }
}

void PRUDPEndPoint::StartKeepAlive()
{
    if (m_ping != nullptr)
        return;
    m_ping = new PacketOut(static_cast<PacketTimeoutHandler*>(this), PacketType::PING, PacketFlag::NEED_ACK, nullptr);
    m_ping->GetResendTimer()->SetTimeout(PingsOff(m_keepAliveTimeout) ? kDefaultPing : m_keepAliveTimeout);
    Timers().Add(m_ping);
}

void PRUDPEndPoint::StopKeepAlive()
{
    if (m_ping == nullptr)
        return;
    Timers().Remove(m_ping);
    m_ping->Release();
    m_ping = nullptr;
}

void PRUDPEndPoint::KeepAliveTick()
{
    if (m_pendingFault != 0)
    {
        const uint32_t reason = m_pendingFault;
        m_pendingFault = 0;
        Fault(reason);
        return;
    }
    const uint64_t now = Time::GetTime().GetValue();
    if (m_idleTimeout != 0xFFFFFFFFu && now - m_lastReceive.GetValue() > m_idleTimeout)
    {
        Fault(FaultReason);
        return;
    }
    if (now - m_lastSend.GetValue() > m_keepAliveTimeout && StreamSettings::Get(m_stream->GetStreamType()).GetSendKeepAlive())
    {
        m_ping->m_sequenceId = uint16_t(m_ping->m_sequenceId + 1);
        if (!PingsOff(m_keepAliveTimeout))
            SendPacket(m_ping);
    }
    Timers().Add(m_ping);
}

void PRUDPEndPoint::SignalFault(uint32_t reason, bool immediately)
{
    ScopedCS hold(Core::GetCoreLock());
    if (immediately)
        Fault(reason);
    else
        m_pendingFault = reason;
}

void PRUDPEndPoint::Fault(uint32_t reason)
{
    ScopedCS hold(Core::GetCoreLock());
    if (IsConnected() || m_accepted)
    {
        SetState(EndPointState::Faulty);
        StopKeepAlive();
        if (m_handler != nullptr)
            m_handler->OnFault(this, reason);
        m_accepted = false;
        GetPRUDPStream()->RemoveEndPoint(this);
    }
    else if (IsConnecting() || IsDisconnecting())
        SetState(EndPointState::NotConnected);
}
}  // namespace Ostrel
