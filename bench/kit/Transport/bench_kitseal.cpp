// The seal of a secure kit connection on the largest reliable payload (963 bytes) with a 14-byte
// packet header as associated data: sealed by one side and opened by the other (counter, replay
// window, work buffer) against the same two bare libsodium ChaCha20-Poly1305 calls on prepared
// buffers. Both sides' output is checked once at start-up.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include "bench_kitpayload.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Transport/Security/StreamSeal.h"

namespace
{
// Compares sealing and opening one payload through the kit's seal objects with two direct
// libsodium calls, both over this header as associated data. benchSealPair does the key agreement
// once, and the timed loop then passes each message from the connecting seal to the accepting one.
// The libsodium side uses one key and counts its nonce up itself. Both loops leave their results
// unchecked while timing and compare the last opened payload afterwards.
const uint8_t kBenchHeader[14] = {0x3A, 0x31, 0x52, 0x07, 1, 2, 3, 4, 9, 0, 0x78, 0x56, 0x34, 0x12};

void benchSealCheck(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "bench_kitseal: %s\n", what);
        std::abort();
    }
}

// A connecting and an accepting seal keyed with each other.
struct benchSealPair
{
    // The order is fixed by the keys: the connecting side needs the server's public key, and the
    // accepting side needs the connecting key that Connect produced. The fixed seed gives the same
    // server key pair in each run.
    benchSealPair()
    {
        const uint8_t seed[32] = {9};
        benchSealCheck(server.FromSeed(seed), "key pair");
        benchSealCheck(client->Connect(server.GetPublicKey()), "connect");
        benchSealCheck(accepting->Accept(server, client->GetConnectingKey()), "accept");
    }
    ~benchSealPair()
    {
        client->Release();
        accepting->Release();
    }
    Ostrel::StreamKeyPair server;
    Ostrel::StreamSeal* client = new Ostrel::StreamSeal();
    Ostrel::StreamSeal* accepting = new Ostrel::StreamSeal();
};

void BM_KitSealAndOpen(benchmark::State& state)
{
    const std::vector<uint8_t>& payload = benchKitPayload();
    benchSealPair pair;
    // Both buffers are made before the loop with room for the full message, so the passes reuse
    // them.
    Ostrel::Buffer sealed(kBenchKitPayload + Ostrel::StreamSeal::Overhead);
    Ostrel::Buffer opened(kBenchKitPayload);
    for (auto _ : state)
    {
        // Emptied before each seal, because the length handed to Open has to be that of this one
        // message.
        sealed.Clear();
        pair.client->Seal(kBenchHeader, sizeof(kBenchHeader), payload.data(), kBenchKitPayload, false, sealed);
        pair.accepting->Open(kBenchHeader, sizeof(kBenchHeader), sealed.GetContent(), sealed.GetLength(), opened);
        benchmark::DoNotOptimize(opened.GetContent());
    }
    benchSealCheck(opened.GetLength() == kBenchKitPayload && memcmp(opened.GetContent(), payload.data(), kBenchKitPayload) == 0,
                   "the kit's seal does not open to the payload");
    // The payload counts once per pass, although it is both sealed and opened.
    state.SetBytesProcessed(int64_t(state.iterations()) * kBenchKitPayload);
}

void BM_SodiumSealAndOpen(benchmark::State& state)
{
    const std::vector<uint8_t>& payload = benchKitPayload();
    benchSealCheck(sodium_init() >= 0, "libsodium");
    uint8_t key[crypto_aead_chacha20poly1305_IETF_KEYBYTES] = {5};
    // The 16 extra bytes take the tag, which is written right behind the ciphertext at offset
    // kBenchKitPayload.
    std::vector<uint8_t> sealed(kBenchKitPayload + 16);
    std::vector<uint8_t> opened(kBenchKitPayload);
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES] = {};
    uint64_t counter = 0;
    for (auto _ : state)
    {
        // The counter fills the first 8 of the nonce's 12 bytes and the last 4 stay zero. It must
        // change with each message, since one key is used for the whole run and a nonce may not
        // repeat under it.
        memcpy(nonce, &counter, sizeof(counter));
        ++counter;
        crypto_aead_chacha20poly1305_ietf_encrypt_detached(sealed.data(), sealed.data() + kBenchKitPayload, nullptr,
                                                           payload.data(), kBenchKitPayload, kBenchHeader,
                                                           sizeof(kBenchHeader), nullptr, nonce, key);
        // Zero means the tag matched. The value goes to DoNotOptimize so that the compiler has to
        // produce it.
        const int open = crypto_aead_chacha20poly1305_ietf_decrypt_detached(
            opened.data(), nullptr, sealed.data(), kBenchKitPayload, sealed.data() + kBenchKitPayload, kBenchHeader,
            sizeof(kBenchHeader), nonce, key);
        benchmark::DoNotOptimize(open);
        benchmark::DoNotOptimize(opened.data());
    }
    // Looks at the last pass, whose plaintext is still in the buffer.
    benchSealCheck(memcmp(opened.data(), payload.data(), kBenchKitPayload) == 0, "bare libsodium does not open");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBenchKitPayload);
}
}  // namespace

BENCHMARK(BM_KitSealAndOpen);
BENCHMARK(BM_SodiumSealAndOpen);
BENCHMARK_MAIN();
