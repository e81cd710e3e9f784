#include "kit/Transport/Security/StreamSeal.h"

#include <sodium.h>

#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/SystemSetting.h"

namespace Ostrel
{
namespace
{
// Made once, before any seal: libsodium picks its implementations.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void WriteCounter(uint8_t* bytes, uint64_t counter)
{
    for (uint32_t i = 0; i < StreamSeal::CounterSize; ++i)
        bytes[i] = uint8_t(counter >> (8 * i));
}

uint64_t ReadCounter(const uint8_t* bytes)
{
    uint64_t counter = 0;
    for (uint32_t i = 0; i < StreamSeal::CounterSize; ++i)
        counter |= uint64_t(bytes[i]) << (8 * i);
    return counter;
}

void MakeNonce(uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES], uint64_t counter)
{
    memset(nonce, 0, crypto_aead_chacha20poly1305_IETF_NPUBBYTES);
    WriteCounter(nonce, counter);
}
}  // namespace

SystemTextSetting StreamSeal::ServerKey("SecureStreamServerKey",
                                        "6eb1f886da81fe5072264f6767ee9e38b0c76c4242b0754179e4d8a3aeee273f", 64, 64);

bool StreamSeal::GetPinnedKey(uint8_t key[KeySize])
{
    uint8_t text[SystemTextSetting::MaxLength];
    const uint32_t length = ServerKey.GetValue(text);
    size_t read = 0;
    const bool ok = length == 2 * KeySize &&
                    sodium_hex2bin(key, KeySize, reinterpret_cast<const char*>(text), length, nullptr, &read, nullptr) == 0 &&
                    read == KeySize;
    sodium_memzero(text, sizeof(text));
    return ok;
}

StreamKeyPair::~StreamKeyPair()
{
    Clear();
}

bool StreamKeyPair::FromSeed(const uint8_t seed[KeySize])
{
    m_set = SodiumReady() && crypto_kx_seed_keypair(m_public, m_secret, seed) == 0;
    return m_set;
}

bool StreamKeyPair::Generate()
{
    m_set = SodiumReady() && crypto_kx_keypair(m_public, m_secret) == 0;
    return m_set;
}

void StreamKeyPair::Clear()
{
    sodium_memzero(m_secret, sizeof(m_secret));
    sodium_memzero(m_public, sizeof(m_public));
    m_set = false;
}

StreamSeal::StreamSeal() = default;

StreamSeal::~StreamSeal()
{
    sodium_memzero(m_sendKey, sizeof(m_sendKey));
    sodium_memzero(m_receiveKey, sizeof(m_receiveKey));
}

bool StreamSeal::Connect(const uint8_t serverPublic[KeySize])
{
    if (!SodiumReady() || m_keyed)
        return false;
    uint8_t secret[KeySize];
    bool ok = crypto_kx_keypair(m_public, secret) == 0 &&
              crypto_kx_client_session_keys(m_receiveKey, m_sendKey, m_public, secret, serverPublic) == 0;
    sodium_memzero(secret, sizeof(secret));
    m_keyed = ok;
    m_connecting = ok;
    return ok;
}

bool StreamSeal::Accept(const StreamKeyPair& own, const uint8_t peerPublic[KeySize])
{
    if (!SodiumReady() || m_keyed || !own.IsSet())
        return false;
    m_keyed = crypto_kx_server_session_keys(m_receiveKey, m_sendKey, own.GetPublicKey(), own.GetSecretKey(), peerPublic) == 0;
    if (m_keyed)
        memcpy(m_public, peerPublic, KeySize);
    return m_keyed;
}

bool StreamSeal::Seal(const uint8_t* header, uint32_t headerSize, const uint8_t* plain, uint32_t plainSize,
                      bool withPrefix, Buffer& out)
{
    if (!m_keyed || m_sendCounter == UINT64_MAX)
        return false;
    const uint32_t prefix = withPrefix ? ConnectPrefix : 0;
    const uint32_t at = out.GetLength();
    const uint64_t total = uint64_t(at) + prefix + Overhead + plainSize;
    if (total > UINT32_MAX || (total > out.GetCapacity() && !out.Resize(uint32_t(total))))
        return false;
    uint8_t* bytes = out.GetContent() + at;
    if (withPrefix)
    {
        bytes[0] = Version;
        memcpy(bytes + 1, m_public, KeySize);
        bytes += prefix;
    }
    const uint64_t counter = m_sendCounter++;
    WriteCounter(bytes, counter);
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    MakeNonce(nonce, counter);
    if (plainSize != 0)
        memmove(bytes + CounterSize, plain, plainSize);
    unsigned long long tagSize = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt_detached(bytes + CounterSize, bytes + CounterSize + plainSize, &tagSize,
                                                       bytes + CounterSize, plainSize, header, headerSize, nullptr,
                                                       nonce, m_sendKey);
    out.SetLength(uint32_t(total));
    return true;
}

bool StreamSeal::Open(const uint8_t* header, uint32_t headerSize, const uint8_t* sealed, uint32_t sealedSize, Buffer& out)
{
    if (!m_keyed || sealedSize < Overhead)
    {
        m_refused.fetch_add(1);
        return false;
    }
    const uint64_t counter = ReadCounter(sealed);
    // Stale (behind the window) or already opened: refused before any work.
    uint64_t distance = 0;
    if (counter < m_receiveNext)
    {
        distance = m_receiveNext - 1 - counter;
        if (distance >= Window || (m_receiveWindow & (uint64_t(1) << distance)) != 0)
        {
            m_refused.fetch_add(1);
            return false;
        }
    }
    const uint32_t size = sealedSize - Overhead;
    Buffer plain(size);
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    MakeNonce(nonce, counter);
    if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(plain.GetContent(), nullptr, sealed + CounterSize, size,
                                                           sealed + CounterSize + size, header, headerSize, nonce,
                                                           m_receiveKey) != 0)
    {
        m_refused.fetch_add(1);
        return false;
    }
    plain.SetLength(size);
    if (counter >= m_receiveNext)
    {
        const uint64_t shift = counter + 1 - m_receiveNext;
        m_receiveWindow = shift >= Window ? 0 : m_receiveWindow << shift;
        m_receiveWindow |= 1;
        m_receiveNext = counter + 1;
    }
    else
        m_receiveWindow |= uint64_t(1) << distance;
    out.Clear();
    const bool copied = size == 0 || out.WriteAt(plain.GetContent(), size, 0);
    plain.Wipe();
    return copied;
}

bool StreamSeal::ReadConnectPrefix(const uint8_t* bytes, uint32_t size, uint8_t peerPublic[KeySize])
{
    if (bytes == nullptr || size < ConnectPrefix + Overhead || bytes[0] != Version)
        return false;
    memcpy(peerPublic, bytes + 1, KeySize);
    return true;
}
}  // namespace Ostrel
