/*
 * Turns the scripted placement elements of a mission file into typed records and declares which of
 * their 4-byte words the hunk code handles. A constructor hands the element to its base where it
 * has one, then reads its own children through the helpers at the top, which put a fallback in
 * place of absent or "Default" text and turn names into enum values. Bad input never stops a load
 * here: it becomes a default or unknown value, is cut off, or is only logged. DeclareHunkLayout
 * follows the same chain, base fields first and then the record's own. The records share no state
 * but the constant name tables.
 */
#include "AI/Mission/AI_PlacementRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "SF_HunkMaths.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

namespace
{
// A name's position in its table is the value stored in the record, so the order must stay in step
// with the matching enum. In the objective table, for example, "Protect" at index 1 is
// aiObjectiveType_Protect. A new name needs its enumerator at the same place.
const char* const k_breakNames[] = {"None", "Jink", "LeaveFormation", "Auto"};
const char* const k_prioritySlotNames[] = {"Primary", "Secondary", "Tertiary"};
const char* const k_turnaroundShapeNames[] = {"Cylinder", "Capsule", "Rectangle"};
// The spawn, timer, objective and detector enums end in an Unknown value that equals the length of
// their table, here 3. Adding a name moves that value, so the enum and the table must change
// together.
const char* const k_spawnTypeNames[] = {"NonTeam", "Team", "Conquest"};
const char* const k_timerTypeNames[] = {"OnceOff", "Continuous", "SetNumber"};
const char* const k_objectiveTypeNames[] = {"Attack", "Protect", "Other"};
const char* const k_detectorShapeNames[] = {"Sphere", "Cylinder", "Cube"};

// Takes the table by reference to an array, so the count comes from its type and follows every
// added name. Passing a plain pointer does not compile.
template <size_t N>
constexpr int32_t CountOf(const char* const (&)[N])
{
    return int32_t(N);
}

// The child's text, or the fallback when the child is absent, its text empty or "Default".
crString ReadText(const utlXmlElement* element, const char* name, const char* fallback = "")
{
    // A null element is treated like a missing child, so callers get the fallback without a check
    // of their own.
    const utlXmlElement* child = element != nullptr ? element->FindChild(name) : nullptr;
    // The order matters: the child is tested for null before its text is read. "Default" is
    // compared with regard to case, so "default" is kept as ordinary text.
    if (child == nullptr || child->GetText()[0] == '\0' || std::strcmp(child->GetText(), "Default") == 0)
        return crString(fallback);
    return crString(child->GetText());
}

// The index of the text in the table (exact or without regard to case), or -1.
int32_t FindName(const char* text, const char* const* names, int32_t count, bool exact)
{
    // The first match wins, and the text must not be null because both comparisons read it.
    for (int32_t i = 0; i < count; ++i)
        if ((exact ? std::strcmp(names[i], text) : strcasecmp(names[i], text)) == 0)
            return i;
    return -1;
}

// A name from the table (without regard to case), or unknown when the text names none.
int32_t ReadName(const utlXmlElement* element, const char* name, const char* fallback, const char* const* names,
                 int32_t count, int32_t unknown)
{
    // The fallback is looked up in the same table as real text, so an absent child and a wrong
    // name can give different results. For a timer's "Type", an absent child becomes "OnceOff" and
    // gives 0, "setnumber" gives 2, and "Hourly" gives aiTimerType_Unknown, 3.
    const crString text = ReadText(element, name, fallback);
    const int32_t index = FindName(text.c_str(), names, count, false);
    return index >= 0 ? index : unknown;
}

// Texts read from "<prefix>0" .. "<prefix>count-1".
void ReadNumberedTexts(const utlXmlElement* element, const char* prefix, crString* texts, uint32_t count)
{
    // Ample for the prefixes in use, the longest result being "SpawnList3". snprintf would cut a
    // longer name short rather than overrun the buffer, and the lookup would then use the
    // shortened name.
    char name[64];
    for (uint32_t i = 0; i < count; ++i)
    {
        // Numbering starts at 0 and a gap does not end the loop: a missing number gives an empty
        // text in its slot and the later ones are still read. The caller's array must hold at
        // least count texts.
        std::snprintf(name, sizeof(name), "%s%u", prefix, i);
        texts[i] = ReadText(element, name);
    }
}

// The integers of the named children, in order, in an array of its own (null when none).
int32_t* ReadIdArray(const utlXmlElement* element, const char* first, const char* second, uint32_t* count)
{
    utlIntList ids;
    utlReadAttributeIntList(element, first, ids);
    // Both children go into one list, so the array holds the two groups without recording where
    // the second begins.
    utlReadAttributeIntList(element, second, ids);
    *count = uint32_t(ids.size());
    // The count has already been written as 0 here, so a null array always comes with a zero
    // count.
    if (ids.empty())
        return nullptr;
    // The caller owns this array and must free it with delete[].
    int32_t* array = new int32_t[ids.size()];
    std::memcpy(array, ids.data(), ids.size() * sizeof(int32_t));
    return array;
}

// Gives a copy its own ids so that two pools never free the same array. The result belongs to the
// caller and needs delete[].
int32_t* CopyIdArray(const int32_t* source, uint32_t count)
{
    // Zero ids give null rather than an empty allocation, the same form that ReadIdArray returns.
    if (source == nullptr || count == 0)
        return nullptr;
    int32_t* array = new int32_t[count];
    std::memcpy(array, source, count * sizeof(int32_t));
    return array;
}

// Declares one 4-byte word per field.
template <class... Fields>
void SwapFields(const sfHunkBlockRef& ref, const Fields&... fields)
{
    // A bool field passed here stops the build, which is why the records' flags do not appear in
    // the field lists below. The fold then makes one call per field, from left to right.
    static_assert(((sizeof(Fields) == 4) && ...), "hunk fields are 4-byte words");
    (sfHunk_SwapWords(ref, &fields, 1), ...);
}
}  // namespace

