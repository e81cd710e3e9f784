#pragma once
// What the three jobs of BackEndServices share: the caller's context by its id, the waits and
// the step trail of JobCallerSteps, and the services object the job works for.

#include <cstdint>

#include "kit/Services/JobCallerSteps.h"

namespace Ostrel
{
class BackEndServices;

class JobBackEndServices : public JobCallerSteps
{
public:
    JobBackEndServices(const char* name, BackEndServices* services, uint32_t callId)
        : JobCallerSteps(name, callId), m_services(services)
    {
    }

protected:
    BackEndServices* m_services;
};
}  // namespace Ostrel
