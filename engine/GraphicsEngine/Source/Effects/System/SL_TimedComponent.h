#pragma once
// A component that draws nothing and lasts a fixed time, for effects built in code (tests and
// tools). Its box is the point where it stands.

#include "System/SL_EffectComponentInstance.h"
#include "System/SL_EffectComponentPrototype.h"

class slTimedComponentPrototype : public slEffectComponentPrototype
{
public:
    explicit slTimedComponentPrototype(float duration) : m_duration(duration) {}

    const char* GetClassName() const override { return "slTimedComponentPrototype"; }
    slEffectComponentInstance* CreateComponentInstance(slEffectInstance* owner, slEffectScheduleItem* item) override;
    void DestroyComponentInstance(slEffectComponentInstance* instance) override;
    uint32_t GetSize() const override { return sizeof(*this); }

    float GetDuration() const { return m_duration; }

private:
    float m_duration;
};

class slTimedComponentInstance : public slEffectComponentInstance
{
public:
    slTimedComponentInstance(slTimedComponentPrototype* prototype, slEffectScheduleItem* item)
        : slEffectComponentInstance(prototype, item), m_duration(prototype->GetDuration())
    {
    }

    void StopEmitting() override { m_stopped = true; }
    // Active while its time lasts and it is not stopped, then Finished.
    void PostUpdate(float dt) override;

private:
    float m_duration;
    bool m_stopped = false;
};
