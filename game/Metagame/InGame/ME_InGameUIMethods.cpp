/*
 * Bridges script calls from the in-game UI movies to the mission, the cheat bits, the player
 * profile and the sound categories. Each native function takes an argument list and a call
 * context, acts on the singletons it needs, copes with their absence, and is wrapped in a static
 * method object. Three tables pair those objects with script names; publishing a table adds its
 * names as UI globals and withdrawing it removes them. Cheat changes share one read-modify-write
 * of the game state's bit set, which the status query reads back cheat by cheat.
 */
#include "Metagame/InGame/ME_InGameUIMethods.h"

#include <cstring>
#include <iterator>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_LocalisedStrings.h"
#include "Input/TW_InputManager.h"
#include "Input/RMB_Rumbler.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Utility/EN_Environment.h"

namespace
{
// The cheats that one switch argument turns on (1) or off (any other value).
constexpr uint32_t kUnlimitedAceKillBits = (1u << meCheat_UnlimitedAceKill) | (1u << meCheat_NoAceKillRecharge);
// The three levels form one mask, so choosing a level can clear the others in a single write.
constexpr uint32_t kSuperGunBits =
    (1u << meCheat_SuperGuns1) | (1u << meCheat_SuperGuns2) | (1u << meCheat_SuperGuns3);

// Without a game state the answer is false, so isDead then goes on to look at the aircraft and the
// mission.
bool meInGameUI_IsNetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}

// The result can be null, as there may be no entity manager or no player entity, so a caller has
// to test it before use.
aiEntity* meInGameUI_PlayerAircraft()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetPlayerEntity() : nullptr;
}

// Null when there is no profile manager or it has no profile. Writers then skip the write, and
// getFlightControls falls back to 0.
mePlayerProfile* meInGameUI_Profile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

// Changes just the bits in the mask and leaves the other cheats as they are: switching off 0b0110
// while the state holds 0b0111 leaves 0b0001. Without a game state the request is dropped, and the
// script method that asked still succeeds.
void meInGameUI_SetCheatBits(uint32_t bits, bool on)
{
    meGameState* state = meGameState::GetInstance();
    if (state == nullptr)
        return;
    state->SetCheats(on ? state->GetCheats() | bits : state->GetCheats() & ~bits);
}

