/*
 * Runs the connect handshake's key agreement on a worker thread, and seals and opens command
 * blocks with the resulting keys. A handshake call stores its input in the session, moves it to a
 * busy state and queues a job; the worker fills in keys, publishes the next state and queues a
 * response, which ProcessResponses turns into an outgoing command or a finished connect. The
 * session's state decides which thread may use its key and command fields, so it is set before a
 * job is queued and written last by the worker. Responses carry a session address and a job
 * number, and both must still match before the session is used. Start must come before the
 * handshake calls, and ProcessResponses must be called repeatedly for the handshake to advance.
 */
#include "RUDP_SecureSession.h"

#include "RUDP_Host.h"
#include "SY_EventQueue.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

#include <sodium.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kQueueDepth = 64;

// One instance serves all sessions. A non-null thread is what marks the worker as running, for
// Start, Stop and Post alike.
struct Worker
{
    syEventQueue* jobs = nullptr;
    syEventQueue* responses = nullptr;
    syThread* thread = nullptr;
    std::atomic<bool> stop{false};
    // Posted by the main thread; answered by the worker once its response is in the queue.
    std::atomic<uint32_t> posted{0};
    // Raised after the response is pushed, so once it equals posted, the responses to all those
    // jobs have been handed to the queue.
    std::atomic<uint32_t> answered{0};
    // Main thread only.
    int outstanding = 0;
    // Counts responses that led to no handshake step: stale ones, cancelled or refused jobs, and
    // those drained by DiscardResponses.
    uint32_t dropped = 0;
};

Worker s_worker;
// Starts at 1 because a session's job value of 0 means that it waits for no response.
std::atomic<uint64_t> s_nextJob{1};
std::atomic<void (*)(RudpSecureSession*, int)> s_jobHook{nullptr};
// Sessions alive: a response names its session by address, which is looked up here first.
std::vector<RudpSecureSession*>& LiveSessions()
{
    static std::vector<RudpSecureSession*> sessions;
    return sessions;
}

void SecureLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SecureLog(const char* format, ...)
{
    // Longer messages are cut to 255 characters plus the terminator. The finished text is passed
    // on through "%s", so a percent sign in it is not read as a format again.
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    crLog_ToChannelFile("trace_secure", "%s", line);
}

// True for the states in which a job is queued or running and the worker may write the session.
// KEY_SENT and RESPONDER_READY are not among them: there the session waits for the peer, not for
// the worker.
bool IsBusy(int32_t state)
{
    return state == RUDP_SECURE_INITIATING || state == RUDP_SECURE_RESPONDING || state == RUDP_SECURE_COMPLETING;
}

// Packs a job or response into 32-bit words, low half first: the address in words 2 and 3, the job
// number in 4 and 5, the type in 6. Job 0x100000002 gives word 4 = 2 and word 5 = 1. ReadEvent
// must use the same layout; it casts the type back to a signed value, so that JOB_STOP (-1)
// survives the trip.
syQueueEvent MakeEvent(RudpSecureSession* session, uint64_t job, int32_t type)
{
    syQueueEvent event = {};
    event.port = nullptr;
    const uint64_t address = reinterpret_cast<uint64_t>(session);
    event.SetWord(2, uint32_t(address));
    event.SetWord(3, uint32_t(address >> 32));
    event.SetWord(4, uint32_t(job));
    event.SetWord(5, uint32_t(job >> 32));
    event.SetWord(6, uint32_t(type));
    return event;
}

void ReadEvent(const syQueueEvent& event, RudpSecureSession** session, uint64_t* job, int32_t* type)
{
    *session = reinterpret_cast<RudpSecureSession*>(uint64_t(event.GetWord(2)) | (uint64_t(event.GetWord(3)) << 32));
    *job = uint64_t(event.GetWord(4)) | (uint64_t(event.GetWord(5)) << 32);
    *type = int32_t(event.GetWord(6));
}

