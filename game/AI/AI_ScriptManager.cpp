/*
 * Records global script calls, passes them on to an attached script environment, and reaches the
 * manager through the running mission. CallFunction packs its variadic arguments for
 * CallFunctionV, which appends the call to the record before it tries the environment, so a failed
 * call is recorded too. Lookups by id find nothing: the pointer forms return null and
 * GetEntityIndex and AddScript return -1, so callers have to handle both. Construction zeroes the
 * two event buffers, and Initialise restarts the timer clock.
 */
#include "AI/AI_ScriptManager.h"

#include <cfloat>

#include "AI/AI_Mission.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Tracing/CR_Log.h"

aiScriptManager::aiScriptManager()
{
    ClearEventBuffer(m_currentEvents);
    ClearEventBuffer(m_nextEvents);
}

aiScriptManager::~aiScriptManager()
{
    FreeTables();
}

aiScriptManager* aiScriptManager::GetInstance()
{
    aiMission* mission = aiMission::GetInstance();
    // The manager lives inside the mission, so the pointer is borrowed: it must not be deleted or
    // kept beyond the mission's life.
    return mission != nullptr ? &mission->GetScriptManager() : nullptr;
}

void aiScriptManager::Initialise(const aiMissionSpec*)
{
    // Only the clock restarts here; the recorded hooks, copies and calls keep their contents.
    m_timerClock = 0.0;
    m_initialised = true;
}

int32_t aiScriptManager::AddScript(const char*, const char*)
{
    return -1;
}

luaCompiledScript* aiScriptManager::GetScript(int32_t)
{
    return nullptr;
}

void aiScriptManager::CompileMasterScripts() {}

void aiScriptManager::FreeMasterScripts() {}

luaCompiledScript* aiScriptManager::GetMasterScript(MasterScript)
{
    return nullptr;
}

void aiScriptManager::RunAllScripts() {}

void aiScriptManager::StartScripts() {}

bool aiScriptManager::RunScriptAndCall(int32_t, const char*, const char*, ...)
{
    return false;
}

aiScripter* aiScriptManager::FindScripter(int32_t)
{
    return nullptr;
}
aiScripter* aiScriptManager::FindScriptedSpawner(int32_t)
{
    return nullptr;
}
aiSpawner* aiScriptManager::FindSpawner(int32_t)
{
    return nullptr;
}
aiTimer* aiScriptManager::FindTimer(int32_t)
{
    return nullptr;
}
aiCounter* aiScriptManager::FindCounter(int32_t)
{
    return nullptr;
}
aiPlayerObjective* aiScriptManager::FindPlayerObjective(int32_t)
{
    return nullptr;
}
aiProximityDetector* aiScriptManager::FindProximityDetector(int32_t)
{
    return nullptr;
}
aiRecycler* aiScriptManager::FindRecycler(int32_t)
{
    return nullptr;
}
aiLinearBattleConductor* aiScriptManager::FindBattleConductor(int32_t)
{
    return nullptr;
}
aiFireZone* aiScriptManager::FindFireZone(int32_t)
{
    return nullptr;
}
aiFlakZone* aiScriptManager::FindFlakZone(int32_t)
{
    return nullptr;
}
aiPlayerObjective* aiScriptManager::GetPlayerObjective(int32_t)
{
    return nullptr;
}

// The range runs from 0 to the largest float. Both pointers are written without a check, so
// neither may be null.
void aiScriptManager::GetTurnaroundLimits(float* lower, float* upper) const
{
    *lower = 0.0f;
    *upper = FLT_MAX;
}

int32_t aiScriptManager::GetPlacementId(int32_t entityIndex)
{
    return aiMission_GetPlacementId(entityIndex);
}

int32_t aiScriptManager::GetEntityIndex(int32_t)
{
    return -1;
}

// The parameter is a pointer to the first row and carries no row count, so the array passed must
// hold at least kMaxEvents rows.
void aiScriptManager::ClearEventBuffer(char (*buffer)[kEventNameSize])
{
    for (int32_t i = 0; i < kMaxEvents; ++i)
        for (int32_t c = 0; c < kEventNameSize; ++c)
            buffer[i][c] = 0;
}

void aiScriptManager::FreeTables() {}

bool aiScriptManager::CallFunction(const char* name, const char* types, ...)
{
    va_list arguments;
    va_start(arguments, types);
    const bool called = CallFunctionV(name, types, arguments);
    va_end(arguments);
    return called;
}

bool aiScriptManager::CallFunctionV(const char* name, const char* types, va_list arguments)
{
    aiScriptCall call;
    call.name = name != nullptr ? name : "";
    call.types = types != nullptr ? types : "";
    // The environment reads its own copy of the arguments.
    va_list forEnvironment;
    // The copy has to be taken before the loop, because each va_arg moves the original list
    // forward.
    va_copy(forEnvironment, arguments);
    // The types "isd" with 7, "tank" and 0.5 give numbers {7.0, 0.5} and strings {"tank"}; the
    // order between the two lists survives only in the type string. An unknown letter ends the
    // loop, since the size of its argument is not known.
    for (char type : call.types)
    {
        if (type == 'i' || type == 'b')
            call.numbers.push_back(double(va_arg(arguments, int)));
        else if (type == 'd')
            call.numbers.push_back(va_arg(arguments, double));
        else if (type == 's')
        {
            // Building a std::string from a null pointer is undefined, so null text is recorded as
            // an empty string.
            const char* text = va_arg(arguments, const char*);
            call.strings.emplace_back(text != nullptr ? text : "");
        }
        else
            break;
    }
    calls.push_back(call);
    // With no environment attached, a recorded call counts as a success.
    bool called = true;
    if (m_environment != nullptr)
    {
        called = m_environment->CallFunctionV(name, types, forEnvironment);
        if (!called)
            crLog_Warning("Script function %s failed: %s\n", call.name.c_str(), m_environment->GetErrorMessage());
    }
    va_end(forEnvironment);
    return called;
}

void aiScriptManager_RunHook(int32_t entityId, const char* hook)
{
    // Without a running mission the hook is dropped and not recorded.
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->RunHook(entityId, hook);
}
