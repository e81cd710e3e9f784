#pragma once
// The loaded description of one mission: its title texts and global settings, one array per kind
// of placement read from the mission's XML file, the priority records, the cutscene and crew
// lists, and the mission database (entity placements, swarm actors, path objects) with the
// physics and entity properties numbered from it.
//
// Load runs on the main thread behind the load screen, with the mission's wad open: the
// database "missiondata.db.w32" and the XML file are both read from it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class aiCounterPlacement;
class aiEntityList;
class aiEntityPlacement;
class aiEntityPropertiesTable;
class aiFireZonePlacement;
class aiFlakBatteryPlacement;
class aiFlakZonePlacement;
class aiLinearBattleConductorPlacement;
class aiMovementPath;
class aiPhysicsPropertiesArchive;
class aiPlayerObjectivePlacement;
class aiProximityDetectorPlacement;
class aiRecyclePool;
class aiScripterPlacement;
class aiSpawnerPlacement;
class aiSquadPlacement;
class aiTimerPlacement;
class aiTurnaroundZonePlacement;
class aiWaypointMap;
class dbFolder;
class dbNamedObject;
class gfxSwarmActorIndex;
class utlXmlElement;
struct aiRecyclerPlacement;
struct maBezierPath;

// Services of other parts of the game that a mission's loading hands work to. Each may be null
// (nothing is done); the owners register them when they start.
struct aiMissionSpecServices
{
    // Loads a cutscene sequence file ("<name>.db.w32") into the cutscene store under the name.
    void (*loadCutsceneSequence)(const char* name, const char* fileName);
    // Registers a crew override definition with the crew rendering.
    void (*registerCrewOverride)(const char* definition);
    // Create the "Effect" placements and the sound placements of a Placements element.
    void (*readEffectPlacements)(const utlXmlElement* placements);
    void (*readSoundPlacements)(const utlXmlElement* placements);
    // Loads a flak zone's effect and shuts it down.
    void (*loadFlakZoneEffect)(aiFlakZonePlacement* zone);
    void (*shutdownFlakZone)(aiFlakZonePlacement* zone);
};

// Called at each load step (1 to 17) while the step's memory pool is current.
typedef void (*aiMissionSpecStepHook)(int32_t step, void* user);

class aiMissionSpec
{
public:
    static constexpr int32_t kEntityTypeCount = 17;
    static constexpr int32_t kTeamCount = 4;
    static constexpr size_t kNameSize = 128;
    // Entity placements whose swarm actors become wingman entries, at most.
    static constexpr int32_t kWingmanActorSlots = 3;
    static constexpr uint32_t kChecksumWords = 19;

    struct PlayerWingman
    {
        int32_t ID = 0;
        int32_t WingmanID = 0; // slot: "Varnel" 0, "Osmick" 1, "Tembly" 2, any other name 3
        int32_t Rank = 0;      // aiWingmanRank
    };

    struct AircraftCrowd
    {
        maVector3D Position = maVector3D(0.0f, 0.0f, 0.0f);
        int32_t StartIndex = 0;
        int32_t Count = 0;
        float Radius = 100.0f;
        int32_t Team = 0;
        int32_t ActorID = 0;
    };

    struct Priority
    {
        int32_t placementID = -1;
        int32_t type = 0;
        int32_t targetType = 0;
        int32_t escortType = 3;
        // Escort type 1: the offset; escort type 2: the index in the first word; else -1 there.
        union
        {
            float escortOffset[3];
            int32_t escortIndex;
        };
        int32_t strategicValue = 2;
        float zoneInner = 500.0f;
        float zoneOuter = 1000.0f;
        float speed = -1.0f;
        int32_t target = -1;

        Priority() : escortOffset{0.0f, 0.0f, 0.0f} { escortIndex = -1; }
    };

    struct PriorityGroup
    {
        int32_t PlacementID = -1;
        int32_t PrimaryPriority = -1;
        int32_t SecondaryPriority = -1;
        int32_t TertiaryPriority = -1;
    };

    struct CrewOverride
    {
        int32_t PlaneID = 0;
        int32_t CrewID = 0;
        crString OverrideDefinition;
    };

