// Squads on a live entity manager: member lists, activation, marks, losses, objectives as the
// squad sees them, checkpoints and their refusals, the script-facing reports and the squad
// manager's look-ups.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "UTL_Serializer.h"

namespace
{
// Whether the objective classes can be built in this build (they come with the objectives'
// own code; without it the squads run without objectives).
bool ObjectivesBuilt()
{
    // The objective is built in place inside this stack buffer, so nothing is allocated and
    // nothing may be passed to delete. The buffer takes its size and alignment from the squad's
    // own constants, and those have to cover the holding pattern objective built here.
    alignas(aiSquad_ObjectiveStorageAlign) unsigned char storage[aiSquad_ObjectiveStorageBytes];
    aiSquadObjective* objective = aiSquadObjective_Construct(storage, aiSquadObjectiveType_HoldingPattern);
    if (objective == nullptr)
        return false;
    // Placement construction needs an explicit destructor call, because the buffer going out of
    // scope would not run it.
    objective->~aiSquadObjective();
    return true;
}

// GTEST_SKIP returns from the function it is expanded in, so this must stand directly in a test
// body; inside a helper it would leave only the helper. It expands to a bare if, so an else must
// not follow it.
#define REQUIRE_OBJECTIVES()                                                                                           \
    if (!ObjectivesBuilt())                                                                                            \
    GTEST_SKIP() << "the squad objective classes are not built"

// Tests set up entities and squads through MakeSquad and then reach the squads either directly or
// through the global squad manager, as the game's events and scripts do.
class aiSquadTest : public LifeCycleTest
{
protected:
    // The squad manager is a global instance and would carry its squads into the next test. It
    // goes before the base fixture takes down its own state.
    void TearDown() override
    {
        aiSquadManager::DestroyInstance();
        LifeCycleTest::TearDown();
    }

    // Aircraft 0..count-1 (complex AI), inactive ones where asked, then a manager of one squad
    // (id 40) listing them.
    aiSquad& MakeSquad(int32_t count, const std::vector<int32_t>& inactive = {})
    {
        // The member list below assumes that entity ids equal this loop index, so no entity may be
        // added before MakeSquad is called.
        for (int32_t i = 0; i < count; ++i)
        {
            aiEntity* entity = AddEntity(aiEntityType_ComplexAIAircraft);
            for (int32_t off : inactive)
                if (off == i)
                    entity->SetStatus(aiPlacementStatus_Inactive);
        }
        // The inactive status has to be set before this call, since it decides who starts out
        // active.
        Build().ActivateInitialEntities();
        aiSquadManager::DestroyInstance();
        // Two squads are created. Index 0 gets id 40 and the members; index 1 gets id 41 and stays
        // empty, which gives the checkpoint tests a load target and the script test a squad that
        // lacks the entity.
        aiSquad* squad = aiSquadManager::CreateInstance(2u)->GetSquadByIndex(0);
        squad->m_squadId = 40;
        aiSquadManager::GetInstance()->GetSquadByIndex(1)->m_squadId = 41;
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < count; ++i)
            ids.push_back(i);
        squad->SetMembers(ids.data(), uint32_t(ids.size()));
        return *squad;
    }

    // Lists the raw entries by index, so a lost member that still holds its place shows up as -1.
    static std::vector<int32_t> Members(const aiSquad& squad)
    {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < squad.GetMemberCount(); ++i)
            ids.push_back(squad.GetMemberId(int32_t(i)));
        return ids;
    }

    // The fallback value keeps an entity without complex knowledge from reading as one with no
    // marks: a comparison with expected flags then fails instead of passing by accident. The
    // entity itself must exist, as it is dereferenced unchecked.
    uint32_t Flags(int32_t id) const
    {
        const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*m_manager->GetEntity(id));
        return knowledge != nullptr ? knowledge->knowledgeFlags : 0xDEADu;
    }

    // Runs the same Serialise twice, first to measure and then to write into a buffer of exactly
    // that size. If the two passes disagreed and the second wrote more, the saver would run out of
    // room, which the HasFailed check is there to catch.
    static std::vector<uint8_t> Save(aiSquad& squad)
    {
        utlSerialSizer sizer;
        EXPECT_TRUE(squad.Serialise(sizer));
        std::vector<uint8_t> bytes(sizer.GetSize());
        utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
        EXPECT_TRUE(squad.Serialise(saver));
        EXPECT_FALSE(saver.HasFailed());
        return bytes;
    }
};
}  // namespace

