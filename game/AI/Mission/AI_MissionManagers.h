#pragma once
// Least forms of the mission-time managers the entity manager creates and deletes. Each keeps
// what the entity manager hands it and notes its creation and destruction in the manager
// record, which is how mission start-up and shut-down order can be followed.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_Visitor.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

// "+name" on creation, "-name" on destruction, in order.
std::vector<std::string>& aiManagerRecord_Get();
void aiManagerRecord_Add(const char* name, bool created);

// Calls the per-frame update makes into the stand-ins ("aiQueryManager:PerformQueries", ...),
// in order; cleared by the tests that read it.
std::vector<std::string>& aiStandInCalls_Get();
void aiStandInCalls_Add(const char* call);

// What replaying a call pipe found (AI_RemoteCalls.h).
struct aiReplayCounts;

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
        void Update(float) { aiStandInCalls_Add(#Class ":Update"); }                                                   \
    }

// The player effects listener (AI_PlayerEffects.h), the player support (AI_PlayerSupport.h) and
// the wingmen manager (AI_Wingmen.h) have headers of their own.

// Death cutscenes: told of every dead entity; a flag while one plays.
class aiDeathCutsceneManager : public crSingleton<aiDeathCutsceneManager>, public aiRecordedManager
{
public:
    aiDeathCutsceneManager() : aiRecordedManager("aiDeathCutsceneManager") {}
    void OnEntityDead(int32_t entityId) { deadEntities.push_back(entityId); }
    bool IsPlaying() const { return playing; }
    // Takes an entity whose dying physics reached its death-type state.
    void TakeEntity(int32_t entityId) { takenEntities.push_back(entityId); }
    void Update(float) { aiStandInCalls_Add("aiDeathCutsceneManager:Update"); }

    std::vector<int32_t> takenEntities;

    std::vector<int32_t> deadEntities;
    bool playing = false;
};

#undef AI_RECORDED_SINGLETON

// Attack and defend tokens: an entity that deactivates, dies or respawns gives back every token
// it holds and every token held on it.
#include "AI/Combat/AI_TokenSystem.h"

// The query manager and the occupancy records.
#include "AI/Squads/AI_QueryManager.h"

// The local player's target manager: its air target and friendly target (entity ids, -1 none).
class aiPlayerTargetManager : public crSingleton<aiPlayerTargetManager>
{
public:
    int32_t airTarget = -1;
    int32_t friendlyTarget = -1;
};

// The running mission and its script manager live in their own files; callers of the managers
// see them through this header as before.
#include "AI/Mission/AI_Mission.h"
