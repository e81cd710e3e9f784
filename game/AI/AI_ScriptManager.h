#pragma once
// The mission's script state, embedded in the running mission. Least form: the entity hooks
// and global function calls are recorded in order (and calls go to a script environment when
// one is attached); clones take their prototype's hooks; the clock of the script timers is
// kept and checkpointed.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class aiMissionSpec;
class luaScriptEnvironment;
class utlSerializer;
struct evEvent_DamageEffect;

// A global script function called by the game: its name, its type string and its arguments
// (numbers as doubles, strings kept apart).
struct aiScriptCall
{
    std::string name;
    std::string types;
    std::vector<double> numbers;
    std::vector<std::string> strings;
};

class aiScriptManager
{
public:
    aiScriptManager() = default;
    ~aiScriptManager() = default;
    aiScriptManager(const aiScriptManager&) = delete;
    aiScriptManager& operator=(const aiScriptManager&) = delete;

    // The running mission's script manager; null without a mission.
    static aiScriptManager* GetInstance();

    void Initialise(const aiMissionSpec* spec);
    // Script timers and waiting scripts.
    void Update(float timeStep);
    void Serialise(utlSerializer& serializer);

    // Entity hooks.
    void On_Dying(int32_t entityId, int32_t team, int32_t killer, uint32_t flags);
    void On_Spawned(int32_t entityId) { RunHook(entityId, "onSpawned"); }
    void On_Damaged(const evEvent_DamageEffect& damage);
    void On_OutOfAmmo(int32_t entityId) { RunHook(entityId, "onOutOfAmmo"); }
    // The script's answer: respawn or not.
    bool On_WantsToRespawn(int32_t entityId);
    void On_Respawn(int32_t entityId) { RunHook(entityId, "onRespawn"); }
    void On_SquadDying(int32_t squadId) { RunHook(squadId, "onSquadDying"); }
    void On_GunsOverheat(int32_t entityId) { RunHook(entityId, "onGunsOverheat"); }

    // Calls a global script function; the types are 'i' (int32_t), 'd' (double), 's' (text),
    // 'b' (bool passed as int). False when an attached environment could not call it.
    bool CallFunction(const char* name, const char* types, ...);
    bool CallFunctionV(const char* name, const char* types, va_list arguments);
    void SetEnvironment(luaScriptEnvironment* environment) { m_environment = environment; }

    void RunHook(int32_t entityId, const char* hook) { hooksRun.emplace_back(entityId, hook); }
    void CopyHooks(int32_t prototypeId, int32_t cloneId) { copies.emplace_back(prototypeId, cloneId); }
    void OnEntitySpawned(int32_t entityId) { On_Spawned(entityId); }

    double GetTimerClock() const { return m_timerClock; }
    bool IsInitialised() const { return m_initialised; }

    std::vector<std::pair<int32_t, std::string>> hooksRun;
    std::vector<std::pair<int32_t, int32_t>> copies;
    std::vector<aiScriptCall> calls;
    // What On_WantsToRespawn answers.
    bool respawnDecision = true;

private:
    luaScriptEnvironment* m_environment = nullptr;
    double m_timerClock = 0.0;
    bool m_initialised = false;
};

// The running mission's script manager runs the hook, when there is one.
void aiScriptManager_RunHook(int32_t entityId, const char* hook);
