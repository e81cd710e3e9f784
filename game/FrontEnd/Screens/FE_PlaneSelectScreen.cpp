/*
 * Lets the player step through planes and their variants for the current mission, and commits the
 * choice when the screen is destroyed. Script methods answer the movie by calling the static
 * rules, which work on names made of a base and one final variant digit, and on the meta value
 * "feMissionPlane". The step methods report the next available name without storing it.
 * Availability depends on the profile's unlocks, the plane's team and the weapons the mission asks
 * for. The constructor must count the variants before stepping can work, since both step methods
 * rely on those counts.
 */
#include "FrontEnd/Screens/FE_PlaneSelectScreen.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "FrontEnd/Screens/FE_MissionSelectScreen.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
constexpr int32_t kPhasePlaneSelect = 7;
// The two inputs that decide whether the destructor commits the choice.
constexpr uint32_t kInputActivate = 0;
constexpr uint32_t kInputCancel = 1;

dbFolder* PlaneFolder(const char* path)
{
    return dbObjectManager::Instance()->GetRootFolder()->FindFolder(path);
}

// Null when the folder or the record is missing or the object has another type; callers then treat
// the plane as having no variants.
mePlaneVariant* VariantRecord(const std::string& base)
{
    dbFolder* folder = PlaneFolder("global/metagame/planevariants");
    return folder != nullptr ? dynamic_cast<mePlaneVariant*>(folder->FindObject(base.c_str())) : nullptr;
}

// Puts together what muloPlaneBaseName and muloPlaneVariantNumber take apart: "spitfire" and 2
// give "spitfire2". Those two split off a single character, so the round trip holds for variants 0
// to 9.
std::string PlaneName(const std::string& base, int32_t variant)
{
    char name[256];
    std::snprintf(name, sizeof(name), "%s%d", base.c_str(), variant);
    return name;
}

// The text passed in is often a temporary, so the operand is made through the virtual machine's
// heap. A context without a machine passes a null heap.
pdrOperand PlaneText(pdrCallContext& context, const std::string& text)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    return qlnMakeStringOperand(machine != nullptr ? machine->GetHeap() : nullptr, text.c_str());
}

// The result is a base name without a variant digit, or empty when no other plane can be had.
// "feMissionPlane" isn't changed here. The arguments are ignored, as in the other three step
// methods.
bool NextPlane(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(PlaneText(context, muloPlaneSelectScreen::StepPlane(1)));
    return true;
}

bool PrevPlane(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(PlaneText(context, muloPlaneSelectScreen::StepPlane(-1)));
    return true;
}

// Unlike nextPlane, this answers with the full name including the digit, or an empty text at the
// end of the variants.
bool NextVariant(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(PlaneText(context, muloPlaneSelectScreen::StepVariant(1)));
    return true;
}

bool PrevVariant(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(PlaneText(context, muloPlaneSelectScreen::StepVariant(-1)));
    return true;
}

// Splits the mission's default plane for the script: for "spitfire1" this gives "spitfire" and
// defaultVariant gives 1. Without a mission they give an empty text and 0.
bool DefaultPlane(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(
        PlaneText(context, muloPlaneBaseName(muloPlaneSelectScreen::MissionDefaultPlane().c_str())));
    return true;
}

bool DefaultVariant(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    context.SetReturnValue(
        pdrOperand(muloPlaneVariantNumber(muloPlaneSelectScreen::MissionDefaultPlane().c_str())));
    return true;
}

// Takes a base name, not a full plane name. The number is the highest variant digit known, as
// raised by CountVariants, so gaps in the numbering are included.
bool GetNumVariants(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 1))
        return true;
    const char* base = arguments.Get(0).GetString();
    const mePlaneVariant* record = VariantRecord(base != nullptr ? base : "");
    context.SetReturnValue(pdrOperand(int32_t(record != nullptr ? record->NumVariants : 0)));
    return true;
}

bool SetFlightMode(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 1))
        return true;
    if (mePlayerProfile* profile = muloFrontEnd_Profile())
        profile->SetFlightControls(arguments.Get(0).GetInt());
    return true;
}

bool GetFlightMode(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 0))
        return true;
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    context.SetReturnValue(pdrOperand(int32_t(profile != nullptr ? profile->GetFlightControls() : 0)));
    return true;
}