// ---------------------------------------------------------------------------
aiSquadPlacement::aiSquadPlacement()
{
    // The member array has no initialiser in the class, so each constructor has to fill it.
    // Otherwise a default-made squad would hold indeterminate ids.
    for (int32_t& member : Members)
        member = -1;
}

aiSquadPlacement::aiSquadPlacement(const utlXmlElement* element) : aiPlacement(element)
{
    // Filled before the list is read, so the slots past MemberCount stay -1.
    for (int32_t& member : Members)
        member = -1;

    // Without the attribute the squad has no formation.
    const crString formation = ReadText(element, "FormationType");
    // When the text is empty the parser is not called and FormationType keeps its class default,
    // aiFormationType_Count.
    if (formation.c_str()[0] != '\0')
        FormationType = aiFormation_ParseFormationType(formation.c_str());

    const crString breakType = ReadText(element, "BreakType");
    // This lookup is exact, unlike those through ReadName: "Jink" gives 1, while "jink" finds
    // nothing and ends as aiSquadBreakType_None. An absent child ends there too.
    BreakType = FindName(breakType.c_str(), k_breakNames, CountOf(k_breakNames), true);
    if (BreakType < 0)
        BreakType = aiSquadBreakType_None;

    JinkSpaceMultiplier = utlReadAttributeFloat(element, "JinkSpaceMultiplier", 1.0f);

    utlIntList members;
    utlReadAttributeIntList(element, "Members", members);
    // Only a message: the cut to 60 members is made by the loop below.
    if (members.size() > kMaxMembers)
        crLog_Info("Squad exists with more than %d members listed (the maximum).  Extra members will not be part of "
                   "the squad!\n",
                   int(kMaxMembers));
    MemberCount = 0;
    // The two bounds come before the element is read, so neither the fixed array nor the list is
    // overrun. A -1 ends the squad even when ids follow: the list 4, 7, -1, 9 gives MemberCount 2,
    // and 9 is dropped.
    while (MemberCount < kMaxMembers && MemberCount < members.size() && members[MemberCount] != -1)
    {
        Members[MemberCount] = members[MemberCount];
        ++MemberCount;
    }
    // This reports but does not trim: a diamond squad with six listed members keeps MemberCount 6,
    // so users of the record cannot take four as the upper limit.
    if (FormationType == aiFormationType_Diamond && MemberCount > kMaxDiamondMembers)
        crLog_Error("Formation Diamond does not support more than 4 members.  (Squad %d)\n", m_placementID);

    On_SquadDying = ReadText(element, "On_SquadDying");
}

