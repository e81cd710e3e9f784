// Player objectives: reading the placement, thresholds, the HUD messages and markers of the
// local player, statistics, the host's say in network games and the activation orders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_ScriptTestSupport.h"
#include "Database/DB_Folder.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_StatisticsCollector.h"

namespace
{
std::vector<std::string>& Recorded()
{
    return twScriptRecorded();
}

// ObjectiveState(id): the objective's state as a script sees it while its bridge runs.
int ScriptObjectiveState(lua_State* state)
{
    // An unknown id yields -1, which is none of the four states, so a bridge that names the wrong
    // objective shows up in the recorded text instead of failing inside Lua.
    const aiPlayerObjective* objective =
        aiScriptManager::GetInstance()->FindPlayerObjective(int32_t(luaScript_CheckInteger(state, 1)));
    return luaScript_PushInteger(state, objective != nullptr ? objective->state : -1);
}

// Both functions go into the Lua globals with an empty table name, so the text built by Bridge can
// call them without a prefix.
void BindTestFunctions(LuaScriptEngine* engine)
{
    luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
    luaScriptEnvironment_RegisterFunction(engine, "", "ObjectiveState", &ScriptObjectiveState, luaScript_GlobalsIndex);
}

// The list is a function-local static and outlives each fixture; SetUp clears it, otherwise a
// count of events would include those of an earlier test.
std::vector<evEvent_PlayerObjectiveStateChange>& Changes()
{
    static std::vector<evEvent_PlayerObjectiveStateChange> changes;
    return changes;
}

// The event is copied, because the payload pointer is not kept past the callback. The cast holds
// as long as this listener is registered for that one event type alone.
void RecordChange(const void* payload)
{
    Changes().push_back(*static_cast<const evEvent_PlayerObjectiveStateChange*>(payload));
}

// The defaults describe a pending primary attack objective, so a test names just what it varies.
// Designated initialisers must follow the order of declaration, so moving a member here breaks the
// specs that name it.
struct ObjectiveSpec
{
    int32_t id;
    int32_t type = aiObjectiveType_Attack;
    const char* entities = "";
    // With -1 the threshold becomes the number of listed entities: "0,1,2,3,4" gives 5.
    int32_t threshold = -1;
    const char* priority = "Primary";
    const char* description = "OBJ_bridge";
    // An empty list makes the objective apply to the local player too, while "5" leaves out entity
    // 19.
    const char* players = "";
    // While this is empty, the active flag chooses between Active and Pending. A given text wins
    // over the flag: "HasFailed" together with active starts as failed.
    const char* state = "";
    bool active = false;
    const char* onActivate = "";
    const char* onSuccess = "";
    const char* onFailed = "";
};

aiPlayerObjectivePlacement MakePlacement(const ObjectiveSpec& spec)
{
    aiPlayerObjectivePlacement placement;
    placement.m_placementID = spec.id;
    placement.m_status = spec.active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive;
    placement.ObjectiveType = spec.type;
    placement.Entities = crString(spec.entities);
    placement.Threshold = spec.threshold;
    placement.Priority = crString(spec.priority);
    placement.Description = crString(spec.description);
    placement.AppliesToPlayers = crString(spec.players);
    placement.State = crString(spec.state);
    placement.On_Activate = crString(spec.onActivate);
    placement.On_Success = crString(spec.onSuccess);
    placement.On_Failed = crString(spec.onFailed);
    return placement;
}

// A bridge that records the objective's state as the script sees it.
std::string Bridge(const char* bridge, int32_t id)
{
    // For ("On_Success_Bridge", 1) the script is: function On_Success_Bridge()
    // Record('On_Success_Bridge ' .. ObjectiveState(1)) end. If it runs while objective 1 is
    // active it records "On_Success_Bridge 1"; the number is the state, not the id.
    return std::string("function ") + bridge + "() Record('" + bridge + " ' .. ObjectiveState(" + std::to_string(id) +
           ")) end";
}
} // namespace

