// Every AI test program runs with the arc-cosine tables filled, as the game fills them at
// start-up: slerps and angle tests read them (AI_Tests.cmake adds this file to each program).
#include <gtest/gtest.h>

#include "Maths/MA_Scalar.h"

namespace
{
class ArcCosTablesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { maFastArcCos_Initialise(); }
};
const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new ArcCosTablesEnvironment);
} // namespace
