#pragma once
// The secure session of a connection: an X25519 key agreement during the connect handshake (a key
// for each direction), then every command block sealed with ChaCha20-Poly1305 under a 64-bit
// counter, with the header and the voice trailer as associated data. Key pairs are made on one
// worker thread shared by every connection; the main thread posts jobs and picks up the results
// once a network update.
//
// Secured block: an 8-byte little-endian counter, the sealed commands, a 16-byte tag.

#include "RUDP_Protocol.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct RudpHost;
struct RudpPeer;
struct RudpEvent;
struct RudpAcknowledgement;

enum RudpSecureState
{
    RUDP_SECURE_IDLE = 0,             // no agreement started (plain connections stay here)
    RUDP_SECURE_INITIATING = 1,       // connecting side: the worker makes our key pair
    RUDP_SECURE_KEY_SENT = 2,         // connecting side: CONNECT with our public key queued
    RUDP_SECURE_RESPONDING = 3,       // answering side: the worker makes our key pair and the keys
    RUDP_SECURE_RESPONDER_READY = 4,  // answering side: keys known, VERIFY_CONNECT queued
    RUDP_SECURE_COMPLETING = 5,       // connecting side: the worker makes the keys from VERIFY_CONNECT
    RUDP_SECURE_SECURED = 6,          // both keys known; datagrams are sealed
};

enum
{
    RUDP_SECURE_KEY_SIZE = 32,
    RUDP_SECURE_COUNTER_SIZE = 8,
    RUDP_SECURE_TAG_SIZE = 16,
    RUDP_SECURE_OVERHEAD = RUDP_SECURE_COUNTER_SIZE + RUDP_SECURE_TAG_SIZE,
    RUDP_SECURE_REPLAY_WINDOW = 64,
};

// Job and response types.
enum
{
    RUDP_SECURE_JOB_INITIATE = 0,
    RUDP_SECURE_JOB_RESPOND = 1,
    RUDP_SECURE_JOB_COMPLETE = 2,
    RUDP_SECURE_JOB_STOP = -1,
};

struct RudpSecureSession
{
    std::atomic<int32_t> state{RUDP_SECURE_IDLE};
    std::atomic<uint8_t> cancel{0};
    uint8_t publicKey[RUDP_SECURE_KEY_SIZE] = {};
    uint8_t secretKey[RUDP_SECURE_KEY_SIZE] = {};
    uint8_t receiveKey[RUDP_SECURE_KEY_SIZE] = {};
    uint8_t sendKey[RUDP_SECURE_KEY_SIZE] = {};
    RudpHost* host = nullptr;
    RudpPeer* peer = nullptr;
    // The acknowledgement of a VERIFY_CONNECT, kept back until the keys exist.
    RudpAcknowledgement* heldAcknowledgement = nullptr;
    rudpProtocolCommand receivedCommand;
    rudpProtocolCommand pendingCommand;
    // The job in progress or last answered; 0 when none belongs to this session.
    uint64_t job = 0;
    // Counter of the last sealed block, and the replay window of opened ones (the highest counter
    // and a bit for each of the 64 before it).
    uint64_t sendCounter = 0;
    uint64_t receiveHighest = 0;
    uint64_t receiveWindow = 0;
};

RudpSecureSession* RudpSecureSession_Create(RudpPeer* peer);
void RudpSecureSession_Delete(RudpSecureSession* session);
// Back to idle; when the worker is busy with this session, stops it (cancel) and waits for it.
void RudpSecureSession_Reset(RudpSecureSession* session);
// The answering side's VERIFY_CONNECT was acknowledged.
void RudpSecureSession_Secure(RudpSecureSession* session);
// True when the 64-byte key field holds a public key this side accepts: 32 bytes that libsodium
// takes as a peer's X25519 key, then zeros.
bool RudpSecureSession_AcceptsKey(const uint8_t* keyField);

// Seals the command bytes into out (counter, sealed commands, tag: commandLength + 24 bytes) with
// the header and the trailer as associated data. 0, or -1 when the session is not secured.
int RudpSecureSession_Seal(RudpSecureSession* session, const uint8_t* header, size_t headerLength,
                           const uint8_t* commands, size_t commandLength, const uint8_t* trailer,
                           size_t trailerLength, uint8_t* out);
// Opens a sealed block into out (at least blockLength bytes); the plain length, or -1 when the
// block is short, fails its tag, or its counter was seen or lies behind the replay window.
// *replayed tells a refused counter from a failed tag.
int RudpSecureSession_Open(RudpSecureSession* session, const uint8_t* header, size_t headerLength,
                           const uint8_t* block, size_t blockLength, const uint8_t* trailer, size_t trailerLength,
                           uint8_t* out, bool* replayed);

// The worker (main thread side).
bool RudpSecureSessionWorker_Start();
void RudpSecureSessionWorker_Stop();
bool RudpSecureSessionWorker_IsRunning();
// Each posts its job only in the state the handshake expects (initiate and respond: idle;
// complete: key sent) and returns whether it did.
bool RudpSecureSessionWorker_Initiate(RudpPeer* peer, const rudpProtocolCommand& connect);
bool RudpSecureSessionWorker_Respond(RudpPeer* peer, const rudpProtocolCommand& connect,
                                     const rudpProtocolCommand& verify);
bool RudpSecureSessionWorker_Complete(RudpHost* host, RudpPeer* peer, const rudpProtocolCommand& verify);
void RudpSecureSessionWorker_HoldAcknowledgement(RudpPeer* peer, RudpAcknowledgement* acknowledgement);

// Completed connections of the connecting side go to this handler with their CONNECT event; without
// one the event comes from the host's dispatch.
typedef void (*RudpSecureConnectHandler)(RudpEvent* event, void* context);
// Drains the response queue without waiting; returns the responses taken.
int RudpSecureSessionWorker_ProcessResponses(RudpSecureConnectHandler handler = nullptr, void* context = nullptr);
// Drains the response queue, dropping every response and each session's held acknowledgement.
void RudpSecureSessionWorker_DiscardResponses();

// Jobs posted and not yet answered; jobs posted since the start; responses dropped as stale.
int RudpSecureSessionWorker_Outstanding();
uint32_t RudpSecureSessionWorker_JobsPosted();
uint32_t RudpSecureSessionWorker_ResponsesDropped();
// Waits (at most timeoutMs of real time) until every posted job is answered; false on the limit.
bool RudpSecureSessionWorker_WaitIdle(uint32_t timeoutMs);
// Test hook: runs on the worker at the start of every job.
void RudpSecureSessionWorker_SetJobHook(void (*hook)(RudpSecureSession* session, int type));
