#include "kit/Services/JobBackEndServices.h"

#include <cstring>

#include "kit/Calls/CallContextRegister.h"

namespace Ostrel
{
void JobBackEndServices::BeforeStep()
{
    const char* name = GetStepName();
    if (name != nullptr && name[0] != '\0' && (m_steps.empty() || strcmp(m_steps.back(), name) != 0))
        m_steps.push_back(name);
}

bool JobBackEndServices::CompleteCaller(uint32_t state, const Result& result, bool resultGiven)
{
    CompleteNow();
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    CallContext* caller = calls != nullptr ? calls->Find(m_callId) : nullptr;
    if (caller == nullptr)
        return false;
    caller->SetState(state, result, resultGiven);
    return true;
}

void JobBackEndServices::WaitFor(CallContext& context, const Step& next)
{
    if (context.IsFinished())
        return SetStep(next);
    ContinueOnCompletion(&context, new Step(next));
    Suspend();
}
}  // namespace Ostrel
