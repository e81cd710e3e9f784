#pragma once
// rmbRumbler: plays up to a fixed number of rumble effects at once on the pad of one
// controller, each with its own intensity, and sends their sum to the pad's two motors.

#include <cstddef>
#include <cstdint>
#include <vector>

class ctlController;
class ctlControllerImplementor_Devices;
class rmbRumbleEffect;

struct rmbRumblerSlot
{
    bool active = false;
    bool held = false;
    const rmbRumbleEffect* effect = nullptr;
    float time = 0.0f;     // seconds since the start
    float heldTime = 0.0f; // seconds spent held
    float intensity = 1.0f;
};

// The two motor speeds of a pad and the implementor of the pad they go to (none for
// controllers without devices: then nothing is sent).
class rmbRumblerMotors
{
public:
    explicit rmbRumblerMotors(ctlControllerImplementor_Devices* implementor) : m_implementor(implementor) {}

    // Strengths 0..1 become speeds 0..65535, truncated.
    void Set(float low, float high);
    uint16_t GetLeftSpeed() const { return m_left; }
    uint16_t GetRightSpeed() const { return m_right; }

private:
    uint16_t m_left = 0;
    uint16_t m_right = 0;
    ctlControllerImplementor_Devices* m_implementor;
};

class rmbRumbler
{
public:
    rmbRumbler(ctlController* controller, int32_t slotCount);
    ~rmbRumbler();

    void Reset();
    // The slot the effect plays in, or -1 (no effect, a single-play effect already playing, or
    // no free slot).
    int32_t Play(const rmbRumbleEffect* effect, float intensity);
    void ReleaseEffect(const rmbRumbleEffect* effect);
    void Release(int32_t slot);
    void SetSlotIntensity(int32_t slot, float intensity);
    float GetSlotIntensity(int32_t slot) const;
    bool IsPlaying(const rmbRumbleEffect* effect, int32_t slot) const;
    // Every slot stops and both motors go to 0 at once, output or not.
    void StopAll();
    // Advances every playing effect by the elapsed seconds and sends the sum to the motors.
    void Update(float elapsed);

    const std::vector<rmbRumblerSlot>& GetSlots() const { return m_slots; }
    const rmbRumblerMotors& GetMotors() const { return *m_motors; }

    // Set directly by their users.
    float intensity = 1.0f;
    bool paused = false;
    bool output = true;
    float burstTime = 0.0f;

private:
    rmbRumbler(const rmbRumbler&) = delete;
    rmbRumbler& operator=(const rmbRumbler&) = delete;

    bool IsSlot(int32_t slot) const { return slot >= 0 && size_t(slot) < m_slots.size(); }

    std::vector<rmbRumblerSlot> m_slots;
    rmbRumblerMotors* m_motors;
};