// The field is wider than the key, and the rest must be zero: RudpSecureSession_AcceptsKey refuses
// a field with any other byte after the key.
void WriteKeyField(uint8_t* field, const uint8_t* key)
{
    std::memset(field, 0, RUDP_PROTOCOL_PUBLIC_KEY_SIZE);
    std::memcpy(field, key, RUDP_SECURE_KEY_SIZE);
}

uint32_t ElapsedMicroseconds(std::chrono::steady_clock::time_point start)
{
    return uint32_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

// One job on the worker thread. The session's state is the last thing written: after it the main
// thread owns the session again.
void RunJob(RudpSecureSession* session, int32_t type)
{
    // The hook runs before the cancel flag is read, so a cancel raised while the hook is still
    // running makes the job skip its key work.
    if (auto hook = s_jobHook.load())
        hook(session, type);
    // A cancelled job still runs to the end of this function, because Reset waits for the state
    // written there.
    bool ok = session->cancel.load() == 0;
    int32_t next = RUDP_SECURE_IDLE;
    const auto start = std::chrono::steady_clock::now();
    switch (type)
    {
    case RUDP_SECURE_JOB_INITIATE:
        SecureLog("Initiating session security.\n");
        if (ok)
        {
            // A new pair is made for each handshake. The secret half stays in the session, since
            // the COMPLETE job needs it once the peer's key has arrived; only the public half goes
            // into the command.
            crypto_kx_keypair(session->publicKey, session->secretKey);
            WriteKeyField(session->pendingCommand.publicKey, session->publicKey);
            SecureLog("Key pair took %u us\n", ElapsedMicroseconds(start));
        }
        next = RUDP_SECURE_KEY_SENT;
        break;
    case RUDP_SECURE_JOB_RESPOND:
        SecureLog("Received public key from connecting peer, sending our public key.\n");
        if (ok)
        {
            crypto_kx_keypair(session->publicKey, session->secretKey);
            // The answering side takes the server role and the connecting side the client role.
            // This crosses the keys: what one side derives as its receive key is the other's send
            // key. The call fails when the peer's public key is unacceptable, and the session then
            // returns to idle.
            ok = crypto_kx_server_session_keys(session->receiveKey, session->sendKey, session->publicKey,
                                               session->secretKey, session->receivedCommand.publicKey) == 0;
            WriteKeyField(session->pendingCommand.publicKey, session->publicKey);
            SecureLog("Key agreement took %u us\n", ElapsedMicroseconds(start));
        }
        next = RUDP_SECURE_RESPONDER_READY;
        break;
    case RUDP_SECURE_JOB_COMPLETE:
        SecureLog("Received public key from remote peer.\n");
        if (ok)
        {
            // Uses the key pair left by the INITIATE job, so the session must not have been reset
            // between the two jobs.
            ok = crypto_kx_client_session_keys(session->receiveKey, session->sendKey, session->publicKey,
                                               session->secretKey, session->receivedCommand.publicKey) == 0;
            SecureLog("Key agreement took %u us\n", ElapsedMicroseconds(start));
            if (ok)
                SecureLog("Session is secured.\n");
        }
        next = RUDP_SECURE_SECURED;
        break;
    default:
        ok = false;
        break;
    }
    // Cancelled or refused: back to idle, and the handshake goes no further.
    session->state.store(ok && session->cancel.load() == 0 ? next : RUDP_SECURE_IDLE, std::memory_order_release);
}

uint64_t WorkerBody(uint64_t)
{
    while (!s_worker.stop.load())
    {
        syQueueEvent event;
        // Nothing was received, so the event holds no job and must not be read.
        if (syEventQueue_Receive(s_worker.jobs, &event, 1) <= 0)
            continue;
        RudpSecureSession* session = nullptr;
        uint64_t job = 0;
        int32_t type = 0;
        ReadEvent(event, &session, &job, &type);
        if (type == RUDP_SECURE_JOB_STOP)
            break;
        RunJob(session, type);
        // The response is built from the address alone. After RunJob has published the state, the
        // main thread may already have deleted the session, so it must not be dereferenced here.
        const syQueueEvent response = MakeEvent(session, job, type);
        syEventQueue_PushBack(s_worker.responses, &response);
        s_worker.answered.fetch_add(1);
    }
    return 0;
}

// Queues a job for a session that the caller has already moved to a busy state. On false nothing
// was queued, and the caller must restore the earlier state, or Reset would wait for a job that
// does not exist.
bool Post(RudpSecureSession* session, int32_t type)
{
    if (!s_worker.thread)
    {
        crLog_Error("RudpSecureSessionWorker: no worker; the handshake of peer %d stays unsent\n",
                    session->peer ? int(session->peer->incomingPeerID) : -1);
        return false;
    }
    // All bookkeeping comes before the push, because the worker may take and finish the job at
    // once. A cancel flag cleared after the push could wipe out a later request or leave an old
    // one in force for this job.
    session->cancel.store(0);
    session->job = s_nextJob.fetch_add(1);
    ++s_worker.outstanding;
    s_worker.posted.fetch_add(1);
    const syQueueEvent event = MakeEvent(session, session->job, type);
    syEventQueue_PushBack(s_worker.jobs, &event);
    return true;
}

void FreeHeldAcknowledgement(RudpSecureSession* session)
{
    if (session->heldAcknowledgement)
        rudp_delete(session->heldAcknowledgement);
    session->heldAcknowledgement = nullptr;
}

// The response's session when it is alive and still waiting for this job.
RudpSecureSession* Current(RudpSecureSession* session, uint64_t job)
{
    const std::vector<RudpSecureSession*>& live = LiveSessions();
    // The list is searched first, since the address may belong to a freed session and must not be
    // read until it is found. The job number then catches a new session allocated at the same
    // address, or the same one after a reset: a response for job 5 does not match a session whose
    // job is 0 or 9.
    if (std::find(live.begin(), live.end(), session) == live.end() || session->job != job)
        return nullptr;
    return session;
}

// Puts the counter, low byte first, into the first 8 bytes of the 12-byte nonce and leaves the
// rest zero; counter 258 gives 02 01 00 and so on. Seal and Open must build it identically, or no
// tag would verify.
void PutNonce(uint8_t* nonce, uint64_t counter)
{
    std::memset(nonce, 0, crypto_aead_chacha20poly1305_IETF_NPUBBYTES);
    for (int i = 0; i < 8; ++i)
        nonce[i] = uint8_t(counter >> (8 * i));
}

// Header and trailer side by side: the associated data of a block.
size_t AssociatedData(uint8_t* out, const uint8_t* header, size_t headerLength, const uint8_t* trailer,
                      size_t trailerLength)
{
    std::memcpy(out, header, headerLength);
    if (trailerLength)
        std::memcpy(out + headerLength, trailer, trailerLength);
    return headerLength + trailerLength;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Sessions

RudpSecureSession* RudpSecureSession_Create(RudpPeer* peer)
{
    RudpSecureSession* session = rudp_new<RudpSecureSession>();
    session->peer = peer;
    LiveSessions().push_back(session);
    return session;
}

void RudpSecureSession_Delete(RudpSecureSession* session)
{
    if (!session)
        return;
    // Must come before the session leaves the list and is freed: Reset waits until the worker has
    // finished with it.
    RudpSecureSession_Reset(session);
    std::vector<RudpSecureSession*>& live = LiveSessions();
    live.erase(std::remove(live.begin(), live.end(), session), live.end());
    // The list's storage came from the pool current at the first session (the network's): it goes
    // with the last session, so that the pool is empty when the network shuts down.
    if (live.empty())
        std::vector<RudpSecureSession*>().swap(live);
    rudp_delete(session);
}

// Returns the session to its starting values but keeps its peer, so the same connection can begin
// another handshake. It can block the caller for as long as the job takes, including the time it
// spends in the queue behind others.
void RudpSecureSession_Reset(RudpSecureSession* session)
{
    if (!session)
        return;
    if (IsBusy(session->state.load(std::memory_order_acquire)))
    {
        session->cancel.store(1);
        // Ends because RunJob finishes by storing a state that is not busy, whether the job
        // succeeded, failed or was cancelled. Clearing the fields earlier would race with the
        // worker writing keys into them.
        while (IsBusy(session->state.load(std::memory_order_acquire)))
            syThread_Sleep(1);
    }
    sodium_memzero(session->publicKey, sizeof(session->publicKey));
    sodium_memzero(session->secretKey, sizeof(session->secretKey));
    sodium_memzero(session->receiveKey, sizeof(session->receiveKey));
    sodium_memzero(session->sendKey, sizeof(session->sendKey));
    session->host = nullptr;
    FreeHeldAcknowledgement(session);
    session->receivedCommand = rudpProtocolCommand();
    session->pendingCommand = rudpProtocolCommand();
    // With 0 here, a response still in the queue no longer matches this session and is dropped.
    session->job = 0;
    // The counters can restart only because the keys were wiped above: using a counter twice under
    // one send key would repeat a nonce, which breaks ChaCha20-Poly1305.
    session->sendCounter = 0;
    session->receiveHighest = 0;
    session->receiveWindow = 0;
    session->cancel.store(0);
    session->state.store(RUDP_SECURE_IDLE, std::memory_order_release);
}

void RudpSecureSession_Secure(RudpSecureSession* session)
{
    // Other states are left alone, so a repeated acknowledgement changes nothing and a session
    // without keys cannot become secured this way.
    if (session->state.load(std::memory_order_acquire) != RUDP_SECURE_RESPONDER_READY)
        return;
    SecureLog("Session is secured.\n");
    session->state.store(RUDP_SECURE_SECURED, std::memory_order_release);
}

bool RudpSecureSession_AcceptsKey(const uint8_t* keyField)
{
    for (size_t i = RUDP_SECURE_KEY_SIZE; i < RUDP_PROTOCOL_PUBLIC_KEY_SIZE; ++i)
        if (keyField[i] != 0)
            return false;
    // libsodium refuses a key whose product with any scalar is zero (a point of small order).
    static const uint8_t probe[crypto_scalarmult_SCALARBYTES] = {
        0x4b, 0x66, 0xe9, 0xd4, 0xd1, 0xb4, 0x67, 0x3c, 0x5a, 0xd2, 0x26, 0x91, 0x95, 0x7d, 0x6a, 0xf5,
        0xc1, 0x1b, 0x64, 0x21, 0xe0, 0xea, 0x01, 0xd4, 0x2c, 0xa4, 0x16, 0x9e, 0x79, 0x18, 0xba, 0x0d};
    uint8_t product[crypto_scalarmult_BYTES];
    // Only the return code matters; the product is discarded. A fixed scalar is enough, since a
    // small-order point gives zero with any clamped scalar, so the session's own secret is not
    // needed.
    const bool accepted = crypto_scalarmult(product, probe, keyField) == 0;
    sodium_memzero(product, sizeof(product));
    return accepted;
}

int RudpSecureSession_Seal(RudpSecureSession* session, const uint8_t* header, size_t headerLength,
                           const uint8_t* commands, size_t commandLength, const uint8_t* trailer,
                           size_t trailerLength, uint8_t* out)
{
    if (session->state.load(std::memory_order_acquire) != RUDP_SECURE_SECURED)
        return -1;
    uint8_t ad[RUDP_PROTOCOL_RECEIVE_BUFFER * 2];
    if (headerLength + trailerLength > sizeof(ad))
        return -1;
    const size_t adLength = AssociatedData(ad, header, headerLength, trailer, trailerLength);
    // Taken after the checks, so a refused call uses up no counter. The first block gets 1, which
    // lets Open treat 0 as invalid.
    const uint64_t counter = ++session->sendCounter;
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(counter >> (8 * i));
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    PutNonce(nonce, counter);
    unsigned long long sealedLength = 0;
    // Writes commandLength + 16 bytes after the 8-byte counter. Header and trailer are
    // authenticated but not encrypted, so the receiver must pass exactly the same bytes to Open.
    crypto_aead_chacha20poly1305_ietf_encrypt(out + RUDP_SECURE_COUNTER_SIZE, &sealedLength, commands, commandLength,
                                              ad, adLength, nullptr, nonce, session->sendKey);
    return 0;
}

int RudpSecureSession_Open(RudpSecureSession* session, const uint8_t* header, size_t headerLength,
                           const uint8_t* block, size_t blockLength, const uint8_t* trailer, size_t trailerLength,
                           uint8_t* out, bool* replayed)
{
    *replayed = false;
    const int32_t state = session->state.load(std::memory_order_acquire);
    // RESPONDER_READY is accepted as well because the connecting side may seal as soon as it has
    // its keys, before this side has moved to SECURED. The length check keeps the counter read and
    // the subtraction below within the block; a block of exactly 24 bytes carries no commands and
    // gives 0.
    if ((state != RUDP_SECURE_RESPONDER_READY && state != RUDP_SECURE_SECURED) || blockLength < RUDP_SECURE_OVERHEAD)
        return -1;
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i)
        counter |= uint64_t(block[i]) << (8 * i);
    if (counter == 0)
        return -1;
    if (counter <= session->receiveHighest)
    {
        const uint64_t behind = session->receiveHighest - counter;
        // Bit n of the window stands for the counter n below the highest. With a highest of 100,
        // counter 97 tests bit 3, 37 tests bit 63, and 36 is refused as too old. Testing the
        // distance first also keeps the shift below 64, beyond which it would be undefined.
        if (behind >= RUDP_SECURE_REPLAY_WINDOW || (session->receiveWindow & (uint64_t(1) << behind)))
        {
            *replayed = true;
            return -1;
        }
    }
    uint8_t ad[RUDP_PROTOCOL_RECEIVE_BUFFER * 2];
    if (headerLength + trailerLength > sizeof(ad))
        return -1;
    const size_t adLength = AssociatedData(ad, header, headerLength, trailer, trailerLength);
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    PutNonce(nonce, counter);
    unsigned long long plainLength = 0;
    // The tag is checked with the receive key over the sealed commands, header and trailer. On
    // failure the function returns before the window is touched, so a forged high counter cannot
    // push genuine blocks out of it.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(out, &plainLength, nullptr, block + RUDP_SECURE_COUNTER_SIZE,
                                                  blockLength - RUDP_SECURE_COUNTER_SIZE, ad, adLength, nonce,
                                                  session->receiveKey) != 0)
        return -1;
    // Only a block that opened moves the window.
    if (counter > session->receiveHighest)
    {
        const uint64_t shift = counter - session->receiveHighest;
        // Going from highest 10 to 13 shifts the window by 3, so the bit for 10 moves from
        // position 0 to 3, and bit 0 is then set for 13. A jump of 64 or more leaves no earlier
        // counter in range and clears the window instead of shifting too far.
        session->receiveWindow = shift >= RUDP_SECURE_REPLAY_WINDOW ? 0 : session->receiveWindow << shift;
        session->receiveWindow |= 1;
        session->receiveHighest = counter;
    }
    else
        session->receiveWindow |= uint64_t(1) << (session->receiveHighest - counter);
    return int(plainLength);
}