    // Reads the database and the XML file; never null (failures are logged or fatal).
    static aiMissionSpec* Load(const char* xmlPath, const char* levelName, bool reload);
    // Why the mission cannot be played (its file or database is unusable); empty when it can.
    // A refused specification is not read further: the mission loader stops on it.
    const char* GetRefusal() const { return m_refusal.c_str(); }
    bool IsRefused() const { return !m_refusal.empty(); }
    void Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ~aiMissionSpec();

    static void SetServices(const aiMissionSpecServices& services);
    static const aiMissionSpecServices& GetServices();
    static void SetStepHook(aiMissionSpecStepHook hook, void* user);

    // Hands the Placements element to the effect and sound managers, then frees the XML tree.
    void ReleasePlacementsXml();
    // Loads each flak zone's effect (single player: no team changes).
    void ApplyNetworkModeTeams();

    // --- the mission database ---
    void CreateDatabaseFolders();
    void DeleteDatabaseFolders();
    // Reads "missiondata.db.w32" of the open wad into the kept copy and loads it from there.
    bool LoadDatabase();
    // Checkpoint restart: streams the wad again and loads the kept copy. False (logged) when the
    // wad cannot be streamed; nothing is loaded then.
    bool ReloadDatabase();
    // The part of the reload after the stream: loads the kept copy with the mission wad open
    // (a caller that streamed and opened the wad itself), then closes the wad.
    void ReloadDatabaseFromOpenWad();
    void UnloadDatabase();
    void ResolvePlaneActors(dbFolder* databaseRoot);
    void AssignPropertyIndices();
    void ComputeTokenCounts();
    // which 0 attack, 1 defend.
    int32_t GetTokensOnEntity(int32_t entityId, int32_t which) const;
    uint32_t ComputeChecksum() const;
    // The 76 bytes the fingerprint is taken over; false when the buffer cannot hold them.
    bool WriteChecksumBytes(void* buffer, uint32_t capacity, uint32_t* written) const;
    void PrepareObjects();

    // --- accessors ---
    const char* GetMissionName() const { return m_missionName; }
    const char* GetSubtitle() const { return m_subtitle; }
    const char* GetLevelName() const { return m_levelName.c_str(); }
    // The level layout's city: the "BaseTerrain" element's "Cityscape" (empty without).
    const char* GetCityScapeName() const { return m_cityScapeName.c_str(); }
    // The level layout's terrain: the "BaseTerrain" element's "Mesh" up to its first " (" (the
    // whole text without one; empty without the attribute).
    const char* GetTerrainName() const { return m_terrainName.c_str(); }
    uint32_t GetEntityCount() const;
    uint32_t GetEntityTypeCount(int32_t type) const
    {
        return type >= 0 && type < kEntityTypeCount ? m_entityCounts[type] : 0;
    }
    uint32_t GetEntityCountByMask(uint32_t typeMask) const;
    uint32_t GetEntityCountExceptAnchors() const;
    int32_t GetPlayerEntityId() const { return m_playerEntityId; }

