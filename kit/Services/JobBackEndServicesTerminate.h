#pragma once
// The terminate job of BackEndServices: waits in 100 ms scheduler steps for a running login or
// logout, then logs out when credentials are held.

#include <cstdint>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Services/JobBackEndServices.h"

namespace Ostrel
{
class BackEndServices;

class JobBackEndServicesTerminate : public JobBackEndServices
{
public:
    static constexpr uint32_t PendingJobPoll = 100;

    JobBackEndServicesTerminate(BackEndServices* services, uint32_t callId);
    uint32_t GetPendingPolls() const { return m_polls; }

private:
    void StepWaitOnPendingJobs();
    void StepInitLogoutIfRequired();
    void StepLogoutComplete();
    void Finish(uint32_t state, const Result& result);

    CallContext m_logout;
    uint32_t m_polls = 0;
};
}  // namespace Ostrel