// The whole member array is declared, not just the first MemberCount entries, so its extent is the
// same for every squad. The text On_SquadDying is left out.
void aiSquadPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPlacement::DeclareHunkLayout(ref);
    SwapFields(ref, FormationType, MemberCount, BreakType, JinkSpaceMultiplier);
    sfHunk_SwapWords(ref, Members, kMaxMembers);
}

// ---------------------------------------------------------------------------
aiRecyclerPlacement::aiRecyclerPlacement(const utlXmlElement* element)
    : Active(aiPlacement::IsTrueText(ReadText(element, "Active", "True").c_str()) ? 1u : 0u),
      PlacementID(utlReadAttributeInt(element, "PlacementID", -1)),
      Pool(utlReadAttributeInt(element, "Pool", -1)),
      PrototypeEntity(ReadText(element, "PrototypeEntity")),
      PrototypeSquadLeader(ReadText(element, "PrototypeSquadLeader")),
      On_RecycleAvailable(ReadText(element, "On_RecycleAvailable")),
      On_SquadDying(ReadText(element, "On_SquadDying"))
{
    // Runs after both texts have been read. The split only tests whether a leader was named: if
    // so, the text stays whole, commas included.
    utlStringList leader;
    if (utlSplitString(PrototypeSquadLeader, leader, ",") != 0)
        return;
    utlStringList prototypes;
    // With PrototypeEntity "A,B" and no leader given, the leader becomes "A". The count is tested
    // before the first name is taken, because an empty list has no element 0.
    PrototypeSquadLeader = utlSplitString(PrototypeEntity, prototypes, ",") != 0 ? prototypes[0] : crString("");
}

// This record has no placement base, so there is no base layout to declare first. Active is a
// 32-bit word rather than a bool, which lets it pass the size check in SwapFields.
void aiRecyclerPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    SwapFields(ref, Active, PlacementID, Pool);
}

// ---------------------------------------------------------------------------
aiRecyclePool::aiRecyclePool(const utlXmlElement* element) : aiPlacement(element)
{
    // The existing and the reserved ids end up in one array, and the count covers both. The pool
    // owns the two arrays from here until its destructor or an assignment frees them.
    EntityIDs = ReadIdArray(element, "ExistingEntities", "ReservedEntityIDs", &EntityCount);
    SquadIDs = ReadIdArray(element, "ExistingSquads", "ReservedSquads", &SquadCount);
}

// The compiler's own copy would share the pointers, and the second destructor would free them
// again. Each array is therefore duplicated along with its count.
aiRecyclePool::aiRecyclePool(const aiRecyclePool& other)
    : aiPlacement(other),
      EntityCount(other.EntityCount),
      EntityIDs(CopyIdArray(other.EntityIDs, other.EntityCount)),
      SquadCount(other.SquadCount),
      SquadIDs(CopyIdArray(other.SquadIDs, other.SquadCount))
{
}

// Replaces both arrays with copies of the other pool's, so the two pools stay independent
// afterwards. Pointers taken earlier from EntityIDs or SquadIDs are invalid after the call.
aiRecyclePool& aiRecyclePool::operator=(const aiRecyclePool& other)
{
    if (this == &other)
        return *this;
    aiPlacement::operator=(other);
    // Both copies are made before the old arrays are freed, and the members change only after
    // that.
    int32_t* entities = CopyIdArray(other.EntityIDs, other.EntityCount);
    int32_t* squads = CopyIdArray(other.SquadIDs, other.SquadCount);
    delete[] EntityIDs;
    delete[] SquadIDs;
    // The count follows the array actually made, so a null array always has count 0 and a loop up
    // to the count never reads through null.
    EntityCount = entities != nullptr ? other.EntityCount : 0;
    EntityIDs = entities;
    SquadCount = squads != nullptr ? other.SquadCount : 0;
    SquadIDs = squads;
    return *this;
}

// delete[] accepts null, so a pool without ids needs no test.
aiRecyclePool::~aiRecyclePool()
{
    delete[] SquadIDs;
    delete[] EntityIDs;
}

