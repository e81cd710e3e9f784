/*
 * Exercises two small lookups: per-manager target type switches, and a shared death cutscene list
 * whose entries outlive a call, so its test clears the list first and last.
 */
#include <gtest/gtest.h>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"

TEST(aiAceKillZoneManagerTest, TargetTypesAreEnabledOneByOneAndNoneNever)
{
    aiAceKillZoneManager manager;
    // A new manager has no type enabled, and asking about -1 must simply answer false.
    for (int32_t type = -1; type < 33; ++type)
        EXPECT_FALSE(manager.IsTargetTypeEnabled(type)) << type;
    manager.SetTargetTypeEnabled(3, true);
    manager.SetTargetTypeEnabled(0, true);
    manager.SetTargetTypeEnabled(40, true);
    EXPECT_TRUE(manager.IsTargetTypeEnabled(3));
    EXPECT_FALSE(manager.IsTargetTypeEnabled(0));
    EXPECT_FALSE(manager.IsTargetTypeEnabled(4));
    // The blanket switch turns on 7 but still leaves 0 off, just as the single switch did.
    manager.SetAllTargetTypesEnabled(true);
    EXPECT_TRUE(manager.IsTargetTypeEnabled(7));
    EXPECT_FALSE(manager.IsTargetTypeEnabled(0));
    manager.SetTargetTypeEnabled(7, false);
    EXPECT_FALSE(manager.IsTargetTypeEnabled(7));
    EXPECT_TRUE(manager.IsTargetTypeEnabled(6));
}

TEST(aiDeathCutsceneTest, NamesAreFoundWithoutRegardToCase)
{
    aiDeathCutscene_Clear();
    EXPECT_EQ(aiDeathCutscene_Find("Explode"), nullptr);
    const aiDeathCutscene* explode = aiDeathCutscene_Add("Explode");
    ASSERT_NE(explode, nullptr);
    // Adding a name that differs only in case returns the existing entry, not a second one.
    EXPECT_EQ(aiDeathCutscene_Add("EXPLODE"), explode);
    const aiDeathCutscene* spin = aiDeathCutscene_Add("SpinOut");
    EXPECT_EQ(aiDeathCutscene_Find("explode"), explode);  // still where it was
    EXPECT_EQ(aiDeathCutscene_Find("spinout"), spin);
    EXPECT_EQ(aiDeathCutscene_Find(nullptr), nullptr);
    EXPECT_EQ(aiDeathCutscene_Find("Fizzle"), nullptr);
    aiDeathCutscene_Clear();
    EXPECT_EQ(aiDeathCutscene_Find("Explode"), nullptr);
}
