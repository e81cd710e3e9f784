#pragma once
// The seal of one secure reliable-UDP connection. The connecting side makes a fresh X25519 key pair
// and agrees keys with the accepting side's long-term key pair (libsodium's key exchange: one key
// for each direction); each packet then carries an 8-byte little-endian counter, its payload
// sealed with ChaCha20-Poly1305 under the direction's key and the counter as nonce, and the 16-byte
// tag, with the packet's header as associated data. A fresh counter goes with every transmission,
// a resend too. Opened counters are kept in a window of 64 behind the highest seen: a forged,
// replayed or older packet does not open, and is counted.
//
// The connecting side's CONNECT request goes ahead of its sealed payload with a version byte and
// the connecting side's public key, from which the accepting side makes the same keys.

#include <atomic>
#include <cstdint>

#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class Buffer;
class SystemTextSetting;

// A long-term X25519 key pair of an accepting stream. The secret never leaves and is wiped.
class StreamKeyPair
{
public:
    static constexpr uint32_t KeySize = 32;

    StreamKeyPair() = default;
    ~StreamKeyPair();
    StreamKeyPair(const StreamKeyPair& other) = default;
    StreamKeyPair& operator=(const StreamKeyPair& other) = default;

    // The pair of a 32-byte seed (the same seed, the same pair).
    bool FromSeed(const uint8_t seed[KeySize]);
    // A pair from the system's random source.
    bool Generate();
    bool IsSet() const { return m_set; }
    const uint8_t* GetPublicKey() const { return m_public; }
    const uint8_t* GetSecretKey() const { return m_secret; }
    void Clear();

private:
    uint8_t m_public[KeySize] = {};
    uint8_t m_secret[KeySize] = {};
    bool m_set = false;
};

class StreamSeal : public RefCountedObject
{
public:
    static constexpr uint32_t KeySize = 32;
    static constexpr uint32_t CounterSize = 8;
    static constexpr uint32_t TagSize = 16;
    static constexpr uint32_t Overhead = CounterSize + TagSize;
    // Version byte and public key ahead of a sealed CONNECT request.
    static constexpr uint8_t Version = 1;
    static constexpr uint32_t ConnectPrefix = 1 + KeySize;
    static constexpr uint32_t Window = 64;
    // The largest header the associated data takes.
    static constexpr uint32_t MaxHeader = 16;

    // The accepting side's public key the connecting side pins: 64 hexadecimal digits, the test
    // server's key by default.
    static SystemTextSetting ServerKey;
    // The pinned key of the setting; false when it does not read as 32 bytes.
    static bool GetPinnedKey(uint8_t key[KeySize]);

    StreamSeal();
    ~StreamSeal() override;
    StreamSeal(const StreamSeal&) = delete;
    StreamSeal& operator=(const StreamSeal&) = delete;

    // Connecting side: a fresh key pair and the keys against the server's public key. False for a
    // key the agreement refuses (nothing keyed).
    bool Connect(const uint8_t serverPublic[KeySize]);
    // Accepting side: the keys of the connecting side's public key. False for a refused key.
    bool Accept(const StreamKeyPair& own, const uint8_t peerPublic[KeySize]);
    bool IsKeyed() const { return m_keyed; }
    bool IsConnectingSide() const { return m_connecting; }
    // The connecting side's public key (the one its CONNECT request names), on both sides.
    const uint8_t* GetConnectingKey() const { return m_public; }

    // Appends counter, sealed bytes and tag (and, with the prefix, version and own public key
    // first) to out. False when not keyed or the counter ran out.
    bool Seal(const uint8_t* header, uint32_t headerSize, const uint8_t* plain, uint32_t plainSize, bool withPrefix,
              Buffer& out);
    // Opens counter, sealed bytes and tag into out (replaced). False, counted, out untouched, for
    // a short, forged, replayed or stale packet.
    bool Open(const uint8_t* header, uint32_t headerSize, const uint8_t* sealed, uint32_t sealedSize, Buffer& out);

    // Reads a CONNECT request's prefix: true with the public key when the version fits and the
    // rest can hold a sealed payload.
    static bool ReadConnectPrefix(const uint8_t* bytes, uint32_t size, uint8_t peerPublic[KeySize]);

    uint32_t GetRefused() const { return m_refused.load(); }
    uint64_t GetSendCounter() const { return m_sendCounter; }

private:
    uint8_t m_public[KeySize] = {};
    uint8_t m_sendKey[KeySize] = {};
    uint8_t m_receiveKey[KeySize] = {};
    bool m_keyed = false;
    bool m_connecting = false;
    uint64_t m_sendCounter = 0;
    // The highest opened counter + 1 (0: none yet) and a bit per counter of the window below it.
    uint64_t m_receiveNext = 0;
    uint64_t m_receiveWindow = 0;
    std::atomic<uint32_t> m_refused{0};
};
}  // namespace Ostrel
