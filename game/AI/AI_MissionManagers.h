#pragma once
// Least forms of the mission-time managers the entity manager creates and deletes. Each keeps
// what the entity manager hands it and notes its creation and destruction in the manager
// record, which is how mission start-up and shut-down order can be followed.

#include <cstdint>
#include <string>
#include <vector>

#include "Maths/MA_Geometry.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_Visitor.h"

// "+name" on creation, "-name" on destruction, in order.
std::vector<std::string>& aiManagerRecord_Get();
void aiManagerRecord_Add(const char* name, bool created);

class aiRecordedManager
{
public:
    explicit aiRecordedManager(const char* name) : m_name(name) { aiManagerRecord_Add(name, true); }
    virtual ~aiRecordedManager() { aiManagerRecord_Add(m_name, false); }
    aiRecordedManager(const aiRecordedManager&) = delete;
    aiRecordedManager& operator=(const aiRecordedManager&) = delete;

private:
    const char* m_name;
};

#define AI_RECORDED_SINGLETON(Class)                                                                                   \
    class Class : public crSingleton<Class>, public aiRecordedManager                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        Class() : aiRecordedManager(#Class) {}                                                                         \
    }

AI_RECORDED_SINGLETON(aiPlayerEffectsListener);
AI_RECORDED_SINGLETON(aiWingmenManager);
AI_RECORDED_SINGLETON(aiDeathCutsceneManager);
AI_RECORDED_SINGLETON(aiPlayerSupport);
AI_RECORDED_SINGLETON(aiMission);
AI_RECORDED_SINGLETON(aiCrewManager);
AI_RECORDED_SINGLETON(aiSquadManager);
AI_RECORDED_SINGLETON(aiLittlePeopleManager);

// The query manager's record of where an entity is, as box visits hand it to their visitors.
struct aiEntityOccupancyData
{
    uint16_t entityId = 0xFFFF;
    maVector3D position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

typedef utlVisitor<unsigned char, aiEntityOccupancyData*> aiOccupancyVisitor;

class aiQueryManager : public crSingleton<aiQueryManager>, public aiRecordedManager
{
public:
    explicit aiQueryManager(uint32_t capacity) : aiRecordedManager("aiQueryManager"), m_capacity(capacity) {}
    uint32_t GetCapacity() const { return m_capacity; }

    // Calls the visitor for every entity whose occupancy box (its collision model's position
    // grown by its scaled radius) meets the box, in entity order, until the visitor answers 0.
    // Least form: the boxes are taken from the entities on each visit.
    static void VisitEntitiesInBox(const maAlignedBox& box, aiOccupancyVisitor& visitor);

private:
    uint32_t m_capacity;
};

// Network play: the controller that takes over network players' entities.
class aiNetworkController : public crSingleton<aiNetworkController>, public aiRecordedManager
{
public:
    aiNetworkController() : aiRecordedManager("aiNetworkController") {}
    std::vector<int32_t> handedOver;
    // Seconds a remote entity's record may go unrefreshed before its world contacts are
    // treated as remote ones.
    float thresholdTime = 0.0f;
};

#undef AI_RECORDED_SINGLETON
