#pragma once
// The scheduler job of an asynchronous key derivation: it checksums its data over and over,
// gives the dispatching thread back when the dispatch's deadline passes, and continues at a
// later dispatch. On completion, while the caller's call context is still registered, it writes
// the key into `out` and then sets the context to success; a context gone in between gets
// nothing. The data and the checksum plug-in are wiped and freed with the job.

#include <cstdint>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Threads/Job.h"

namespace Ostrel
{
class ChecksumAlgorithm;
class Key;

class JobDeriveKey : public Job
{
public:
    // Takes the checksum plug-in over; copies the seed.
    JobDeriveKey(uint32_t callId, ChecksumAlgorithm* checksum, const Buffer& seed, uint32_t iterations, Key* out);
    ~JobDeriveKey() override;

    void Execute() override;
    uint32_t GetIterationsDone() const { return m_done; }

private:
    uint32_t m_callId;
    ChecksumAlgorithm* m_checksum;
    Buffer m_data;
    uint32_t m_wanted;
    Key* m_out;
    uint32_t m_done = 0;
};
}  // namespace Ostrel
