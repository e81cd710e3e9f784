#include "AI/Network/AI_NetworkGameHooks.h"

namespace
{
aiNetworkGameHooks s_hooks;
} // namespace

void aiNetwork_SetGameHooks(const aiNetworkGameHooks& hooks) { s_hooks = hooks; }
const aiNetworkGameHooks& aiNetwork_GetGameHooks() { return s_hooks; }

float aiNetwork_GetMatchTime()
{
    return s_hooks.matchTime != nullptr ? s_hooks.matchTime() : 0.0f;
}

void aiNetwork_PostInGameSignal(const char* signal)
{
    if (s_hooks.postInGameSignal != nullptr)
        s_hooks.postInGameSignal(signal);
}

bool aiNetwork_PostPlayerQuit(int32_t entityId, const char* name)
{
    return s_hooks.postPlayerQuit != nullptr && s_hooks.postPlayerQuit(entityId, name);
}
