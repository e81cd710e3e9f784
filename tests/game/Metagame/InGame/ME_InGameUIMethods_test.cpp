// The in-game screens' UI methods, called by their published names as a movie calls them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Database/FW_Database.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameUIMethods.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Utility/EN_Environment.h"
#include "TW_TestSupport.h"

namespace
{
// Messages from the virtual machine's error callback, in the order they arrive. It is a global
// because CollectError gets no pointer to the fixture. SetUp empties it for each test, and a test
// that checks one call at a time must clear it again before that call.
std::vector<std::string> g_errors;

void CollectError(pdrVirtualMachine&, const char* message)
{
    g_errors.push_back(message);
}

// Mask with one cheat's bit: number 3 gives 1u << 3 = 0x8. The number must lie in 0 to 31, as a
// shift by a negative or larger count is undefined, so a table entry of -1 must be handled before
// it gets here.
constexpr uint32_t Bit(int32_t cheat)
{
    return 1u << cheat;
}

// Gives each test new singletons, its own virtual machine and a live pause screen. Call finds a
// method through the global object by name, as a script would, and runs it with a hand-filled call
// context, so no movie is needed.
class InGameUIMethodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Errors left by an earlier test would otherwise fail the checks that compare the whole
        // list.
        g_errors.clear();
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        meGameState::CreateInstance();
        mePlayerProfileManager::CreateInstance(0);
        aiMission::CreateInstance();
        m_machine.SetErrorCallback(&CollectError);
        // Constructing the screen publishes the pause-screen methods, so only the results-screen
        // and focus-object tables need publishing by hand below.
        m_pause = std::make_unique<mePauseScreen>("");
        meInGameUI_Publish(meInGameUI_GetResultsScreenMethods());
        meInGameUI_Publish(meInGameUI_GetFocusObjectMethods());
    }
    // Undoes SetUp in exactly the reverse order. The methods are withdrawn and the screen
    // destroyed while the global object, the database and the property pool they were set up on
    // still exist.
    void TearDown() override
    {
        meInGameUI_Withdraw(meInGameUI_GetFocusObjectMethods());
        meInGameUI_Withdraw(meInGameUI_GetResultsScreenMethods());
        m_pause.reset();
        aiMission::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    // Calls the published method with the arguments; its result (Null when it gave none).
    pdrOperand Call(const char* name, const std::vector<pdrOperand>& arguments = {})
    {
        // Looked up again at every call, so a method that has been withdrawn fails here instead of
        // being run through a stale pointer.
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        // EXPECT, not ASSERT, because googletest's fatal assertions need a function returning
        // void. The early return below then keeps the missing method from being dereferenced.
        EXPECT_NE(method.GetMethod(), nullptr) << name;
        if (method.GetMethod() == nullptr)
            return pdrOperand();
        pdrNativeFunction function = method.GetMethod()->GetFreeCallback();
        pdrArgumentList list;
        for (const pdrOperand& argument : arguments)
            list.Append(argument);
        pdrOperand result;
        pdrCallContext& context = *m_machine.GetCurrentContext();
        // The context is given the address of the local result, which is where a returned value
        // arrives. A method that returns nothing leaves the operand Null, and tests rely on that
        // to tell "no result" from a result of 0.
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        function(list, context);
        return result;
    }
    int32_t CallInt(const char* name, const std::vector<pdrOperand>& arguments = {})
    {
        const pdrOperand result = Call(name, arguments);
        // The type is checked as well as the value: a method that answers with an unsigned number
        // fails here even if the number is right. That is why getMissionWinStatus is read with
        // Call instead.
        EXPECT_EQ(result.GetType(), uint32_t(pdrType_Int32)) << name;
        return result.GetInt();
    }

    // Player objectives of the mission in the given states, in order.
    void MakeObjectives(std::initializer_list<int32_t> states)
    {
        // Sized in full before any address is taken. Growing the vector inside the loop could move
        // its elements and leave the collected pointers dangling.
        std::vector<aiPlayerObjectivePlacement> placements(states.size());
        std::vector<const aiPlayerObjectivePlacement*> pointers;
        int32_t id = 100;
        for (aiPlayerObjectivePlacement& placement : placements)
        {
            // Distinct ids counting up from 100, so three states give 100, 101 and 102.
            placement.m_placementID = id++;
            pointers.push_back(&placement);
        }
        aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
        // Replaces the mission's earlier objectives, so a test can call MakeObjectives again and
        // still compare the complete list.
        scripts.CreatePlayerObjectives(pointers);
        // The states are written straight into the made objectives, by index. This relies on the
        // script manager keeping them in the order of the placements.
        int32_t index = 0;
        for (int32_t state : states)
            scripts.GetPlayerObjective(index++)->state = state;
    }
    // Reads the whole list, so a comparison also catches an objective that was added, lost or
    // moved, not just one with a changed state.
    std::vector<int32_t> ObjectiveStates()
    {
        aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
        std::vector<int32_t> states;
        for (int32_t index = 0; index < scripts.GetPlayerObjectiveCount(); ++index)
            states.push_back(scripts.GetPlayerObjective(index)->GetState());
        return states;
    }

    // Valid only between SetUp and TearDown, as the pointer is dereferenced without a check.
    static meGameState& State() { return *meGameState::GetInstance(); }

    // A development run unless a test says otherwise.
    twScopedEnvironment m_environment{{"tarnwing", "-serve"}};
    pdrVirtualMachine m_machine{nullptr, 32, 4, 4};
    std::unique_ptr<mePauseScreen> m_pause;
};
} // namespace