// Twenty vehicles (entity 19 is the local player's aircraft), the HUD's objective elements, the
// statistics, a string table with the objective headers, the event queue and Lua.
class aiPlayerObjectiveTest : public LifeCycleTest
{
protected:
    // The target lists in these tests stay below 19, so killing targets leaves the local player
    // alive.
    static constexpr int32_t kPlayer = 19;

    void SetUp() override
    {
        LifeCycleTest::SetUp();
        Recorded().clear();
        Changes().clear();
        evEventManager::GetInstance()->AddListener(evEventType_PlayerObjectiveStateChange, &RecordChange);
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&BindTestFunctions);
        // The entities must all exist before Build, and kPlayer relies on the last of the twenty
        // getting id 19.
        for (int32_t i = 0; i < 20; ++i)
            AddEntity(aiEntityType_ComplexVehicle);
        meGameState::GetInstance()->SetPlayerEntityId(kPlayer);
        Build();
        gfxHUDManager::CreateInstance();
        // The tests keep plain pointers to both elements and don't delete them; they are valid
        // until TearDown destroys the HUD manager.
        m_notify = gfxHUDManager::GetInstance()->AddElementOf<gfxObjectiveNotify>("ObjectiveMessage");
        m_markers = gfxHUDManager::GetInstance()->AddElementOf<gfxObjectiveMarkers>("ObjectiveMarkers");
        // The player's aircraft owns slot 0 of the statistics.
        meGameState::GetStatistics()->ResetAll();
        meGameState::GetStatistics()->RegisterLocalPlayer(kPlayer, 1);
        crStringTableManager::CreateInstance();
        // The manager is given the address of a fixture member. TearDown destroys the manager
        // while the member still exists, so the folder outlives its user.
        crStringTableManager::GetInstance()->SetFolder(&m_strings);
        crStringTable* table = new crStringTable();
        table->SetName("objectives");
        // There is no entry for a failed primary or a completed bonus objective. A test that
        // checks the header of such a message has to add one first.
        table->AddEntry("COM_new_primary_objective", "New objective");
        table->AddEntry("COM_new_bonus_objective", "Bonus objective");
        table->AddEntry("COM_primary_objective_complete", "Objective complete");
        table->AddEntry("COM_bonus_objective_failed", "Bonus failed");
        table->AddEntry("OBJ_bridge", "Destroy the bridge");
        // A fatal failure in SetUp makes the test framework skip the test body, while TearDown
        // still runs.
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
    }

    void TearDown() override
    {
        Scripts().Initialise(nullptr);
        crStringTableManager::DestroyInstance();
        meGameState::GetStatistics()->ResetAll();
        gfxHUDManager::DestroyInstance();
        // The network and host flags are global and the network test leaves both set, so they are
        // put back here; otherwise a later test could run as a network game.
        meGameState::GetInstance()->SetNetworkGame(false);
        aiNetwork_SetHost(false);
        LifeCycleTest::TearDown();
        // The Lua environment outlives the base class's tear-down. The binder goes last, so no
        // later test registers this file's functions by accident.
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }

    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }

    void Start(const std::vector<ObjectiveSpec>& specs)
    {
        // The placements are local and die when this returns, so a test must look at the
        // objectives and not expect the placements behind them to exist any longer. Start may be
        // called several times in one test, even with an id used before.
        std::vector<aiPlayerObjectivePlacement> placements;
        for (const ObjectiveSpec& spec : specs)
            placements.push_back(MakePlacement(spec));
        // Pointers are taken in a second pass, once the vector has its final size. Taking them
        // while it still grows would leave earlier ones dangling after a reallocation.
        std::vector<const aiPlayerObjectivePlacement*> pointers;
        for (const aiPlayerObjectivePlacement& placement : placements)
            pointers.push_back(&placement);
        // An objective can have three scripts, for activation, success and failure, so two specs
        // reserve six slots. The slots are reserved before the objectives that fill them are
        // created.
        Scripts().AllocateScripts(uint32_t(3 * specs.size()), "");
        Scripts().CreatePlayerObjectives(pointers);
        luaScriptEnvironment::GetInstance()->BindAllFunctions();
    }

    // The result is dereferenced unchecked, so the id must be one passed to the latest Start. The
    // test for an unknown id goes through aiPlayerObjective_ApplyNetworkState instead.
    aiPlayerObjective& Objective(int32_t id) { return *Scripts().FindPlayerObjective(id); }

    // Kills the entity and runs the mission's frame (the objectives update in it).
    void KillAndUpdate(int32_t entityId)
    {
        // The events queued by the kill are delivered before the frame runs, so the objectives
        // count their targets after the listeners have reacted.
        EXPECT_TRUE(m_manager->GetEntity(entityId)->Kill(""));
        evEventManager::GetInstance()->DispatchEvents();
        aiMission::GetInstance()->Update(1.0f / 30.0f);
    }

    // The result runs from oldest to newest, so back() is the latest message, whereas back() of
    // the queue itself is the oldest. The texts are copied and stay valid when the queue changes.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        // Oldest last in the queue.
        const std::vector<gfxHUDMessage>& queue = m_notify->GetQueue();
        for (auto it = queue.rbegin(); it != queue.rend(); ++it)
            texts.push_back(it->text.c_str());
        return texts;
    }

    dbFolder m_strings{"strings"};
    gfxObjectiveNotify* m_notify = nullptr;
    gfxObjectiveMarkers* m_markers = nullptr;
};

