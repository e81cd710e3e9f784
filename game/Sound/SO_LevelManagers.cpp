#include "Sound/SO_LevelManagers.h"

namespace
{
uint32_t s_soLevelUpdateSequence = 0;
} // namespace

void soLevelManagerStamp::Stamp(float step)
{
    ++updates;
    order = ++s_soLevelUpdateSequence;
    timeStep = step;
}
