#include "kit/Services/JobBackEndServicesTerminate.h"

#include "kit/Calls/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Core/MutexPrimitive.h"
#include "kit/Services/BackEndServices.h"

namespace Ostrel
{
namespace
{
typedef JobBackEndServicesTerminate TerminateJob;
}  // namespace

JobBackEndServicesTerminate::JobBackEndServicesTerminate(BackEndServices* services, uint32_t callId)
    : StepSequenceJob("JobBackEndServicesTerminate"), m_callId(callId), m_services(services)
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
        return Complete(CallContext::CallSuccess, Result(Result::Success));
    if (!m_services->LogoutInner(&m_logout, credentials))
        return Complete(CallContext::CallFailure, Result(0x8001000D));
    const Step next = Step::Of(&TerminateJob::StepLogoutComplete, "JobBackEndServicesTerminate::StepLogoutComplete");
    if (m_logout.IsFinished())
        return SetStep(next);
    ContinueOnCompletion(&m_logout, new Step(next));
    Suspend();
}

void JobBackEndServicesTerminate::StepLogoutComplete()
{
    Complete(m_logout.GetState(), m_logout.GetResult());
}

void JobBackEndServicesTerminate::Complete(uint32_t state, const Result& result)
{
    CompleteNow();
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    if (CallContext* caller = calls != nullptr ? calls->Find(m_callId) : nullptr)
        caller->SetState(state, result, true);
    m_services->m_terminateCaller = nullptr;
}
}  // namespace Ostrel