// Only the two counts are declared here. The pointers and the ids they lead to are not part of
// this list.
void aiRecyclePool::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPlacement::DeclareHunkLayout(ref);
    SwapFields(ref, EntityCount, SquadCount);
}

// ---------------------------------------------------------------------------
aiBattleConductorPlacement::aiBattleConductorPlacement(const utlXmlElement* element)
    : aiPlacement(element),
      BattleTime(utlReadAttributeFloat(element, "BattleTime", 60.0f)),
      GroupOne(utlReadAttributeInt(element, "GroupOne", -1)),
      GroupTwo(utlReadAttributeInt(element, "GroupTwo", -1)),
      GroupOnePriority(utlReadAttributeInt(element, "GroupOnePriority", -1)),
      GroupTwoPriority(utlReadAttributeInt(element, "GroupTwoPriority", -1)),
      On_Complete(ReadText(element, "On_Complete")),
      PrioritySlot(ReadName(element, "PrioritySlot", "Primary", k_prioritySlotNames, CountOf(k_prioritySlotNames),
                            aiPrioritySlot_Primary))
{
}

// PrioritySlot is declared as its number, since the name was already resolved on reading. The text
// On_Complete is skipped.
void aiBattleConductorPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPlacement::DeclareHunkLayout(ref);
    SwapFields(ref, BattleTime, GroupOne, GroupTwo, GroupOnePriority, GroupTwoPriority, PrioritySlot);
}

aiLinearBattleConductorPlacement::aiLinearBattleConductorPlacement(const utlXmlElement* element)
    : aiBattleConductorPlacement(element),
      GroupOneSurvivors(utlReadAttributeInt(element, "GroupOneSurvivors", 0)),
      GroupTwoSurvivors(utlReadAttributeInt(element, "GroupTwoSurvivors", 0))
{
}

// Goes through the conductor's version rather than straight to aiPlacement. Skipping that level
// would leave out the six words the conductor adds.
void aiLinearBattleConductorPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiBattleConductorPlacement::DeclareHunkLayout(ref);
    SwapFields(ref, GroupOneSurvivors, GroupTwoSurvivors);
}

// ---------------------------------------------------------------------------
aiTurnaroundZonePlacement::aiTurnaroundZonePlacement(const utlXmlElement* element)
    : aiPositionablePlacement(element),
      CapsuleStart(utlReadAttributeVector3(element, "CapsuleStart", maVector3D(0.0f, 0.0f, 0.0f))),
      CapsuleEnd(utlReadAttributeVector3(element, "CapsuleEnd", maVector3D(0.0f, 0.0f, 0.0f))),
      RectangleSize(utlReadAttributeVector3(element, "RectangleSize", maVector3D(0.0f, 0.0f, 0.0f))),
      InnerRadius(utlReadAttributeFloat(element, "InnerRadius", 0.0f)),
      OuterRadius(utlReadAttributeFloat(element, "OuterRadius", 0.0f)),
      InnerHeight(utlReadAttributeFloat(element, "InnerHeight", 0.0f)),
      OuterHeight(utlReadAttributeFloat(element, "OuterHeight", 0.0f)),
      InnerFloor(utlReadAttributeFloat(element, "InnerFloor", -1.0f)),
      OuterFloor(utlReadAttributeFloat(element, "OuterFloor", -1.0f)),
      CentreOn(utlReadAttributeInt(element, "CentreOn", -1))
{
    // Looks the name up directly instead of through ReadName so that the unknown text is still at
    // hand for the warning. An absent child reads as "Cylinder" and gives no warning.
    const crString shape = ReadText(element, "Shape", "Cylinder");
    Shape = FindName(shape.c_str(), k_turnaroundShapeNames, CountOf(k_turnaroundShapeNames), false);
    if (Shape < 0)
    {
        crLog_Warning("Unknown TurnaroundZone shape '%s' - defaulting to cylinder", shape.c_str());
        Shape = aiTurnaroundZoneShape_Cylinder;
    }
    // Whatever height the mission gives is dropped, so a size of 200, 50, 100 is kept as 200, 0,
    // 100.
    RectangleSize.y = 0.0f;
    // The inner floor is expected at or above the outer one. Both default to -1, which passes, but
    // giving only an OuterFloor of 0 logs the error because 0 is above -1. The values are kept
    // either way.
    if (OuterFloor > InnerFloor)
        crLog_Error("Turn around zone InnerFloorHeight[%.2f] < OuterFloorHeight[%.2f]", double(InnerFloor),
                    double(OuterFloor));
}

void aiTurnaroundZonePlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPositionablePlacement::DeclareHunkLayout(ref);
    SwapFields(ref, Shape);
    // Vectors are larger than the one word SwapFields accepts, so they have a call of their own
    // between the scalar fields.
    sfHunk_Serialise(ref, CapsuleStart);
    sfHunk_Serialise(ref, CapsuleEnd);
    sfHunk_Serialise(ref, RectangleSize);
    SwapFields(ref, InnerRadius, OuterRadius, InnerHeight, OuterHeight, InnerFloor, OuterFloor, CentreOn);
}

// ---------------------------------------------------------------------------
aiScripterPlacement::aiScripterPlacement(const utlXmlElement* element)
    : aiPlacement(element),
      On_Update(ReadText(element, "On_Update")),
      IsSpawner(element != nullptr && element->GetTag() == "AISpawner2"),
      IsNetworkListener(ReadText(element, "IsNetworkListener", "False") == "True"),
      ReplicateTo(utlReadAttributeInt(element, "ReplicateTo", -1))
{
    // Sixteen bytes suffice because the longest name, "Script9", needs eight with its terminator.
    // A larger kSlotCount only adds digits.
    char name[16];
    for (uint32_t i = 0; i < kSlotCount; ++i)
    {
        // Event and script with the same number land in the same slot, so the index is what pairs
        // them. A slot with only one of the two keeps the other text empty.
        std::snprintf(name, sizeof(name), "Event%u", i);
        Events[i] = ReadText(element, name);
        std::snprintf(name, sizeof(name), "Script%u", i);
        Scripts[i] = ReadText(element, name);
    }
}

// ReplicateTo is the only own field declared: the slot texts and the two bool flags are left out.
void aiScripterPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPlacement::DeclareHunkLayout(ref);
    SwapFields(ref, ReplicateTo);
}

aiSpawnerPlacement::aiSpawnerPlacement(const utlXmlElement* element)
    : aiPositionablePlacement(element),
      SpawnOn(ReadText(element, "SpawnOn")),
      On_Spawn(ReadText(element, "On_Spawn")),
      IsPlayerSpawner(ReadText(element, "IsPlayerSpawner", "False") == "True"),
      SpawnType(ReadName(element, "SpawnType", "", k_spawnTypeNames, CountOf(k_spawnTypeNames), aiSpawnType_Unknown)),
      ValidForTeams(ReadText(element, "ValidForTeams"))
{
    // Reads SpawnList0 to SpawnList3 and Event0 to Event3. Entries numbered 4 or higher are never
    // looked up.
    ReadNumberedTexts(element, "SpawnList", SpawnLists, kSlotCount);
    ReadNumberedTexts(element, "Event", Events, kSlotCount);
}

void aiSpawnerPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPositionablePlacement::DeclareHunkLayout(ref);
    SwapFields(ref, SpawnType);
}

// ---------------------------------------------------------------------------
aiTimerPlacement::aiTimerPlacement(const utlXmlElement* element)
    : aiPlacement(element),
      TimerType(ReadName(element, "Type", "OnceOff", k_timerTypeNames, CountOf(k_timerTypeNames), aiTimerType_Unknown)),
      TriggerTime(utlReadAttributeFloat(element, "TriggerTime", 0.0f)),
      TimesToTrigger(utlReadAttributeInt(element, "TimesToTrigger", 0)),
      WarnTime(utlReadAttributeFloat(element, "WarnTime", 0.0f)),
      On_Trigger(ReadText(element, "On_Trigger")),
      On_Warn(ReadText(element, "On_Warn"))
{
}

// TimerType is declared as the resolved number. TimesToTrigger is read and declared for every
// timer type, whatever the type makes of it.
void aiTimerPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPlacement::DeclareHunkLayout(ref);
    SwapFields(ref, TimerType, TriggerTime, TimesToTrigger, WarnTime);
}