// ---------------------------------------------------------------------------------------------
// Worker

bool RudpSecureSessionWorker_Start()
{
    // A second call is harmless: it keeps the running worker, its queues and its counts.
    if (s_worker.thread)
        return true;
    // libsodium returns 1 when it was already initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
    {
        crLog_Error("RudpSecureSessionWorker_Start: libsodium could not start\n");
        return false;
    }
    // Queues and counters are set up before the thread, whose loop uses them from its first pass.
    s_worker.jobs = syEventQueue_Create("RudpSecureSessionJobQueue", kQueueDepth);
    s_worker.responses = syEventQueue_Create("RudpSecureSessionResponseQueue", kQueueDepth);
    s_worker.stop.store(false);
    s_worker.outstanding = 0;
    s_worker.posted.store(0);
    s_worker.answered.store(0);
    s_worker.thread = syThread_NewDefault(&WorkerBody, 0, 0, -1, "RudpSecureSessionWorkerThread");
    return true;
}

void RudpSecureSessionWorker_Stop()
{
    if (!s_worker.thread)
        return;
    // The stop job wakes a worker that is blocked waiting on the job queue.
    const syQueueEvent stop = MakeEvent(nullptr, 0, RUDP_SECURE_JOB_STOP);
    syEventQueue_PushBack(s_worker.jobs, &stop);
    syThread_Destroy(s_worker.thread);
    s_worker.thread = nullptr;
    // Runs while the response queue still exists, as it needs the queue to release the
    // acknowledgements held for unprocessed responses. The thread is already null, so Post refuses
    // new jobs from here on.
    RudpSecureSessionWorker_DiscardResponses();
    syEventQueue_Destroy(s_worker.jobs);
    syEventQueue_Destroy(s_worker.responses);
    s_worker.jobs = nullptr;
    s_worker.responses = nullptr;
}

