// The secure session's opener with a fixed key. The first byte picks how the rest is used: bit 0
// seals the input's bytes first with a sender that holds the same key (so the opened path, the
// checksum-free plain copy and the replay window run on good blocks); bit 1 takes a 10-byte header
// instead of 12; the next byte gives the trailer length. A raw block must never open (that would be
// a forged tag); a sealed one must open to exactly its bytes, once.

#include "RUDP_SecureSession.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
RudpSecureSession* g_sender = nullptr;
RudpSecureSession* g_receiver = nullptr;

void Setup()
{
    if (sodium_init() < 0)
        abort();
    g_sender = RudpSecureSession_Create(nullptr);
    g_receiver = RudpSecureSession_Create(nullptr);
    for (int i = 0; i < RUDP_SECURE_KEY_SIZE; ++i)
        g_sender->sendKey[i] = g_receiver->receiveKey[i] = uint8_t(i * 37 + 11);
    g_sender->state.store(RUDP_SECURE_SECURED);
    g_receiver->state.store(RUDP_SECURE_SECURED);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > RUDP_PROTOCOL_RECEIVE_BUFFER)
        return 0;
    if (!g_sender)
        Setup();
    const uint8_t mode = data[0];
    const size_t headerLength = (mode & 2) ? 10 : 12;
    size_t trailerLength = data[1];
    const uint8_t* rest = data + 2;
    size_t restLength = size - 2;
    if (restLength < headerLength)
        return 0;
    if (trailerLength > restLength - headerLength)
        trailerLength = restLength - headerLength;
    // Each part in a block of its own size, so a read past it is caught.
    std::vector<uint8_t> header(rest, rest + headerLength);
    const size_t middleLength = restLength - headerLength - trailerLength;
    std::vector<uint8_t> middle(rest + headerLength, rest + headerLength + middleLength);
    std::vector<uint8_t> trailer(rest + headerLength + middleLength, rest + restLength);

    if (mode & 1)
    {
        std::vector<uint8_t> block(middle.size() + RUDP_SECURE_OVERHEAD);
        if (RudpSecureSession_Seal(g_sender, header.data(), header.size(), middle.data(), middle.size(),
                                   trailer.data(), trailer.size(), block.data()) != 0)
            abort();
        std::vector<uint8_t> out(block.size());
        bool replayed = false;
        const int n = RudpSecureSession_Open(g_receiver, header.data(), header.size(), block.data(), block.size(),
                                             trailer.data(), trailer.size(), out.data(), &replayed);
        if (n != int(middle.size()) || replayed || (n && std::memcmp(out.data(), middle.data(), size_t(n)) != 0))
            abort();
        // The same block again is a replay.
        if (RudpSecureSession_Open(g_receiver, header.data(), header.size(), block.data(), block.size(),
                                   trailer.data(), trailer.size(), out.data(), &replayed) != -1 ||
            !replayed)
            abort();
        return 0;
    }
    std::vector<uint8_t> out(middle.size() + 1);
    bool replayed = false;
    if (RudpSecureSession_Open(g_receiver, header.data(), header.size(), middle.data(), middle.size(),
                               trailer.data(), trailer.size(), out.data(), &replayed) != -1)
        abort();
    return 0;
}
