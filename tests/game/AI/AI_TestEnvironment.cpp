// Every AI test program runs with the arc-cosine tables filled, as the game fills them at
// start-up: slerps and angle tests read them (AI_Tests.cmake adds this file to each program).
// The game's sound is plugged in as at start-up too, so the tests read what the AI asked of it.
#include <gtest/gtest.h>

#include "Maths/MA_Scalar.h"
#include "Sound/SO_SoundHooks.h"

namespace
{
class ArcCosTablesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        soSound_RegisterHooks();
    }
};
const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new ArcCosTablesEnvironment);
} // namespace
