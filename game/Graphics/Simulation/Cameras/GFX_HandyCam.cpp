/*
 * Adds slow random drift to a camera matrix on each update. Update works out the game time step
 * and passes it to UpdateWithTime, which measures how the incoming camera turns, refreshes the
 * scale factors, then applies every running translational drift followed by every rotational one.
 * Idle drifts are rolled again from the current mode's ranges, with all random numbers drawn from
 * one generator shared at file level. The matrix as it came in is kept for the next update, so the
 * camera's own drift is not measured as a turn.
 */
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "AI/Mission/AI_Team.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/World/AI_EntitySettings.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityOccupancy.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

// ---- The camera's generator ----

namespace
{
utlRandom s_gfxCameraRandom;
bool s_gfxCameraRandomSeeded = false;
constexpr uint32_t gfxCamera_RandomSeed = 15;
} // namespace

utlRandom* gfxCamera_GetRandom()
{
    // Seeding is lazy: a seed given through gfxCamera_SeedRandom before the first draw stays, and
    // the default is used only when there was none.
    if (!s_gfxCameraRandomSeeded)
        gfxCamera_SeedRandom(gfxCamera_RandomSeed);
    return &s_gfxCameraRandom;
}

void gfxCamera_SeedRandom(uint32_t seed)
{
    utlRandom_Seed(&s_gfxCameraRandom, seed);
    s_gfxCameraRandomSeeded = true;
}

namespace
{
float gfxHandyCam_Random(float a, float b)
{
    return utlRandom_FloatRange(gfxCamera_GetRandom(), a, b);
}

// Smoothstep for t from 0 to 1: 0 gives 0, 0.25 gives 0.156, 0.5 gives 0.5 and 1 gives 1. The
// slope is zero at both ends, so a drift leaves and reaches its peak without a jerk.
float gfxHandyCam_Smooth(float t)
{
    return 3.0f * t * t - 2.0f * t * t * t;
}

// Names of the modes already warned about for their component counts.
std::vector<std::string>& gfxHandyCam_Warned()
{
    static std::vector<std::string> warned;
    return warned;
}

// At most the component arrays' size; a mode asking for more is warned about once.
uint32_t gfxHandyCam_Count(const gfxHandyCamMode* mode, uint32_t requested)
{
    if (requested <= gfxHandyCamMode::MaxComponents)
        return requested;
    std::vector<std::string>& warned = gfxHandyCam_Warned();
    if (std::find(warned.begin(), warned.end(), mode->GetName()) == warned.end())
    {
        const memRootPoolScope root;
        warned.emplace_back(mode->GetName());
        crLog_Warning("gfxHandyCamManipulator: mode %s asks for %u drift components, using %u\n", mode->GetName(),
                      requested, gfxHandyCamMode::MaxComponents);
    }
    return gfxHandyCamMode::MaxComponents;
}
} // namespace

// Writes zero for an idle drift. A drift ends by going idle here, and the manipulator rolls it
// again on a later update.
void gfxHandyCamComponent::Advance(float dt, float* u, float* v)
{
    *u = 0.0f;
    *v = 0.0f;
    if (state == 0)
        return;
    elapsed += dt;
    if (state == 1)
    {
        if (elapsed <= timeOut)
        {
            // A zero timeOut counts as already at the peak, which avoids dividing by zero.
            const float s = timeOut > 0.0f ? gfxHandyCam_Smooth(elapsed / timeOut) : 1.0f;
            *u = peak[0] * s;
            *v = peak[1] * s;
            return;
        }
        state = 2;
        // Time left over from the way out counts towards the way back, and the code falls through
        // to it in the same call. With timeOut 2, elapsed 1.9 and a step of 0.3, the return starts
        // at 0.2.
        elapsed -= timeOut;
    }
    // Past the end the offset stays at the zero written at the top, which is also where the return
    // curve ends, so there is no jump.
    if (elapsed > timeBack)
    {
        state = 0;
        return;
    }
    const float s = 1.0f - (timeBack > 0.0f ? gfxHandyCam_Smooth(elapsed / timeBack) : 1.0f);
    *u = peak[0] * s;
    *v = peak[1] * s;
}