// Every published name with its argument count: one argument more is reported with both counts,
// gives no result and changes nothing (cheats, mission, objectives, profile).
TEST_F(InGameUIMethodsTest, AWrongArgumentCountIsReportedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        int32_t expected;
    };
    // The order matters: the entries up to the last two must follow the pause-screen table one by
    // one, with names spelled exactly as published. The last two belong to the tables that SetUp
    // publishes by hand.
    const Case cases[] = {
        {"getLocalisedString", 1},          {"cheat_SuperWarspeed", 1},        {"cheat_UnlimitedWarspeed", 1},
        {"cheat_NoAceKillRecharge", 1},     {"cheat_UnlimitedAceKill", 1},     {"cheat_UnlimitedSeconaryAmmo", 1},
        {"cheat_No_Overheat", 1},           {"cheat_SuperGuns", 1},            {"cheat_UnlimitedHealth", 1},
        {"cheat_Health10x", 1},             {"cheat_NoCollisionDamage", 1},    {"cheat_WinMission", 0},
        {"cheat_LoseMission", 0},           {"cheat_WinCurrentObjectives", 0}, {"cheat_LoseCurrentObjectives", 0},
        {"cheat_QueryStatus", 1},           {"setFlightControls", 1},          {"getFlightControls", 0},
        {"saveOptions", 0},                 {"setEffectsVolume", 0},           {"setMusicVolume", 0},
        {"setSpeechVolume", 0},             {"setVibration", 0},                {"isDead", 0},                     {"isCheatMenuAvailable", 0},
        {"showScoreboard", 0},              {"getMissionWinStatus", 0},
    };
    // Every pause-screen method is in the table.
    const meInGameUIMethodTable pause = meInGameUI_GetPauseScreenMethods();
    // The 2 stands for the entries outside the pause-screen table. A method added there without a
    // case here stops the test, and the loop below cannot index past the end of cases.
    ASSERT_EQ(pause.count + 2, std::size(cases));
    for (uint32_t index = 0; index < pause.count; ++index)
        EXPECT_STREQ(pause.methods[index].name, cases[index].name);

    // The starting values are ones that a wrongly accepted call would disturb: a 0 passed to
    // cheat_SuperGuns would clear its level, setFlightControls would replace the 3, and
    // setVibration would turn 0 into 1. They are set once for all cases, so a change made by one
    // method also shows in the cases after it.
    MakeObjectives({PlayerObjectiveState_Active, PlayerObjectiveState_Active});
    State().SetCheats(Bit(meCheat_NoAceKillRecharge) | Bit(meCheat_SuperGuns2));
    mePlayerProfile& profile = *mePlayerProfileManager::GetInstance()->GetProfile();
    profile.SetFlightControls(3);
    profile.Vibration = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_errors.clear();
        // One zero more than the method takes. For cheat_Health10x that is two arguments, and the
        // message must read "Expected 1 parameter(s), received 2" with a line break at its end.
        const pdrOperand result = Call(c.name, std::vector<pdrOperand>(size_t(c.expected + 1), pdrOperand(int32_t(0))));
        // Comparing the whole list also proves that the error is reported once only.
        EXPECT_EQ(g_errors, std::vector<std::string>{"Expected " + std::to_string(c.expected) +
                                                     " parameter(s), received " + std::to_string(c.expected + 1) +
                                                     "\n"});
        EXPECT_TRUE(result.IsNull());
        EXPECT_EQ(State().GetCheats(), Bit(meCheat_NoAceKillRecharge) | Bit(meCheat_SuperGuns2));
        EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Running);
        EXPECT_EQ(ObjectiveStates(), (std::vector<int32_t>{PlayerObjectiveState_Active, PlayerObjectiveState_Active}));
        EXPECT_EQ(profile.GetFlightControls(), 3);
        EXPECT_EQ(profile.Vibration, 0);
    }
}