TEST_F(aiPlayerObjectiveTest, ThresholdsCompleteAndFailWhenEnoughTargetsBeginDying)
{
    // Attack 0-4 needing all, attack 5-9 needing two, protect 10-14 failing at three.
    Start({{.id = 1, .entities = "0,1,2,3,4", .active = true},
           {.id = 2, .entities = "5,6,7,8,9", .threshold = 2, .active = true},
           {.id = 3, .type = aiObjectiveType_Protect, .entities = "10,11,12,13,14", .threshold = 3, .active = true}});
    EXPECT_EQ(Objective(1).threshold, 5);
    // States are written as numbers: 0 pending, 1 active, 2 completed, 3 failed. The rows build on
    // each other, because entities killed in one row stay dead in the next.
    struct Step
    {
        int32_t kill;
        int32_t states[3];
        int32_t remaining[3];
    };
    // Objective 2 completes on the kill of 6: two of five are gone, which meets its threshold of 2
    // with 3 remaining. Objective 3 protects its targets and so fails on the kill of 12, its third
    // loss, with 2 remaining. Entity 4 is killed late, which shows that losses of 5 and 6 don't
    // move objective 1, still at 1 remaining.
    const Step steps[] = {
        {0, {1, 1, 1}, {4, 5, 5}},  {1, {1, 1, 1}, {3, 5, 5}},  {2, {1, 1, 1}, {2, 5, 5}},  {3, {1, 1, 1}, {1, 5, 5}},
        {5, {1, 1, 1}, {1, 4, 5}},  {6, {1, 2, 1}, {1, 3, 5}},  {4, {2, 2, 1}, {0, 3, 5}},  {10, {2, 2, 1}, {0, 3, 4}},
        {11, {2, 2, 1}, {0, 3, 3}}, {12, {2, 2, 3}, {0, 3, 2}},
    };
    for (const Step& step : steps)
    {
        KillAndUpdate(step.kill);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Objective(i + 1).state, step.states[i]) << "after " << step.kill << ", objective " << i + 1;
            // Objectives that are no longer active keep the count of their last update.
            if (Objective(i + 1).state == PlayerObjectiveState_Active)
            {
                EXPECT_EQ(Objective(i + 1).remaining, step.remaining[i]) << "after " << step.kill;
            }
        }
    }
}