// A switch cheat: one integer, 1 turns the bits on and any other value off.
template <uint32_t Bits>
bool meInGameUI_SwitchCheat(pdrArgumentList& arguments, pdrCallContext& context)
{
    // The read of argument 0 below relies on this check, which has to stay ahead of it.
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return false;
    // The comparison is exact, so 2 or -1 switches off just as 0 does. With kUnlimitedAceKillBits
    // one call sets or clears both bits, so switching that cheat off also clears a no-recharge
    // cheat that was switched on by itself.
    meInGameUI_SetCheatBits(Bits, arguments.Get(0).GetInt() == 1);
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

bool meInGameUI_UnlimitedSecondaryAmmo(pdrArgumentList& arguments, pdrCallContext& context)
{
    // The launchers read the switch at each shot, so the player's groups need nothing more.
    return meInGameUI_SwitchCheat<1u << meCheat_UnlimitedSecondaryAmmo>(arguments, context);
}

// The levels exclude each other: going from level 3 to level 1 drops the third bit and sets the
// first. The argument is a level here, not the 1-or-off switch of the other cheats.
bool meInGameUI_SuperGuns(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return false;
    // Clearing has to come before setting, or it would wipe out the level just chosen. An argument
    // outside 1..3, such as 0, stops after this step and so turns the cheat off.
    meInGameUI_SetCheatBits(kSuperGunBits, false);
    const int32_t level = arguments.Get(0).GetInt();
    // The range test keeps the shift inside the three level bits. The arithmetic needs the three
    // enumerators to be consecutive: level 2 selects meCheat_SuperGuns1 + 1, which has to be
    // meCheat_SuperGuns2.
    if (level >= 1 && level <= 3)
        meInGameUI_SetCheatBits(1u << (meCheat_SuperGuns1 + level - 1), true);
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

// The script gets 0 with or without a running mission, so the return value does not tell whether
// anything was completed.
bool meInGameUI_WinMission(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    if (aiMission* mission = aiMission::GetInstance())
        mission->Complete(1);
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

bool meInGameUI_LoseMission(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    // The text is handed to Fail as it stands; it is not looked up among the localised strings
    // here.
    if (aiMission* mission = aiMission::GetInstance())
        mission->Fail("You cheated!");
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

// Every active player objective goes to the state; the others are left as they are.
template <int32_t State>
bool meInGameUI_FinishObjectives(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    if (aiMission* mission = aiMission::GetInstance())
    {
        aiScriptManager& scripts = mission->GetScriptManager();
        // The count is read again on each pass, so the loop bound follows the list if a SetState
        // call changes its length.
        for (int32_t index = 0; index < scripts.GetPlayerObjectiveCount(); ++index)
        {
            aiPlayerObjective* objective = scripts.GetPlayerObjective(index);
            // Testing for Active makes the first result stick: once an objective has been failed
            // this way, a later win call passes over it, and pending objectives are not finished
            // early.
            if (objective != nullptr && objective->GetState() == PlayerObjectiveState_Active)
                objective->SetState(State);
        }
    }
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

bool meInGameUI_QueryStatus(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return false;
    const char* name = arguments.Get(0).GetString();
    // The query compares with strcmp, which needs a real string, so a null argument is replaced
    // before the call.
    context.SetReturnValue(pdrOperand(meInGameUI_QueryCheat(name != nullptr ? name : "")));
    return true;
}

bool meInGameUI_GetLocalisedString(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return false;
    const char* key = arguments.Get(0).GetString();
    // The local string has to outlive the next statements, because the operand is built from its
    // c_str() pointer.
    const crString text = coLocalisedStrings_GetString(key != nullptr ? key : "");
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    // The string operand is made with the heap of the machine that called; when the context has no
    // machine, a null heap is passed on.
    context.SetReturnValue(qlnMakeStringOperand(machine != nullptr ? machine->GetHeap() : nullptr, text.c_str()));
    return true;
}

// This setting goes straight to the profile. It has no row in the options table, so saving the
// options neither reads nor changes it.
bool meInGameUI_SetFlightControls(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return false;
    if (mePlayerProfile* profile = meInGameUI_Profile())
        profile->SetFlightControls(arguments.Get(0).GetInt());
    return true;
}

bool meInGameUI_GetFlightControls(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    const mePlayerProfile* profile = meInGameUI_Profile();
    // A missing profile reads as 0, which the script cannot tell from a stored setting of 0.
    context.SetReturnValue(pdrOperand(int32_t(profile != nullptr ? profile->GetFlightControls() : 0)));
    return true;
}

// Takes no values from the script: what gets saved is whatever the options table holds in its
// CurrentSetting fields at the time of the call.
bool meInGameUI_SaveOptions(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    mePauseScreen_SaveOptions();
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

// A volume row's setting (0..10) heard at once in its categories, before it is saved.
template <uint32_t Option, int32_t FirstCategory, int32_t LastCategory>
bool meInGameUI_PreviewVolume(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    // The setting comes from the options table and not from the profile, which is what lets an
    // unsaved change be heard. A setting of 7 gives 0.7 and 10 gives 1.0; without the table the
    // setting reads as 0 and the volume becomes 0.
    const float volume = float(mePauseScreen_GetOptionSetting(Option)) * 0.1f;
    // Both ends are included. The instances below cover categories 0 and 1 for effects, 2 alone
    // for music, and 3 and 4 for speech.
    for (int32_t category = FirstCategory; category <= LastCategory; ++category)
        aiSound_SetCategoryVolume(category, volume);
    context.SetReturnValue(pdrOperand(int32_t(1)));
    return true;
}

bool meInGameUI_SetVibration(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    if (mePlayerProfile* profile = meInGameUI_Profile())
        profile->Vibration = 1;
    // The rumbler is handled apart from the profile, so a missing profile does not keep the
    // intensity from being set, nor the other way round.
    if (const twInputManager* input = twInputManager::GetInstance())
        if (rmbRumbler* rumbler = input->GetActiveRumbler())
            rumbler->intensity = 0.5f;
    context.SetReturnValue(pdrOperand(int32_t(1)));
    return true;
}

bool meInGameUI_IsDead(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    int32_t dead = 0;
    // In a network game the answer stays 0, whatever the state of the aircraft or the mission.
    if (!meInGameUI_IsNetworkGame())
    {
        const aiEntity* player = meInGameUI_PlayerAircraft();
        const aiMission* mission = aiMission::GetInstance();
        // Either cause is enough: a mission that failed while the aircraft is still flying also
        // counts as dead.
        dead = (player != nullptr && player->IsDead()) ||
                       (mission != nullptr && mission->GetStatus() == aiMissionStatus_Failed)
                   ? 1
                   : 0;
    }
    context.SetReturnValue(pdrOperand(dead));
    return true;
}

bool meInGameUI_IsCheatMenuAvailable(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    int32_t available = 1;
    // Outside a retail environment the menu is available even in a network game. In retail it
    // takes a game state, its EnableCheatsMenu flag and a game that is not networked, all
    // together.
    if (enEnvironment_IsRetail())
    {
        const meGameState* state = meGameState::GetInstance();
        available = state != nullptr && state->EnableCheatsMenu && !state->IsNetworkGame() ? 1 : 0;
    }
    context.SetReturnValue(pdrOperand(available));
    return true;
}

bool meInGameUI_ShowScoreboard(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    // This only files a request through a static function, so no focus object has to be at hand
    // here. No return value is set for the script.
    meInGameFocusObject::RequestScoreboard();
    return true;
}

bool meInGameUI_GetMissionWinStatus(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    const aiMission* mission = aiMission::GetInstance();
    // A 0 does not mean the mission was lost: a running mission, a failed one and no mission at
    // all give the same answer.
    const bool won = mission != nullptr && mission->GetStatus() == aiMissionStatus_Completed;
    context.SetReturnValue(pdrOperand(uint32_t(won ? 1u : 0u)));
    return true;
}

// These objects have static storage because the tables below keep their addresses and publishing
// passes those addresses on. They have to outlive the globals that refer to them.
pdrNativeMethod s_getLocalisedString(nullptr, nullptr, &meInGameUI_GetLocalisedString);
pdrNativeMethod s_superWarspeed(nullptr, nullptr, &meInGameUI_SwitchCheat<1u << meCheat_SuperWarspeed>);
pdrNativeMethod s_unlimitedWarspeed(nullptr, nullptr, &meInGameUI_SwitchCheat<1u << meCheat_UnlimitedWarspeed>);
pdrNativeMethod s_noAceKillRecharge(nullptr, nullptr, &meInGameUI_SwitchCheat<1u << meCheat_NoAceKillRecharge>);
pdrNativeMethod s_unlimitedAceKill(nullptr, nullptr, &meInGameUI_SwitchCheat<kUnlimitedAceKillBits>);
pdrNativeMethod s_unlimitedSecondaryAmmo(nullptr, nullptr, &meInGameUI_UnlimitedSecondaryAmmo);
pdrNativeMethod s_noOverheat(nullptr, nullptr, &meInGameUI_SwitchCheat<1u << meCheat_NoOverheat>);
pdrNativeMethod s_superGuns(nullptr, nullptr, &meInGameUI_SuperGuns);
pdrNativeMethod s_unlimitedHealth(nullptr, nullptr, &meInGameUI_SwitchCheat<1u << meCheat_UnlimitedHealth>);
pdrNativeMethod s_noCollisionDamage(nullptr, nullptr, &meInGameUI_SwitchCheat<1u << meCheat_NoCollisionDamage>);
pdrNativeMethod s_winMission(nullptr, nullptr, &meInGameUI_WinMission);
pdrNativeMethod s_loseMission(nullptr, nullptr, &meInGameUI_LoseMission);
pdrNativeMethod s_winObjectives(nullptr, nullptr, &meInGameUI_FinishObjectives<PlayerObjectiveState_HasCompleted>);
pdrNativeMethod s_loseObjectives(nullptr, nullptr, &meInGameUI_FinishObjectives<PlayerObjectiveState_HasFailed>);
pdrNativeMethod s_queryStatus(nullptr, nullptr, &meInGameUI_QueryStatus);
pdrNativeMethod s_setFlightControls(nullptr, nullptr, &meInGameUI_SetFlightControls);
pdrNativeMethod s_getFlightControls(nullptr, nullptr, &meInGameUI_GetFlightControls);
pdrNativeMethod s_saveOptions(nullptr, nullptr, &meInGameUI_SaveOptions);
// The template arguments tie a script method to one options row and one run of sound categories,
// so both must be changed together if the categories are renumbered.
pdrNativeMethod s_setEffectsVolume(nullptr, nullptr, &meInGameUI_PreviewVolume<mePauseScreenOption_SoundVolume, 0, 1>);
pdrNativeMethod s_setMusicVolume(nullptr, nullptr, &meInGameUI_PreviewVolume<mePauseScreenOption_MusicVolume, 2, 2>);
pdrNativeMethod s_setSpeechVolume(nullptr, nullptr, &meInGameUI_PreviewVolume<mePauseScreenOption_SpeechVolume, 3, 4>);
pdrNativeMethod s_setVibration(nullptr, nullptr, &meInGameUI_SetVibration);
pdrNativeMethod s_isDead(nullptr, nullptr, &meInGameUI_IsDead);
pdrNativeMethod s_isCheatMenuAvailable(nullptr, nullptr, &meInGameUI_IsCheatMenuAvailable);
pdrNativeMethod s_showScoreboard(nullptr, nullptr, &meInGameUI_ShowScoreboard);
pdrNativeMethod s_getMissionWinStatus(nullptr, nullptr, &meInGameUI_GetMissionWinStatus);

// "cheat_UnlimitedHealth" and "cheat_Health10x" are one switch.
const meInGameUIMethod kPauseScreenMethods[] = {
    {"getLocalisedString", &s_getLocalisedString},
    {"cheat_SuperWarspeed", &s_superWarspeed},
    {"cheat_UnlimitedWarspeed", &s_unlimitedWarspeed},
    {"cheat_NoAceKillRecharge", &s_noAceKillRecharge},
    {"cheat_UnlimitedAceKill", &s_unlimitedAceKill},
    {"cheat_UnlimitedSeconaryAmmo", &s_unlimitedSecondaryAmmo},
    {"cheat_No_Overheat", &s_noOverheat},
    {"cheat_SuperGuns", &s_superGuns},
    {"cheat_UnlimitedHealth", &s_unlimitedHealth},
    {"cheat_Health10x", &s_unlimitedHealth},
    {"cheat_NoCollisionDamage", &s_noCollisionDamage},
    {"cheat_WinMission", &s_winMission},
    {"cheat_LoseMission", &s_loseMission},
    {"cheat_WinCurrentObjectives", &s_winObjectives},
    {"cheat_LoseCurrentObjectives", &s_loseObjectives},
    {"cheat_QueryStatus", &s_queryStatus},
    {"setFlightControls", &s_setFlightControls},
    {"getFlightControls", &s_getFlightControls},
    {"saveOptions", &s_saveOptions},
    {"setEffectsVolume", &s_setEffectsVolume},
    {"setMusicVolume", &s_setMusicVolume},
    {"setSpeechVolume", &s_setSpeechVolume},
    {"setVibration", &s_setVibration},
    {"isDead", &s_isDead},
    {"isCheatMenuAvailable", &s_isCheatMenuAvailable},
};
// Separate from the pause table because a table is published and withdrawn as a whole; destroying
// the pause screen therefore leaves this name alone.
const meInGameUIMethod kFocusObjectMethods[] = {{"showScoreboard", &s_showScoreboard}};
const meInGameUIMethod kResultsScreenMethods[] = {{"getMissionWinStatus", &s_getMissionWinStatus}};
} // namespace

// The count is taken from the array itself, so a new entry is picked up by both publishing and
// withdrawing. The returned struct only points at the static array and may be copied freely.
meInGameUIMethodTable meInGameUI_GetPauseScreenMethods()
{
    return {kPauseScreenMethods, uint32_t(std::size(kPauseScreenMethods))};
}

meInGameUIMethodTable meInGameUI_GetFocusObjectMethods()
{
    return {kFocusObjectMethods, uint32_t(std::size(kFocusObjectMethods))};
}

meInGameUIMethodTable meInGameUI_GetResultsScreenMethods()
{
    return {kResultsScreenMethods, uint32_t(std::size(kResultsScreenMethods))};
}

// The owner of a table should withdraw the same table when it goes away, as the pause screen does
// in its destructor after publishing in Create.
void meInGameUI_Publish(const meInGameUIMethodTable& table)
{
    for (uint32_t index = 0; index < table.count; ++index)
        qlnAddGlobalMethod(table.methods[index].name, pdrOperand(table.methods[index].method));
}

// Removal goes by name alone; the method pointers in the table are not looked at. Two names that
// share one method, such as the two health cheats, are removed one by one.
void meInGameUI_Withdraw(const meInGameUIMethodTable& table)
{
    for (uint32_t index = 0; index < table.count; ++index)
        qlnRemoveGlobalMethod(table.methods[index].name);
}

// The name must not be null, since it goes straight to strcmp. Switches answer 1 or 0 and
// "SuperGuns" answers a level from 0 to 3. A missing game state reads as everything off, so known
// names still give 0 then and not -1.
int32_t meInGameUI_QueryCheat(const char* name)
{
    const meGameState* state = meGameState::GetInstance();
    const auto active = [state](int32_t cheat) { return state != nullptr && state->IsCheatActive(cheat) ? 1 : 0; };
    if (std::strcmp(name, "SuperGuns") == 0)
    {
        // The lowest active level wins: if the bits for levels 2 and 3 were both set, the answer
        // would be 2. The SuperGuns method itself sets one at most.
        for (int32_t level = 1; level <= 3; ++level)
            if (active(meCheat_SuperGuns1 + level - 1) != 0)
                return level;
        return 0;
    }
    struct Switch
    {
        const char* name;
        int32_t cheat;
    };
    // These spellings belong to the query and do not always match the script method names: the
    // query knows "Unlimited_Health" where the method is "cheat_UnlimitedHealth". Changing one
    // list does not change the other.
    static constexpr Switch kSwitches[] = {
        {"Unlimited_Health", meCheat_UnlimitedHealth},
        {"NoCollisionDamage", meCheat_NoCollisionDamage},
        {"UnlimitedAceKill", meCheat_UnlimitedAceKill},
        {"NoAceKillRecharge", meCheat_NoAceKillRecharge},
        {"No_Overheat", meCheat_NoOverheat},
        {"UnlimitedSecondaryAmmo", meCheat_UnlimitedSecondaryAmmo},
        {"SuperWarspeed", meCheat_SuperWarspeed},
        {"UnlimitedWarspeed", meCheat_UnlimitedWarspeed},
        {"Health10x", meCheat_UnlimitedHealth},
    };
    for (const Switch& entry : kSwitches)
        if (std::strcmp(name, entry.name) == 0)
            return active(entry.cheat);
    return -1;
}