bool RudpSecureSessionWorker_IsRunning()
{
    return s_worker.thread != nullptr;
}

bool RudpSecureSessionWorker_Initiate(RudpPeer* peer, const rudpProtocolCommand& connect)
{
    RudpSecureSession* session = peer->session;
    if (!session || session->state.load() != RUDP_SECURE_IDLE)
        return false;
    session->pendingCommand = connect;
    // Set before Post: the worker could finish first, and a later store would overwrite its
    // KEY_SENT with a busy state that no job would end.
    session->state.store(RUDP_SECURE_INITIATING);
    if (!Post(session, RUDP_SECURE_JOB_INITIATE))
    {
        session->state.store(RUDP_SECURE_IDLE);
        return false;
    }
    return true;
}

bool RudpSecureSessionWorker_Respond(RudpPeer* peer, const rudpProtocolCommand& connect,
                                     const rudpProtocolCommand& verify)
{
    RudpSecureSession* session = peer->session;
    if (!session || session->state.load() != RUDP_SECURE_IDLE)
        return false;
    // Both commands are copied into the session, because the worker reads the peer's key and fills
    // in ours after this call has returned.
    session->receivedCommand = connect;
    session->pendingCommand = verify;
    session->state.store(RUDP_SECURE_RESPONDING);
    if (!Post(session, RUDP_SECURE_JOB_RESPOND))
    {
        session->state.store(RUDP_SECURE_IDLE);
        return false;
    }
    return true;
}