TEST_F(aiPlayerObjectiveTest, AnObjectiveWithoutTargetsAndThresholdZeroCompletesAtItsFirstUpdate)
{
    // No losses already meet a threshold of 0, so the first update completes objective 1. The
    // entity killed below belongs to objective 2, not to it.
    Start({{.id = 1, .threshold = 0, .active = true}, {.id = 2, .type = aiObjectiveType_Other, .entities = "3"}});
    // Writing the field directly avoids SetState and with it the bridges, messages and orders; the
    // test just needs an objective that its update will count.
    Objective(2).state = PlayerObjectiveState_Active;
    KillAndUpdate(3);
    EXPECT_EQ(Objective(1).state, PlayerObjectiveState_HasCompleted);
    // Other objectives only count.
    EXPECT_EQ(Objective(2).state, PlayerObjectiveState_Active);
    EXPECT_EQ(Objective(2).remaining, 0);
}

TEST_F(aiPlayerObjectiveTest, ThePlacementGivesStatePriorityAndScripts)
{
    struct Case
    {
        const char* state;
        bool active;
        const char* priority;
        int32_t expectedState;
        int32_t expectedPriority;
        bool warned;
    };
    // An empty state falls back on the status. "active" matches no name, and read as a number it
    // gives 0, which is Pending; "2" gives HasCompleted. Each warned row has exactly one such
    // text, in either the state or the priority, so the warning can be traced to that field.
    const Case cases[] = {
        {"", true, "Primary", PlayerObjectiveState_Active, 0, false},
        {"", false, "Secondary", PlayerObjectiveState_Pending, 1, false},
        {"HasFailed", true, "Primary", PlayerObjectiveState_HasFailed, 0, false},
        // Names count letter case; other texts are read as numbers with a warning.
        {"active", true, "Primary", 0, 0, true},
        {"2", false, "Primary", 2, 0, true},
        {"Pending", true, "secondary", PlayerObjectiveState_Pending, 0, true},
        {"Pending", true, "", PlayerObjectiveState_Pending, 0, true},
    };
    for (const Case& c : cases)
    {
        // The capture is created anew for each row, so a warning logged by one row can't satisfy
        // or spoil the check of the next.
        twLogCapture log;
        Start({{.id = 7, .priority = c.priority, .state = c.state, .active = c.active}});
        EXPECT_EQ(Objective(7).state, c.expectedState) << c.state;
        EXPECT_EQ(Objective(7).priority, c.expectedPriority) << c.priority;
        const std::string text = log.Text();
        EXPECT_EQ(text.find("Using direct number, may not be desired result") != std::string::npos, c.warned)
            << c.state << " " << c.priority;
        // The initial state runs no bridge and shows nothing.
        EXPECT_TRUE(Messages().empty());
    }

    // The gap in "1,,2" is skipped and not read as entity 0. The default threshold then counts the
    // two parsed ids, giving 2. A script gets a name made from the objective's id and its kind,
    // and a missing one leaves its index at -1.
    Start({{.id = 8, .entities = "1,,2", .players = "19,4", .onActivate = "a = 1", .onFailed = "f = 1"}});
    EXPECT_EQ(Objective(8).entities, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Objective(8).players, (std::vector<int32_t>{19, 4}));
    EXPECT_EQ(Objective(8).threshold, 2);
    EXPECT_STREQ(Scripts().GetScript(Objective(8).activateScript)->name, "PlayerObjective(8)OnActivate");
    EXPECT_EQ(Objective(8).successScript, -1);
    EXPECT_STREQ(Scripts().GetScript(Objective(8).failedScript)->name, "PlayerObjective(8)OnFailed");
}

