/*
 * Keeps one set of function pointers through which networked play reaches the match clock, the
 * signals and the message log. The wrappers test their pointer on each call, so they can be used
 * before any hooks are set.
 */
#include "AI/Network/AI_NetworkGameHooks.h"

#include <string>

#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"

namespace
{
aiNetworkGameHooks s_hooks;
} // namespace

// Replaces the whole set: a hook left null in the new one is switched off.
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
    // False means either that no hook is set or that the hook itself returned false.
    return s_hooks.postPlayerQuit != nullptr && s_hooks.postPlayerQuit(entityId, name);
}

bool aiNetwork_PostPlayerJoin(int32_t entityId, const char* name)
{
    return s_hooks.postPlayerJoin != nullptr && s_hooks.postPlayerJoin(entityId, name);
}

bool aiNetwork_SetAuthoritativeTime(float seconds)
{
    return s_hooks.setAuthoritativeTime != nullptr && s_hooks.setAuthoritativeTime(seconds);
}

void aiNetwork_MarkHostEntryTime()
{
    if (s_hooks.markHostEntryTime != nullptr)
        s_hooks.markHostEntryTime();
}

namespace
{
std::string& LastObjectiveMessage()
{
    static std::string text;
    return text;
}
} // namespace

void aiNetwork_ShowObjectiveMessage(const char* text)
{
    // Keeps its own copy, with null stored as an empty text. A pointer from
    // aiNetwork_GetLastObjectiveMessage holds only until the next message.
    LastObjectiveMessage() = text != nullptr ? text : "";
    if (gfxObjectiveNotify* notify = gfxObjectiveNotify_Find())
        notify->AddMessage(LastObjectiveMessage().c_str(), 0.5f, 0.2f, 0.8f, true);
}

const char* aiNetwork_GetLastObjectiveMessage()
{
    return LastObjectiveMessage().c_str();
}

double aiNetwork_GetMatchClock()
{
    return s_hooks.clock != nullptr ? s_hooks.clock() : 0.0;
}
