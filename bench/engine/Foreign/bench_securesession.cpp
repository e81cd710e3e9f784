// The secure session against the plain transport: reliable messages per second between two hosts
// on loopback, secure and plain, in one run; one key agreement (a key pair and the session keys);
// and the big unsigned integers' 512-bit multiply and divide against GMP.
#include "BigUnsigned.h"
#include "RUDP_Host.h"
#include "bench_rudppair.h"
#include "RUDP_SecureSession.h"

#include <benchmark/benchmark.h>
#include <gmp.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <random>
#include <vector>

namespace
{
constexpr size_t kMessageSize = 64;
constexpr size_t kBatch = 24;

// The secure worker's answers first, then the plain service pass.
int DrainSecure(RudpHost* host)
{
    RudpSecureSessionWorker_ProcessResponses();
    return Drain(host);
}

void Transfer(benchmark::State& state, uint8_t secure)
{
    RudpSecureSessionWorker_Start();
    RudpAddress any = Loopback(0);
    RudpHost* a = rudp_host_create(&any, 1, 0, 0, RUDP_GAME_VERSION, secure);
    RudpHost* b = rudp_host_create(&any, 1, 0, 0, RUDP_GAME_VERSION, secure);
    RudpAddress address = Loopback(rudp_host_port(b));
    RudpPeer* ab = rudp_host_connect(a, &address, 2);
    for (int i = 0; i < 100000 && (ab->state != RUDP_PEER_STATE_CONNECTED || b->peers[0].state != RUDP_PEER_STATE_CONNECTED); ++i)
    {
        DrainSecure(a);
        DrainSecure(b);
    }
    const std::vector<uint8_t> message(kMessageSize, 0x42);
    const uint8_t tick = 1;
    int64_t delivered = 0;
    for (auto _ : state)
    {
        while (rudp_peer_reliable_in_flight(ab) < kBatch)
            rudp_peer_send(ab, 0, rudp_packet_create(message.data(), message.size(), RUDP_PACKET_FLAG_RELIABLE));
        DrainSecure(a);
        delivered += DrainSecure(b);
        if (rudp_peer_reliable_in_flight(&b->peers[0]) < kBatch)
            rudp_peer_send(&b->peers[0], 1, rudp_packet_create(&tick, 1, RUDP_PACKET_FLAG_RELIABLE));
    }
    state.SetItemsProcessed(delivered);
    state.SetBytesProcessed(delivered * int64_t(kMessageSize));
    state.counters["connected"] = ab->state == RUDP_PEER_STATE_CONNECTED;
    rudp_host_destroy(a);
    rudp_host_destroy(b);
    RudpSecureSessionWorker_Stop();
}

void BM_PlainReliable(benchmark::State& state)
{
    Transfer(state, 0);
}

void BM_SecureReliable(benchmark::State& state)
{
    Transfer(state, 1);
}

void BM_KeyAgreement(benchmark::State& state)
{
    if (sodium_init() < 0)
        state.SkipWithError("libsodium");
    uint8_t clientPk[crypto_kx_PUBLICKEYBYTES], clientSk[crypto_kx_SECRETKEYBYTES];
    crypto_kx_keypair(clientPk, clientSk);
    uint8_t pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
    uint8_t rx[crypto_kx_SESSIONKEYBYTES], tx[crypto_kx_SESSIONKEYBYTES];
    for (auto _ : state)
    {
        crypto_kx_keypair(pk, sk);
        benchmark::DoNotOptimize(crypto_kx_server_session_keys(rx, tx, pk, sk, clientPk));
    }
}

std::vector<uint32_t> Words(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> w(count);
    for (uint32_t& word : w)
        word = uint32_t(random()) | 1u;
    return w;
}

void BM_BigUnsignedMultiply512(benchmark::State& state)
{
    const std::vector<uint32_t> x = Words(16, 1), y = Words(16, 2);
    const BigUnsigned a(x.data(), 16), b(y.data(), 16);
    BigUnsigned product;
    for (auto _ : state)
    {
        product.multiply(a, b);
        benchmark::DoNotOptimize(product.getLength());
    }
}

void BM_GmpMultiply512(benchmark::State& state)
{
    const std::vector<uint32_t> x = Words(16, 1), y = Words(16, 2);
    mpz_t a, b, product;
    mpz_inits(a, b, product, nullptr);
    mpz_import(a, 16, -1, 4, 0, 0, x.data());
    mpz_import(b, 16, -1, 4, 0, 0, y.data());
    for (auto _ : state)
    {
        mpz_mul(product, a, b);
        benchmark::DoNotOptimize(product->_mp_size);
    }
    mpz_clears(a, b, product, nullptr);
}

// A 1024-bit number divided by a 512-bit one, as a modular reduction after a product.
void BM_BigUnsignedDivide512(benchmark::State& state)
{
    const std::vector<uint32_t> x = Words(32, 3), y = Words(16, 4);
    const BigUnsigned dividend(x.data(), 32), divisor(y.data(), 16);
    BigUnsigned remainder, quotient;
    for (auto _ : state)
    {
        remainder = dividend;
        remainder.divideWithRemainder(divisor, quotient);
        benchmark::DoNotOptimize(remainder.getLength());
    }
}

void BM_GmpDivide512(benchmark::State& state)
{
    const std::vector<uint32_t> x = Words(32, 3), y = Words(16, 4);
    mpz_t dividend, divisor, quotient, remainder;
    mpz_inits(dividend, divisor, quotient, remainder, nullptr);
    mpz_import(dividend, 32, -1, 4, 0, 0, x.data());
    mpz_import(divisor, 16, -1, 4, 0, 0, y.data());
    for (auto _ : state)
    {
        mpz_tdiv_qr(quotient, remainder, dividend, divisor);
        benchmark::DoNotOptimize(remainder->_mp_size);
    }
    mpz_clears(dividend, divisor, quotient, remainder, nullptr);
}
}  // namespace

BENCHMARK(BM_PlainReliable)->UseRealTime();
BENCHMARK(BM_SecureReliable)->UseRealTime();
BENCHMARK(BM_KeyAgreement);
BENCHMARK(BM_BigUnsignedMultiply512);
BENCHMARK(BM_GmpMultiply512);
BENCHMARK(BM_BigUnsignedDivide512);
BENCHMARK(BM_GmpDivide512);
BENCHMARK_MAIN();
