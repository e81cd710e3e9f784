#pragma once
// What the three jobs of BackEndServices share: the caller found again by its call id when the
// job ends (a caller that gave up is told nothing), a wait on a call context that goes on at once
// when the call already completed, and the trail of the step labels the job ran (each once in a
// row, so a polling step counts once).

#include <cstdint>
#include <vector>

#include "kit/Calls/CallContext.h"
#include "kit/Core/Job.h"
#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class BackEndServices;

class JobBackEndServices : public StepSequenceJob
{
public:
    typedef std::vector<const char*, KitAllocator<const char*>> StepTrail;

    JobBackEndServices(const char* name, BackEndServices* services, uint32_t callId)
        : StepSequenceJob(name), m_callId(callId), m_services(services)
    {
    }
    void BeforeStep() override;
    const StepTrail& GetSteps() const { return m_steps; }

protected:
    // Ends the job, then completes the caller (when still registered); true when it was found.
    bool CompleteCaller(uint32_t state, const Result& result, bool resultGiven);
    // Continues with the step once the context completes (at once when it already has).
    void WaitFor(CallContext& context, const Step& next);

    uint32_t m_callId;
    BackEndServices* m_services;

private:
    StepTrail m_steps;
};
}  // namespace Ostrel