gfxHandyCamMode* gfxHandyCamManipulator_FindMode(const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/camera/handycammodes") : nullptr;
    if (folder == nullptr)
    {
        crLog_Warning("\nA handycammodes database component could not be found. If using the new DB path, make sure "
                      "it's in global/camera/handycammodes. Returning default gfxHandyCamMode instead.\n");
        // One default mode serves every such call; it lives for the run.
        static gfxHandyCamMode* fallback = [] {
            const memRootPoolScope root;
            return new gfxHandyCamMode();
        }();
        return fallback;
    }
    dbNamedObject* object = name != nullptr ? folder->FindObject(name) : nullptr;
    // The type test has to come before the cast below: an object of that name but of another type
    // is reported as null, like a missing one.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxHandyCamMode::GetStaticObjectType()))
        return nullptr;
    return static_cast<gfxHandyCamMode*>(object);
}

gfxHandyCamManipulator::gfxHandyCamManipulator() : m_ring(RingSize, 0.0f) {}

void gfxHandyCamManipulator::Reset()
{
    m_changeMagnification = 1.0f;
    m_previousTurnChange = 0.0f;
    m_mode = nullptr;
    m_steady = maMatrix4x4_Identity;
    m_ringIndex = 0;
    std::fill(m_ring.begin(), m_ring.end(), 0.0f);
    m_previousMode = nullptr;
    for (gfxHandyCamComponent& component : m_rotational)
        component = gfxHandyCamComponent();
    for (gfxHandyCamComponent& component : m_translational)
        component = gfxHandyCamComponent();
    m_previousTurnSpeed = 0.0f;
    m_turnChange = 0.0f;
    m_averagedTurnChange = 0.0f;
    m_changeDerivative = 0.0f;
    m_smoothedChangeDerivative = 0.0f;
    // The largest float means combat ended long ago, so a combat factor below 1 is not held back
    // by a delay before any enemy has been seen.
    m_combatFreeTimer = 3.4028235e38f;
    m_combatFactor = 1.0f;
    m_combatFree = 1.0f;
    m_lookToTargetFactor = 1.0f;
    m_speedFactor = 1.0f;
}

void gfxHandyCamManipulator::GetChangeSamples(float samples[ChangeSampleCount]) const
{
    samples[0] = m_changeMagnification;
    samples[1] = m_changeDerivative;
    samples[2] = m_smoothedChangeDerivative;
    samples[3] = m_turnChange;
    samples[4] = m_previousTurnSpeed;
}

// With the previous turn change at zero, the next update adds zero to the ring, because the
// smallest of three values is taken there. A cut to this camera therefore does not count as a
// sudden turn.
void gfxHandyCamManipulator::Activate()
{
    m_previousTurnSpeed = 0.0f;
    m_previousTurnChange = 0.0f;
}

// Only one earlier mode is remembered, so a second SetMode overwrites what PopMode would return
// to. Drifts under way are not restarted: they finish with the peaks and times rolled from the old
// mode. Passing null stops the drift.
const gfxHandyCamMode* gfxHandyCamManipulator::SetMode(const gfxHandyCamMode* mode)
{
    const gfxHandyCamMode* old = m_mode;
    m_previousMode = m_mode;
    m_mode = mode;
    m_previousTurnSpeed = 0.0f;
    m_previousTurnChange = 0.0f;
    return old;
}

bool gfxHandyCamManipulator::SetModeByName(const char* name)
{
    const gfxHandyCamMode* mode = gfxHandyCamManipulator_FindMode(name);
    // An unknown name leaves the current and previous modes as they were.
    if (mode == nullptr)
        return false;
    SetMode(mode);
    return true;
}

// The previous mode is not cleared, so popping twice gives the same mode as popping once.
void gfxHandyCamManipulator::PopMode()
{
    m_mode = m_previousMode;
    m_previousTurnSpeed = 0.0f;
    m_previousTurnChange = 0.0f;
}

// Needs a current mode. The order of the four draws (time back, time out, amplitude, angle)
// decides which random number goes where, so reordering them changes the drift for a given seed.
void gfxHandyCamManipulator::RollTranslational(gfxHandyCamComponent& component)
{
    component.timeBack = gfxHandyCam_Random(m_mode->TranslationalTimeBack.Min, m_mode->TranslationalTimeBack.Max);
    component.timeOut = gfxHandyCam_Random(m_mode->TranslationalTimeOut.Min, m_mode->TranslationalTimeOut.Max);
    const float amplitude =
        gfxHandyCam_Random(m_mode->TranslationalAmplitude.Min, m_mode->TranslationalAmplitude.Max);
    const float angle = gfxHandyCam_Random(-3.1415927f, 3.1415927f);
    // The peak lies on a circle in a random direction: amplitude 0.2, Strength 0.5 and angle 0
    // give (0.1, 0).
    component.peak[0] = std::cos(angle) * amplitude * m_mode->Strength;
    component.peak[1] = std::sin(angle) * amplitude * m_mode->Strength;
    component.elapsed = 0.0f;
    component.state = 1;
}