    uint32_t GetPlayerWingmanCount() const { return m_wingmen.count; }
    const PlayerWingman* GetPlayerWingman(uint32_t index) const { return m_wingmen.At(index); }
    uint32_t GetSquadCount() const { return m_squads.count; }
    aiSquadPlacement* GetSquad(uint32_t index) const;
    uint32_t GetIndividualRecyclerCount() const { return m_recyclers.count; }
    aiRecyclerPlacement* GetIndividualRecycler(uint32_t index) const;
    uint32_t GetLinearBattleConductorCount() const { return m_battleConductors.count; }
    aiLinearBattleConductorPlacement* GetLinearBattleConductor(uint32_t index) const;
    uint32_t GetScripterCount() const { return m_scripters.count; }
    aiScripterPlacement* GetScripter(uint32_t index) const;
    uint32_t GetSecondSpawnerCount() const { return m_secondSpawners.count; }
    aiScripterPlacement* GetSecondSpawner(uint32_t index) const;
    uint32_t GetSpawnerCount() const { return m_spawners.count; }
    aiSpawnerPlacement* GetSpawner(uint32_t index) const;
    uint32_t GetTimerCount() const { return m_timers.count; }
    aiTimerPlacement* GetTimer(uint32_t index) const;
    uint32_t GetTurnaroundZoneCount() const { return m_turnaroundZones.count; }
    aiTurnaroundZonePlacement* GetTurnaroundZone(uint32_t index) const;
    uint32_t GetCounterCount() const { return m_counters.count; }
    aiCounterPlacement* GetCounter(uint32_t index) const;
    uint32_t GetPlayerObjectiveCount() const { return m_objectives.count; }
    aiPlayerObjectivePlacement* GetPlayerObjective(uint32_t index) const;
    uint32_t GetProximityDetectorCount() const { return m_detectors.count; }
    aiProximityDetectorPlacement* GetProximityDetector(uint32_t index) const;
    uint32_t GetFlakBatteryCount() const { return m_flakBatteries.count; }
    aiFlakBatteryPlacement* GetFlakBattery(uint32_t index) const;
    uint32_t GetFlakZoneCount() const { return m_flakZones.count; }
    aiFlakZonePlacement* GetFlakZone(uint32_t index) const;
    uint32_t GetFireZoneCount() const { return m_fireZones.count; }
    aiFireZonePlacement* GetFireZone(uint32_t index) const;
    uint32_t GetRecyclePoolCount() const { return m_recyclePools.count; }
    aiRecyclePool* GetRecyclePoolByPlacementId(int32_t placementId) const;
    uint32_t GetEntityListCount() const { return m_entityListCount; }
    aiEntityList* GetEntityList(int32_t listId) const;
    aiEntityList* GetEntityListByIndex(uint32_t index) const
    {
        return index < m_entityListCount ? m_entityLists[index] : nullptr;
    }
    // Fatal for an unknown list.
    bool EntityListContainsPlayer(int32_t listId) const;
    uint32_t GetMovementPathCount() const { return m_movementPaths.count; }
    aiMovementPath* GetMovementPath(uint32_t index) const;
    // The path whose end waypoints are the two ids, in either order; -1 when none.
    int32_t FindMovementPath(int32_t waypointA, int32_t waypointB) const;
    aiWaypointMap* GetWaypointMap() const { return m_waypointMap; }
    uint32_t GetAircraftCrowdCount() const { return m_crowds.count; }
    const AircraftCrowd* GetAircraftCrowd(uint32_t index) const { return m_crowds.At(index); }

    uint32_t GetPriorityCount() const { return m_priorityCount; }
    const Priority* GetPriority(uint32_t index) const { return index < m_priorityCount ? &m_priorities[index] : nullptr; }
    int32_t FindPriorityIndex(int32_t placementId) const;
    uint32_t GetPriorityGroupCount() const { return m_priorityGroupCount; }
    const PriorityGroup* GetPriorityGroup(uint32_t index) const
    {
        return index < m_priorityGroupCount ? &m_priorityGroups[index] : nullptr;
    }
    const PriorityGroup* FindPriorityGroup(int32_t placementId) const;
    dbNamedObject* FindContainmentField(int32_t placementId) const;

    bool HasHeavyBomberActor() const;
    bool HasShipActors() const;