TEST_F(aiSquadTest, MemberListOperations)
{
    aiSquad& squad = MakeSquad(4);
    EXPECT_EQ(Members(squad), (std::vector<int32_t>{0, 1, 2, 3}));
    // With four members the valid indexes are 0 to 3. Out of range gives -1 for an id and null for
    // an entity, on either side of the range.
    EXPECT_EQ(squad.GetMemberId(4), -1);
    EXPECT_EQ(squad.GetMember(-1), nullptr);
    EXPECT_EQ(squad.IndexOfMember(2), 2);
    EXPECT_EQ(squad.IndexOfMember(9), -1);
    // This returns an index while GetLeaderEntityId returns an entity id. They agree here only
    // because ids and indexes still coincide.
    EXPECT_EQ(squad.FirstLivingMember(), 0);
    EXPECT_EQ(squad.GetLeaderEntityId(), 0);

    // Entry 0 removed: entry 1 becomes entry 0, the rest keep their order.
    EXPECT_TRUE(squad.RemoveMember(0));
    EXPECT_EQ(Members(squad), (std::vector<int32_t>{1, 2, 3}));
    // The argument is an entity id, not an index: entry 0 is occupied by entity 1 now, yet the
    // call fails because entity 0 is no longer listed.
    EXPECT_FALSE(squad.RemoveMember(0));

    // Only the flag is set and the squad is not told, so entity 1 keeps its entry. The list is {1,
    // 2, 3}, so the first living member is index 1, which is entity 2.
    m_manager->GetEntity(1)->m_stateFlags |= aiEntityFlag_Dying;
    EXPECT_EQ(squad.FirstLivingMember(), 1);
    EXPECT_EQ(squad.GetLeaderEntityId(), 2);
    EXPECT_EQ(squad.CountGoneMembers(), 1u);

    // More than 60 given: 60 taken.
    std::vector<int32_t> many(70, 3);
    // All 70 entries name the same entity, so the count of 60 also shows that duplicates are not
    // merged.
    squad.SetMembers(many.data(), uint32_t(many.size()));
    EXPECT_EQ(squad.GetMemberCount(), 60u);

    squad.Clear();
    EXPECT_EQ(squad.GetMemberCount(), 0u);
    EXPECT_FALSE(squad.IsLogicEnabled());
    // Clear resets the entries as well as the count, so reading the array past the count finds no
    // stale id.
    EXPECT_EQ(squad.m_members[0], -1);
}

TEST_F(aiSquadTest, ActivationStopsAtTheFirstFailure)
{
    // The second of three is already active: the first activates, the second fails and the
    // third is not tried.
    aiSquad& squad = MakeSquad(3, {0, 2});
    // There is no roll-back: entity 0 stays active although the call as a whole reports failure.
    EXPECT_FALSE(squad.Activate(true));
    EXPECT_TRUE(m_manager->GetEntity(0)->IsActive());
    EXPECT_TRUE(m_manager->GetEntity(1)->IsActive());
    EXPECT_FALSE(m_manager->GetEntity(2)->IsActive());

    // All active: deactivation succeeds for everyone.
    EXPECT_TRUE(m_manager->GetEntity(2)->Activate());
    // Entity 2 had to be activated by hand first, because the failed squad call never reached it.
    EXPECT_TRUE(squad.Deactivate());
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_FALSE(m_manager->GetEntity(id)->IsActive()) << id;
}

