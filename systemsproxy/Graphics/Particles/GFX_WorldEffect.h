#pragma once
// Effects placed in the mission data: smoke columns, fires, distant flak, looping or not,
// optionally riding on an entity. Created from a placement element, started by their update
// (a looping one no sooner than its loop duration after its last start), reset on a mission
// restart and saved in checkpoints. Main thread only.
//
// Placement attributes: "PlacementID" (-1), "Active" (true), "Position", "Orientation",
// "Scale" ((1, 1, 1)), "EffectName" ("flak"), "ModelAttachedId" (-1), "Looping" (false),
// "LoopDuration" (0), "ModelOffset", "StartTimeInEffect" (0), "StartAtFull" (false); a
// random-box effect adds "RandomRange" and "InnerExclusionArea".

#include <cstdint>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "SL_Effects.h"
#include "Utility/UTL_Random.h"

class utlSerializer;
class utlXmlElement;

// The handler plain and finished effect events go to (the sound module's standard one); the
// game installs it. None: they go nowhere.
void gfxWorldEffect_SetSoundHandler(slEffectEventHandler* handler);
// Finds an attached effect's entity by placement id: its world matrix and velocity; false when
// there is none. The game installs it.
using gfxWorldEffectEntityLookup = bool (*)(int32_t placementId, maMatrix4x4* world, maVector3D* velocity);
void gfxWorldEffect_SetEntityLookup(gfxWorldEffectEntityLookup lookup);

class gfxWorldEffect : public slEffectEventHandler
{
public:
    // The effect id is looked up by the caller ("EffectName"); null: it never plays.
    gfxWorldEffect(const utlXmlElement* placement, slEffectID prototype);
    ~gfxWorldEffect() override;
    gfxWorldEffect(const gfxWorldEffect&) = delete;
    gfxWorldEffect& operator=(const gfxWorldEffect&) = delete;

    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;

    virtual void Update(float dt);
    // Neither active nor running: the manager drops it from its update list.
    bool IsDone() const { return !m_active && m_instance == nullptr; }
    // Releases the instance and restores what the placement gave.
    virtual void Reset();
    virtual void Serialise(utlSerializer& s);
    virtual void Start();
    void SeekToTime(float seconds);
    void SetStartTime(float seconds);
    virtual void DebugDraw() {}

    int32_t GetPlacementID() const { return m_placementId; }
    slEffectID GetPrototype() const { return m_effect; }
    slEffectInstance* GetInstance() const { return m_instance; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsLooping() const { return m_looping; }
    void SetLooping(bool looping) { m_looping = looping; }
    const maVector3D& GetPosition() const { return m_position; }
    void SetPosition(const maVector3D& position) { m_position = position; }
    float GetStartTimeInEffect() const { return m_startTime; }
    float GetElapsed() const { return m_elapsed; }
    float GetLoopDuration() const { return m_loopDuration; }
    const maVector3D& GetModelOffset() const { return m_modelOffset; }
    int32_t GetAttachedPlacementId() const { return m_attachedId; }

protected:
    maVector3D m_modelOffset = maVector3D(0.0f, 0.0f, 0.0f);

private:
    void StopRunning();

    maVector3D m_position = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_initialPosition = maVector3D(0.0f, 0.0f, 0.0f);
    bool m_active = true;
    bool m_initialActive = true;
    float m_elapsed = 0.0f;
    float m_startTime = 0.0f;
    maVector3D m_initialModelOffset = maVector3D(0.0f, 0.0f, 0.0f);
    int32_t m_placementId = -1;
    bool m_looping = false;
    bool m_initialLooping = false;
    maQuaternion m_orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    maQuaternion m_initialOrientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    maVector3D m_scale = maVector3D(1.0f, 1.0f, 1.0f);
    maVector3D m_initialScale = maVector3D(1.0f, 1.0f, 1.0f);
    slEffectID m_effect = nullptr;
    bool m_startAtFull = false;
    float m_loopDuration = 0.0f;
    slEffectInstance* m_instance = nullptr;
    int32_t m_attachedId = -1;
};

// A world effect that starts each time at a random model offset between "InnerExclusionArea"
// and "RandomRange" (per axis), from a generator of its own seeded with 15.
class gfxWorldRandomBoxEffect : public gfxWorldEffect
{
public:
    gfxWorldRandomBoxEffect(const utlXmlElement* placement, slEffectID prototype);
    void Start() override;

    const maVector3D& GetRandomRange() const { return m_randomRange; }
    const maVector3D& GetInnerExclusionArea() const { return m_innerExclusionArea; }

private:
    maVector3D m_randomRange = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_innerExclusionArea = maVector3D(0.0f, 0.0f, 0.0f);
    utlRandom m_random;
};
