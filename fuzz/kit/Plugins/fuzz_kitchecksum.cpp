// The checksum plug-ins' verification on hostile data (tools/kitseeds/KS_ChecksumInput.h): MD5
// or HMAC-MD5 at the length asked for. Data shorter than the checksum is left alone; otherwise
// the checksum is cut off whatever the outcome; an accepted checksum is exactly the one the
// plug-in appends to what is left, and what it appends verifies.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KS_ChecksumInput.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Checksum/MD5/MD5Checksum.h"
#include "kit/Plugins/HMACChecksum.h"
#include "kit/Plugins/Key.h"

namespace
{
void fzChecksumCheck(bool condition)
{
    if (!condition)
        abort();
}

std::vector<uint8_t> fzChecksumBytes(const Ostrel::Buffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetContent(), buffer.GetContent() + buffer.GetLength());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    ksChecksumInput input;
    if (size > 4096 || !input.Parse(bytes, size))
        return 0;
    Ostrel::MD5Checksum md5;
    Ostrel::HMACChecksum hmac;
    const bool keyed = (input.flags & ksChecksum_HMAC) != 0;
    Ostrel::ChecksumAlgorithm& checksum =
        keyed ? static_cast<Ostrel::ChecksumAlgorithm&>(hmac) : static_cast<Ostrel::ChecksumAlgorithm&>(md5);
    const bool keyAccepted = hmac.SetKey(Ostrel::Key(input.key.data(), uint32_t(input.key.size())));
    fzChecksumCheck(keyAccepted == (input.key.size() >= 8 && input.key.size() <= 64));
    const uint8_t used = checksum.SetChecksumLength(input.length);
    fzChecksumCheck(used >= 1 && used <= 16);

    Ostrel::Buffer data;
    if (!input.data.empty())
        data.WriteAt(input.data.data(), uint32_t(input.data.size()), -1);
    const bool ready = !keyed || keyAccepted;
    const bool valid = checksum.VerifyAndRemoveChecksum(data);
    if (!ready || input.data.size() < used)
    {
        fzChecksumCheck(!valid && fzChecksumBytes(data) == input.data);
        return 0;
    }
    fzChecksumCheck(data.GetLength() == input.data.size() - used);
    fzChecksumCheck(memcmp(data.GetContent(), input.data.data(), data.GetLength()) == 0 || data.GetLength() == 0);
    // What the plug-in would append to the rest: equal to the removed bytes exactly when valid.
    Ostrel::Buffer resigned;
    resigned.Assign(data);
    fzChecksumCheck(checksum.AppendChecksum(resigned));
    fzChecksumCheck((fzChecksumBytes(resigned) == input.data) == valid);
    fzChecksumCheck(checksum.VerifyAndRemoveChecksum(resigned));
    return 0;
}
