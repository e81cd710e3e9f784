#pragma once
// Flak zones: a box of sky filled with anti-aircraft bursts for atmosphere. While active (and
// while the game state's "EnableAADefences" is set) a zone plays its burst effect at a random
// point of its box at a set rate, with a little jitter in the interval. It does no damage. The
// box can follow an entity instead of staying at its placement. Main thread only.

#include <cstdint>

#include "AI/Scripting/AI_ScriptedObject.h"
#include "Database/DB_NamedObject.h"
#include "SL_Effects.h"
#include "Maths/MA_Vector.h"
#include "Utility/UTL_Random.h"

class aiFlakZonePlacement;
struct dbMethodArguments;

class aiFlakZone : public dbNamedObject, public aiScriptedObject, public slEffectEventHandler
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Quiet seconds after which the zone's live-burst count drops to 0.
    static constexpr float kQuietReset = 20.0f;

    aiFlakZone();
    aiFlakZone(const aiFlakZone& other);
    aiFlakZone& operator=(const aiFlakZone& other);
    ~aiFlakZone() override;

    void InitFromPlacement(const aiFlakZonePlacement& placement);
    // Once per frame while active: the time manager's step times its frame scale.
    void Update();
    // The same with the step given.
    void Advance(float step);

    // Script side.
    void SetRateOfFire(float rate) { m_rateOfFire = rate; }
    float GetRateOfFire() const { return m_rateOfFire; }
    // The entity id the box follows, -1 for the placement's position.
    void CentreOn(int32_t entityId) { m_centreEntity = entityId; }
    int32_t GetCentreEntity() const { return m_centreEntity; }
    // Database method "SetActive": exactly one Boolean argument sets the state (true answered);
    // any other call answers false.
    bool SetActiveMethod(const dbMethodArguments& arguments);

    float GetCountdown() const { return m_countdown; }
    int32_t GetLiveBursts() const { return m_liveBursts; }
    float GetQuietTime() const { return m_quietTime; }
    const aiFlakZonePlacement* GetPlacement() const { return m_placement; }
    // Where the last burst went.
    const maVector3D& GetLastBurstPosition() const { return m_lastBurst; }
    // Where the box is centred now.
    maVector3D GetBoxCentre() const;

    // Effect events of the bursts.
    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;

    // Checkpoint fields: state, rate of fire, countdown, centre entity.
    uint32_t GetCheckpointSize() const { return 16; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);

private:
    void Burst();

    float m_rateOfFire = 1.0f;
    float m_countdown = 0.0f;
    int32_t m_centreEntity = -1;
    const aiFlakZonePlacement* m_placement = nullptr;
    int32_t m_liveBursts = 0;
    float m_quietTime = kQuietReset;
    maVector3D m_lastBurst = maVector3D(0.0f, 0.0f, 0.0f);
    utlRandom m_random;
};

// Bursts of every zone in flight (debug page "Active Flak Zone Effects: %d").
int32_t aiFlakZone_GetActiveEffectCount();

// The burst effect of a placement: loaded with the mission's effects (null when it failed or
// was never loaded), forgotten at teardown. Installed as the mission specification's hooks.
void aiFlakZonePlacement_LoadEffect(aiFlakZonePlacement* placement);
void aiFlakZonePlacement_UnloadEffect(aiFlakZonePlacement* placement);
slEffectID aiFlakZonePlacement_GetEffect(const aiFlakZonePlacement* placement);

// Script side: the zone with the placement id in the running mission, or null.
aiFlakZone* aiFlakZone_Find(int32_t placementId);

// Whether the anti-aircraft defences act (the game state's "EnableAADefences"; true without
// a game state).
bool aiFlakZone_AADefencesEnabled();
