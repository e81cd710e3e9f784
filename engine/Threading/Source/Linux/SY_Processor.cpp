/*
 * Asks the scheduler which processor the calling thread runs on and how many its affinity mask
 * lets it use.
 */
#include "SY_Processor.h"

#include <sched.h>

#include <thread>

int32_t syProcessor_GetCurrent()
{
    return sched_getcpu();
}

int32_t syProcessor_GetAvailableCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int32_t>(n) : 1;
}