TEST_F(aiPlayerObjectiveTest, MessagesMarkersAndStatisticsFollowTheLocalPlayer)
{
    // The strings returned by Bridge are temporaries that live until the end of this whole
    // statement, so their c_str pointers hold during Start. Putting the specs into a variable
    // first would leave them dangling.
    Start({{.id = 1, .entities = "2,3", .onActivate = Bridge("On_Activate_Bridge", 1).c_str(),
            .onSuccess = Bridge("On_Success_Bridge", 1).c_str()},
           {.id = 2, .entities = "4", .priority = "Secondary", .players = "5",
            .onActivate = Bridge("On_Activate_Bridge", 2).c_str(), .onFailed = Bridge("On_Failed_Bridge", 2).c_str()}});
    // An entity already marked keeps its marker, and its kind, unless it had none.
    m_markers->AddMarker(3, -1);

    // Objective 1 names no players and so applies to the local player. Activation shows the
    // message and marks both targets; entity 3, marked before with kind -1, takes the primary kind
    // 0.
    Objective(1).SetState(PlayerObjectiveState_Active);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"\\c1 New objective\n\\c4 Destroy the bridge"}));
    ASSERT_FALSE(m_notify->GetQueue().empty());
    EXPECT_EQ(m_notify->GetQueue().back().x, 0.5f);
    EXPECT_EQ(m_notify->GetQueue().back().twoPart, 1u);
    EXPECT_EQ(m_notify->GetQueue().back().typeAfterFirstLine, 1u);
    EXPECT_EQ(m_markers->GetMarkerKind(2), 0);
    EXPECT_EQ(m_markers->GetMarkerKind(3), 0);

    // Not for the local player: its scripts run, but nothing is shown or marked.
    Objective(2).SetState(PlayerObjectiveState_Active);
    Objective(2).SetState(PlayerObjectiveState_HasFailed);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(m_markers->GetMarkerKind(4), -1);

    // Completion removes the markers of entities 2 and 3, including the one that existed before
    // the activation, so the count falls to 0.
    Objective(1).SetState(PlayerObjectiveState_HasCompleted);
    EXPECT_EQ(Messages().back(), "\\c2 Objective complete\n\\c4 Destroy the bridge");
    EXPECT_EQ(m_markers->GetMarkerCount(), 0u);
    // The bridges see the state from before the change.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"On_Activate_Bridge 0", "On_Activate_Bridge 0",
                                                    "On_Failed_Bridge 1", "On_Success_Bridge 1"}));
    const meStatisticsCollector& statistics = *meGameState::GetStatistics();
    EXPECT_EQ(statistics.GetLocalPlayerStatistic(meStatistic_PrimaryObjectives), 1.0f);
    // A failure counts nothing.
    EXPECT_EQ(statistics.GetLocalPlayerStatistic(meStatistic_SecondaryObjectives), 0.0f);

    // Completing an objective of another player still counts for the local statistics.
    Start({{.id = 3, .priority = "Secondary", .players = "5"}});
    Objective(3).SetState(PlayerObjectiveState_HasCompleted);
    EXPECT_EQ(statistics.GetLocalPlayerStatistic(meStatistic_SecondaryObjectives), 1.0f);
}

TEST_F(aiPlayerObjectiveTest, MessagesUseTheColourOfTheChangeAndTheHeaderOfThePriority)
{
    // The function takes both header keys and picks one by priority: 0 the primary, 1 the bonus.
    // The colour goes in front of the header, 1 for new, 2 for complete and 3 for failed, while
    // the description keeps colour 4.
    struct Case
    {
        const char* primary;
        const char* bonus;
        int32_t colour;
        int32_t priority;
        const char* text;
    };
    // The key "x" stands where the bonus key must not be used, so a wrong choice would alter the
    // header. With priority 5 the colour code and the line break remain around an empty header.
    for (const Case& c : {Case{"COM_new_primary_objective", "COM_new_bonus_objective", 1, 1,
                               "\\c1 Bonus objective\n\\c4 d"},
                          Case{"COM_primary_objective_failed", "COM_bonus_objective_failed", 3, 1,
                               "\\c3 Bonus failed\n\\c4 d"},
                          Case{"COM_primary_objective_complete", "x", 2, 0, "\\c2 Objective complete\n\\c4 d"},
                          // Any other priority has no header.
                          Case{"COM_primary_objective_complete", "x", 2, 5, "\\c2 \n\\c4 d"}})
        EXPECT_STREQ(aiPlayerObjective_FormatMessage(c.primary, c.bonus, c.colour, c.priority, "d").c_str(), c.text);
}

