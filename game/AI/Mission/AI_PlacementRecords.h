#pragma once
// The records of the mission's scripted machinery, one kind per placement element name:
// squads, recyclers and recycle pools, battle conductors, turnaround zones, scripters,
// spawners, timers, counters, entity lists, player objectives, proximity detectors, flak
// batteries and zones, and fire zones. Each is read from its placement element (after the
// base's own fields) and is not changed after loading; the run-time users read the fields.
//
// Arrays of records come from aiPlacementArray_Create and go back through
// aiPlacementArray_Release. Text fields share their buffers when a record is copied; the
// recycle pool's id arrays are copied deeply.

#include <cstdint>

#include "AI/Squads/AI_Formation.h"
#include "AI/Mission/AI_Placement.h"
#include "String/CR_String.h"

class utlXmlElement;

// ---------------------------------------------------------------------------
// Elements "Squad" and "SquadPoolEntity".
class aiSquadPlacement : public aiPlacement
{
public:
    static constexpr uint32_t kMaxMembers = 60;
    // Diamond formations place four members.
    static constexpr uint32_t kMaxDiamondMembers = 4;

    aiSquadPlacement();
    explicit aiSquadPlacement(const utlXmlElement* element);
    ~aiSquadPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    int32_t FormationType = aiFormationType_Count;
    // The members before the first -1 (at most 60).
    uint32_t MemberCount = 0;
    int32_t BreakType = aiSquadBreakType_None;
    float JinkSpaceMultiplier = 1.0f;
    int32_t Members[kMaxMembers];
    crString On_SquadDying;
};

// ---------------------------------------------------------------------------
// Element "IndividualRecycler": a plain record.
struct aiRecyclerPlacement
{
    aiRecyclerPlacement() = default;
    explicit aiRecyclerPlacement(const utlXmlElement* element);

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    uint32_t Active = 1;
    int32_t PlacementID = -1;
    int32_t Pool = -1;
    // Comma-separated prototype entity names.
    crString PrototypeEntity;
    // When not given: the first name of PrototypeEntity (empty when that names none).
    crString PrototypeSquadLeader;
    crString On_RecycleAvailable;
    crString On_SquadDying;
};

// Element "AIRecyclerPool": owns its two id arrays.
class aiRecyclePool : public aiPlacement
{
public:
    aiRecyclePool() = default;
    explicit aiRecyclePool(const utlXmlElement* element);
    aiRecyclePool(const aiRecyclePool& other);
    aiRecyclePool& operator=(const aiRecyclePool& other);
    ~aiRecyclePool() override;

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    uint32_t EntityCount = 0;
    int32_t* EntityIDs = nullptr;
    uint32_t SquadCount = 0;
    int32_t* SquadIDs = nullptr;
};

// ---------------------------------------------------------------------------
// Priority slot levels of a placement (the Knowledge record's aiPrioritySlot is the slot itself).
enum aiPrioritySlotLevel : int32_t
{
    aiPrioritySlot_Primary = 0,
    aiPrioritySlot_Secondary,
    aiPrioritySlot_Tertiary,
};

class aiBattleConductorPlacement : public aiPlacement
{
public:
    aiBattleConductorPlacement() = default;
    explicit aiBattleConductorPlacement(const utlXmlElement* element);
    ~aiBattleConductorPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    float BattleTime = 60.0f;
    int32_t GroupOne = -1;
    int32_t GroupTwo = -1;
    int32_t GroupOnePriority = -1;
    int32_t GroupTwoPriority = -1;
    crString On_Complete;
    // An unknown slot name reads as Primary.
    int32_t PrioritySlot = aiPrioritySlot_Primary;
};

// Element "LinearBattleConductor".
class aiLinearBattleConductorPlacement : public aiBattleConductorPlacement
{
public:
    aiLinearBattleConductorPlacement() = default;
    explicit aiLinearBattleConductorPlacement(const utlXmlElement* element);
    ~aiLinearBattleConductorPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    int32_t GroupOneSurvivors = 0;
    int32_t GroupTwoSurvivors = 0;
};

// ---------------------------------------------------------------------------
enum aiTurnaroundZoneShape : int32_t
{
    aiTurnaroundZoneShape_Cylinder = 0,
    aiTurnaroundZoneShape_Capsule,
    aiTurnaroundZoneShape_Rectangle,
};