// Each switch turns its bits on with 1 and off with anything else, leaving the other bits.
TEST_F(InGameUIMethodsTest, SwitchCheatsSetAndClearTheirOwnBits)
{
    struct Case
    {
        const char* name;
        uint32_t bits;
    };
    // cheat_UnlimitedAceKill owns two bits, one of them shared with cheat_NoAceKillRecharge, and
    // the two health cheats own the same single bit.
    const Case cases[] = {
        {"cheat_SuperWarspeed", Bit(meCheat_SuperWarspeed)},
        {"cheat_UnlimitedWarspeed", Bit(meCheat_UnlimitedWarspeed)},
        {"cheat_NoAceKillRecharge", Bit(meCheat_NoAceKillRecharge)},
        {"cheat_UnlimitedAceKill", Bit(meCheat_UnlimitedAceKill) | Bit(meCheat_NoAceKillRecharge)},
        {"cheat_UnlimitedSeconaryAmmo", Bit(meCheat_UnlimitedSecondaryAmmo)},
        {"cheat_No_Overheat", Bit(meCheat_NoOverheat)},
        {"cheat_UnlimitedHealth", Bit(meCheat_UnlimitedHealth)},
        {"cheat_Health10x", Bit(meCheat_UnlimitedHealth)},
        {"cheat_NoCollisionDamage", Bit(meCheat_NoCollisionDamage)},
    };
    // Bystander bits 31 and 7. They must not overlap the bits of any case, or switching that case
    // off would clear them and fail the comparison.
    constexpr uint32_t kOthers = 0x80000000u | Bit(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        State().SetCheats(kOthers);
        EXPECT_EQ(CallInt(c.name, {pdrOperand(int32_t(1))}), 0);
        EXPECT_EQ(State().GetCheats(), kOthers | c.bits);
        // 2 and -1 show that the switch compares with 1 and does not take every nonzero number as
        // on. The bits are set again before each value, so each one has to do the clearing itself.
        for (int32_t off : {0, 2, -1})
        {
            State().SetCheats(kOthers | c.bits);
            EXPECT_EQ(CallInt(c.name, {pdrOperand(off)}), 0);
            EXPECT_EQ(State().GetCheats(), kOthers) << off;
        }
    }
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(InGameUIMethodsTest, SwitchesThatShareABitClearEachOther)
{
    // Unlimited ace kill off clears the no-recharge switch that its own cheat set.
    EXPECT_EQ(CallInt("cheat_NoAceKillRecharge", {pdrOperand(int32_t(1))}), 0);
    // Turning the cheat off clears both of its bits, although only the recharge one was set.
    EXPECT_EQ(CallInt("cheat_UnlimitedAceKill", {pdrOperand(int32_t(0))}), 0);
    EXPECT_EQ(State().GetCheats(), 0u);
    // The two health cheats are one switch.
    for (const auto& pair : {std::pair{"cheat_UnlimitedHealth", "cheat_Health10x"},
                             std::pair{"cheat_Health10x", "cheat_UnlimitedHealth"}})
    {
        EXPECT_EQ(CallInt(pair.first, {pdrOperand(int32_t(1))}), 0);
        EXPECT_EQ(meInGameUI_QueryCheat("Health10x"), 1);
        EXPECT_EQ(meInGameUI_QueryCheat("Unlimited_Health"), 1);
        EXPECT_EQ(CallInt(pair.second, {pdrOperand(int32_t(0))}), 0);
        EXPECT_EQ(State().GetCheats(), 0u) << pair.first;
    }
}

TEST_F(InGameUIMethodsTest, SuperGunsKeepsAtMostOneLevel)
{
    struct Case
    {
        std::vector<int32_t> levels;
        uint32_t bits;
        int32_t query;
    };
    // The levels are passed in consecutive calls on the same state, and the last call decides.
    // With {3, 1} the bit of level 3 must go as that of level 1 is set; with {2, 4} the unknown
    // level 4 clears everything, just as 0 does.
    const Case cases[] = {
        {{1}, Bit(meCheat_SuperGuns1), 1},
        {{2}, Bit(meCheat_SuperGuns2), 2},
        {{3}, Bit(meCheat_SuperGuns3), 3},
        {{3, 1}, Bit(meCheat_SuperGuns1), 1},
        {{2, 0}, 0u, 0},
        {{2, 4}, 0u, 0},
        {{1, -1}, 0u, 0},
    };
    for (const Case& c : cases)
    {
        State().SetCheats(Bit(meCheat_NoOverheat));
        for (int32_t level : c.levels)
            EXPECT_EQ(CallInt("cheat_SuperGuns", {pdrOperand(level)}), 0);
        EXPECT_EQ(State().GetCheats(), Bit(meCheat_NoOverheat) | c.bits) << c.levels.back();
        // For SuperGuns the query answers with the level, 0 to 3, not with a plain on or off.
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand("SuperGuns")}), c.query) << c.levels.back();
    }
}

