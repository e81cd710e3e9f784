// Seals of secure connections: the two sides agree keys from the connecting side's fresh key pair
// and the accepting side's long-term one; what one side seals only the other opens, under the same
// header; a changed byte anywhere, a replayed or a stale counter, a foreign key and short input are
// refused, counted, and leave the output as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/Security/StreamSeal.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::StreamKeyPair;
using Ostrel::StreamSeal;
typedef std::vector<uint8_t> Bytes;

const uint8_t kHeader[] = {0x31, 0x3F, 0x52, 0x07, 1, 2, 3, 4, 9, 0, 0};
const uint8_t kMessage[] = {'w', 'i', 'n', 'g', 's', ' ', 'l', 'e', 'v', 'e', 'l'};

Bytes Of(const Buffer& buffer)
{
    return Bytes(buffer.GetContent(), buffer.GetContent() + buffer.GetLength());
}

Bytes Seal(StreamSeal& seal, const uint8_t* plain, uint32_t size, bool prefix = false)
{
    Buffer out;
    EXPECT_TRUE(seal.Seal(kHeader, sizeof(kHeader), plain, size, prefix, out));
    return Of(out);
}

// A connecting and an accepting seal keyed with each other, the way the CONNECT request does it.
struct SealPair
{
    SealPair()
    {
        uint8_t seed[32] = {7};
        EXPECT_TRUE(server.FromSeed(seed));
        EXPECT_TRUE(client->Connect(server.GetPublicKey()));
        const Bytes request = Seal(*client, kMessage, sizeof(kMessage), true);
        uint8_t key[StreamSeal::KeySize];
        EXPECT_TRUE(StreamSeal::ReadConnectPrefix(request.data(), uint32_t(request.size()), key));
        EXPECT_TRUE(accepting->Accept(server, key));
        Buffer opened;
        EXPECT_TRUE(accepting->Open(kHeader, sizeof(kHeader), request.data() + StreamSeal::ConnectPrefix,
                                    uint32_t(request.size() - StreamSeal::ConnectPrefix), opened));
        EXPECT_EQ(Of(opened), Bytes(kMessage, kMessage + sizeof(kMessage)));
    }
    ~SealPair()
    {
        client->Release();
        accepting->Release();
    }
    StreamKeyPair server;
    StreamSeal* client = new StreamSeal();
    StreamSeal* accepting = new StreamSeal();
};

TEST(KitStreamSeal, EachSideOpensWhatTheOtherSealed)
{
    SealPair pair;
    const Bytes answer = Seal(*pair.accepting, kMessage, 5);
    ASSERT_EQ(answer.size(), 5 + StreamSeal::Overhead);
    // Not the plain bytes on the wire.
    EXPECT_EQ(std::search(answer.begin(), answer.end(), kMessage, kMessage + 5), answer.end());
    Buffer opened;
    ASSERT_TRUE(pair.client->Open(kHeader, sizeof(kHeader), answer.data(), uint32_t(answer.size()), opened));
    EXPECT_EQ(Of(opened), Bytes(kMessage, kMessage + 5));
    // An empty payload seals to the counter and tag alone and opens to nothing.
    const Bytes empty = Seal(*pair.client, nullptr, 0);
    ASSERT_EQ(empty.size(), StreamSeal::Overhead);
    ASSERT_TRUE(pair.accepting->Open(kHeader, sizeof(kHeader), empty.data(), uint32_t(empty.size()), opened));
    EXPECT_EQ(opened.GetLength(), 0u);
    // A side does not open its own direction's packets.
    const Bytes own = Seal(*pair.client, kMessage, sizeof(kMessage));
    EXPECT_FALSE(pair.client->Open(kHeader, sizeof(kHeader), own.data(), uint32_t(own.size()), opened));
    EXPECT_EQ(pair.client->GetRefused(), 1u);
}

TEST(KitStreamSeal, AChangedByteOrHeaderIsRefusedAndTheOutputKept)
{
    SealPair pair;
    const Bytes sealed = Seal(*pair.client, kMessage, sizeof(kMessage));
    const Bytes keep = {0xAA, 0xBB};
    for (size_t i = 0; i < sealed.size(); ++i)
    {
        SCOPED_TRACE(i);
        Bytes changed = sealed;
        changed[i] ^= 0x01;
        Buffer out;
        out.WriteAt(keep.data(), uint32_t(keep.size()), 0);
        EXPECT_FALSE(pair.accepting->Open(kHeader, sizeof(kHeader), changed.data(), uint32_t(changed.size()), out));
        EXPECT_EQ(Of(out), keep);
    }
    for (size_t i = 0; i < sizeof(kHeader); ++i)
    {
        uint8_t header[sizeof(kHeader)];
        memcpy(header, kHeader, sizeof(header));
        header[i] ^= 0x80;
        Buffer out;
        EXPECT_FALSE(pair.accepting->Open(header, sizeof(header), sealed.data(), uint32_t(sealed.size()), out)) << i;
    }
    // Short input: nothing to read a counter and tag from.
    for (uint32_t size = 0; size < StreamSeal::Overhead; ++size)
    {
        Buffer out;
        EXPECT_FALSE(pair.accepting->Open(kHeader, sizeof(kHeader), sealed.data(), size, out)) << size;
    }
    EXPECT_EQ(pair.accepting->GetRefused(), sealed.size() + sizeof(kHeader) + StreamSeal::Overhead);
    // The untouched packet still opens: refusals leave the window as it was.
    Buffer out;
    EXPECT_TRUE(pair.accepting->Open(kHeader, sizeof(kHeader), sealed.data(), uint32_t(sealed.size()), out));
}