bool RudpSecureSessionWorker_Complete(RudpHost* host, RudpPeer* peer, const rudpProtocolCommand& verify)
{
    RudpSecureSession* session = peer->session;
    // A second VERIFY_CONNECT finds the state already past KEY_SENT and returns false, so the
    // agreement is not run twice.
    if (!session || session->state.load() != RUDP_SECURE_KEY_SENT)
        return false;
    session->host = host;
    session->receivedCommand = verify;
    session->state.store(RUDP_SECURE_COMPLETING);
    if (!Post(session, RUDP_SECURE_JOB_COMPLETE))
    {
        // Goes back to KEY_SENT rather than idle, since the key pair is still valid and a later
        // call can complete the handshake with it.
        session->state.store(RUDP_SECURE_KEY_SENT);
        return false;
    }
    return true;
}

// The session takes ownership and frees an acknowledgement it already held. ProcessResponses hands
// it to the peer's list when the agreement succeeds; otherwise Reset or DiscardResponses frees it.
// The peer must have a session.
void RudpSecureSessionWorker_HoldAcknowledgement(RudpPeer* peer, RudpAcknowledgement* acknowledgement)
{
    FreeHeldAcknowledgement(peer->session);
    peer->session->heldAcknowledgement = acknowledgement;
}

int RudpSecureSessionWorker_ProcessResponses(RudpSecureConnectHandler handler, void* context)
{
    if (!s_worker.responses)
        return 0;
    int taken = 0;
    syQueueEvent response;
    while (syEventQueue_TryReceive(s_worker.responses, &response, 1) > 0)
    {
        ++taken;
        --s_worker.outstanding;
        RudpSecureSession* named = nullptr;
        uint64_t job = 0;
        int32_t type = 0;
        ReadEvent(response, &named, &job, &type);
        RudpSecureSession* session = Current(named, job);
        // A response with no matching session reads as idle, which no branch below accepts, so it
        // is counted as dropped without touching peer or session. A cancelled or refused job ends
        // the same way, because the worker left its state idle.
        const int32_t state = session ? session->state.load(std::memory_order_acquire) : RUDP_SECURE_IDLE;
        RudpPeer* peer = session ? session->peer : nullptr;
        if (type == RUDP_SECURE_JOB_INITIATE && state == RUDP_SECURE_KEY_SENT)
        {
            session->job = 0;
            // The worker only filled in the key; the command is queued here so that the peer's
            // queues are not touched from the worker thread.
            rudp_peer_queue_outgoing_command(peer, session->pendingCommand, nullptr, 0, 0);
        }
        else if (type == RUDP_SECURE_JOB_RESPOND && state == RUDP_SECURE_RESPONDER_READY)
        {
            session->job = 0;
            rudp_peer_queue_outgoing_command(peer, session->pendingCommand, nullptr, 0, 0);
        }
        else if (type == RUDP_SECURE_JOB_COMPLETE && state == RUDP_SECURE_SECURED &&
                 peer->state == RUDP_PEER_STATE_CONNECTING)
        {
            session->job = 0;
            // The CONNECT was kept in flight until now, so that a failed agreement times out.
            rudp_protocol_remove_sent_reliable_command(peer, 1, RUDP_PROTOCOL_PEER_CHANNEL);
            if (session->heldAcknowledgement)
            {
                // Ownership moves to the peer's list, so the pointer is cleared below; otherwise
                // Reset would free an acknowledgement that is still linked.
                rudp_list_insert(peer->acknowledgements.end(), &session->heldAcknowledgement->link);
                peer->outgoingDataTotal += 8;
                session->heldAcknowledgement = nullptr;
            }
            RudpEvent event;
            rudp_protocol_notify_connect(session->host, peer, handler ? &event : nullptr);
            if (handler)
                handler(&event, context);
        }
        else
            ++s_worker.dropped;
    }
    return taken;
}