TEST_F(aiPlayerObjectiveTest, OrdersCountTheDescribedObjectivesOfTheLocalPlayer)
{
    // An activation order is the number of described objectives of the local player activated
    // before. Going 1, 3, 4, 2: objective 1 gets 0, and the other three all get 1, because 3 has
    // no description and 4 belongs to player 5. Orders can therefore repeat. Objective 5 is not
    // activated and keeps -1.
    Start({{.id = 1}, {.id = 2}, {.id = 3, .description = ""}, {.id = 4, .players = "5"}, {.id = 5}});
    for (int32_t id : {1, 3, 4, 2})
        Objective(id).SetState(PlayerObjectiveState_Active);
    EXPECT_EQ(Objective(1).activationOrder, 0);
    // Neither the undescribed objective nor another player's counts for the others.
    EXPECT_EQ(Objective(3).activationOrder, 1);
    EXPECT_EQ(Objective(4).activationOrder, 1);
    EXPECT_EQ(Objective(2).activationOrder, 1);
    EXPECT_EQ(Objective(5).activationOrder, -1);

    // Completions and failures share one count: 2 completes with 0, 5 fails with 1, 1 completes
    // with 2. Objective 5 was not active before, which doesn't keep it from getting an order.
    Objective(2).SetState(PlayerObjectiveState_HasCompleted);
    Objective(5).SetState(PlayerObjectiveState_HasFailed);
    Objective(1).SetState(PlayerObjectiveState_HasCompleted);
    EXPECT_EQ(Objective(2).completionOrder, 0);
    EXPECT_EQ(Objective(5).completionOrder, 1);
    EXPECT_EQ(Objective(1).completionOrder, 2);
    // Going back to Pending runs nothing.
    Objective(3).SetState(PlayerObjectiveState_Pending);
    EXPECT_EQ(Objective(3).state, PlayerObjectiveState_Pending);
}

TEST_F(aiPlayerObjectiveTest, TheHostDecidesAndTheOtherMachinesApplyWhatItSends)
{
    Start({{.id = 1}, {.id = 2}});
    meGameState::GetInstance()->SetNetworkGame(true);
    aiNetwork_SetHost(false);
    // A client changes nothing itself.
    Objective(1).SetState(PlayerObjectiveState_Active);
    EXPECT_EQ(Objective(1).state, PlayerObjectiveState_Pending);
    EXPECT_TRUE(Messages().empty());

    // The state arrives from the host; states that are none of the four are ignored.
    twLogCapture log;
    // This path skips the host check but makes the same change as SetState does elsewhere, so the
    // client shows the message too.
    EXPECT_TRUE(aiPlayerObjective_ApplyNetworkState(Scripts(), 1, PlayerObjectiveState_Active));
    EXPECT_EQ(Objective(1).state, PlayerObjectiveState_Active);
    EXPECT_EQ(Messages().size(), 1u);
    // The states run from 0 to 3, so 4 and -1 are the nearest values outside. A refused state
    // leaves the objective as it was.
    for (int32_t bad : {4, -1, 99})
        EXPECT_FALSE(aiPlayerObjective_ApplyNetworkState(Scripts(), 1, bad));
    // Here the state is valid and the id is not: an unknown objective gives false as well.
    EXPECT_FALSE(aiPlayerObjective_ApplyNetworkState(Scripts(), 77, 2));
    EXPECT_EQ(Objective(1).state, PlayerObjectiveState_Active);
    EXPECT_NE(log.Text().find("received state 99 is not a state"), std::string::npos);

    // The host changes and sends; a state set again is not sent.
    aiNetwork_SetHost(true);
    // Three calls make two changes, since the second sets the state already held.
    Objective(2).SetState(PlayerObjectiveState_Active);
    Objective(2).SetState(PlayerObjectiveState_Active);
    Objective(2).SetState(PlayerObjectiveState_HasCompleted);
    // Changes are queued, so nothing reaches the listener before this call. It would also deliver
    // anything queued in the client part above, so the count of two shows that applying a received
    // state doesn't send it on.
    evEventManager::GetInstance()->DispatchEvents();
    ASSERT_EQ(Changes().size(), 2u);
    EXPECT_EQ(Changes()[0].objectiveId, 2);
    EXPECT_EQ(Changes()[0].state, 1);
    EXPECT_EQ(Changes()[1].state, 2);
}