// A null name is passed on as it is, because IsPlaneAvailable answers false for it.
bool ScriptIsPlaneAvailable(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!muloFrontEnd_CheckArguments(arguments, context, 1))
        return true;
    const char* name = arguments.Get(0).GetString();
    context.SetReturnValue(pdrOperand(int32_t(muloPlaneSelectScreen::IsPlaneAvailable(name) ? 1 : 0)));
    return true;
}

// Published by address, so these have to stay alive for as long as the screen's methods are
// registered.
pdrNativeMethod s_nextPlane(nullptr, nullptr, &NextPlane);
pdrNativeMethod s_prevPlane(nullptr, nullptr, &PrevPlane);
pdrNativeMethod s_nextVariant(nullptr, nullptr, &NextVariant);
pdrNativeMethod s_prevVariant(nullptr, nullptr, &PrevVariant);
pdrNativeMethod s_defaultPlane(nullptr, nullptr, &DefaultPlane);
pdrNativeMethod s_defaultVariant(nullptr, nullptr, &DefaultVariant);
pdrNativeMethod s_getNumVariants(nullptr, nullptr, &GetNumVariants);
pdrNativeMethod s_setFlightMode(nullptr, nullptr, &SetFlightMode);
pdrNativeMethod s_getFlightMode(nullptr, nullptr, &GetFlightMode);
pdrNativeMethod s_isPlaneAvailable(nullptr, nullptr, &ScriptIsPlaneAvailable);

// One array serves both OnScreenStart and OnScreenStop, so a method added here is published and
// removed without further changes.
const muloFrontEndMethod kPlaneSelectMethods[] = {{"nextPlane", &s_nextPlane},           {"prevPlane", &s_prevPlane},
                              {"nextVariant", &s_nextVariant},       {"prevVariant", &s_prevVariant},
                              {"defaultPlane", &s_defaultPlane},     {"defaultVariant", &s_defaultVariant},
                              {"getNumVariants", &s_getNumVariants}, {"setFlightMode", &s_setFlightMode},
                              {"getFlightMode", &s_getFlightMode},   {"isPlaneAvailable", &s_isPlaneAvailable}};
} // namespace