aiCounterPlacement::aiCounterPlacement(const utlXmlElement* element)
    : aiPlacement(element), On_Increment(ReadText(element, "On_Increment"))
{
}

aiEntityListPlacement::aiEntityListPlacement(const utlXmlElement* element)
    : aiPlacement(element), EntityList(ReadText(element, "EntityList"))
{
}

// ---------------------------------------------------------------------------
aiPlayerObjectivePlacement::aiPlayerObjectivePlacement(const utlXmlElement* element)
    : aiPlacement(element),
      State(ReadText(element, "State")),
      Priority(ReadText(element, "Priority")),
      On_Activate(ReadText(element, "On_Activate")),
      On_Success(ReadText(element, "On_Success")),
      On_Failed(ReadText(element, "On_Failed")),
      Description(ReadText(element, "Description")),
      ObjectiveType(ReadName(element, "Type", "Other", k_objectiveTypeNames, CountOf(k_objectiveTypeNames),
                             aiObjectiveType_Unknown)),
      Entities(ReadText(element, "Entities")),
      Threshold(utlReadAttributeInt(element, "Threshold", -1)),
      AppliesToPlayers(ReadText(element, "AppliesToPlayers"))
{
}

// State and Priority stay as text and are not declared. Only the resolved type and the threshold,
// -1 when not given, are words.
void aiPlayerObjectivePlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPlacement::DeclareHunkLayout(ref);
    SwapFields(ref, ObjectiveType, Threshold);
}

aiProximityDetectorPlacement::aiProximityDetectorPlacement(const utlXmlElement* element)
    : aiPositionablePlacement(element),
      DetectorShape(ReadName(element, "Type", "Cylinder", k_detectorShapeNames, CountOf(k_detectorShapeNames),
                             aiDetectorShape_Unknown)),
      Entities(ReadText(element, "Entities")),
      InnerDistance(utlReadAttributeFloat(element, "InnerDistance", 0.0f)),
      OuterDistance(utlReadAttributeFloat(element, "OuterDistance", 0.0f)),
      On_EnterOuter(ReadText(element, "On_EnterOuter")),
      On_ExitOuter(ReadText(element, "On_ExitOuter")),
      On_EnterInner(ReadText(element, "On_EnterInner")),
      On_ExitInner(ReadText(element, "On_ExitInner"))
{
}

// The two distances are stored as read, without a check that the inner one is the smaller.
void aiProximityDetectorPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPositionablePlacement::DeclareHunkLayout(ref);
    SwapFields(ref, DetectorShape, InnerDistance, OuterDistance);
}

// ---------------------------------------------------------------------------
aiFlakBatteryPlacement::aiFlakBatteryPlacement(const utlXmlElement* element)
    : aiPositionablePlacement(element),
      BatteryPlacementID(utlReadAttributeInt(element, "PlacementID", -1)),
      BatteryActive(utlReadAttributeBool(element, "Active", true)),
      MarkerTimeMin_AI(utlReadAttributeFloat(element, "MarkerTimeMin", 1.0f)),
      MarkerTimeMax_AI(utlReadAttributeFloat(element, "MarkerTimeMax", 1.0f)),
      Members(ReadText(element, "Members")),
      Accuracy_AI(utlReadAttributeFloat(element, "Accuracy_AI", 1.0f)),
      MarkerAccuracy_AI(utlReadAttributeFloat(element, "MarkerAccuracy_AI", 1.0f)),
      RateOfFire_AI(utlReadAttributeFloat(element, "RateOfFire_AI", 1.0f)),
      Pause_AI(utlReadAttributeFloat(element, "Pause_AI", 1.0f)),
      MarkerDistMin_AI(utlReadAttributeFloat(element, "MarkerDistMin_AI", 1.0f)),
      MarkerDistMax_AI(utlReadAttributeFloat(element, "MarkerDistMax_AI", 1.0f)),
      ShotsMin_AI(utlReadAttributeInt(element, "ShotsMin_AI", 1)),
      ShotsMax_AI(utlReadAttributeInt(element, "ShotsMax_AI", 1)),
      Enabled_AI(utlReadAttributeBool(element, "Enabled_AI", true)),
      Accuracy_Player(utlReadAttributeFloat(element, "Accuracy_Player", 1.0f)),
      MarkerAccuracy_Player(utlReadAttributeFloat(element, "MarkerAccuracy_Player", 1.0f)),
      MarkerTimeMin_Player(utlReadAttributeFloat(element, "MarkerTimeMin_Player", 1.0f)),
      MarkerTimeMax_Player(utlReadAttributeFloat(element, "MarkerTimeMax_Player", 1.0f)),
      RateOfFire_Player(utlReadAttributeFloat(element, "RateOfFire_Player", 1.0f)),
      Pause_Player(utlReadAttributeFloat(element, "Pause_Player", 1.0f)),
      MarkerDistMin_Player(utlReadAttributeFloat(element, "MarkerDistMin_Player", 1.0f)),
      MarkerDistMax_Player(utlReadAttributeFloat(element, "MarkerDistMax_Player", 1.0f)),
      MaxMarkers_Player(utlReadAttributeInt(element, "MaxMarkers_Player", 1)),
      ShotsMin_Player(utlReadAttributeInt(element, "ShotsMin_Player", 1)),
      ShotsMax_Player(utlReadAttributeInt(element, "ShotsMax_Player", 1)),
      Enabled_Player(utlReadAttributeBool(element, "Enabled_Player", true))
{
}