// The HUD sits below the simulation and asks it through a hook whether to hold objective
// messages back: only while the local player is dying in a single-player game.
TEST_F(aiPlayerObjectiveTest, ObjectiveMessagesAreHeldBackOnlyWhileTheLocalPlayerDiesAlone)
{
    struct Case
    {
        bool killPlayerFirst;
        bool networkGame;
        const char* text;
        bool shown;
    };
    // The order of the rows matters: the player killed in the second row is still dying in the
    // third, so those two differ just in the network flag. That is why the third row doesn't kill
    // again.
    const Case cases[] = {
        {false, false, "alive", true},
        {true, true, "dying, network game", true},
        {false, false, "dying, single player", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        if (c.killPlayerFirst)
        {
            ASSERT_TRUE(m_manager->GetEntity(kPlayer)->Kill(""));
        }
        meGameState::GetInstance()->SetNetworkGame(c.networkGame);
        // Messages of earlier rows stay in the queue, so the check compares its growth and not its
        // size. A message held back is dropped at once: AddMessage returns false and queues
        // nothing.
        const size_t before = m_notify->GetQueue().size();
        EXPECT_EQ(m_notify->AddMessage(c.text, 0.0f, 0.0f, 0.0f, false), c.shown);
        ASSERT_EQ(m_notify->GetQueue().size(), before + (c.shown ? 1u : 0u));
        if (c.shown)
        {
            EXPECT_EQ(Messages().back(), c.text);
        }
    }
    // Without this check the third row could pass its setup with a player that had come back to
    // life.
    EXPECT_TRUE(m_manager->GetEntity(kPlayer)->IsDeadOrDying());
}

TEST_F(aiPlayerObjectiveTest, ABadStateOrTypeIsFatal)
{
    Start({{.id = 4, .type = aiObjectiveType_Unknown, .active = true}});
    // The statement runs in a child process, so the abort doesn't end the test run. A bad state
    // from the network is refused with a log line, but one passed straight to ChangeState is
    // fatal.
    EXPECT_DEATH(Objective(4).ChangeState(7), "What the hell, playerobjective 4 set to bad state\\?");
    EXPECT_DEATH(Objective(4).Update(), "What the hell, playerObjective 4 bad type\\?");
}

TEST(aiObjectiveMarkers, AtMostAHundredAndAPriorityOnlyWhenThereWasNone)
{
    gfxObjectiveMarkers markers("ObjectiveMarkers");
    // A marker with kind -1 takes the next kind, here 1, and the later 0 no longer changes it.
    markers.AddMarker(1, -1);
    markers.AddMarker(1, 1);
    markers.AddMarker(1, 0);
    EXPECT_EQ(markers.GetMarkerKind(1), 1);
    // Entity 1 already has a marker, so ids 2 to 100 fill the remaining 99 places and 101 to 120
    // are refused without an error.
    for (int32_t id = 2; id <= 120; ++id)
        markers.AddMarker(id, 0);
    EXPECT_EQ(markers.GetMarkerCount(), gfxObjectiveMarkers::kMaxMarkers);
    EXPECT_EQ(markers.GetMarkerKind(101), -1);
    // The second removal finds nothing and must not lower the count again. A kind of -1 is
    // returned both for a missing marker and for one without a kind, so the count is what proves
    // the removal.
    markers.RemoveMarker(1);
    markers.RemoveMarker(1);
    EXPECT_EQ(markers.GetMarkerKind(1), -1);
    EXPECT_EQ(markers.GetMarkerCount(), gfxObjectiveMarkers::kMaxMarkers - 1);
}
