#include "SY_Processor.h"

#include <sched.h>

int32_t syProcessor_GetCurrent()
{
    return sched_getcpu();
}