// Bool fields and the byte flags are absent because SwapFields takes only 4-byte fields. When
// adding a field, keep in mind that MarkerTimeMin_AI and MarkerTimeMax_AI are read from children
// named without the _AI suffix, while the player pair has its suffix in the data.
void aiFlakBatteryPlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPositionablePlacement::DeclareHunkLayout(ref);
    SwapFields(ref, BatteryPlacementID, MarkerTimeMin_AI, MarkerTimeMax_AI, Accuracy_AI, MarkerAccuracy_AI,
               RateOfFire_AI, Pause_AI, MarkerDistMin_AI, MarkerDistMax_AI, ShotsMin_AI, ShotsMax_AI);
    // m_batteryWord is declared with the rest although it is 0 after reading, so its word is
    // covered too.
    SwapFields(ref, Accuracy_Player, MarkerAccuracy_Player, MarkerTimeMin_Player, MarkerTimeMax_Player,
               RateOfFire_Player, Pause_Player, MarkerDistMin_Player, MarkerDistMax_Player, MaxMarkers_Player,
               ShotsMin_Player, ShotsMax_Player, m_batteryWord);
}

aiFlakZonePlacement::aiFlakZonePlacement(const utlXmlElement* element)
    : aiPositionablePlacement(element),
      HalfDimensions(utlReadAttributeVector3(element, "Dimensions", maVector3D(1.0f, 1.0f, 1.0f))),
      RateOfFire(utlReadAttributeFloat(element, "RateOfFire", 1.0f)),
      EffectName(ReadText(element, "EffectName"))
{
    // The mission gives full extents and the record keeps half of each: 200, 100, 40 becomes 100,
    // 50, 20. Without "Dimensions" the result is 0.5 on each axis, the same as in a default-made
    // zone.
    HalfDimensions.x *= 0.5f;
    HalfDimensions.y *= 0.5f;
    HalfDimensions.z *= 0.5f;
}

// HalfDimensions is declared after the halving, so the halved values are the ones in the record.
// EffectName is text and is left out, while m_effectWord is included.
void aiFlakZonePlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPositionablePlacement::DeclareHunkLayout(ref);
    sfHunk_Serialise(ref, HalfDimensions);
    SwapFields(ref, RateOfFire, m_effectWord);
}

aiFireZonePlacement::aiFireZonePlacement(const utlXmlElement* element)
    : aiPositionablePlacement(element),
      InitialProgress(utlReadAttributeFloat(element, "InitialProgress", 0.0f)),
      MaxRadius(utlReadAttributeFloat(element, "MaxRadius", 0.0f))
{
}

// Both fields are plain floats that fall back to 0, so a zone without these children equals a
// default-made one in them.
void aiFireZonePlacement::DeclareHunkLayout(const sfHunkBlockRef& ref) const
{
    aiPositionablePlacement::DeclareHunkLayout(ref);
    SwapFields(ref, InitialProgress, MaxRadius);
}
