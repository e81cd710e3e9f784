/*
 * Passes goal names on to two replaceable hooks and maps goal ids to constant texts. While a hook
 * is null, its calls do nothing.
 */
#include "AI/Decisions/AI_GoalNames.h"

#include <atomic>

namespace
{
// Atomic because goal jobs may read a hook while it is being replaced. The two are stored one
// after the other, so a reader can briefly meet a new set hook beside an old push hook.
std::atomic<aiGoalNameHook> s_setHook{nullptr};
std::atomic<aiGoalNameHook> s_pushHook{nullptr};

// Indexed by goal id, so the order must follow the ids; a new goal needs its name at its own
// position.
const char* const kGoalNames[] = {"None",
                                  "FlyInFormation",
                                  "InterceptTarget",
                                  "EngageTarget",
                                  "BreakFormation",
                                  "HoldingPatternAtDistance",
                                  "Idle",
                                  "FollowWaypoints",
                                  "Takeoff",
                                  "StrafeGroundTarget",
                                  "PowerAttackTarget",
                                  "AttackOrDefendTargetList",
                                  "FlyStraight",
                                  "CrashInto",
                                  "DropBombs",
                                  "WingmanIntercept",
                                  "HeadOnAttackTarget",
                                  "ScriptedAceKill",
                                  "ForceManoeuvre",
                                  "BelowAttackTarget"};
}  // namespace

void aiGoalNames_SetHooks(aiGoalNameHook set, aiGoalNameHook push)
{
    s_setHook.store(set);
    s_pushHook.store(push);
}

void aiGoalNames_Set(int32_t slot, const char* text)
{
    // The hook is loaded once and called through the local copy, so clearing it between the test
    // and the call cannot lead to a null call.
    if (aiGoalNameHook hook = s_setHook.load())
        hook(slot, text);
}

void aiGoalNames_Push(int32_t slot, const char* text)
{
    if (aiGoalNameHook hook = s_pushHook.load())
        hook(slot, text);
}

const char* aiGoalNames_GetGoalName(int32_t goalId)
{
    return goalId >= 0 && goalId < int32_t(sizeof(kGoalNames) / sizeof(kGoalNames[0])) ? kGoalNames[goalId] : "Unknown";
}