    int32_t GetTokenDefault(int32_t team, int32_t which) const
    {
        return team >= 0 && team < kTeamCount && (which == 0 || which == 1) ? m_tokenDefaults[team][which] : 1;
    }
    float GetAIVsAIDamageScale() const { return m_aiVsAiDamageScale; }
    float GetDamageScale(int32_t attacker, int32_t target) const
    {
        return attacker >= 0 && attacker < kTeamCount && target >= 0 && target < kTeamCount
                   ? m_damageScales[attacker][target]
                   : 1.0f;
    }
    // Teams outside 0..3 change nothing.
    void SetDamageScale(int32_t attacker, int32_t target, float scale)
    {
        if (attacker >= 0 && attacker < kTeamCount && target >= 0 && target < kTeamCount)
            m_damageScales[attacker][target] = scale;
    }
    float GetPlayerGroundAvoidHeight() const { return m_playerGroundAvoidHeight; }
    const crString& GetFlareWeapon() const { return m_flareWeapon; }
    const crString& GetStartingLevelScript() const { return m_startingLevelScript; }
    const crString& GetStatisticsDatabase() const { return m_statisticsDatabase; }
    float GetBlendCameraAltitudeHigh() const { return m_blendCameraAltitudeHigh; }
    float GetBlendCameraAltitudeLow() const { return m_blendCameraAltitudeLow; }
    float GetHeightTestLookAheadTime() const { return m_heightTestLookAheadTime; }
    float GetMinBlendDuration() const { return m_minBlendDuration; }
    const maVector3D& GetStaticCameraPosition() const { return m_staticCameraPosition; }
    const maVector3D& GetStaticCameraDirection() const { return m_staticCameraDirection; }
    uint32_t GetReferencedScriptCount() const { return m_referencedScriptCount; }
    const std::vector<crString>& GetCutsceneNames() const { return m_cutsceneNames; }
    const std::vector<crString>& GetCrewAnimationNames() const { return m_crewAnimationNames; }
    const std::vector<CrewOverride>& GetPilotOverrides() const { return m_pilotOverrides; }
    const std::vector<CrewOverride>& GetGunnerOverrides() const { return m_gunnerOverrides; }
    const std::vector<maBezierPath*>& GetMissionPaths() const { return m_missionPaths; }
    // The mission path built from the path object of that name; null when none.
    const maBezierPath* FindMissionPath(const char* name) const;

    dbFolder* GetMissionFolder() const { return m_missionFolder; }
    dbFolder* GetEntityFolder() const { return m_entityFolder; }
    dbFolder* GetObjectFolder() const { return m_objectFolder; }
    dbFolder* GetPathManagerFolder() const { return m_pathManagerFolder; }
    dbFolder* GetSwarmActorFolder() const { return m_swarmActorFolder; }
    dbFolder* GetAnimatedLandmarkFolder() const { return m_animatedLandmarkFolder; }
    dbFolder* GetLiveUpdateFolder() const { return m_liveUpdateFolder; }
    gfxSwarmActorIndex* GetSwarmActorIndex() const { return m_swarmActorIndex; }
    aiPhysicsPropertiesArchive* GetPhysicsPropertiesArchive() const { return m_physicsArchive; }
    aiEntityPropertiesTable* GetEntityPropertiesTable() const { return m_entityProperties; }
    const void* GetDatabaseCopy() const { return m_databaseCopy; }
    uint32_t GetDatabaseCopySize() const { return m_databaseCopySize; }
    const utlXmlElement* GetXmlTree() const { return m_xmlTree; }

    // The entity placement at a position of the entity folder, or null.
    aiEntityPlacement* GetEntityPlacement(uint32_t index) const;
    uint32_t GetEntityPlacementCount() const;

    // The memory file the kept database copy is loaded through.
    static constexpr const char* kMemoryFileName = "myMissionData.db.w32";
    static constexpr const char* kDatabaseFileName = "missiondata.db.w32";

    // A placement array: records allocated once with their final count.
    template <class T>
    struct Array
    {
        T* items = nullptr;
        uint32_t count = 0;
        T* At(uint32_t index) const { return index < count ? &items[index] : nullptr; }
        void Release()
        {
            delete[] items;
            items = nullptr;
            count = 0;
        }
    };

private:
    aiMissionSpec(const char* levelName);
    aiMissionSpec(const aiMissionSpec&) = delete;
    aiMissionSpec& operator=(const aiMissionSpec&) = delete;

    void RunStep(int32_t step);
    bool LoadDatabaseFromCopy();
    void BuildMissionPaths();
    void ReadMissionInfo(const utlXmlElement* info);
    void ReadAircraftCrowds(const utlXmlElement* placements);
    void ReadPlayerWingmen(const utlXmlElement* placements);
    // Refuses a mission whose placements no load can play (too many, a number that is not finite
    // or not a float); a placement reusing an earlier one's id is left out.
    void CheckPlacements(const utlXmlElement* placements);
    void ReadPlacementArrays(const utlXmlElement* placements);
    void ReadEntityLists(const utlXmlElement* placements);
    void ReadPriorities(const utlXmlElement* placements);
    void ReadCutsceneLists(const utlXmlElement* placements);
    void ReadCrewAnimationLists(const utlXmlElement* placements);
    void ReadCrewOverrides(const utlXmlElement* info);
    void ReadCameraValues(const utlXmlElement* info);
    void CountEntityTypes();
    void CollectReferencedScripts(const utlXmlElement* placements);
    void DeletePropertyObjects();
    void ReleaseArrays();
    // Removes whatever a failed load left in the mission folders.
    void ClearDatabaseFolders();