// Names are whole and case-sensitive; a retail run's network game reads every cheat as off.
TEST_F(InGameUIMethodsTest, QueryStatusReadsCheatsByTheirWholeName)
{
    struct Case
    {
        const char* name;
        int32_t cheat; // -1: an unknown name
    };
    // The query names differ in places from the method names: "Unlimited_Health" is known here
    // while "UnlimitedHealth" is not, though the method is cheat_UnlimitedHealth. SuperGuns is
    // left to its own test because it answers with a level.
    const Case cases[] = {
        {"Unlimited_Health", meCheat_UnlimitedHealth},    {"NoCollisionDamage", meCheat_NoCollisionDamage},
        {"UnlimitedAceKill", meCheat_UnlimitedAceKill},   {"NoAceKillRecharge", meCheat_NoAceKillRecharge},
        {"No_Overheat", meCheat_NoOverheat},              {"UnlimitedSecondaryAmmo", meCheat_UnlimitedSecondaryAmmo},
        {"SuperWarspeed", meCheat_SuperWarspeed},         {"UnlimitedWarspeed", meCheat_UnlimitedWarspeed},
        {"Health10x", meCheat_UnlimitedHealth},           {"unlimited_health", -1},
        {"UnlimitedHealth", -1},                          {"SuperGuns ", -1},
        {"", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        State().SetCheats(0);
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand(c.name)}), c.cheat < 0 ? -1 : 0);
        // Sets bits 0 to 11 together. The next step clears just the cheat's own bit, which proves
        // that the query reads that bit and no neighbour. An unknown name clears nothing there,
        // since Bit(-1) would be an invalid shift.
        State().SetCheats(0xFFFu);
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand(c.name)}), c.cheat < 0 ? -1 : 1);
        State().SetCheats(0xFFFu & ~(c.cheat < 0 ? 0u : Bit(c.cheat)));
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand(c.name)}), c.cheat < 0 ? -1 : 0);
    }
    State().SetCheats(0xFFFu);
    State().SetNetworkGame(true);
    {
        // Replaces the fixture's environment until the end of this block. The cheat bits stay set
        // throughout, so the zeros come from the retail network rule alone, and an unknown name
        // still gives -1.
        twScopedEnvironment retail({"tarnwing", "-serve", "-forceretail"});
        ASSERT_TRUE(enEnvironment_IsRetail());
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand("Unlimited_Health")}), 0);
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand("SuperGuns")}), 0);
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand("Health10x")}), 0);
        EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand("unlimited_health")}), -1);
    }
    // Still a network game, but a development run again: the same bit reads as on, so both
    // conditions are needed to hide it.
    EXPECT_EQ(CallInt("cheat_QueryStatus", {pdrOperand("Unlimited_Health")}), 1);
}

