#pragma once
// The interface of checksum plug-ins: append a checksum to a buffer, verify and strip it, fold
// it to a shorter length (every byte of the full checksum still counts), and turn a seed into a
// key by repeated checksumming, at once or as a scheduler job.

#include <cstdint>

#include "kit/Plugins/PluginObject.h"

namespace Ostrel
{
class Buffer;
class CallContext;
class Key;

class ChecksumAlgorithm : public PluginObject
{
public:
    ChecksumAlgorithm() = default;
    ~ChecksumAlgorithm() override;

    // Appends the full checksum of data's bytes to `checksum`.
    virtual bool ComputeChecksum(const Buffer& data, Buffer& checksum) = 0;
    virtual bool IsReady() { return true; }
    // The full length in bytes.
    virtual uint8_t GetChecksumLength() = 0;

    // 0 or above the full length gives the full length; returns the length in use.
    uint8_t SetChecksumLength(uint8_t length);
    uint8_t GetChecksumLengthInUse() const { return m_lengthInUse; }
    // XORs the bytes from the length in use on into its last byte and cuts the checksum there.
    void FoldChecksum(Buffer& checksum);
    bool AppendChecksum(Buffer& data);
    // False on an unready plug-in and on data shorter than the checksum (data unchanged); else
    // the checksum is cut off data whatever the outcome, and true when it matched.
    bool VerifyAndRemoveChecksum(Buffer& data);

    // `out` receives the seed's bytes checksummed `iterations` times, each time over the previous
    // full checksum; 0 iterations give the seed. False (out empty) on a failed allocation.
    bool DeriveKey(Key& out, const Buffer& seed, uint32_t iterations);
    // The seed is the text's bytes without its terminator.
    bool DeriveKey(Key& out, const char* seed, uint32_t iterations);

    // The same derivation as a scheduler job of the current kit instance, spread over dispatches:
    // starts the call context (false, the checksum deleted and nothing queued, when it cannot be
    // started or no kit core runs) and hands the checksum over to the job. On completion, while
    // the context is still registered, `out` receives the key before the context succeeds.
    static bool DeriveKeyAsync(CallContext* context, ChecksumAlgorithm* checksum, const Buffer& seed,
                               uint32_t iterations, Key* out);
    static bool DeriveKeyAsync(CallContext* context, ChecksumAlgorithm* checksum, const char* seed,
                               uint32_t iterations, Key* out);

private:
    // The length in use, made the full length when unset.
    uint8_t LengthInUse();

    uint8_t m_lengthInUse = 0;
};
}  // namespace Ostrel
