#include "kit/Plugins/ChecksumAlgorithm.h"

#include <cstring>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Plugins/JobDeriveKey.h"
#include "kit/Plugins/Key.h"

namespace Ostrel
{
namespace
{
// Compares without an early exit, so that the time taken tells nothing of where they differ.
bool ChecksumBytesEqual(const uint8_t* a, const uint8_t* b, uint32_t length)
{
    uint8_t difference = 0;
    for (uint32_t i = 0; i < length; ++i)
        difference |= uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

// The text's bytes without the terminator; false when they could not be stored.
bool ChecksumSeedOf(const char* text, Buffer& seed)
{
    const uint32_t length = text != nullptr ? uint32_t(strlen(text)) : 0;
    return length == 0 || seed.WriteAt(text, length, -1);
}
}  // namespace

ChecksumAlgorithm::~ChecksumAlgorithm() = default;

uint8_t ChecksumAlgorithm::SetChecksumLength(uint8_t length)
{
    const uint8_t full = GetChecksumLength();
    m_lengthInUse = length == 0 || length > full ? full : length;
    return m_lengthInUse;
}

uint8_t ChecksumAlgorithm::LengthInUse()
{
    if (m_lengthInUse == 0)
        m_lengthInUse = GetChecksumLength();
    return m_lengthInUse;
}

void ChecksumAlgorithm::FoldChecksum(Buffer& checksum)
{
    const uint32_t used = LengthInUse();
    uint32_t full = GetChecksumLength();
    if (full > checksum.GetLength())
        full = checksum.GetLength();
    if (used == 0 || used > full)
        return;
    uint8_t* bytes = checksum.GetContent();
    for (uint32_t k = used; k < full; ++k)
        bytes[used - 1] ^= bytes[k];
    checksum.SetLength(used);
}

bool ChecksumAlgorithm::AppendChecksum(Buffer& data)
{
    if (!IsReady())
        return false;
    const uint8_t used = LengthInUse();
    Buffer checksum(GetChecksumLength());
    if (!ComputeChecksum(data, checksum))
        return false;
    if (used < GetChecksumLength())
        FoldChecksum(checksum);
    return data.Append(checksum);
}

bool ChecksumAlgorithm::VerifyAndRemoveChecksum(Buffer& data)
{
    if (!IsReady())
        return false;
    const uint32_t used = LengthInUse();
    const uint32_t length = data.GetLength();
    if (length < used)
        return false;
    uint8_t received[256];
    memcpy(received, data.GetContent() + (length - used), used);
    data.SetLength(length - used);
    Buffer checksum(GetChecksumLength());
    bool match = ComputeChecksum(data, checksum);
    if (match && used < GetChecksumLength())
        FoldChecksum(checksum);
    match = match && checksum.GetLength() == used && ChecksumBytesEqual(checksum.GetContent(), received, used);
    checksum.Wipe();
    return match;
}

bool ChecksumAlgorithm::DeriveKey(Key& out, const Buffer& seed, uint32_t iterations)
{
    if (iterations == 0)
    {
        out = Key(seed.GetContent(), seed.GetLength());
        return out.GetLength() == seed.GetLength();
    }
    const uint32_t full = GetChecksumLength();
    // Two buffers in turn: each result is checksummed into the other.
    Buffer first(full);
    Buffer second(full);
    Buffer* previous = &first;
    Buffer* next = &second;
    bool ok = first.GetCapacity() == full && second.GetCapacity() == full;
    ok = ok && ComputeChecksum(seed, *previous);
    for (uint32_t i = 1; ok && i < iterations; ++i)
    {
        next->Clear();
        ok = ComputeChecksum(*previous, *next);
        Buffer* done = next;
        next = previous;
        previous = done;
    }
    if (ok)
        out = Key(previous->GetContent(), previous->GetLength());
    else
        out.Clear();
    first.Wipe();
    second.Wipe();
    return ok;
}

bool ChecksumAlgorithm::DeriveKey(Key& out, const char* seed, uint32_t iterations)
{
    Buffer bytes;
    const bool ok = ChecksumSeedOf(seed, bytes) && DeriveKey(out, bytes, iterations);
    bytes.Wipe();
    return ok;
}

bool ChecksumAlgorithm::DeriveKeyAsync(CallContext* context, ChecksumAlgorithm* checksum, const Buffer& seed,
                                       uint32_t iterations, Key* out)
{
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    ScopedCS hold(Core::GetCoreLock());
    if (context == nullptr || checksum == nullptr || scheduler == nullptr || !context->Start())
    {
        delete checksum;
        return false;
    }
    JobDeriveKey* job = new ("JobDeriveKey", 0) JobDeriveKey(context->GetCallId(), checksum, seed, iterations, out);
    if (job == nullptr)
        delete checksum;
    // A job that cannot run would leave the call in progress for ever.
    if (job == nullptr || !scheduler->Queue(job))
    {
        context->SetFailure(Result(Result::Failure));
        return false;
    }
    return true;
}

bool ChecksumAlgorithm::DeriveKeyAsync(CallContext* context, ChecksumAlgorithm* checksum, const char* seed,
                                       uint32_t iterations, Key* out)
{
    Buffer bytes;
    if (!ChecksumSeedOf(seed, bytes))
    {
        delete checksum;
        return false;
    }
    const bool queued = DeriveKeyAsync(context, checksum, bytes, iterations, out);
    bytes.Wipe();
    return queued;
}
}  // namespace Ostrel