// Only active objectives change; inactive, succeeded and failed ones stay as they are.
TEST_F(InGameUIMethodsTest, FinishingTheCurrentObjectivesChangesOnlyActiveOnes)
{
    using S = PlayerObjectiveState;
    struct Case
    {
        const char* name;
        S to;
    };
    for (const Case& c : {Case{"cheat_WinCurrentObjectives", PlayerObjectiveState_HasCompleted},
                          Case{"cheat_LoseCurrentObjectives", PlayerObjectiveState_HasFailed}})
    {
        SCOPED_TRACE(c.name);
        // Covers the four states, with two active objectives so that a method which stops after
        // the first one fails.
        MakeObjectives({PlayerObjectiveState_Pending, PlayerObjectiveState_Active, PlayerObjectiveState_HasCompleted,
                        PlayerObjectiveState_HasFailed, PlayerObjectiveState_Active});
        EXPECT_EQ(CallInt(c.name), 0);
        EXPECT_EQ(ObjectiveStates(), (std::vector<int32_t>{S::PlayerObjectiveState_Pending, c.to,
                                                            S::PlayerObjectiveState_HasCompleted,
                                                            S::PlayerObjectiveState_HasFailed, c.to}));
        // Finishing objectives does not by itself end the mission within the call.
        EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Running);
    }
}

TEST_F(InGameUIMethodsTest, TheMissionCheatsEndTheMissionAndIsDeadFollowsItOutsideNetworkGames)
{
    EXPECT_EQ(CallInt("isDead"), 0);
    // Read with Call because this method answers with an unsigned number, which CallInt would
    // reject.
    EXPECT_EQ(Call("getMissionWinStatus").GetType(), uint32_t(pdrType_UInt32));
    EXPECT_EQ(Call("getMissionWinStatus").GetUInt(), 0u);
    EXPECT_EQ(CallInt("cheat_LoseMission"), 0);
    EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Failed);
    EXPECT_EQ(CallInt("isDead"), 1);
    // The mission stays failed; only the network flag changes the answer. It is put back so that
    // the last check of isDead runs outside a network game.
    State().SetNetworkGame(true);
    EXPECT_EQ(CallInt("isDead"), 0);
    State().SetNetworkGame(false);

    // The first mission has already failed, so the win is tried on a new one, which TearDown then
    // destroys. The game state is kept.
    aiMission::DestroyInstance();
    aiMission::CreateInstance();
    EXPECT_EQ(CallInt("cheat_WinMission"), 0);
    EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_Completed);
    // Winning is also recorded in the game state, not only in the mission's own status.
    EXPECT_EQ(State().GetMissionEndState(), aiMissionEndState_Completed);
    EXPECT_EQ(Call("getMissionWinStatus").GetUInt(), 1u);
    EXPECT_EQ(CallInt("isDead"), 0);
}

