#include "Input/RMB_Rumbler.h"

#include <algorithm>

#include "Input/CTL_Controller.h"
#include "Input/CTL_DeviceImplementor.h"
#include "Input/RMB_RumbleEffect.h"

void rmbRumblerMotors::Set(float low, float high)
{
    if (m_implementor == nullptr || m_implementor->GetConnectionState() != ctlConnectionState_Connected ||
        m_implementor->GetPadUserIndex() > 3)
        return;
    m_left = uint16_t(std::clamp(low, 0.0f, 1.0f) * 65535.0f);
    m_right = uint16_t(std::clamp(high, 0.0f, 1.0f) * 65535.0f);
    m_implementor->SetPadMotors(m_left, m_right);
}

rmbRumbler::rmbRumbler(ctlController* controller, int32_t slotCount)
    : m_slots(size_t(std::max(slotCount, 0))),
      m_motors(new rmbRumblerMotors(
          controller != nullptr ? dynamic_cast<ctlControllerImplementor_Devices*>(controller->GetImplementor()) : nullptr))
{
    Reset();
}

rmbRumbler::~rmbRumbler()
{
    delete m_motors;
}

void rmbRumbler::Reset()
{
    intensity = 1.0f;
    paused = false;
    output = true;
    burstTime = 0.0f;
    for (rmbRumblerSlot& slot : m_slots)
        slot = rmbRumblerSlot();
}

int32_t rmbRumbler::Play(const rmbRumbleEffect* effect, float slotIntensity)
{
    if (effect == nullptr)
        return -1;
    if (!effect->CanPlayMultiple)
    {
        for (const rmbRumblerSlot& slot : m_slots)
        {
            if (slot.active && slot.effect == effect)
                return -1;
        }
    }
    for (size_t index = 0; index < m_slots.size(); ++index)
    {
        rmbRumblerSlot& slot = m_slots[index];
        if (slot.active)
            continue;
        slot.effect = effect;
        // The drawn times live in the effect, shared by every slot that plays it.
        const_cast<rmbRumbleEffect*>(effect)->RandomiseTimes();
        slot.intensity = slotIntensity;
        slot.active = true;
        slot.held = true;
        slot.time = 0.0f;
        slot.heldTime = 0.0f;
        return int32_t(index);
    }
    return -1;
}

void rmbRumbler::ReleaseEffect(const rmbRumbleEffect* effect)
{
    for (rmbRumblerSlot& slot : m_slots)
    {
        if (slot.effect == effect)
            slot.held = false;
    }
}

void rmbRumbler::Release(int32_t slot)
{
    if (IsSlot(slot))
        m_slots[size_t(slot)].held = false;
}

void rmbRumbler::SetSlotIntensity(int32_t slot, float slotIntensity)
{
    if (IsSlot(slot))
        m_slots[size_t(slot)].intensity = slotIntensity;
}

float rmbRumbler::GetSlotIntensity(int32_t slot) const
{
    return IsSlot(slot) ? m_slots[size_t(slot)].intensity : 0.0f;
}

bool rmbRumbler::IsPlaying(const rmbRumbleEffect* effect, int32_t slot) const
{
    return slot != -1 && IsSlot(slot) && m_slots[size_t(slot)].active && m_slots[size_t(slot)].effect == effect;
}

void rmbRumbler::StopAll()
{
    for (rmbRumblerSlot& slot : m_slots)
        slot.active = false;
    m_motors->Set(0.0f, 0.0f);
}

void rmbRumbler::Update(float elapsed)
{
    float low = 0.0f;
    float high = 0.0f;
    if (!paused)
    {
        burstTime = 0.0f;
        for (rmbRumblerSlot& slot : m_slots)
        {
            if (!slot.active)
                continue;
            float slotLow = 0.0f;
            float slotHigh = 0.0f;
            if (slot.effect->GetStateAt(slot.time, slot.heldTime, &slotLow, &slotHigh))
            {
                slot.active = false;
                continue;
            }
            low += slotLow * slot.intensity * intensity;
            high += slotHigh * slot.intensity * intensity;
            slot.time += elapsed;
            if (slot.held)
                slot.heldTime += elapsed;
        }
        low = std::clamp(low, 0.0f, 1.0f);
        high = std::clamp(high, 0.0f, 1.0f);
    }
    if (!output)
        return;
    if (burstTime > 0.0f)
    {
        low = high = std::clamp(intensity * 0.5f, 0.0f, 1.0f);
        burstTime -= elapsed;
    }
    m_motors->Set(low, high);
}