TEST_F(aiSquadTest, StartMarksMembersAndFollowers)
{
    REQUIRE_OBJECTIVES();
    aiSquad& squad = MakeSquad(3);
    squad.Start();
    EXPECT_TRUE(squad.IsLogicEnabled());
    // Entity 0 leads, so it lacks the follower mark that entity 1 gets.
    EXPECT_EQ(Flags(0), aiKnowledgeFlag_SquadStart | aiKnowledgeFlag_SquadMember);
    EXPECT_EQ(Flags(1), aiKnowledgeFlag_SquadStart | aiKnowledgeFlag_SquadMember | aiKnowledgeFlag_SquadFollower);
    // Start also gives the squad its first objective, a holding pattern without a target, which is
    // why this test needs the objective classes.
    EXPECT_EQ(squad.m_currentObjectiveType, aiSquadObjectiveType_HoldingPattern);
    EXPECT_EQ(squad.m_objectiveTarget, -1);

    // Switching the logic off clears both squad marks, not the start mark.
    squad.SetLogicEnabled(false);
    EXPECT_EQ(Flags(1), aiKnowledgeFlag_SquadStart);
}

TEST_F(aiSquadTest, NonPlaneMembersAreReportedAndKept)
{
    // MakeSquad adds aircraft only, so the mixed squad is put together by hand. The vehicle is
    // added second and therefore has id 1, the one named in the report.
    AddEntity(aiEntityType_ComplexAIAircraft);
    AddEntity(aiEntityType_ComplexVehicle);
    Build().ActivateInitialEntities();
    aiSquadManager::DestroyInstance();
    aiSquad* squad = aiSquadManager::CreateInstance(1u)->GetSquadByIndex(0);
    squad->m_squadId = 7;
    const int32_t ids[] = {0, 1};
    squad->SetMembers(ids, 2);
    // Auto must be in place before Start, as the expected None is the result of resolving it.
    squad->m_breakType = aiSquadBreakType_Auto;
    squad->Start();
    EXPECT_TRUE(Reported("Tried to add an entity (placement ID = 1) that isn't a plane to squad 7.\n"));
    EXPECT_EQ(squad->GetMemberCount(), 2u);
    // Plain entities have no unit type: Auto resolves to None.
    EXPECT_EQ(squad->m_breakType, aiSquadBreakType_None);
}

TEST_F(aiSquadTest, TheLastLossClearsTheSquadOnce)
{
    aiSquad& squad = MakeSquad(2);
    squad.Start();
    m_manager->GetEntity(0)->m_stateFlags |= aiEntityFlag_Dying;
    aiSquadManager::GetInstance()->OnEntityBeginDying(0);
    // A loss leaves -1 in the entry and the other member stays at index 1, whereas RemoveMember
    // closes the gap.
    EXPECT_EQ(Members(squad), (std::vector<int32_t>{-1, 1}));
    EXPECT_TRUE(squad.IsLogicEnabled());

    m_manager->GetEntity(1)->m_stateFlags |= aiEntityFlag_Dying;
    aiSquadManager::GetInstance()->OnEntityBeginDying(1);
    // The second loss leaves no living member, so the list is emptied rather than left as {-1,
    // -1}.
    EXPECT_EQ(squad.GetMemberCount(), 0u);
    EXPECT_FALSE(squad.IsLogicEnabled());
    // Nothing more happens to a cleared squad.
    aiSquadManager::GetInstance()->OnEntityBeginDying(1);
    EXPECT_EQ(squad.GetMemberCount(), 0u);
}

TEST_F(aiSquadTest, SetObjectiveKeepsTheSameUnforcedOrder)
{
    REQUIRE_OBJECTIVES();
    aiSquad& squad = MakeSquad(2);
    const int32_t first = squad.SetObjective(aiSquadObjectiveType_EngageTarget, 1, 0.0f, 0.0f, false, -1.0f);
    EXPECT_EQ(first, aiSquadObjectiveCounter_Get());
    EXPECT_NE(squad.GetObjective(), nullptr);
    // Other orders since: the counter moved on, the squad's objective did not.
    aiSquadObjectiveCounter_Next();
    const aiSquadObjective* objective = squad.GetObjective();
    // Repeating the order returns the counter's present value, not the id handed out at first. If
    // first is 10, the extra step makes the counter 11 and this returns 11; the forced order then
    // takes 12.
    EXPECT_EQ(squad.SetObjective(aiSquadObjectiveType_EngageTarget, 1, 0.0f, 0.0f, false, -1.0f), first + 1);
    EXPECT_EQ(squad.GetObjective(), objective);
    // Forced: a new objective with a new id.
    EXPECT_EQ(squad.SetObjective(aiSquadObjectiveType_EngageTarget, 1, 0.0f, 0.0f, true, -1.0f), first + 2);
    // An unknown kind leaves no objective.
    EXPECT_EQ(squad.SetObjective(12, 1, 0.0f, 0.0f, false, -1.0f), -1);
    EXPECT_EQ(squad.GetObjective(), nullptr);
    EXPECT_EQ(squad.m_currentObjectiveType, aiSquadObjectiveType_None);
}