// Draws in the same order as RollTranslational, but from the rotational ranges, and its peak is
// later used as a pair of angles rather than a distance.
void gfxHandyCamManipulator::RollRotational(gfxHandyCamComponent& component)
{
    component.timeBack = gfxHandyCam_Random(m_mode->RotationalTimeBack.Min, m_mode->RotationalTimeBack.Max);
    component.timeOut = gfxHandyCam_Random(m_mode->RotationalTimeOut.Min, m_mode->RotationalTimeOut.Max);
    const float amplitude = gfxHandyCam_Random(m_mode->RotationalAmplitude.Min, m_mode->RotationalAmplitude.Max);
    const float angle = gfxHandyCam_Random(-3.1415927f, 3.1415927f);
    component.peak[0] = std::cos(angle) * amplitude * m_mode->Strength;
    component.peak[1] = std::sin(angle) * amplitude * m_mode->Strength;
    component.elapsed = 0.0f;
    component.state = 1;
}

namespace
{
// Stops at the first enemy aircraft close ahead of the player.
class gfxHandyCamEnemyVisitor : public aiOccupancyVisitor
{
public:
    gfxHandyCamEnemyVisitor(const maVector3D& position, const maVector3D& forward, aiTeam team)
        : m_position(position), m_forward(forward), m_team(team)
    {
    }
    // Returns 1 to go on to the next candidate and 0 to end the search. Friends and anything but
    // aircraft are passed over before the distance is worked out.
    unsigned char Visit(aiEntityOccupancyData* candidate) override
    {
        if (aiTeam_AreFriends(m_team, aiTeam(candidate->team)))
            return 1;
        if (candidate->type != aiEntityType_SimpleAIAircraft && candidate->type != aiEntityType_ComplexAIAircraft &&
            candidate->type != aiEntityType_PlayerAircraft)
            return 1;
        const maVector3D d = maVectorOps::Sub(candidate->position, m_position);
        const float lengthSquared = maVector3D::LengthSquared(d);
        // Squared lengths spare a square root for far candidates. The lower bound keeps a
        // candidate at the player's own position from causing a division by zero. A cosine above
        // 0.0707 accepts anything within about 86 degrees of forward, nearly the whole half-space
        // ahead.
        if (lengthSquared < 750.0f * 750.0f && lengthSquared > 1.1920929e-7f &&
            maVector3D::Dot(maVectorOps::Mul(d, 1.0f / std::sqrt(lengthSquared)), m_forward) > 0.0707f)
        {
            found = true;
            return 0;
        }
        return 1;
    }
    bool found = false;

private:
    maVector3D m_position;
    maVector3D m_forward;
    aiTeam m_team;
};

// Zooming in calms the drift: 1 unzoomed, the zoom record's AttenuateHandyCam fully zoomed.
float gfxHandyCam_ZoomAttenuation()
{
    const aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    if (player == nullptr || player->m_cameraZoom == nullptr)
        return 1.0f;
    // With AttenuateHandyCam 0.25 and a zoom fraction of 0.5 this is 1 - 0.75 * 0.5 = 0.625.
    return 1.0f + (player->m_cameraZoom->AttenuateHandyCam - 1.0f) * player->GetZoomFraction();
}

bool gfxHandyCam_EnemyAhead()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    if (player == nullptr)
        return false;
    const maVector3D position = player->GetPosition();
    const maVector3D forward = player->GetForwardVector();
    // The box is aligned to the world axes and centred 375 ahead. Facing along z it covers 0 to
    // 750 ahead but only 375 to each side, so it narrows the search further than the visitor's 750
    // range does.
    const maVector3D centre = maVectorOps::Add(position, maVectorOps::Mul(forward, 375.0f));
    const float box[6] = {centre.x - 375.0f, centre.y - 375.0f, centre.z - 375.0f,
                          centre.x + 375.0f, centre.y + 375.0f, centre.z + 375.0f};
    gfxHandyCamEnemyVisitor visitor(position, forward, player->team);
    aiQueryManager::VisitEntitiesInBox(box, visitor);
    return visitor.found;
}
} // namespace