// Cuts the last character whatever it is, so a name must end in its variant digit: "spitfire1"
// gives "spitfire". The check for empty text keeps size() - 1 from wrapping round.
std::string muloPlaneBaseName(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

// Reads just the last character: "spitfire3" gives 3, and a name that doesn't end in a digit gives
// 0, as does a null or empty one.
int32_t muloPlaneVariantNumber(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    return text.empty() ? 0 : std::atoi(text.c_str() + text.size() - 1);
}

// ---------------------------------------------------------------------------
// The rules

void muloPlaneSelectScreen::CountVariants()
{
    // Raises each variant record's NumVariants to the highest digit found among the selectable
    // planes. It changes the loaded records themselves, and running it again changes nothing more,
    // since values are raised and not added up.
    dbFolder* variants = PlaneFolder("global/metagame/planevariants");
    dbFolder* planes = PlaneFolder("global/metagame/planes");
    if (variants == nullptr || planes == nullptr)
        return;
    // Indexed by name once, so that each plane below needs a single lookup instead of another pass
    // over the folder.
    std::map<std::string, mePlaneVariant*> byName;
    for (uint32_t index = 0; index < variants->GetObjectCount(); ++index)
        if (auto* record = dynamic_cast<mePlaneVariant*>(variants->GetObjectAt(index)))
            byName[record->GetName()] = record;
    for (uint32_t index = 0; index < planes->GetObjectCount(); ++index)
    {
        const auto* plane = dynamic_cast<feSelectablePlane*>(planes->GetObjectAt(index));
        if (plane == nullptr)
            continue;
        const auto found = byName.find(muloPlaneBaseName(plane->GetName()));
        const int32_t variant = muloPlaneVariantNumber(plane->GetName());
        // With "spitfire1" and "spitfire3" present the number becomes 3, not 2. A larger number
        // already in the record is kept.
        if (found != byName.end() && variant > int32_t(found->second->NumVariants))
            found->second->NumVariants = uint32_t(variant);
    }
}

// Tells whether the plane's player loadout has a weapon of the kind in any group. A plane without
// a swarm record counts as carrying nothing, so it fails a demand for bombs but passes a mission
// that wants no secondary weapons.
bool muloPlaneSelectScreen::HasWeaponKind(const char* name, int32_t kind)
{
    dbFolder* folder = PlaneFolder("global/swarms/planes");
    const auto* record =
        folder != nullptr ? dynamic_cast<gfxSwarmActorPlaneProperties*>(folder->FindObject(name)) : nullptr;
    if (record == nullptr)
    {
        crLog_Info("%s has no weapon spec\n", name);
        return false;
    }
    const wsWeaponLoadOutSpec& loadout = record->WeaponLoadoutPlayer;
    // A weapon point may have no weapon set; it is passed over.
    auto carries = [kind](const wsWeaponGroupProperties& group) {
        for (const wsWeaponPoint& point : group.WeaponPoints)
            if (point.WeaponSpec != nullptr && int32_t(point.WeaponSpec->Type) == kind)
                return true;
        return false;
    };
    if (carries(loadout.PrimaryWeaponGroup))
        return true;
    for (const wsWeaponGroupProperties& group : loadout.SecondaryWeaponGroups)
        if (carries(group))
            return true;
    return false;
}

// Decides in two ways. An unlocked plane must pass the team and weapon checks below and gets no
// second chance as the mission's default. A plane that isn't unlocked, or any plane without a
// profile, is available just when it is the mission's default.
bool muloPlaneSelectScreen::IsPlaneAvailable(const char* name)
{
    dbFolder* planes = PlaneFolder("global/metagame/planes");
    if (name == nullptr || planes == nullptr || dynamic_cast<feSelectablePlane*>(planes->FindObject(name)) == nullptr)
        return false;
    const meMissionInfo* mission = muloMission_Current();
    const mePlayerProfile* profile = muloFrontEnd_Profile();
    if (profile != nullptr && profile->IsPlaneUnlocked(name))
    {
        const mePlaneVariant* variant = VariantRecord(muloPlaneBaseName(name));
        // An Axis plane can be flown just in a mission the profile has already completed, so it is
        // refused on the first run and also when there is no current mission.
        if (variant != nullptr && variant->PlaneTeam == fePlaneTeam_Axis &&
            (mission == nullptr || !profile->IsMissionCompleted(mission->MissionCode.c_str())))
            return false;
        if (mission == nullptr)
            return false;
        // The kinds passed are the weapon types' numbers: 3 for rockets, 4 for bombs and 5 for
        // torpedoes. They must stay in step with the type in the weapon spec, which is compared as
        // an integer.
        switch (mission->SecondaryWeaponReq)
        {
        case meMissionRequirement_Any:
            return true;
        case meMissionRequirement_Bombs:
            return HasWeaponKind(name, 4);
        case meMissionRequirement_Rockets:
            return HasWeaponKind(name, 3);
        case meMissionRequirement_Torpedos:
            return HasWeaponKind(name, 5);
        case meMissionRequirement_BombsOrRockets:
            return HasWeaponKind(name, 4) || HasWeaponKind(name, 3);
        case meMissionRequirement_None:
            // No secondary weapons means that none of the three kinds may be carried; other kinds
            // don't matter.
            return !HasWeaponKind(name, 4) && !HasWeaponKind(name, 3) && !HasWeaponKind(name, 5);
        default:
            return false;
        }
    }
    // Both parts of the name have to match, so a default of "spitfire1" doesn't open "spitfire2".
    const std::string fallback = MissionDefaultPlane();
    return muloPlaneBaseName(name) == muloPlaneBaseName(fallback.c_str()) &&
           muloPlaneVariantNumber(name) == muloPlaneVariantNumber(fallback.c_str());
}

// Walks the "planeSelectOrder" list as a ring from the current plane and returns the first base
// that has an available variant. The callers step by 1 or -1.
std::string muloPlaneSelectScreen::StepPlane(int32_t step)
{
    const std::string current = muloPlaneBaseName(muloFrontEnd_GetMeta("feMissionPlane"));
    dbFolder* metagame = PlaneFolder("global/metagame");
    const auto* order =
        metagame != nullptr ? dynamic_cast<meSelectablePlanes*>(metagame->FindObject("planeSelectOrder")) : nullptr;
    if (order == nullptr || order->SelectablePlanes.empty())
        return "";
    const int32_t count = int32_t(order->SelectablePlanes.size());
    int32_t start = -1;
    for (int32_t index = 0; index < count; ++index)
        if (current == order->SelectablePlanes[size_t(index)].c_str())
            start = index;
    // From a base not in the list: the list's first entry going forwards, its last going back.
    int32_t at = start >= 0 ? start : (step > 0 ? count - 1 : 0);
    // With four entries and the current one at index 1, going forwards visits 2, 3 and 0: count -
    // 1 visits, leaving out the current plane. With a base not in the list all four are visited,
    // starting from 0 forwards or from 3 backwards.
    const int32_t stop = start >= 0 ? start : at;
    const int32_t visits = start >= 0 ? count - 1 : count;
    for (int32_t visit = 0; visit < visits; ++visit)
    {
        // The count is added because % keeps the sign in C++: from index 0 with step -1, -1 % 4 is
        // -1, and (-1 + 4) % 4 gives 3.
        at = ((at + step) % count + count) % count;
        if (start >= 0 && at == stop)
            break;
        const std::string base = order->SelectablePlanes[size_t(at)].c_str();
        const mePlaneVariant* record = VariantRecord(base);
        // Any available variant is enough for the base to be offered. A base without a variant
        // record has no variants to try and is passed over.
        for (int32_t n = record != nullptr ? int32_t(record->NumVariants) : 0; n >= 1; --n)
            if (IsPlaneAvailable(PlaneName(base, n).c_str()))
                return base;
    }
    return "";
}

// Steps through the variants of the current base without wrapping round. With three variants and
// "spitfire1" current, a step of 1 tries 2 and then 3 and returns the first that is available,
// skipping any that are not.
std::string muloPlaneSelectScreen::StepVariant(int32_t step)
{
    const char* current = muloFrontEnd_GetMeta("feMissionPlane");
    const std::string base = muloPlaneBaseName(current);
    int32_t n = muloPlaneVariantNumber(current);
    const mePlaneVariant* record = VariantRecord(base);
    // A step of 0 has to be refused, as the loop below would otherwise test the same unavailable
    // name for ever.
    if (record == nullptr || step == 0)
        return "";
    for (;;)
    {
        // Tested before the step, so a current name without a valid variant digit ends here at
        // once, and so does a walk that has left the range.
        if (n <= 0 || n > int32_t(record->NumVariants))
            return "";
        n += step;
        const std::string name = PlaneName(base, n);
        if (IsPlaneAvailable(name.c_str()))
            return name;
    }
}

// An empty text stands for no default, which the destructor checks before it unlocks anything. The
// separate folder check is there to log which of the two is missing.
std::string muloPlaneSelectScreen::MissionDefaultPlane()
{
    if (PlaneFolder("global/metagame/missions") == nullptr)
    {
        crLog_Warning("missions folder was not found in global/metagame folder. cannot get default plane info\n");
        return "";
    }
    const meMissionInfo* mission = muloMission_Current();
    if (mission == nullptr)
    {
        crLog_Warning("mission info data was not found in global/metagame/missions. cannot get default plane info\n");
        return "";
    }
    return mission->DefaultPlane.c_str();
}

// ---------------------------------------------------------------------------
// The screen

muloPlaneSelectScreen::muloPlaneSelectScreen(fwFlowNode* owner, const char* movie, float width, float height)
    : muloQuillaneFocusObject(owner, movie, width, height)
{
    // Done before any script can ask for a step, because the step methods go no further than
    // NumVariants.
    CountVariants();
    if (muloFrontEnd_SoundEnabled())
        aiSound_EnterFrontendPhase(kPhasePlaneSelect);
}

muloPlaneSelectScreen::~muloPlaneSelectScreen()
{
    // The sound phase is left before the check for cancelling, so that both ways out match the
    // constructor's enter call.
    if (muloFrontEnd_SoundEnabled())
        aiSound_LeaveFrontendPhase(kPhasePlaneSelect);
    // After a cancel nothing is committed: the player's plane, the unlocks and the mission name
    // stay as they were.
    if (m_cancelled)
        return;
    const char* chosen = muloFrontEnd_GetMeta("feMissionPlane");
    if (meGameState* state = meGameState::GetInstance())
    {
        // The mission flies the chosen plane's own swarm record, else the one its front-end record's
        // model names (a variant "spitfire1" of the data flies as its swarm plane "Spitfire").
        std::string flown = chosen;
        // A chosen name with a swarm record is used as it is. If neither it nor its model file has
        // one, the chosen name is still what the game state gets.
        if (gfxSwarmActorPlaneProperties_Find(chosen) == nullptr)
        {
            const feSelectablePlane* record = FindSelectablePlane(chosen);
            if (record != nullptr && !record->ModelFile.empty() &&
                gfxSwarmActorPlaneProperties_Find(record->ModelFile.c_str()) != nullptr)
                flown = record->ModelFile.c_str();
        }
        // The name outlives the screen's pool.
        coMemoryPools::PushPool(coMemoryPoolType_Global);
        state->SetPlayerPlaneName(flown.c_str());
        coMemoryPools::PopPool(coMemoryPoolType_Global);
        const mePlayerProfile* profile = muloFrontEnd_Profile();
        crLog_Info("muloPlaneSelectScreen - plane <%s> for mission <%s> at difficulty %d (chosen <%s>)\n",
                   flown.c_str(), state->GetCurrentMission(), profile != nullptr ? profile->GetDifficulty() : -1,
                   chosen);
    }
    const std::string fallback = MissionDefaultPlane();
    mePlayerProfile* profile = muloFrontEnd_Profile();
    // The mission's default plane becomes a permanent unlock whichever plane was chosen. From then
    // on IsPlaneAvailable judges it by the rules for unlocked planes.
    if (profile != nullptr && !fallback.empty() && !profile->IsPlaneUnlocked(fallback.c_str()))
        profile->UnlockPlane(fallback.c_str());
    const meMissionInfo* mission = muloMission_Current();
    muloFrontEnd_SetMeta("feCurrentMissionName",
                              mission != nullptr ? coLocalisedStrings_GetString(mission->MissionName.c_str()).c_str()
                                                 : "");
}

void muloPlaneSelectScreen::OnScreenStart()
{
    // Published before the base class starts the screen, so that scripts run from there on find
    // the methods.
    muloFrontEnd_Publish(kPlaneSelectMethods);
    muloQuillaneFocusObject::OnScreenStart();
}

void muloPlaneSelectScreen::OnScreenStop()
{
    muloFrontEnd_Remove(kPlaneSelectMethods);
    muloQuillaneFocusObject::OnScreenStop();
}

void muloPlaneSelectScreen::OnChangePlane()
{
    // The script changes "feMissionPlane" first; this then hands the new name to the plane
    // display.
    SetPlane(muloFrontEnd_GetMeta("feMissionPlane"));
}

void muloPlaneSelectScreen::UpdateScreen()
{
    // The plane is updated ahead of the movie, and rendered in the same order so that the movie
    // lies over it.
    muloCommonPlaneScreen::Update();
    muloQuillaneFocusObject::UpdateScreen();
}

bool muloPlaneSelectScreen::IsScreenShown() const
{
    // Held back until the plane is in place, so the screen doesn't count as shown while the plane
    // is still missing.
    return IsPlaneInPlace();
}

void muloPlaneSelectScreen::RenderScreen()
{
    muloCommonPlaneScreen::Render();
    muloQuillaneFocusObject::RenderScreen();
}

bool muloPlaneSelectScreen::OnInputDigital(uint32_t input, const ctlInputData& data)
{
    // The last press of the two wins, so activating after a cancel commits again. The flag is read
    // in the destructor, and the input still goes on to the base class.
    if (input == kInputActivate && data.IsPressed())
        m_cancelled = false;
    else if (input == kInputCancel && data.IsPressed())
        m_cancelled = true;
    return muloQuillaneFocusObject::OnInputDigital(input, data);
}

bool muloPlaneSelectScreen::OnInputPlaneStats(const ctlInputData& data)
{
    if (data.IsPressed())
    {
        // Repeated press events while the button is down set the value once. A release sets it
        // back to "0" even if no press was seen, so the statistics can't stay open.
        if (!m_statsShown)
        {
            muloFrontEnd_SetMeta("showPlaneStats", "1");
            m_statsShown = true;
        }
        return true;
    }
    if (data.IsReleased())
    {
        muloFrontEnd_SetMeta("showPlaneStats", "0");
        m_statsShown = false;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The behaviour

muloPlaneSelectScreenBehaviour::muloPlaneSelectScreenBehaviour()
{
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("configuration"), crString("PlaneSelect"));
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("pool"), crString("PlaneSelect"));
}

muloQuillaneFocusObject* muloPlaneSelectScreenBehaviour::CreateFocusObject(float width, float height)
{
    return new muloPlaneSelectScreen(GetOwner(), GetFile().c_str(), width, height);
}

int32_t muloPlaneSelectScreenBehaviour::GetTargetPoolMode() const
{
    // Asks for this screen's own render target pool mode, where the debriefing's -1 leaves the
    // pool of the screen before.
    return gfxTargetPoolMode_PlaneSelect;
}
