// The metagame's test program runs with the game's sound plugged in, as the game plugs it in at
// start-up: the flow tests read the pause flags and phases the screens set through it.
#include <gtest/gtest.h>

#include "Sound/SO_SoundHooks.h"

namespace
{
class MetagameSoundEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { soSound_RegisterHooks(); }
};
const ::testing::Environment* const s_metagameEnvironment =
    ::testing::AddGlobalTestEnvironment(new MetagameSoundEnvironment);
} // namespace
