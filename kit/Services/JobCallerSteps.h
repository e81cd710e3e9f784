#pragma once
// A step-sequence job that reports to its caller's call context, found again by the call id it
// was given (a caller that gave up is told nothing and never touched), waits on call contexts
// (going on at once when the call already completed) and keeps the trail of the step labels it
// ran (each once in a row, so a polling step counts once).

#include <cstdint>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class JobCallerSteps : public StepSequenceJob
{
public:
    typedef std::vector<const char*, KitAllocator<const char*>> StepTrail;

    JobCallerSteps(const char* name, uint32_t callId) : StepSequenceJob(name), m_callId(callId) {}
    void BeforeStep() override;
    const StepTrail& GetSteps() const { return m_steps; }
    uint32_t GetCallerId() const { return m_callId; }

protected:
    // The caller's context while it is still registered under its id, else null.
    CallContext* FindCaller() const;
    // Ends the job, then completes the caller (when still registered); true when it was found.
    bool CompleteCaller(uint32_t state, const Result& result, bool resultGiven);
    // Continues with the step once the context completes (at once when it already has).
    void WaitFor(CallContext& context, const Step& next);

    uint32_t m_callId;

private:
    StepTrail m_steps;
};
}  // namespace Ostrel
