#pragma once
// Effects placed in the mission data: created from a placement element, started, followed
// and stopped by their update, reset on a mission restart and saved in checkpoints.
//
// Placement settings (child elements): "PlacementID" (int, -1), "EffectName" (text, "flak"), "Position"
// ("x,y,z"), "Active" (true), "Looping" (true), "StartTimeInEffect" (0); a random-box
// effect adds "BoxSize" ("x,y,z"), the extent round the position in which each start lands.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "SL_Effects.h"

class utlSerializer;
class utlXmlElement;

class gfxWorldEffect
{
public:
    gfxWorldEffect(const utlXmlElement* placement, slEffectID prototype);
    virtual ~gfxWorldEffect();

    // Starts the instance while active, restarts a finished looping one, and lets a finished
    // non-looping one go (clearing Active).
    virtual void Update(float dt);
    // Releases the instance and restores what the placement gave.
    virtual void Reset();
    virtual void Serialise(utlSerializer& s);
    virtual void DebugDraw() {}

    int32_t GetPlacementID() const { return m_placementId; }
    slEffectID GetPrototype() const { return m_prototype; }
    slEffectInstance* GetInstance() const { return m_instance; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsLooping() const { return m_looping; }
    void SetLooping(bool looping) { m_looping = looping; }
    const maVector3D& GetPosition() const { return m_position; }
    void SetPosition(const maVector3D& position) { m_position = position; }
    float GetStartTimeInEffect() const { return m_startTime; }
    void SetStartTimeInEffect(float seconds) { m_startTime = seconds; }

protected:
    // Where the next start places the instance.
    virtual maVector3D StartPosition() { return m_position; }

private:
    void Start();
    void ReleaseInstance();

    int32_t m_placementId;
    slEffectID m_prototype;
    slEffectInstance* m_instance = nullptr;
    maVector3D m_position;
    bool m_active;
    bool m_looping;
    float m_startTime;
    // As read from the placement.
    maVector3D m_placedPosition;
    bool m_placedActive;
    bool m_placedLooping;
    float m_placedStartTime;
};

class gfxWorldRandomBoxEffect : public gfxWorldEffect
{
public:
    gfxWorldRandomBoxEffect(const utlXmlElement* placement, slEffectID prototype);
    void Reset() override;
    void Serialise(utlSerializer& s) override;

protected:
    maVector3D StartPosition() override;

private:
    uint32_t Next();

    maVector3D m_boxSize;
    uint32_t m_seed;
    uint32_t m_state;
};