// Element "PlayerTurnaroundZone".
class aiTurnaroundZonePlacement : public aiPositionablePlacement
{
public:
    aiTurnaroundZonePlacement() = default;
    explicit aiTurnaroundZonePlacement(const utlXmlElement* element);
    ~aiTurnaroundZonePlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    int32_t Shape = aiTurnaroundZoneShape_Cylinder;
    maVector3D CapsuleStart = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D CapsuleEnd = maVector3D(0.0f, 0.0f, 0.0f);
    // Width, 0, depth: the height comes from the floors and heights.
    maVector3D RectangleSize = maVector3D(0.0f, 0.0f, 0.0f);
    float InnerRadius = 0.0f;
    float OuterRadius = 0.0f;
    float InnerHeight = 0.0f;
    float OuterHeight = 0.0f;
    float InnerFloor = -1.0f;
    float OuterFloor = -1.0f;
    int32_t CentreOn = -1;
};

// ---------------------------------------------------------------------------
// Elements "AIScripter" and "AISpawner2" (the latter marked as a spawner).
class aiScripterPlacement : public aiPlacement
{
public:
    static constexpr uint32_t kSlotCount = 10;

    aiScripterPlacement() = default;
    explicit aiScripterPlacement(const utlXmlElement* element);
    ~aiScripterPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    crString On_Update;
    crString Scripts[kSlotCount];
    crString Events[kSlotCount];
    bool IsSpawner = false;
    bool IsNetworkListener = false;
    int32_t ReplicateTo = -1;
};

enum aiSpawnType : int32_t
{
    aiSpawnType_NonTeam = 0,
    aiSpawnType_Team,
    aiSpawnType_Conquest,
    aiSpawnType_Unknown,
};

// Element "AISpawner".
class aiSpawnerPlacement : public aiPositionablePlacement
{
public:
    static constexpr uint32_t kSlotCount = 4;

    aiSpawnerPlacement() = default;
    explicit aiSpawnerPlacement(const utlXmlElement* element);
    ~aiSpawnerPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    crString SpawnOn;
    crString On_Spawn;
    crString SpawnLists[kSlotCount];
    crString Events[kSlotCount];
    bool IsPlayerSpawner = false;
    int32_t SpawnType = aiSpawnType_Unknown;
    crString ValidForTeams;
};

// ---------------------------------------------------------------------------
enum aiTimerType : int32_t
{
    aiTimerType_OnceOff = 0,
    aiTimerType_Continuous,
    aiTimerType_SetNumber,
    aiTimerType_Unknown,
};

// Element "AITimer".
class aiTimerPlacement : public aiPlacement
{
public:
    aiTimerPlacement() = default;
    explicit aiTimerPlacement(const utlXmlElement* element);
    ~aiTimerPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    // A record not read from mission data has no known type.
    int32_t TimerType = aiTimerType_Unknown;
    float TriggerTime = 0.0f;
    int32_t TimesToTrigger = 0;
    float WarnTime = 0.0f;
    crString On_Trigger;
    crString On_Warn;
};

// Element "AICounter".
class aiCounterPlacement : public aiPlacement
{
public:
    aiCounterPlacement() = default;
    explicit aiCounterPlacement(const utlXmlElement* element);
    ~aiCounterPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const { aiPlacement::DeclareHunkLayout(ref); }

    crString On_Increment;
};

// Element "AIEntityList": the member entity ids, separated by ",".
class aiEntityListPlacement : public aiPlacement
{
public:
    aiEntityListPlacement() = default;
    explicit aiEntityListPlacement(const utlXmlElement* element);
    ~aiEntityListPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const { aiPlacement::DeclareHunkLayout(ref); }

    crString EntityList;
};

// ---------------------------------------------------------------------------
enum aiObjectiveType : int32_t
{
    aiObjectiveType_Attack = 0,
    aiObjectiveType_Protect,
    aiObjectiveType_Other,
    aiObjectiveType_Unknown,
};

// Element "AIPlayerObjective".
class aiPlayerObjectivePlacement : public aiPlacement
{
public:
    aiPlayerObjectivePlacement() = default;
    explicit aiPlayerObjectivePlacement(const utlXmlElement* element);
    ~aiPlayerObjectivePlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    crString State;
    crString Priority;
    crString On_Activate;
    crString On_Success;
    crString On_Failed;
    crString Description;
    // A record not read from mission data has no known type.
    int32_t ObjectiveType = aiObjectiveType_Unknown;
    crString Entities;
    int32_t Threshold = -1;
    crString AppliesToPlayers;
};

