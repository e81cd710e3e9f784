/*
 * Holds three camera stages, each of which edits a slCameraContext in place. The shake stage keeps
 * a packed array of layers that AddShake fills and Update fades out and removes. The field-of-view
 * stage writes an angle taken from a timer that Start sets and Update advances, and the terrain
 * stage lifts the camera off the ground. The shake also reads the context's field of view, so its
 * strength depends on the value there when it runs.
 */
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Maths/MA_VectorValue.h"
#include "Tracing/CR_Log.h"

const gfxShakeLayerSettings gfxShakeLayerSettings_Basic = {
    {0.17f, 0.1f, 0.16f, 0.17f, 0.1f, 0.16f}, 0.93f, -0.1f, 0.05f, 20.0f};

// Floats are compared exactly, as this decides which layer a kick joins: presets that differ in a
// single number get separate layers.
bool gfxShakeLayerSettings::operator==(const gfxShakeLayerSettings& other) const
{
    for (int32_t i = 0; i < 6; ++i)
        if (periods[i] != other.periods[i])
            return false;
    return decay == other.decay && positionScale == other.positionScale && targetScale == other.targetScale &&
           limit == other.limit;
}

void gfxShakeCameraManipulator::AddShake(const maVector3D& position, const maVector3D& target,
                                         const gfxShakeLayerSettings& settings)
{
    gfxShakeLayer* layer = nullptr;
    for (int32_t i = 0; i < m_layerCount && layer == nullptr; ++i)
        if (m_layers[i].settings == settings)
            layer = &m_layers[i];
    if (layer == nullptr)
    {
        // Only settings that need a new layer are dropped here; a kick for a preset that already
        // has one is still added when the array is full.
        if (m_layerCount >= MaxLayers)
        {
            crLog_Info("gfxShakeCameraManipulator::AddShake -- WARNING -- out of camera shake layers, camera shake not "
                       "being applied!");
            return;
        }
        // The slot may still hold an old layer, because removal only lowers the count, so phases
        // and amplitudes are cleared before use.
        layer = &m_layers[m_layerCount++];
        *layer = gfxShakeLayer();
        layer->settings = settings;
    }
    const float added[6] = {position.x, position.y, position.z, target.x, target.y, target.z};
    // Kicks add up on top of what is left of earlier ones: with a limit of 20, 15 plus 10 stays at
    // 20. The limit must not be negative, since std::clamp needs its low bound at or below its
    // high one.
    for (int32_t i = 0; i < 6; ++i)
        layer->amplitudes[i] = std::clamp(layer->amplitudes[i] + added[i], -settings.limit, settings.limit);
}

namespace
{
// One axis of a layer: the phase wraps at the period; an axis without a positive period stays still.
float gfxShake_Axis(gfxShakeLayer& layer, int32_t axis, float frameTime)
{
    const float period = layer.settings.periods[axis];
    // Also keeps the division by the period below from dividing by zero.
    if (!(period > 0.0f))
        return 0.0f;
    float& phase = layer.phases[axis];
    phase += frameTime;
    // With a period of 0.17, a phase of 0.19 becomes 0.02; fmod copes with a frame that spans
    // several periods.
    if (phase > period)
        phase = std::fmod(phase, period);
    return layer.amplitudes[axis] * std::cos(6.2831855f * phase / period);
}

bool gfxShake_Faded(const gfxShakeLayer& layer)
{
    const float* a = layer.amplitudes;
    // Both the position and the look-at amplitudes must be shorter than 0.01 (squared: 0.0001)
    // before the layer counts as finished.
    return a[0] * a[0] + a[1] * a[1] + a[2] * a[2] < 0.0001f && a[3] * a[3] + a[4] * a[4] + a[5] * a[5] < 0.0001f;
}
} // namespace

void gfxShakeCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    gfxCameraLookAt lookAt = gfxCamera_ReadLookAt(*context);
    const maVector3D line = maVectorOps::Sub(lookAt.target, lookAt.eye);
    // The look-at point is put 10 units along the view line, so that a given look-at offset turns
    // the view equally however far away the original target was.
    lookAt.target = maVectorOps::Add(lookAt.eye, maVectorOps::Mul(maVector3D_Unit(line), 10.0f));
    // The shake scales with the field of view in degrees: 50 gives a factor of 1, a zoomed 25
    // gives 0.5.
    const float f = context->fieldOfView * 57.295776f / 50.0f;
    for (int32_t i = 0; i < m_layerCount; ++i)
    {
        gfxShakeLayer& layer = m_layers[i];
        // Decay counts updates, not seconds: at 0.93 an amplitude of 1 is about 0.48 after ten
        // updates.
        for (float& amplitude : layer.amplitudes)
            amplitude *= layer.settings.decay;
        float offsets[6];
        for (int32_t axis = 0; axis < 6; ++axis)
            offsets[axis] = gfxShake_Axis(layer, axis, frameTime);
        const maVector3D position(offsets[0], offsets[1], offsets[2]);
        const maVector3D target(offsets[3], offsets[4], offsets[5]);
        lookAt.eye = maVectorOps::Add(lookAt.eye, maVectorOps::Mul(position, layer.settings.positionScale * f));
        lookAt.target = maVectorOps::Add(lookAt.target, maVectorOps::Mul(target, layer.settings.positionScale * f));
        lookAt.target = maVectorOps::Add(lookAt.target, maVectorOps::Mul(target, layer.settings.targetScale * f));
    }
    // The last layer fills the gap of a removed one, so the index stays put to test it too. This
    // reorders layers, and an index passed to GetLayer may mean another layer after an update.
    for (int32_t i = 0; i < m_layerCount;)
    {
        if (gfxShake_Faded(m_layers[i]))
            m_layers[i] = m_layers[--m_layerCount];
        else
            ++i;
    }
    gfxCamera_WriteLookAt(context, lookAt);
}

// ---- Field of view ----

namespace
{
// Maps progress from 0 to 1 onto the blend weight. At t = 0.25, curve 2 gives 0.0625 (slow start),
// 3 gives 0.4375 (slow end), 4 gives 0.125 (slow at both ends), and 5 is at the end value at once.
float gfxFieldOfView_Curve(int32_t curve, float t)
{
    switch (curve)
    {
    case 2:
        return t * t;
    case 3:
        return 2.0f * t - t * t;
    case 4:
        return t < 0.5f ? 2.0f * t * t : -2.0f * t * t + 4.0f * t - 1.0f;
    case 5:
        return 1.0f;
    default:
        return t;
    }
}
} // namespace

// Replaces any change still running. A duration of zero or less makes the next update go straight
// to the end value, which is how a fixed angle is set.
void gfxFOVCameraManipulator::Start(float start, float end, float duration, int32_t curve)
{
    m_start = start;
    m_end = end;
    m_duration = duration;
    m_elapsed = 0.0f;
    m_curve = curve;
    m_active = true;
}

void gfxFOVCameraManipulator::Reset()
{
    *this = gfxFOVCameraManipulator();
}

float gfxFOVCameraManipulator::GetValue() const
{
    // Covers a finished change and a duration of zero or less, so the division below has a
    // positive divisor.
    if (!(m_duration > m_elapsed))
        return m_end;
    return m_start + (m_end - m_start) * gfxFieldOfView_Curve(m_curve, m_elapsed / m_duration);
}

void gfxFOVCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    if (!m_active)
        return;
    if (!(m_duration > m_elapsed))
    {
        // A negative duration marks the change as done, so later updates come back here and hold
        // the end value until Reset or a new Start.
        m_duration = -1.0f;
        m_elapsed = 0.0f;
        context->fieldOfView = m_end;
        return;
    }
    // Read before the clock advances, so the first update after Start shows the start of the
    // curve.
    const float value = GetValue();
    m_elapsed += frameTime;
    context->fieldOfView = value;
}

// ---- Terrain clearance ----

void gfxTerrainCollisionCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const twPhysicsSceneManager* physics = twPhysicsSceneManager::GetInstance();
    if (physics == nullptr)
        return;
    slCameraFrame frame;
    context->GetMatrix(&frame);
    maVector3D p = maMatrix4x4_GetAxis(frame.matrix, 3);
    const gfxCameraGlobals* globals = gfxCamera_GetGlobals();
    // Without a globals record, the default of a freshly built one (1.25) applies.
    const float buffer = globals != nullptr ? globals->TerrainCollisionBufferDistance : gfxCameraGlobals().TerrainCollisionBufferDistance;
    const float floor = physics->GetGroundHeightNear(p, buffer, &m_hint) + buffer;
    // With ground at 100 and a buffer of 1.25, a camera at 100.5 is raised to 101.25 and one at
    // 103 stays. Only the position changes, so the view direction is kept.
    if (!(p.y > floor))
    {
        p.y = floor;
        maMatrix4x4_SetAxis(&frame.matrix, 3, p, 1.0f);
    }
    context->SetMatrix(frame, true);
}