void RudpSecureSessionWorker_DiscardResponses()
{
    if (!s_worker.responses)
        return;
    syQueueEvent response;
    while (syEventQueue_TryReceive(s_worker.responses, &response, 1) > 0)
    {
        --s_worker.outstanding;
        ++s_worker.dropped;
        RudpSecureSession* named = nullptr;
        uint64_t job = 0;
        int32_t type = 0;
        ReadEvent(response, &named, &job, &type);
        // The response that would have released the acknowledgement is gone, so it is freed here.
        // The session's state and job number stay as they are.
        if (RudpSecureSession* session = Current(named, job))
            FreeHeldAcknowledgement(session);
    }
}

// Falls when the main thread takes a response, not when the worker finishes the job, so it can be
// above 0 after WaitIdle has returned true.
int RudpSecureSessionWorker_Outstanding()
{
    return s_worker.outstanding;
}

uint32_t RudpSecureSessionWorker_JobsPosted()
{
    return s_worker.posted.load();
}

uint32_t RudpSecureSessionWorker_ResponsesDropped()
{
    return s_worker.dropped;
}

// Waits for the worker only: the responses are then queued, and ProcessResponses must still be
// called to act on them. The counts are compared before the clock, so a timeout of 0 still returns
// true when nothing is pending.
bool RudpSecureSessionWorker_WaitIdle(uint32_t timeoutMs)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (s_worker.answered.load() != s_worker.posted.load())
    {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        syThread_Yield();
    }
    return true;
}

// Held in an atomic because the worker loads it at the start of each job; null turns the hook off.
void RudpSecureSessionWorker_SetJobHook(void (*hook)(RudpSecureSession* session, int type))
{
    s_jobHook.store(hook);
}