TEST(KitStreamSeal, ReplayedAndStalePacketsAreRefusedLateOnesInTheWindowOpenOnce)
{
    SealPair pair;
    std::vector<Bytes> sealed;
    for (int i = 0; i < 100; ++i)
        sealed.push_back(Seal(*pair.accepting, kMessage, 3));
    auto open = [&](int index) {
        Buffer out;
        return pair.client->Open(kHeader, sizeof(kHeader), sealed[index].data(), uint32_t(sealed[index].size()), out);
    };
    struct Step
    {
        int index;
        bool opens;
    };
    const Step steps[] = {
        {0, true},  {0, false},  // a replay
        {10, true}, {5, true},   // a late one within the window
        {5, false}, {10, false}, {80, true},
        {17, true},   // 63 behind the highest: the window's last
        {16, false},  // 64 behind: stale
        {10, false},  // stale (and seen)
        {99, true},  {81, true}, {80, false},
    };
    for (const Step& step : steps)
        EXPECT_EQ(open(step.index), step.opens) << step.index;
}

TEST(KitStreamSeal, AConnectAgainstAnotherServerKeyDoesNotOpen)
{
    uint8_t seed[32] = {1};
    StreamKeyPair real;
    ASSERT_TRUE(real.FromSeed(seed));
    seed[0] = 2;
    StreamKeyPair other;
    ASSERT_TRUE(other.FromSeed(seed));
    StreamSeal* client = new StreamSeal();
    ASSERT_TRUE(client->Connect(other.GetPublicKey()));
    const Bytes request = Seal(*client, kMessage, sizeof(kMessage), true);
    uint8_t key[StreamSeal::KeySize];
    ASSERT_TRUE(StreamSeal::ReadConnectPrefix(request.data(), uint32_t(request.size()), key));
    EXPECT_EQ(memcmp(key, client->GetConnectingKey(), sizeof(key)), 0);
    StreamSeal* server = new StreamSeal();
    ASSERT_TRUE(server->Accept(real, key));
    Buffer out;
    EXPECT_FALSE(server->Open(kHeader, sizeof(kHeader), request.data() + StreamSeal::ConnectPrefix,
                              uint32_t(request.size() - StreamSeal::ConnectPrefix), out));
    // A key pair from the same seed is the same pair; a generated one is another.
    StreamKeyPair again;
    ASSERT_TRUE(again.FromSeed(seed));
    EXPECT_EQ(memcmp(again.GetPublicKey(), other.GetPublicKey(), StreamKeyPair::KeySize), 0);
    StreamKeyPair fresh;
    ASSERT_TRUE(fresh.Generate());
    EXPECT_NE(memcmp(fresh.GetPublicKey(), other.GetPublicKey(), StreamKeyPair::KeySize), 0);
    // A seal keys once; an unkeyed one neither seals nor opens.
    EXPECT_FALSE(client->Connect(real.GetPublicKey()));
    StreamSeal* unkeyed = new StreamSeal();
    Buffer sealedOut;
    EXPECT_FALSE(unkeyed->Seal(kHeader, sizeof(kHeader), kMessage, 1, false, sealedOut));
    EXPECT_FALSE(unkeyed->Open(kHeader, sizeof(kHeader), request.data(), uint32_t(request.size()), out));
    EXPECT_FALSE(unkeyed->Accept(StreamKeyPair(), key));
    unkeyed->Release();
    client->Release();
    server->Release();
}

TEST(KitStreamSeal, ConnectPrefixAndPinnedKeyReaders)
{
    Bytes request(StreamSeal::ConnectPrefix + StreamSeal::Overhead, 0x11);
    request[0] = StreamSeal::Version;
    uint8_t key[StreamSeal::KeySize];
    EXPECT_TRUE(StreamSeal::ReadConnectPrefix(request.data(), uint32_t(request.size()), key));
    EXPECT_FALSE(StreamSeal::ReadConnectPrefix(request.data(), uint32_t(request.size() - 1), key));
    EXPECT_FALSE(StreamSeal::ReadConnectPrefix(nullptr, 0, key));
    request[0] = StreamSeal::Version + 1;
    EXPECT_FALSE(StreamSeal::ReadConnectPrefix(request.data(), uint32_t(request.size()), key));

    uint8_t saved[Ostrel::SystemTextSetting::MaxLength];
    const uint32_t savedLength = StreamSeal::ServerKey.GetValue(saved);
    const std::string text(reinterpret_cast<const char*>(saved), savedLength);
    ASSERT_TRUE(StreamSeal::GetPinnedKey(key));
    struct Case
    {
        const char* value;
        bool taken;
        bool reads;
    };
    const Case cases[] = {
        {"00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF", true, true},
        {"00112233", false, true},  // refused by its length: the old key stays
        {"zz112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(StreamSeal::ServerKey.SetValue(c.value), c.taken);
        EXPECT_EQ(StreamSeal::GetPinnedKey(key), c.reads);
        if (c.taken && c.reads)
        {
            EXPECT_EQ(key[31], 0xFF);
        }
    }
    EXPECT_TRUE(StreamSeal::ServerKey.SetValue(text.c_str()));
}
}  // namespace
