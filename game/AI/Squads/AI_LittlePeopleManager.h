#pragma once
// Owns the list of a mission's infantry groups, keeps their boxes in an aligned-box tree,
// decides each frame which groups think, move and are drawn, runs their main-thread update
// and answers the weapon system: rays, explosions and scatter boxes.

#include <cstdint>
#include <vector>

#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "Utility/CR_Singleton.h"

struct utlAlignedBoxTree;

// Obstacle gathering is spread over frames: at most this many soldiers a frame game-wide.
constexpr int32_t aiLittlePeople_GatherLimit = 14;

// The throttle counters of the obstacle gathering (main thread only).
struct aiLittlePeopleGatherThrottle
{
    int32_t calls = 0;
    int32_t processed = 0;
    int32_t frame = 0;
    int32_t modulus = 1;
    int32_t limit = aiLittlePeople_GatherLimit;
};
aiLittlePeopleGatherThrottle& aiLittlePeople_GetGatherThrottle();
// One candidate soldier: true when it is processed this frame.
bool aiLittlePeople_TakeGatherTurn();

// Where the manager's frame looks from: the main viewport's camera point, its field of view
// (radians), its width in pixels and its visibility test of a sphere. Tests set their own.
struct aiLittlePeopleView
{
    maVector3D cameraPoint = maVector3D(0.0f, 0.0f, 0.0f);
    float fieldOfView = 1.0f;
    float viewportWidth = 640.0f;
    // True when the sphere is wholly outside the visibility volume; null: nothing is outside.
    bool (*isSphereOutside)(const maVector3D& centre, float radius, void* context) = nullptr;
    void* context = nullptr;
};
void aiLittlePeople_SetView(const aiLittlePeopleView& view);
const aiLittlePeopleView& aiLittlePeople_GetView();

class aiLittlePeopleManager : public crSingleton<aiLittlePeopleManager>
{
public:
    // Sized for the mission's declared group count (from the mission when none is given).
    aiLittlePeopleManager();
    explicit aiLittlePeopleManager(int32_t groupCount, const char* missionName = nullptr);
    ~aiLittlePeopleManager() override;
    aiLittlePeopleManager(const aiLittlePeopleManager&) = delete;
    aiLittlePeopleManager& operator=(const aiLittlePeopleManager&) = delete;

    void AddGroup(aiLittlePeopleGroupEntity* group);
    // The first group with that placement id, or null.
    aiLittlePeopleGroupEntity* FindGroup(int32_t placementId) const;
    void Update(float dt);
    void PublishAll();
    // Kills the soldiers of every group the segment crosses.
    void TestRay(const aiLittlePeopleRay& ray);
    void ScatterGroupsInBox(const aiLittlePeopleBox& box);
    void ApplyExplosion(const aiLittlePeopleSphere& sphere);
    // A pilot leaves the aircraft with the first free reserved group.
    void BailOutFrom(aiEntity* aircraft);
    void SetPilotBailoutMode(int32_t mode) { m_pilotBailoutMode = mode; }
    int32_t GetPilotBailoutMode() const { return m_pilotBailoutMode; }

    const std::vector<aiLittlePeopleGroupEntity*>& GetGroups() const { return m_groups; }
    const std::vector<aiLittlePeopleGroupEntity*>& GetReservedGroups() const { return m_reservedGroups; }
    float GetRadiusMargin() const { return m_radiusMargin; }
    void SetRadiusMargin(float margin) { m_radiusMargin = margin; }

    // The groups whose tree boxes overlap the box, in the tree's visiting order.
    std::vector<aiLittlePeopleGroupEntity*> GroupsOverlapping(const aiLittlePeopleBox& box) const;
    // Of those overlapping the ray's box, the groups whose bounds the segment crosses.
    std::vector<aiLittlePeopleGroupEntity*> GroupsOnRay(const aiLittlePeopleRay& ray) const;

private:

    std::vector<aiLittlePeopleGroupEntity*> m_groups;
    std::vector<aiLittlePeopleGroupEntity*> m_reservedGroups;
    utlAlignedBoxTree* m_tree = nullptr;
    int32_t m_treeCapacity = 0;
    int32_t m_pilotBailoutMode = 1;
    float m_radiusMargin = 1.0f;
};
