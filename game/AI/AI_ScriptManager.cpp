#include "AI/AI_ScriptManager.h"

#include "AI/AI_Mission.h"
#include "AI/Events/EV_DamageEvents.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

aiScriptManager* aiScriptManager::GetInstance()
{
    aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? &mission->GetScriptManager() : nullptr;
}

void aiScriptManager::Initialise(const aiMissionSpec*)
{
    m_timerClock = 0.0;
    m_initialised = true;
}

void aiScriptManager::Update(float timeStep)
{
    m_timerClock += double(timeStep);
}

void aiScriptManager::Serialise(utlSerializer& serializer)
{
    serializer.Serialise(&m_timerClock, sizeof(m_timerClock));
}

void aiScriptManager::On_Dying(int32_t entityId, int32_t, int32_t, uint32_t)
{
    RunHook(entityId, "onDying");
}

void aiScriptManager::On_Damaged(const evEvent_DamageEffect& damage)
{
    RunHook(damage.m_target, "onDamaged");
}

bool aiScriptManager::On_WantsToRespawn(int32_t entityId)
{
    RunHook(entityId, "onWantsToRespawn");
    return respawnDecision;
}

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
    va_copy(forEnvironment, arguments);
    for (char type : call.types)
    {
        if (type == 'i' || type == 'b')
            call.numbers.push_back(double(va_arg(arguments, int)));
        else if (type == 'd')
            call.numbers.push_back(va_arg(arguments, double));
        else if (type == 's')
        {
            const char* text = va_arg(arguments, const char*);
            call.strings.emplace_back(text != nullptr ? text : "");
        }
        else
            break;
    }
    calls.push_back(call);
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
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->RunHook(entityId, hook);
}
