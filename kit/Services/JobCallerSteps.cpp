#include "kit/Services/JobCallerSteps.h"

#include <cstring>

#include "kit/Calls/Core/CallContextRegister.h"

namespace Ostrel
{
void JobCallerSteps::BeforeStep()
{
    const char* name = GetStepName();
    if (name != nullptr && name[0] != '\0' && (m_steps.empty() || strcmp(m_steps.back(), name) != 0))
        m_steps.push_back(name);
}

CallContext* JobCallerSteps::FindCaller() const
{
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    return calls != nullptr ? calls->Find(m_callId) : nullptr;
}

bool JobCallerSteps::CompleteCaller(uint32_t state, const Result& result, bool resultGiven)
{
    CompleteNow();
    CallContext* caller = FindCaller();
    if (caller == nullptr)
        return false;
    caller->SetState(state, result, resultGiven);
    return true;
}

void JobCallerSteps::WaitFor(CallContext& context, const Step& next)
{
    if (context.IsFinished())
        return SetStep(next);
    ContinueOnCompletion(&context, new Step(next));
    Suspend();
}
}  // namespace Ostrel
