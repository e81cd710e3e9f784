#include "kit/Services/JobBackEndServicesTerminate.h"

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/BackEndServices.h"

namespace Ostrel
{
namespace
{
typedef JobBackEndServicesTerminate TerminateJob;
}  // namespace

JobBackEndServicesTerminate::JobBackEndServicesTerminate(BackEndServices* services, uint32_t callId)
    : JobBackEndServices("JobBackEndServicesTerminate", services, callId)
{
    SetStep(Step::Of(&TerminateJob::StepWaitOnPendingJobs, "JobBackEndServicesTerminate::StepWaitOnPendingJobs"));
}

void JobBackEndServicesTerminate::StepWaitOnPendingJobs()
{
    if (m_services->IsLoginOrLogoutRunning())
    {
        ++m_polls;
        return SetWaiting(PendingJobPoll);
    }
    SetStep(Step::Of(&TerminateJob::StepInitLogoutIfRequired, "JobBackEndServicesTerminate::StepInitLogoutIfRequired"));
}

void JobBackEndServicesTerminate::StepInitLogoutIfRequired()
{
    ScopedCS hold(Core::GetCoreLock());
    Credentials* credentials = m_services->GetCredentials();
    if (credentials == nullptr)
        return Finish(CallContext::CallSuccess, Result(Result::Success));
    if (!m_services->LogoutInner(&m_logout, credentials))
        return Finish(CallContext::CallFailure, Result(0x8001000D));
    WaitFor(m_logout, Step::Of(&TerminateJob::StepLogoutComplete, "JobBackEndServicesTerminate::StepLogoutComplete"));
}

void JobBackEndServicesTerminate::StepLogoutComplete()
{
    Finish(m_logout.GetState(), m_logout.GetResult());
}

void JobBackEndServicesTerminate::Finish(uint32_t state, const Result& result)
{
    m_services->m_terminateCaller = nullptr;
    CompleteCaller(state, result, true);
}
}  // namespace Ostrel