    char m_missionName[kNameSize];
    char m_subtitle[kNameSize];
    uint32_t m_entityCounts[kEntityTypeCount] = {};
    Array<PlayerWingman> m_wingmen;
    int32_t m_playerEntityId = 0;
    Array<aiSquadPlacement> m_squads;
    Array<aiRecyclerPlacement> m_recyclers;
    Array<aiLinearBattleConductorPlacement> m_battleConductors;
    Array<aiScripterPlacement> m_scripters;
    Array<aiScripterPlacement> m_secondSpawners;
    Array<aiSpawnerPlacement> m_spawners;
    Array<aiTimerPlacement> m_timers;
    Array<aiTurnaroundZonePlacement> m_turnaroundZones;
    Array<aiCounterPlacement> m_counters;
    Array<aiPlayerObjectivePlacement> m_objectives;
    Array<aiProximityDetectorPlacement> m_detectors;
    Array<aiFlakBatteryPlacement> m_flakBatteries;
    Array<aiFlakZonePlacement> m_flakZones;
    Array<aiFireZonePlacement> m_fireZones;
    aiEntityList** m_entityLists = nullptr;
    uint32_t m_entityListCount = 0;
    Array<aiRecyclePool> m_recyclePools;
    crString m_startingLevelScript;
    uint32_t m_referencedScriptCount = 0;
    int32_t m_tokenDefaults[kTeamCount][2];
    float m_aiVsAiDamageScale = 1.0f;
    float m_damageScales[kTeamCount][kTeamCount];
    float m_playerGroundAvoidHeight = 25.0f;
    crString m_flareWeapon;
    float m_blendCameraAltitudeHigh = 500.0f;
    float m_blendCameraAltitudeLow = 50.0f;
    float m_heightTestLookAheadTime = 2.5f;
    float m_minBlendDuration = 5.0f;
    Array<AircraftCrowd> m_crowds;
    aiWaypointMap* m_waypointMap = nullptr;
    Array<aiMovementPath> m_movementPaths;
    Priority* m_priorities = nullptr;
    uint32_t m_priorityCount = 0;
    PriorityGroup* m_priorityGroups = nullptr;
    uint32_t m_priorityGroupCount = 0;
    gfxSwarmActorIndex* m_swarmActorIndex = nullptr;
    aiPhysicsPropertiesArchive* m_physicsArchive = nullptr;
    aiEntityPropertiesTable* m_entityProperties = nullptr;
    std::vector<crString> m_cutsceneNames;
    std::vector<crString> m_crewAnimationNames;
    std::vector<CrewOverride> m_pilotOverrides;
    std::vector<CrewOverride> m_gunnerOverrides;
    crString m_statisticsDatabase;
    dbFolder* m_missionFolder = nullptr;
    dbFolder* m_entityFolder = nullptr;
    dbFolder* m_objectFolder = nullptr;
    dbFolder* m_pathManagerFolder = nullptr;
    dbFolder* m_swarmActorFolder = nullptr;
    dbFolder* m_animatedLandmarkFolder = nullptr;
    dbFolder* m_liveUpdateFolder = nullptr;
    crString m_levelName;
    crString m_cityScapeName;
    crString m_terrainName;
    crString m_refusal;
    std::vector<maBezierPath*> m_missionPaths;
    std::vector<crString> m_missionPathNames;
    maVector3D m_staticCameraPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_staticCameraDirection = maVector3D(0.0f, 0.0f, 1.0f);
    void* m_databaseCopy = nullptr;
    uint32_t m_databaseCopySize = 0;
    utlXmlElement* m_xmlTree = nullptr;
};