void gfxHandyCamManipulator::UpdateCombatFactor(float dt, bool enemyAhead)
{
    // A mode that ignores combat gets the full factor at once, without a ramp.
    if (m_mode == nullptr || !m_mode->DisableDuringCombat)
    {
        m_combatFactor = 1.0f;
        return;
    }
    float target = 1.0f;
    if (enemyAhead)
    {
        target = 0.0f;
        m_combatFree = 0.0f;
    }
    else
    {
        // The delay restarts only on the change from enemy to no enemy. Later calls without an
        // enemy leave the timer running.
        if (m_combatFree == 0.0f)
            m_combatFreeTimer = 0.0f;
        m_combatFree = 1.0f;
    }
    // The rate is the share of the full range for this step: 0.02 s of a 2 s ramp is 0.01. A zero
    // duration gives the whole range at once.
    float rate = m_mode->RampDownForCombatDuration > 0.0f ? dt / m_mode->RampDownForCombatDuration : 1.0f;
    if (m_combatFactor < target)
    {
        // While the delay runs, the rate is zero and the factor holds. The timer must pass the
        // delay, not just reach it: with a delay of 3 and steps of 0.5, seven calls hold and the
        // eighth starts the ramp.
        if (!(m_combatFreeTimer > m_mode->RampUpAfterCombatDelay))
        {
            rate = 0.0f;
            m_combatFreeTimer += dt;
        }
        else
            rate = m_mode->RampUpAfterCombatDuration > 0.0f ? dt / m_mode->RampUpAfterCombatDuration : 1.0f;
    }
    m_combatFactor = gfxCamera_Approach(m_combatFactor, target, rate);
}

void gfxHandyCamManipulator::UpdateScaleFactors(float dt)
{
    // The order of the tests means the world is searched for enemies only when the mode reacts to
    // combat.
    UpdateCombatFactor(dt, m_mode != nullptr && m_mode->DisableDuringCombat && gfxHandyCam_EnemyAhead());
    const bool lookToTarget = gfxCamera_GetManipulatorWeight(10) > 0.0f;
    // Fading out is paced at 0.4 s and coming back at 4 s, so the drift leaves quickly and returns
    // gently.
    m_lookToTargetFactor =
        lookToTarget ? gfxCamera_Approach(m_lookToTargetFactor, 0.0f, dt / 0.4f) : gfxCamera_Approach(m_lookToTargetFactor, 1.0f, dt / 4.0f);
    // Set afresh each time rather than ramped, so without a flying player's aircraft the drift is
    // not reduced for speed.
    m_speedFactor = 1.0f;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // Only a flying player's aircraft: not on the ground, not dying.
    if (player != nullptr && player->type == aiEntityType_PlayerAircraft && !player->IsDeadOrDying() &&
        !player->IsOnGround())
        m_speedFactor = SpeedFactor(maVector3D::Length(player->GetVelocity()), gfxCamera_GetPlayerReferenceSpeed(),
                                    gfxCamera_GetManipulatorWeight(19) + gfxCamera_GetManipulatorWeight(2));
}

float gfxHandyCamManipulator::SpeedFactor(float speed, float referenceSpeed, float chaseWeight)
{
    const float reference = referenceSpeed * 0.8f;
    if (!(reference > 0.0f))
        return 1.0f;
    const float f = std::min(speed / reference, 1.0f);
    // With a reference speed of 200 the full drift starts at 160. At speed 80, f is 0.5, so a
    // weight of 1 gives 0.5, a weight of 0.4 gives 0.8, and a weight of 0 gives 1 at any speed.
    return chaseWeight * (f - 1.0f) + 1.0f;
}

// The frame time passed in is ignored in favour of the scaled world time. Without a time manager
// the step is zero, so there is no drift, but the steady matrix is still updated.
void gfxHandyCamManipulator::Update(slCamera*, float, slCameraContext* context)
{
    float dt = 0.0f;
    if (const coTimeManager* time = coTimeManager::GetInstance())
        dt = time->GetTimeStep() * time->GetCurrentScale(coTimeScale_World);
    UpdateWithTime(dt, context);
}

