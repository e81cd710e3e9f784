#include "kit/Plugins/JobDeriveKey.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Plugins/ChecksumAlgorithm.h"
#include "kit/Plugins/Key.h"

namespace Ostrel
{
JobDeriveKey::JobDeriveKey(uint32_t callId, ChecksumAlgorithm* checksum, const Buffer& seed, uint32_t iterations,
                           Key* out)
    : Job("JobDeriveKey"), m_callId(callId), m_checksum(checksum), m_data(1024), m_wanted(iterations), m_out(out)
{
    m_data.Assign(seed);
}

JobDeriveKey::~JobDeriveKey()
{
    m_data.Wipe();
    delete m_checksum;
}

void JobDeriveKey::Execute()
{
    const Time deadline = GetDispatchDeadline();
    Buffer work(m_checksum->GetChecksumLength());
    while (m_done < m_wanted)
    {
        work.Clear();
        m_checksum->ComputeChecksum(m_data, work);
        m_data.Assign(work);
        ++m_done;
        if (!deadline.IsNull() && Time::GetTime().GetValue() >= deadline.GetValue())
            break;
    }
    work.Wipe();
    if (m_done < m_wanted)
    {
        SetWaiting(0);
        return;
    }
    // Runs under the core lock, as every job does.
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    CallContext* context = calls != nullptr ? calls->Find(m_callId) : nullptr;
    if (context != nullptr)
    {
        *m_out = Key(m_data.GetContent(), m_data.GetLength());
        context->SetSuccess(Result(Result::Success));
    }
}
}  // namespace Ostrel