enum aiDetectorShape : int32_t
{
    aiDetectorShape_Sphere = 0,
    aiDetectorShape_Cylinder,
    aiDetectorShape_Cube,
    aiDetectorShape_Unknown,
};

// Element "AIProximityDetector".
class aiProximityDetectorPlacement : public aiPositionablePlacement
{
public:
    aiProximityDetectorPlacement() = default;
    explicit aiProximityDetectorPlacement(const utlXmlElement* element);
    ~aiProximityDetectorPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    // A record not read from mission data has no known shape.
    int32_t DetectorShape = aiDetectorShape_Unknown;
    crString Entities;
    float InnerDistance = 0.0f;
    float OuterDistance = 0.0f;
    crString On_EnterOuter;
    crString On_ExitOuter;
    crString On_EnterInner;
    crString On_ExitInner;
};

// ---------------------------------------------------------------------------
// Element "AIFlakBattery": how the battery's guns fire at AI aircraft and at players.
class aiFlakBatteryPlacement : public aiPositionablePlacement
{
public:
    aiFlakBatteryPlacement() = default;
    explicit aiFlakBatteryPlacement(const utlXmlElement* element);
    ~aiFlakBatteryPlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    // Second copies of the placement id and status, as the battery reads them.
    int32_t BatteryPlacementID = -1;
    bool BatteryActive = false;
    float MarkerTimeMin_AI = 1.0f;
    float MarkerTimeMax_AI = 1.0f;
    crString Members;
    float Accuracy_AI = 1.0f;
    float MarkerAccuracy_AI = 1.0f;
    float RateOfFire_AI = 1.0f;
    float Pause_AI = 1.0f;
    float MarkerDistMin_AI = 1.0f;
    float MarkerDistMax_AI = 1.0f;
    int32_t ShotsMin_AI = 1;
    int32_t ShotsMax_AI = 1;
    bool Enabled_AI = true;
    float Accuracy_Player = 1.0f;
    float MarkerAccuracy_Player = 1.0f;
    float MarkerTimeMin_Player = 1.0f;
    float MarkerTimeMax_Player = 1.0f;
    float RateOfFire_Player = 1.0f;
    float Pause_Player = 1.0f;
    float MarkerDistMin_Player = 1.0f;
    float MarkerDistMax_Player = 1.0f;
    int32_t MaxMarkers_Player = 1;
    int32_t ShotsMin_Player = 1;
    int32_t ShotsMax_Player = 1;
    bool Enabled_Player = true;
    // Kept for the battery's own use; mission data never sets them.
    uint8_t m_batteryFlags[3] = {0, 0, 0};
    uint32_t m_batteryWord = 0;
};

// Element "AIFlakZone".
class aiFlakZonePlacement : public aiPositionablePlacement
{
public:
    aiFlakZonePlacement() = default;
    explicit aiFlakZonePlacement(const utlXmlElement* element);
    ~aiFlakZonePlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    // Half of "Dimensions".
    maVector3D HalfDimensions = maVector3D(0.5f, 0.5f, 0.5f);
    float RateOfFire = 1.0f;
    crString EffectName;
    // The zone's effect slot; 0 in every record read here.
    uint32_t m_effectWord = 0;
};

// Element "FireZone".
class aiFireZonePlacement : public aiPositionablePlacement
{
public:
    aiFireZonePlacement() = default;
    explicit aiFireZonePlacement(const utlXmlElement* element);
    ~aiFireZonePlacement() override {}

    void DeclareHunkLayout(const sfHunkBlockRef& ref) const;

    float InitialProgress = 0.0f;
    float MaxRadius = 0.0f;
};

// ---------------------------------------------------------------------------
// Arrays of records: the count lives in front of the elements; release destroys them from last
// to first, frees the block and nulls the pointer (nothing for a null array).
template <class T>
T* aiPlacementArray_Create(uint32_t count)
{
    return count != 0 ? new T[count] : nullptr;
}

template <class T>
void aiPlacementArray_Release(T*& array)
{
    delete[] array;
    array = nullptr;
}