TEST_F(aiSquadTest, AFinishedOrderResetsTheKindAndWarnsOnAnotherId)
{
    REQUIRE_OBJECTIVES();
    aiSquad& squad = MakeSquad(2);
    squad.SetObjective(aiSquadObjectiveType_FollowWaypoints, 5, 0.0f, 0.0f, false, 80.0f);
    twLogCapture log;
    // Entity 1 reports objective id 12345, which is not the squad's. The mismatch only causes a
    // warning; kind and target are reset all the same, while the objective object stays.
    aiSquadManager::GetInstance()->OnEntityFinishedObjective({1, 12345, 0});
    EXPECT_NE(log.Text().find("Entity 1 finished a different objective (12345) to that which its squad was performing"),
              std::string::npos);
    EXPECT_EQ(squad.m_currentObjectiveType, aiSquadObjectiveType_None);
    EXPECT_EQ(squad.m_objectiveTarget, -1);
    EXPECT_NE(squad.GetObjective(), nullptr);
    // The leader's next waypoint is then skipped with a warning.
    aiSquadManager::GetInstance()->OnEntityChoseNextWaypoint(0, 6);
    EXPECT_NE(log.Text().find("Found a squad with an invalid m_currentObjectiveType"), std::string::npos);
}

TEST_F(aiSquadTest, CheckpointRoundTripsByteEqual)
{
    REQUIRE_OBJECTIVES();
    aiSquad& squad = MakeSquad(3);
    squad.Start();
    // Values are set by hand so that the loaded squad has something to differ in if a field were
    // left out.
    squad.m_breakType = aiSquadBreakType_Jink;
    squad.m_jinkSpaceMultiplier = 2.5f;
    squad.SetObjective(aiSquadObjectiveType_FollowWaypointsThenPath, 9, 0.0f, 0.0f, false, 70.0f);
    const std::vector<uint8_t> saved = Save(squad);

    aiSquad& other = *aiSquadManager::GetInstance()->GetSquadByIndex(1);
    utlSerialLoader loader(saved.data(), uint32_t(saved.size()));
    ASSERT_TRUE(other.Serialise(loader));
    // The loader must use up the whole buffer; leftover bytes would mean that saving and loading
    // disagree on the layout.
    EXPECT_EQ(loader.GetUsed(), saved.size());
    EXPECT_EQ(Members(other), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(other.m_currentObjectiveType, aiSquadObjectiveType_FollowWaypointsThenPath);
    EXPECT_EQ(other.m_jinkSpaceMultiplier, 2.5f);
    EXPECT_NE(other.GetObjective(), nullptr);
    // Saving the copy again compares every serialised byte, including fields not checked one by
    // one above.
    EXPECT_EQ(Save(other), saved);
}

TEST_F(aiSquadTest, MalformedCheckpointsAreRefused)
{
    aiSquad& squad = MakeSquad(2);
    squad.Start();
    const std::vector<uint8_t> good = Save(squad);
    struct Case
    {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Offsets: kind 0, member count 18.
    const Case cases[] = {
        {"61 members", 18, 61},
        {"kind 12", 0, 12},
        {"kind -2", 0, -2},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = good;
        // The offset need not be aligned for an int32_t, so the value is copied in bytewise.
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        aiSquad& target = *aiSquadManager::GetInstance()->GetSquadByIndex(1);
        const uint32_t before = target.GetMemberCount();
        utlSerialLoader loader(bad.data(), uint32_t(bad.size()));
        EXPECT_FALSE(target.Serialise(loader)) << c.what;
        // A refused load must leave the squad as it was. The same target serves all cases, so a
        // partly applied load would show here.
        EXPECT_EQ(target.GetMemberCount(), before) << c.what;
        EXPECT_EQ(target.m_squadId, 41) << c.what;
    }
    // Truncated: the loader fails and nothing is read past its end.
    std::vector<uint8_t> shortData(good.begin(), good.begin() + 20);
    utlSerialLoader loader(shortData.data(), uint32_t(shortData.size()));
    aiSquad& target = *aiSquadManager::GetInstance()->GetSquadByIndex(1);
    target.Serialise(loader);
    EXPECT_TRUE(loader.HasFailed());
}

TEST_F(aiSquadTest, ScriptOperationsReportMisuse)
{
    aiSquad& squad = MakeSquad(2);
    struct Case
    {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so each case writes its
        // ids as literals.
        bool (*call)();
        bool result;
        const char* report;
    };
    // The order matters: the last case really removes entity 1 from squad 40, while the earlier
    // ones leave the list alone. With both squad 96 and entity 55 missing, the entity is the one
    // reported. Spawning squad 40 fails because its members are already active.
    const Case cases[] = {
        {"activate missing", [] { return aiSquad_ScriptActivate(99); }, false,
         "ActivateSquad(99) - Error Activating squad (either no squad, or members of squad experiencing difficulties)\n"},
        {"spawn active members", [] { return aiSquad_ScriptSpawn(40); }, false,
         "SpawnSquad(40) - Error Activating squad (either no squad, or members of squad experiencing difficulties)\n"},
        {"deactivate missing", [] { return aiSquad_ScriptDeactivate(98); }, false,
         "DeactivateSquad(98) - Error Deactivating squad (either no squad, or members of squad experiencing "
         "difficulties)\n"},
        {"break type missing", [] { return aiSquad_ScriptSetBreakType(97, 1); }, false,
         "Squad_SetBreakType(97, 1) - Squad not found\n"},
        {"remove both missing", [] { return aiSquad_ScriptRemoveFromSquad(96, 55); }, false,
         "Squad_RemoveFromSquad(96, 55) - Entity not found\n"},
        {"remove not in squad", [] { return aiSquad_ScriptRemoveFromSquad(41, 1); }, false,
         "Squad_RemoveFromSquad(41, 1) - Entity not in squad\n"},
        {"remove", [] { return aiSquad_ScriptRemoveFromSquad(40, 1); }, true, ""},
    };
    for (const Case& c : cases)
    {
        // Reports are cleared per case, so a message from an earlier case can neither satisfy nor
        // spoil this one.
        dsDebugMessage::GetInstance()->Clear();
        EXPECT_EQ(c.call(), c.result) << c.what;
        // An empty expected text means that the call must report nothing at all.
        if (c.report[0] != '\0')
            EXPECT_TRUE(Reported(c.report)) << c.what;
        else
            EXPECT_TRUE(Reports().empty()) << c.what;
    }
    EXPECT_EQ(Members(squad), std::vector<int32_t>{0});
}

TEST_F(aiSquadTest, ManagerLookUps)
{
    aiSquad& squad = MakeSquad(2);
    aiSquadManager& manager = *aiSquadManager::GetInstance();
    EXPECT_EQ(manager.GetSquadCount(), 2u);
    EXPECT_EQ(manager.GetSquadByIndex(2), nullptr);
    EXPECT_EQ(manager.GetSquadIndexById(41), 1);
    EXPECT_EQ(manager.GetSquadById(40), &squad);
    EXPECT_EQ(manager.GetSquadById(5), nullptr);
    EXPECT_EQ(manager.FindSquadOfEntity(1), &squad);
    EXPECT_EQ(manager.FindSquadIdOfEntity(1), 40);
    EXPECT_EQ(manager.FindSquadIdOfEntity(7), -1);
    // Id 40 belongs to an ordinary squad, and the vehicle squad look-up does not return those.
    EXPECT_EQ(manager.FindVehicleSquadById(40), nullptr);
    EXPECT_FALSE(manager.ActivateSquadById(99, false));

    squad.m_ownerPlayerIndex = 3;
    EXPECT_EQ(manager.FindSquadOwnedByPlayer(3), &squad);
    // The owner index is not touched here; switching the logic off is enough for the look-up to
    // pass over the squad.
    squad.SetLogicEnabled(false);
    EXPECT_EQ(manager.FindSquadOwnedByPlayer(3), nullptr);
}
