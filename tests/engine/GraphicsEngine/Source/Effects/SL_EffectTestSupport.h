#pragma once
// Helpers for the effect runtime's tests: prototypes built in code from timed components, an
// event handler that records what it hears, fatal messages that come back, and one frame of
// the effect system.

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SL_Effects.h"
#include "System/SL_TimedComponent.h"
#include "TW_TestSupport.h"

// An effect of an effect file: its plain emitters "c0", "c1", ... each run from 0 for `duration`
// seconds.
struct slTestFileEffect
{
    const char* name;
    int components;
    float duration = 1.0f;
};

// The text of an effect file holding the effects.
inline std::string slTest_EffectFileText(std::initializer_list<slTestFileEffect> effects)
{
    std::string text = "<slPrototypeLibrary>";
    for (const slTestFileEffect& effect : effects)
    {
        text += std::string("<slEffectPrototype name=\"") + effect.name + "\">";
        std::string schedule;
        for (int c = 0; c < effect.components; ++c)
        {
            const std::string name = "c" + std::to_string(c);
            text += "<slEffectComponentPrototype class=\"slParticleEmitterPrototype\" name=\"" + name + "\"/>";
            char lifetime[32];
            std::snprintf(lifetime, sizeof(lifetime), "%f", double(effect.duration));
            schedule += "<slEffectScheduleItem><emitter>" + name + "</emitter><lifetime>" + lifetime +
                        "</lifetime></slEffectScheduleItem>";
        }
        text += "<slEffectSchedule>" + schedule + "</slEffectSchedule></slEffectPrototype>";
    }
    return text + "</slPrototypeLibrary>";
}

struct slTestItem
{
    float componentLife;  // seconds each component lasts
    float begin;
    float lifetime;
    uint32_t flags;
};

struct slTestEvent
{
    const char* text;
    int32_t type;
    float time;
};

inline std::unique_ptr<slEffectPrototype> slTest_MakePrototype(const char* name, std::vector<slTestItem> items,
                                                               std::vector<slTestEvent> events = {})
{
    auto prototype = std::make_unique<slEffectPrototype>(nullptr);
    prototype->SetName(name);
    for (const slTestItem& i : items)
    {
        auto* component = new slTimedComponentPrototype(i.componentLife);
        prototype->AddComponent(component);
        slEffectScheduleItem& item = prototype->GetSchedule().AddItem();
        item.component = component;
        item.begin = i.begin;
        item.lifetime = i.lifetime;
        item.flags = i.flags;
    }
    for (const slTestEvent& e : events)
    {
        slEffectScheduleEvent& event = prototype->GetSchedule().AddEvent();
        event.eventString = crString(e.text);
        event.eventType = e.type;
        event.time = e.time;
    }
    return prototype;
}

// Records "started", "finished" and "event:<text>" in order.
class slTestHandler : public slEffectEventHandler
{
public:
    void OnEffectStarted(slEffectInstance*) override { heard.push_back("started"); }
    void OnEffectFinished(slEffectInstance*) override { heard.push_back("finished"); }
    void OnEffectEvent(slEffectInstance*, const slEffectScheduleEvent* event) override
    {
        heard.push_back(std::string("event:") + event->eventString.c_str());
    }
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const std::string& h : heard)
            n += h == what ? 1 : 0;
        return n;
    }
    std::vector<std::string> heard;
};

inline bool slTest_NeverFatal(int32_t)
{
    return false;
}

// Fatal log messages are written and return, so a test can read them.
class slTestFatalScope
{
public:
    slTestFatalScope() : m_previous(crLog_SetFatalTest(crLog_GetInstance(), slTest_NeverFatal)) {}
    ~slTestFatalScope() { crLog_SetFatalTest(crLog_GetInstance(), m_previous); }
    slTestFatalScope(const slTestFatalScope&) = delete;
    slTestFatalScope& operator=(const slTestFatalScope&) = delete;

private:
    crLogFatalTest m_previous;
};

inline void slTest_Frame(slEffectSystem& system, float dt)
{
    system.UpdateVisibility(dt, nullptr, 0, nullptr);
    system.UpdateSchedules(dt);
    system.KickEmitters(dt);
    system.WaitForEmitters(dt);
    system.UpdateBounds(dt);
}