TEST_F(InGameUIMethodsTest, TheCheatMenuIsOfferedOutsideRetailOrWhereTheGameStateAllowsIt)
{
    struct Case
    {
        bool retail;
        bool enabled;
        bool network;
        int32_t available;
    };
    // A development run offers the menu with or without a network game. A retail run needs
    // EnableCheatsMenu set and no network game, so {true, true, true} gives 0.
    const Case cases[] = {
        {false, false, false, 1}, {false, false, true, 1}, {true, false, false, 0},
        {true, true, false, 1},   {true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        twScopedEnvironment environment(c.retail ? std::vector<std::string>{"tarnwing", "-serve", "-forceretail"}
                                                 : std::vector<std::string>{"tarnwing", "-serve"});
        State().EnableCheatsMenu = c.enabled;
        State().SetNetworkGame(c.network);
        EXPECT_EQ(CallInt("isCheatMenuAvailable"), c.available) << c.retail << c.enabled << c.network;
    }
}

TEST_F(InGameUIMethodsTest, FlightControlsAndVibrationGoToTheProfile)
{
    mePlayerProfile& profile = *mePlayerProfileManager::GetInstance()->GetProfile();
    // Starts at 0 so that the switch to 1 made by setVibration can be seen.
    profile.Vibration = 0;
    // Each mode differs from the one before it, so a setter that did nothing would be caught at
    // the next read.
    for (int32_t mode : {1, 0, 2})
    {
        EXPECT_TRUE(Call("setFlightControls", {pdrOperand(mode)}).IsNull());
        EXPECT_EQ(CallInt("getFlightControls"), mode);
    }
    EXPECT_EQ(CallInt("setVibration"), 1);
    EXPECT_EQ(profile.Vibration, 1);
}

// The pause screen's methods exist while the screen does.
TEST_F(InGameUIMethodsTest, ThePauseScreensMethodsGoWithTheScreen)
{
    const meInGameUIMethodTable pause = meInGameUI_GetPauseScreenMethods();
    for (uint32_t index = 0; index < pause.count; ++index)
        EXPECT_NE(qlnFindGlobalMethod(pdrOperand(pause.methods[index].name)).GetMethod(), nullptr)
            << pause.methods[index].name;
    // Destroying the screen withdraws its methods. The reset in TearDown then finds an empty
    // pointer and does nothing.
    m_pause.reset();
    for (uint32_t index = 0; index < pause.count; ++index)
        EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand(pause.methods[index].name)).IsNull())
            << pause.methods[index].name;
    // A method from a table published separately must survive the pause screen.
    EXPECT_NE(qlnFindGlobalMethod(pdrOperand("showScoreboard")).GetMethod(), nullptr);
}

// The volume methods preview their pause-screen row (a tenth of its setting) in their categories.
TEST_F(InGameUIMethodsTest, TheVolumeMethodsPreviewTheirRowInTheirCategories)
{
    // Static because the hook below is a lambda without captures, which can only reach objects of
    // static storage. It is cleared at once since it would outlive a single run of the test.
    static std::vector<std::string> s_volumes;
    s_volumes.clear();
    // A copy, not a reference: the hooks are global, and the next line changes them in place.
    const aiSoundHooks saved = aiSound_GetHooks();
    aiSound_GetHooks().setCategoryVolume = [](int32_t category, float volume) {
        // Records "category=percent". Adding 0.5 before truncating rounds to the nearest whole
        // number, so a product of 69.99 is recorded as 70 and not 69.
        s_volumes.push_back(std::to_string(category) + "=" + std::to_string(int32_t(volume * 100.0f + 0.5f)));
    };
    // The table is there because the pause screen built in SetUp creates it.
    fwTable* options = fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable("PauseScreenOptions");
    ASSERT_NE(options, nullptr);
    options->GetRecordAt(mePauseScreenOption_SoundVolume).SetInt("CurrentSetting", 4);
    options->GetRecordAt(mePauseScreenOption_MusicVolume).SetInt("CurrentSetting", 10);
    options->GetRecordAt(mePauseScreenOption_SpeechVolume).SetInt("CurrentSetting", 7);
    struct Case
    {
        const char* name;
        std::vector<std::string> volumes;
    };
    // Traced for effects: row setting 4 is a tenth each, so volume 0.4 goes to categories 0 and 1
    // as "0=40" and "1=40". Music at 10 gives the full 1.0, and speech at 7 reaches categories 3
    // and 4. The order of the calls is checked too.
    for (const Case& c : {Case{"setEffectsVolume", {"0=40", "1=40"}}, Case{"setMusicVolume", {"2=100"}},
                          Case{"setSpeechVolume", {"3=70", "4=70"}}})
    {
        s_volumes.clear();
        EXPECT_EQ(CallInt(c.name), 1);
        EXPECT_EQ(s_volumes, c.volumes) << c.name;
    }
    // Puts the saved hooks back so that later tests do not write into this list.
    aiSound_GetHooks() = saved;
}