void gfxHandyCamManipulator::UpdateWithTime(float dt, slCameraContext* context)
{
    slCameraFrame frame;
    context->GetMatrix(&frame);
    const maMatrix4x4 steady = frame.matrix;
    // A frame without time moves nothing.
    if (m_mode != nullptr && (m_mode->TranslationalComponents > 0 || m_mode->RotationalComponents > 0) && dt > 0.0f)
    {
        UpdateScaleFactors(dt);
        // m_steady still holds the previous update's incoming matrix here. It is replaced only at
        // the end.
        const maVector3D before = maMatrix4x4_GetAxis(m_steady, 2);
        const maVector3D now = maMatrix4x4_GetAxis(frame.matrix, 2);
        // The angle between the two forward axes over the time step, in radians per second: 0.001
        // rad in 0.02 s is 0.05.
        const float w = std::clamp(maFastArcCos(maVector3D::Dot(before, now)) / dt, -0.1f, 0.1f);
        const float h = (w - m_previousTurnSpeed) * 10.0f;
        // Taking the smallest of the three lets a change count only if it lasts two updates in the
        // same direction. A previous 0.5 and a new 0.4 give 0.4, while 0.5 followed by -0.5
        // cancels to 0, as does a lone spike after 0.
        const float c = std::clamp(
            std::min({std::fabs(m_previousTurnChange + h), std::fabs(m_previousTurnChange), std::fabs(h)}), 0.0f, 1.0f);
        m_turnChange = c;
        m_ring[m_ringIndex] = c;
        m_ringIndex = (m_ringIndex + 1) % RingSize;
        float sum = 0.0f;
        for (float value : m_ring)
            sum += value;
        // The average covers the last 25 updates whatever their length, and an unfilled ring
        // counts as zeros.
        m_averagedTurnChange = sum / float(RingSize);
        m_previousTurnSpeed = w;
        m_previousTurnChange = h;
        const float magnification = m_averagedTurnChange * m_mode->CameraChangeMagnifier + 1.0f;
        // Must be taken before the stored magnification is overwritten below. It is a difference
        // per update, not per second.
        m_changeDerivative = magnification - m_changeMagnification;
        m_smoothedChangeDerivative += 0.1f * (m_changeDerivative - m_smoothedChangeDerivative);
        m_changeMagnification = magnification;

        // The factors multiply, so a single zero stills the drift. The components keep advancing
        // meanwhile and are somewhere along their path when it returns.
        const float s = gfxHandyCam_ZoomAttenuation() * m_speedFactor * m_combatFactor * m_lookToTargetFactor;
        maMatrix4x4 f = frame.matrix;
        const uint32_t translational = gfxHandyCam_Count(m_mode, m_mode->TranslationalComponents);
        for (uint32_t i = 0; i < translational; ++i)
        {
            gfxHandyCamComponent& component = m_translational[i];
            if (component.state == 0)
            {
                // A newly rolled drift adds nothing in this update and starts moving in the next
                // one.
                RollTranslational(component);
                continue;
            }
            float u, v;
            component.Advance(dt, &u, &v);
            maVector3D position = maMatrix4x4_GetAxis(f, 3);
            // The offset follows the camera's axes 0 and 1 only, so it does not move along the
            // view axis. Positions are shifted before any rotation, so these axes are still those
            // of the incoming camera.
            position = maVectorOps::Add(position, maVectorOps::Mul(maMatrix4x4_GetAxis(f, 0), s * u));
            position = maVectorOps::Add(position, maVectorOps::Mul(maMatrix4x4_GetAxis(f, 1), s * v));
            maMatrix4x4_SetAxis(&f, 3, position, 1.0f);
        }
        const uint32_t rotational = gfxHandyCam_Count(m_mode, m_mode->RotationalComponents);
        for (uint32_t i = 0; i < rotational; ++i)
        {
            gfxHandyCamComponent& component = m_rotational[i];
            if (component.state == 0)
            {
                RollRotational(component);
                continue;
            }
            float u, v;
            component.Advance(dt, &u, &v);
            // Only the rotation is enlarged by camera turns. The position offset uses s alone.
            const float k = m_changeMagnification * s;
            maMatrix4x4 r;
            maMatrix4x4_FromEulerAngles(&r, maVector3D(0.0f, k * v, k * u));
            // The position is saved and written back after the product, so the drift turns the
            // camera in place and the shifts made above are kept.
            const maVector3D position = maMatrix4x4_GetAxis(f, 3);
            maMatrix4x4 turned;
            maMatrix4x4_Multiply(&turned, r, f);
            maMatrix4x4_SetAxis(&turned, 3, position, 1.0f);
            f = turned;
        }
        frame.matrix = f;
        context->SetMatrix(frame, true);
    }
    // Done even without a mode or a time step, so that the next measured turn covers one update
    // and not the whole pause.
    m_steady = steady;
}
