/*
 * Checks how the player's combat intensity target is built and how a running value steps towards
 * it. Deaths, hits and shots store contributions that last for their own time windows; Update ages
 * them, adds the presence of nearby enemies and returns the sum. Step moves a given intensity by a
 * fixed amount per call. The last test drives a control through the shared event manager, so it
 * compares listener counts with those found at its start.
 */
#include <gtest/gtest.h>

#include "AI/Player/AI_PlayerIntensity.h"
#include "AI/Events/EV_EventQueue.h"

namespace
{
// The alternatives within each kind of event differ, so a result shows which one was picked: a
// death gives 0.1, 0.4 or 0.25. PresenceDistance keeps its default.
aiPlayerIntensityControl Control()
{
    aiPlayerIntensityControl control;
    control.PresenceEnemy = 0.1f;
    control.PresenceEnemySquadLeader = 0.3f;
    control.AttackedByEnemy = 0.05f;
    control.AttackedByEnemySquadLeader = 0.2f;
    control.AttackingEnemy = 0.15f;
    control.AttackingEnemySquadLeader = 0.35f;
    control.DeathEnemy = 0.1f;
    control.DeathEnemySquadLeader = 0.4f;
    control.DeathFriendly = 0.25f;
    control.TimeLastAttackedValid = 5.0f;
    control.TimeLastAttackValid = 3.0f;
    control.TimeLastDeathValid = 4.0f;
    control.IntensityDecreasePerUpdate = 0.01f;
    control.IntensityIncreasePerUpdate = 0.02f;
    return control;
}

TEST(aiPlayerIntensity, DefaultsAreZeroBesidesThePresenceRadius)
{
    const aiPlayerIntensityControl control;
    EXPECT_EQ(control.PresenceDistance, 10000.0f);
    const float* first = &control.PresenceEnemy;
    // Walks the settings as one run of floats, so a failure prints the field's offset from
    // PresenceEnemy instead of its name.
    for (const float* value = first; value <= &control.IntensityIncreasePerUpdate; ++value)
        EXPECT_EQ(*value, 0.0f) << value - first;
    // Zero windows: a contribution lasts until the next frame's update, and nothing divides.
    aiPlayerIntensityControl zero;
    zero.DeathEnemy = 0.5f;
    zero.OnDeath(false, false);
    EXPECT_EQ(zero.Update(0.016f, 0, 0), 0.0f);
}

TEST(aiPlayerIntensity, StepsTowardsTheTarget)
{
    const aiPlayerIntensityControl control = Control();
    // A target equal to the intensity counts as a decrease, so 0.5 falls to 0.49. Step itself
    // clamps nothing: 0 goes to -0.01 and 0.995 to 1.015.
    struct Case
    {
        float intensity, target, expected;
    } cases[] = {{0.5f, 0.5f, 0.49f}, {0.5f, 0.9f, 0.52f}, {0.5f, 0.1f, 0.49f}, {0.0f, 0.0f, -0.01f},
                 {0.995f, 2.0f, 1.015f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(control.Step(c.intensity, c.target), c.expected) << c.intensity << " -> " << c.target;
}

TEST(aiPlayerIntensity, ContributionsByEvent)
{
    // OnAttacked takes aces and others as separate counts: 2 * 0.2 + 3 * 0.05 = 0.55. OnAttack
    // takes a code, and 0 clears what an earlier shot stored.
    struct Case
    {
        const char* what;
        void (*act)(aiPlayerIntensityControl&);
        float death, attacked, attacking;
    } cases[] = {
        {"a friend dies", [](aiPlayerIntensityControl& c) { c.OnDeath(true, false); }, 0.25f, 0.0f, 0.0f},
        {"a friendly ace dies", [](aiPlayerIntensityControl& c) { c.OnDeath(true, true); }, 0.25f, 0.0f, 0.0f},
        {"an enemy dies", [](aiPlayerIntensityControl& c) { c.OnDeath(false, false); }, 0.1f, 0.0f, 0.0f},
        {"an enemy ace dies", [](aiPlayerIntensityControl& c) { c.OnDeath(false, true); }, 0.4f, 0.0f, 0.0f},
        {"deaths replace", [](aiPlayerIntensityControl& c) { c.OnDeath(false, true); c.OnDeath(false, false); },
         0.1f, 0.0f, 0.0f},
        {"hit with two aces and three others near", [](aiPlayerIntensityControl& c) { c.OnAttacked(2, 3); }, 0.0f,
         0.55f, 0.0f},
        {"firing at an ace", [](aiPlayerIntensityControl& c) { c.OnAttack(2); }, 0.0f, 0.0f, 0.35f},
        {"firing at something", [](aiPlayerIntensityControl& c) { c.OnAttack(1); }, 0.0f, 0.0f, 0.15f},
        {"firing without a target", [](aiPlayerIntensityControl& c) { c.OnAttack(2); c.OnAttack(0); }, 0.0f, 0.0f,
         0.0f},
    };
    for (const Case& c : cases)
    {
        aiPlayerIntensityControl control = Control();
        c.act(control);
        EXPECT_FLOAT_EQ(control.death, c.death) << c.what;
        EXPECT_FLOAT_EQ(control.attacked, c.attacked) << c.what;
        EXPECT_FLOAT_EQ(control.attacking, c.attacking) << c.what;
        // With no time passed and no enemies near, the target is just the stored contributions.
        EXPECT_FLOAT_EQ(control.Update(0.0f, 0, 0), c.death + c.attacked + c.attacking) << c.what;
    }
}

TEST(aiPlayerIntensity, TargetAndWindows)
{
    aiPlayerIntensityControl control = Control();
    // Presence is clamped to 1 before the other contributions are added: 2 aces, 10 others.
    control.OnDeath(false, true);
    // The 12 includes the 2 aces, unlike the counts of OnAttacked: 10 * 0.1 + 2 * 0.3 = 1.6, cut
    // to 1.
    EXPECT_FLOAT_EQ(control.Update(0.1f, 12, 2), 1.0f + 0.4f);
    EXPECT_FLOAT_EQ(control.Update(0.1f, 3, 1), 0.3f + 0.2f + 0.4f);

    // Stopping fire counts like a shot: it restarts the attacking window.
    control.OnAttack(1);
    EXPECT_FLOAT_EQ(control.Update(2.5f, 0, 0), 0.4f + 0.15f);
    control.OnAttack(1);
    // The death is now 0.1 + 0.1 + 2.5 + 2.5 = 5.2 s old, while the shot is only 2.5 s into its 3
    // s.
    EXPECT_FLOAT_EQ(control.Update(2.5f, 0, 0), 0.15f); // the death window (4 s) ran out
    // 2.5 + 0.6 = 3.1 s passes the attacking window, which also puts its timer back to exactly
    // zero.
    EXPECT_FLOAT_EQ(control.Update(0.6f, 0, 0), 0.0f);
    EXPECT_EQ(control.attackingTimer, 0.0f);

    control.OnAttacked(1, 0);
    control.Reset();
    EXPECT_EQ(control.Update(0.0f, 0, 0), 0.0f);
}

TEST(aiPlayerIntensity, AttachListensToDeathsAndFiring)
{
    // The manager is shared by the process, so the test destroys it only if it also created it.
    const bool owned = evEventManager::GetInstance() == nullptr;
    if (owned)
        evEventManager::CreateInstance();
    evEventManager* events = evEventManager::GetInstance();
    const uint32_t before[3] = {events->GetListenerCount(evEventType_EntityDying),
                                events->GetListenerCount(evEventType_FiringStarted),
                                events->GetListenerCount(evEventType_FiringStopped)};
    aiPlayerIntensityControl control = Control();
    aiPlayerIntensityControl other = Control();
    control.Attach();
    // A second Attach must not register again, or each event would be handled twice.
    control.Attach();
    EXPECT_TRUE(control.IsAttached());
    EXPECT_EQ(events->GetListenerCount(evEventType_EntityDying), before[0] + 1);
    EXPECT_EQ(events->GetListenerCount(evEventType_FiringStarted), before[1] + 1);
    EXPECT_EQ(events->GetListenerCount(evEventType_FiringStopped), before[2] + 1);

    // Without a player every team is friendly to it.
    evEvent_EntityDying dying;
    dying.m_target = 5;
    dying.m_targetTeam = 2;
    events->RaiseEntityDying(dying);
    // Firing by nobody is not the player's.
    evEvent_FiringStarted fired;
    fired.entityId = -1;
    // A value that no OnAttack code yields with these settings, so a wrongly accepted event would
    // show.
    control.attacking = 0.5f;
    events->RaiseFiringStarted(fired);
    events->DispatchEvents();
    EXPECT_FLOAT_EQ(control.death, 0.25f);
    EXPECT_FLOAT_EQ(control.attacking, 0.5f);

    // One control listens at a time.
    other.Attach();
    EXPECT_FALSE(control.IsAttached());
    EXPECT_EQ(events->GetListenerCount(evEventType_EntityDying), before[0] + 1);
    other.Detach();
    // This control was already displaced by the other one, so detaching it must not take the
    // counts below where they started.
    control.Detach();
    EXPECT_EQ(events->GetListenerCount(evEventType_EntityDying), before[0]);
    EXPECT_EQ(events->GetListenerCount(evEventType_FiringStopped), before[2]);
    if (owned)
        evEventManager::DestroyInstance();
}
} // namespace
