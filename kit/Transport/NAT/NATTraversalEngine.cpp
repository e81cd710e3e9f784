/*
 * Finds out which URLs of a peer answer and how quickly, and learns this station's public URL.
 * Probes sit in a list that Service walks at intervals: it reports new ones to the relay, sends
 * requests to the peers and removes the expired, while ProcessMessage feeds replies back into the
 * same list. Two jobs wait on behalf of callers, one for the echo server's answer and one for the
 * probes of a connectivity test. Where both the core lock and m_probeLock are needed, the core
 * lock is taken first.
 */
#include "kit/Transport/NAT/NATTraversalEngine.h"

#include <cstring>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Transport/NAT/ConnectivityCandidateSet.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/HighLevelStream.h"
#include "kit/Transport/NAT/NATTransportAdapter.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Addresses/URLGroup.h"

namespace Ostrel
{
namespace
{
constexpr int32_t UDPURLType = 3;
constexpr int32_t PRUDPURLType = 1;
constexpr uint32_t NATStreamType = 5;
constexpr uint8_t NATStreamId = 1;
constexpr uint32_t EchoStreamType = 7;
constexpr uint8_t EchoStreamId = 1;
// Kind, connection id, time.
constexpr uint32_t ProbeMessageSize = 1 + 4 + 8;

uint64_t Now()
{
    return Time::GetTime().GetValue();
}

void PutLE(uint8_t* out, uint64_t value, uint32_t width)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 over 4 bytes is written as
    // 04 03 02 01.
    for (uint32_t i = 0; i < width; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

uint64_t GetLE(const uint8_t* in, uint32_t width)
{
    uint64_t value = 0;
    // The byte is widened before the shift, as shifting an int by 32 or more is undefined.
    for (uint32_t i = 0; i < width; ++i)
        value |= uint64_t(in[i]) << (8 * i);
    return value;
}

// The NAT stream: its service runs the engine's, its user packets are probe messages.
class NATTraversalStream : public HighLevelStream
{
public:
    NATTraversalStream(NATTraversalEngine* engine, RootTransport* transport)
        : HighLevelStream(NATStreamType, NATStreamId, transport), m_engine(engine)
    {
    }
    void Service() override { m_engine->Service(); }
    void OnUserPacket(const StationURL& sender, Buffer* payload, uint16_t) override
    {
        if (payload == nullptr)
            return;
        ScopedCS hold(Core::GetCoreLock());
        m_engine->ProcessMessage(sender, payload->GetContent(), payload->GetLength());
    }

private:
    NATTraversalEngine* m_engine;
};

// Finds the public URL: up to ten echo requests, 250 ms apart, until an answer came.
class JobGetPublicURL : public Job
{
public:
    // Keeps the call's id, not its context: each run looks the context up again, so a call that is
    // gone ends the job instead of leaving a dangling pointer.
    JobGetPublicURL(uint32_t callId, NATTraversalEngine* engine)
        : Job("JobGetPublicURL"), m_callId(callId), m_engine(engine)
    {
    }
    ~JobGetPublicURL() override
    {
        ScopedCS hold(Core::GetCoreLock());
        // The engine must not keep a pointer to a job that is gone; m_engine is null when the
        // engine itself went first.
        if (m_engine != nullptr)
            m_engine->ForgetPublicURLJob(this);
    }
    // The engine goes before the scheduler releases its jobs: it leaves the job first.
    void Detach() { m_engine = nullptr; }
    // Only the job's own run completes it.
    void Complete() override { SetWaiting(0); }
    void Execute() override
    {
        CallContextRegister* calls = CallContextRegister::GetCurrent();
        CallContext* context = calls != nullptr ? calls->Find(m_callId) : nullptr;
        if (context == nullptr)
        {
            Finish();
            return;
        }
        if (m_answered)
        {
            context->SetSuccess(Result(Result::Success));
            Finish();
            return;
        }
        // After the last allowed request the job waits one more interval for its answer: with ten
        // requests the eleventh run is the one that fails.
        if (m_sent < NATTraversalEngine::PublicURLRequests && m_engine != nullptr)
        {
            ++m_sent;
            m_engine->SendEchoRequest();
            SetWaiting(NATTraversalEngine::PublicURLInterval);
            return;
        }
        context->SetFailure(Result(uint32_t(0x80010004u)));
        Finish();
    }
    // From the message processing, under the core lock.
    void Signal()
    {
        CallContextRegister* calls = CallContextRegister::GetCurrent();
        if (calls != nullptr && calls->Find(m_callId) != nullptr)
            m_answered = true;
    }
    uint32_t GetSentCount() const { return m_sent; }

private:
    void Finish() { Job::Complete(); }

    uint32_t m_callId;
    NATTraversalEngine* m_engine;
    bool m_answered = false;
    uint32_t m_sent = 0;
};

// Polls the probes of a connectivity test until every candidate has a round trip.
class JobWaitForProbes : public Job
{
public:
    // The engine and the candidate set are held as plain pointers, so both have to outlive the
    // job.
    JobWaitForProbes(uint32_t callId, NATTraversalEngine* engine, ConnectivityCandidateSet* candidates, Time deadline)
        : Job("JobWaitForProbes"), m_callId(callId), m_engine(engine), m_candidates(candidates), m_deadline(deadline)
    {
    }
    void Execute() override
    {
        CallContextRegister* calls = CallContextRegister::GetCurrent();
        CallContext* context = calls != nullptr ? calls->Find(m_callId) : nullptr;
        if (context == nullptr)
            return;
        // Refreshed before the deadline is looked at, so round trips that arrived since the last
        // poll still win over a time-out. An empty set succeeds on the first run.
        m_candidates->Refresh(*m_engine);
        if (m_candidates->EveryCandidateAnswered())
        {
            context->SetSuccess(Result(Result::Success));
            return;
        }
        // A null deadline (infinite time-out) never passes.
        if (m_deadline.IsNull() || Now() < m_deadline.GetValue())
        {
            SetWaiting(NATTraversalEngine::WaitForProbesPoll);
            return;
        }
        context->SetFailure(Result(uint32_t(0x8001000Bu)));
    }

private:
    uint32_t m_callId;
    NATTraversalEngine* m_engine;
    ConnectivityCandidateSet* m_candidates;
    Time m_deadline;
};

// Takes over the caller's use of the job: a refused job is released here, and the caller must not
// touch the pointer after false.
bool QueueJob(Job* job)
{
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (scheduler != nullptr && scheduler->Queue(job))
        return true;
    job->Release();
    return false;
}
}  // namespace

bool URLProbe::IsSamePeer(const StationURL& other) const
{
    // The port is not compared: a NAT may send from another port than the one probed, and
    // UpdateProbe then stores the new one in the same probe.
    return url.GetAddress() == other.GetAddress() && url.GetCVConnectionID() == other.GetCVConnectionID();
}

void NATRelayInterface::ProbeRequested(const StationURL& url)
{
    // Started without the report flag, so Service probes the URL without asking the relay to have
    // the peer probe back.
    if (m_engine != nullptr)
        m_engine->StartProbe(url, false);
}

bool CVNATEcho::BuildEchoRequest(const Buffer& payload, Buffer* out, StationURL* server)
{
    Buffer* body = new Buffer(payload.GetLength());
    body->WriteAt(payload.GetContent(), payload.GetLength());
    PacketOut* packet = new PacketOut(nullptr, PacketType::USER, 0, body);
    body->Release();
    // The stream type fills the high four bits and the id the low four: 7 and 1 give 0x71. The
    // request goes from echo stream to echo stream, so both ends carry the same byte.
    packet->m_source = uint8_t((EchoStreamType << 4) | EchoStreamId);
    packet->m_destination = packet->m_source;
    ByteStream stream(out);
    const bool written = packet->Serialize(stream);
    packet->Release();
    *server = m_server;
    return written;
}

void CVNATEcho::SetServer(const StationURL& url)
{
    // The address as a number: an all-zero one (no server) needs no name lookup.
    StationURL server("udp:/");
    server.SetInetAddress(url.GetInetAddress());
    m_server = server;
}

NATTraversalEngine::NATTraversalEngine(RootTransport* transport) : m_transport(transport) {}

NATTraversalEngine::~NATTraversalEngine()
{
    {
        ScopedCS hold(Core::GetCoreLock());
        // The job may outlive the engine; detached, it neither sends through it nor calls back
        // from its destructor.
        if (m_publicURLJob != nullptr)
            static_cast<JobGetPublicURL*>(m_publicURLJob)->Detach();
        m_publicURLJob = nullptr;
    }
    delete m_stream;
}

bool NATTraversalEngine::AddProbes(const StationURLList& urls)
{
    if (m_relay == nullptr)
        return false;
    for (const StationURL& url : urls)
        AddProbe(url);
    return true;
}

bool NATTraversalEngine::AddProbe(const StationURL& url)
{
    if (m_relay == nullptr || url.GetCVConnectionID() == 0)
        return false;
    StartProbe(url, true);
    return true;
}

// The caller holds m_probeLock and uses the pointer only under it, since Service erases probes and
// StartProbe adds them.
URLProbe* NATTraversalEngine::FindProbe(const StationURL& url)
{
    for (URLProbe& probe : m_probes)
        if (probe.IsSamePeer(url))
            return &probe;
    return nullptr;
}

const URLProbe* NATTraversalEngine::FindProbe(const StationURL& url) const
{
    for (const URLProbe& probe : m_probes)
        if (probe.IsSamePeer(url))
            return &probe;
    return nullptr;
}

bool NATTraversalEngine::StartProbe(const StationURL& url, bool report)
{
    if (m_relay == nullptr)
        return false;
    ScopedCS hold(m_probeLock);
    const uint64_t expiry = Now() + ProbeLifetime;
    // A known peer keeps its round trip, learnt port and report flag, and only its expiry moves.
    if (URLProbe* probe = FindProbe(url))
    {
        probe->expiry = Time(expiry);
        return false;
    }
    URLProbe probe;
    probe.url = url;
    probe.expiry = Time(expiry);
    probe.report = report ? 1 : 0;
    m_probes.push_back(probe);
    return true;
}

bool NATTraversalEngine::GetProbeURL(const StationURL& url, StationURL* out) const
{
    ScopedCS hold(m_probeLock);
    const URLProbe* probe = FindProbe(url);
    // False also when the stored URL equals the one asked for, so true means that there is a
    // different URL to use.
    if (probe == nullptr || strcmp(probe->url.CStr(), url.CStr()) == 0)
        return false;
    *out = probe->url;
    return true;
}

int32_t NATTraversalEngine::GetProbeRoundTrip(const StationURL& url) const
{
    ScopedCS hold(m_probeLock);
    const URLProbe* probe = FindProbe(url);
    return probe != nullptr ? probe->roundTrip : -1;
}

uint32_t NATTraversalEngine::GetPingTime(const StationURL& url) const
{
    // An unknown round trip of -1 comes out as 4294967295, which compares as slower than any real
    // one.
    return uint32_t(GetProbeRoundTrip(url));
}

bool NATTraversalEngine::GetTranslatedURL(const StationURL& url, StationURL* out) const
{
    return GetProbeURL(url, out);
}

std::vector<URLProbe> NATTraversalEngine::GetProbes() const
{
    ScopedCS hold(m_probeLock);
    return std::vector<URLProbe>(m_probes.begin(), m_probes.end());
}

void NATTraversalEngine::Service()
{
    // The core lock first, as the message processing takes them: the relay's calls need it.
    ScopedCS core(Core::GetCoreLock());
    const uint64_t now = Now();
    if (now <= m_nextService.GetValue())
        return;
    m_nextService = Time(now + ServiceInterval);
    ScopedCS hold(m_probeLock);
    StationURLList reportPRUDP;
    StationURLList reportUDP;
    const uint32_t localId = GetLocalConnectionID();
    for (auto it = m_probes.begin(); it != m_probes.end();)
    {
        URLProbe& probe = *it;
        // A new probe is first reported through the relay and sends nothing in this pass; the flag
        // is cleared, so its requests start with the next one.
        if (probe.report != 0 && probe.url.GetCVConnectionID() != 0)
        {
            const int32_t type = probe.url.GetURLType();
            if (type == PRUDPURLType)
                reportPRUDP.push_back(probe.url);
            else if (type == UDPURLType)
                reportUDP.push_back(probe.url);
            probe.report = 0;
            ++it;
            continue;
        }
        if (probe.expiry.GetValue() >= now)
        {
            // Without a round trip the probe sends one request per pass up to the limit; with one,
            // it sends again only after the peer has been silent for longer than ReprobeInterval.
            const bool due = probe.roundTrip == -1 ? probe.sent < UnansweredRequests
                                                   : now - probe.lastHeard.GetValue() > ReprobeInterval;
            // With no connection id of its own the engine sends nothing and does not count the
            // try, as ProcessMessage on the other side drops an id of 0.
            if (due && localId != 0)
            {
                SendProbeMessage(ProbeRequest, probe.url, now);
                ++probe.sent;
            }
            ++it;
            continue;
        }
        it = m_probes.erase(it);
    }
    if (m_relay != nullptr)
    {
        if (!reportPRUDP.empty())
            m_relay->RequestPeerProbes(reportPRUDP);
        if (m_hostAdapter != nullptr && !reportUDP.empty())
            m_relay->RequestPeerProbesFromURL(reportUDP, m_hostAdapter->GetURL());
    }
}

void NATTraversalEngine::SendProbeMessage(uint8_t kind, const StationURL& url, uint64_t time)
{
    uint8_t message[ProbeMessageSize];
    // Layout: kind at byte 0, the sender's connection id at 1 to 4, the time at 5 to 12, 13 bytes
    // in all.
    message[0] = kind;
    PutLE(message + 1, GetLocalConnectionID(), 4);
    PutLE(message + 5, time, 8);
    // UDP URLs travel on the host program's socket, with its header; the others go through the NAT
    // stream to the same stream of the peer.
    if (url.GetURLType() == UDPURLType)
    {
        if (m_hostAdapter != nullptr)
            m_hostAdapter->SendMessage(url, message, ProbeMessageSize);
        return;
    }
    StationURL to(url);
    to.SetStreamType(int32_t(NATStreamType));
    to.SetStreamID(NATStreamId);
    SendOnStream(to, message, ProbeMessageSize);
}

bool NATTraversalEngine::SendOnStream(const StationURL& to, const uint8_t* data, uint32_t length)
{
    if (m_stream == nullptr)
        return false;
    Buffer* payload = new Buffer(length);
    payload->WriteAt(data, length);
    const bool sent = m_stream->SendUserPacket(to, payload, 0);
    payload->Release();
    return sent;
}

void NATTraversalEngine::UpdateProbe(const StationURL& sender, bool timed, uint64_t time)
{
    // The caller holds m_probeLock. A sender without a probe is ignored, so messages from
    // strangers never add to the list.
    URLProbe* probe = FindProbe(sender);
    if (probe == nullptr)
        return;
    const uint64_t now = Now();
    // The port the message really came from replaces the probed one; GetProbeURL hands it out as
    // the learnt URL.
    probe->url.SetPort(sender.GetPort());
    probe->lastHeard = Time(now);
    // The time is this station's own clock, sent in the request and returned in the reply: 1000
    // back at 1045 gives 45. The mask keeps the result from turning negative, which would read as
    // unknown, and a time ahead of now gives 0.
    if (timed)
        probe->roundTrip = time <= now ? int32_t(uint32_t(now - time) & 0x7FFFFFFFu) : 0;
}

void NATTraversalEngine::ProcessMessage(const StationURL& sender, const uint8_t* data, uint32_t length)
{
    ScopedCS core(Core::GetCoreLock());
    m_lastSender = sender.CStr();
    m_receivedBytes.fetch_add(length);
    m_received.fetch_add(1);
    if (data == nullptr || length < 2)
        return;
    const uint8_t kind = data[0];
    if (kind == ProbeRequest || kind == ProbeReply)
    {
        if (length < ProbeMessageSize)
            return;
        const uint32_t peerId = uint32_t(GetLE(data + 1, 4));
        const uint64_t time = GetLE(data + 5, 8);
        if (peerId == 0)
            return;
        ScopedCS hold(m_probeLock);
        StationURL peer(sender);
        // FindProbe matches on the connection id, which comes from the message and replaces
        // whatever the sender's URL held.
        peer.SetCVConnectionID(int32_t(peerId));
        if (kind == ProbeRequest)
        {
            // A request shows that the peer can be heard and on which port, but its time is from
            // the peer's clock, so no round trip is taken. The reply returns that time unchanged
            // for the peer to measure.
            UpdateProbe(peer, false, 0);
            if (GetLocalConnectionID() != 0)
                SendProbeMessage(ProbeReply, peer, time);
        }
        else
            UpdateProbe(peer, true, time);
        return;
    }
    // An echo answer counts only while a job waits for it and only from the server that the last
    // request was built for.
    if (kind != EchoAnswer || m_publicURLJob == nullptr || !IsEchoServer(sender))
        return;
    // The URL text must end with its zero byte inside the message.
    const char* text = reinterpret_cast<const char*>(data + 1);
    const void* end = memchr(text, 0, length - 1);
    if (end == nullptr)
        return;
    StationURL url(text);
    if (!url.IsValid())
        return;
    // The echo server's text holds an address and port only, so the connection id is added here.
    url.SetCVConnectionID(int32_t(GetLocalConnectionID()));
    if (m_hostAdapter != nullptr)
        m_hostAdapter->GetURL() = url;
    static_cast<JobGetPublicURL*>(m_publicURLJob)->Signal();
}

bool NATTraversalEngine::IsEchoServer(const StationURL& sender) const
{
    return sender.GetAddress() == m_echoServer.GetAddress() && sender.GetPort() == m_echoServer.GetPort();
}

bool NATTraversalEngine::AttachRelay(NATRelayInterface* relay)
{
    ScopedCS core(Core::GetCoreLock());
    if (m_relay != nullptr || relay == nullptr)
        return false;
    m_relay = relay;
    relay->SetEngine(this);
    if (m_transport != nullptr && m_stream == nullptr)
        m_stream = new ("NATTraversalStream", 0) NATTraversalStream(this, m_transport);
    m_nextService = Time(Now() + ServiceInterval);
    return true;
}

bool NATTraversalEngine::DetachRelay()
{
    HighLevelStream* stream = nullptr;
    {
        ScopedCS core(Core::GetCoreLock());
        if (m_relay == nullptr)
            return false;
        m_relay->SetEngine(nullptr);
        m_relay = nullptr;
        // The pointer is cleared under the lock and the stream deleted after it, so SendOnStream,
        // which runs under the core lock, sees either a whole stream or none.
        stream = m_stream;
        m_stream = nullptr;
    }
    delete stream;
    return true;
}

bool NATTraversalEngine::SetEcho(NATEchoInterface* echo)
{
    ScopedCS core(Core::GetCoreLock());
    if (m_echo != nullptr || echo == nullptr)
        return false;
    m_echo = echo;
    return true;
}

bool NATTraversalEngine::ClearEcho()
{
    ScopedCS core(Core::GetCoreLock());
    if (m_echo == nullptr)
        return false;
    m_echo = nullptr;
    return true;
}

bool NATTraversalEngine::SetHostAdapter(int32_t urlType, NATTransportAdapter* adapter)
{
    ScopedCS core(Core::GetCoreLock());
    if (urlType != UDPURLType || m_hostAdapter != nullptr || adapter == nullptr)
        return false;
    m_hostAdapter = adapter;
    return true;
}

bool NATTraversalEngine::ClearHostAdapter(int32_t urlType)
{
    ScopedCS core(Core::GetCoreLock());
    if (urlType != UDPURLType || m_hostAdapter == nullptr)
        return false;
    m_hostAdapter = nullptr;
    return true;
}

bool NATTraversalEngine::GetURL(int32_t kind, StationURL* out) const
{
    if (kind == UDPURLType)
    {
        ScopedCS core(Core::GetCoreLock());
        if (m_hostAdapter == nullptr)
            return false;
        *out = m_hostAdapter->GetURL();
        return true;
    }
    if (kind != PRUDPURLType)
        return false;
    Network* network = Network::GetInstance();
    if (network == nullptr)
        return false;
    StationURLList locals;
    network->GetLocalURLs(locals);
    for (const StationURL& url : locals)
        if ((url.GetType() & 2) != 0)
        {
            *out = url;
            return true;
        }
    return false;
}

bool NATTraversalEngine::RequestPublicURL(CallContext* context, int32_t kind)
{
    ScopedCS core(Core::GetCoreLock());
    // One request at a time, since the engine keeps a single job pointer; and the host adapter has
    // to be set, because the request leaves by its socket and the answer is stored in its URL.
    if (context == nullptr || m_publicURLJob != nullptr || kind != UDPURLType || m_hostAdapter == nullptr)
        return false;
    if (!context->Start())
        return false;
    JobGetPublicURL* job = new ("JobGetPublicURL", 0) JobGetPublicURL(context->GetCallId(), this);
    // Set before queueing; a job that the queue refuses clears the pointer again from its
    // destructor.
    m_publicURLJob = job;
    if (!QueueJob(job))
    {
        context->SetFailure(Result(Result::Failure));
        return false;
    }
    return true;
}

void NATTraversalEngine::SendEchoRequest()
{
    if (m_echo == nullptr)
        return;
    // The echo server returns the payload followed by the URL text. With a 4-byte header the
    // answer starts with those 4 bytes, the host removes them, and ProcessMessage finds the kind
    // at byte 0 and the text at byte 1.
    Buffer payload;
    const uint8_t* header = nullptr;
    uint32_t headerLength = 0;
    if (m_hostAdapter != nullptr && m_hostAdapter->GetHeader(&header, &headerLength) && header != nullptr)
        payload.WriteAt(header, headerLength);
    const uint8_t kind = EchoAnswer;
    payload.WriteAt(&kind, 1);
    Buffer request;
    StationURL server;
    if (!m_echo->BuildEchoRequest(payload, &request, &server))
        return;
    m_echoServer = server;
    // Send and not SendMessage: a header in front would push the packet away from the start of the
    // datagram, so it travels inside the payload instead.
    if (server.GetURLType() == UDPURLType && m_hostAdapter != nullptr)
        m_hostAdapter->Send(server, request.GetContent(), request.GetLength());
}

void NATTraversalEngine::ForgetPublicURLJob(Job* job)
{
    // Compared first, so a job that is destroyed late cannot clear the pointer to a newer one.
    if (m_publicURLJob == job)
        m_publicURLJob = nullptr;
}

bool NATTraversalEngine::RunConnectivityTest(CallContext* context, ConnectivityCandidateSet* candidates, int32_t timeout)
{
    ScopedCS core(Core::GetCoreLock());
    if (context == nullptr || candidates == nullptr)
        return false;
    Network* network = Network::GetInstance();
    for (ConnectivityCandidate& candidate : candidates->candidates)
    {
        if (network != nullptr)
            network->FilterURLs(candidate.urls);
        AddProbes(candidate.urls);
    }
    // The probes are added before the context starts; if the start fails they stay in the list
    // until they expire.
    if (!context->Start())
        return false;
    if (!QueueJob(new ("JobWaitForProbes", 0) JobWaitForProbes(context->GetCallId(), this, candidates,
                                                                Time::DeadlineFromTimeout(timeout))))
    {
        context->SetFailure(Result(Result::Failure));
        return false;
    }
    return true;
}

String NATTraversalEngine::GetLastSender() const
{
    // Copied under the core lock, as ProcessMessage rewrites the text under it.
    ScopedCS hold(Core::GetCoreLock());
    return m_lastSender;
}
}  // namespace Ostrel
