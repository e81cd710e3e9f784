#pragma once
// General camera manipulators of the engine: a manipulator that replays a stored context, the
// free-flying slew camera, and the two-way blenders that switch or blend from a current
// manipulator to an incoming one (timed, and around the focal point). Main thread only.

#include <cstdint>

#include "SL_CameraContext.h"

// Replays the context it was given.
class slStaticCameraManipulator : public slCameraUpdateManipulator
{
public:
    slStaticCameraManipulator() = default;

    const slCameraManipulatorType* GetType() const override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void SetContext(const slCameraContext& context) { m_context = context; }
    const slCameraContext& GetContext() const { return m_context; }

    static const slCameraManipulatorType s_type;

private:
    alignas(16) slCameraContext m_context{slCameraContextForm_Matrix};
};

// A camera moved by accumulated rotation (degrees) and movement, applied and cleared on the next
// update. Pitch turns about the camera's right axis, yaw about the world's up, roll about the
// camera's forward axis.
class slSlewCameraManipulator : public slCameraUpdateManipulator
{
public:
    slSlewCameraManipulator() = default;

    const slCameraManipulatorType* GetType() const override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void AddRotation(float pitch, float yaw, float roll);
    void AddMovement(float right, float up, float forward);
    void SetFocalDistance(float distance) { m_focalDistance = distance; }
    float GetFocalDistance() const { return m_focalDistance; }
    void SetFieldOfView(float radians) { m_fieldOfView = radians; }
    float GetFieldOfView() const { return m_fieldOfView; }
    // Levels the camera (up along the world's up) on the next update.
    void RequestLevel() { m_levelRequest = true; }
    // Turns about the point the focal distance ahead instead of about the eye.
    void SetFocalRotation(bool on) { m_focalRotation = on; }
    bool GetFocalRotation() const { return m_focalRotation; }
    // Starts from and keeps the stored context instead of the one it is handed.
    void SetUseOwnContext(bool on) { m_useOwnContext = on; }
    bool GetUseOwnContext() const { return m_useOwnContext; }
    void SetContext(const slCameraContext& context) { m_context = context; }
    const slCameraContext& GetContext() const { return m_context; }

    static const slCameraManipulatorType s_type;

private:
    maVector3D m_rotation = maVector3D(0.0f, 0.0f, 0.0f); // pitch, yaw, roll (degrees)
    maVector3D m_movement = maVector3D(0.0f, 0.0f, 0.0f); // right, up, forward
    float m_focalDistance = 1.0f;
    float m_fieldOfView = 1.0f;
    bool m_levelRequest = false;
    bool m_focalRotation = false;
    bool m_useOwnContext = false;
    alignas(16) slCameraContext m_context{slCameraContextForm_Matrix};
};

// Runs the current manipulator, or blends it with an incoming one until Blend reports that the
// blend is complete; the incoming one then becomes current. It does not own them.
class slTwoWayCameraManipulatorBlender : public slCameraUpdateManipulator
{
public:
    slTwoWayCameraManipulatorBlender() = default;

    const slCameraManipulatorType* GetType() const override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    // Writes the output from the two contexts; true when the blend is complete.
    virtual bool Blend(float frameTime, slCameraContext* output, const slCameraContext& from,
                       const slCameraContext& to) = 0;
    virtual void ResetBlend() {}

    // Switches at once: the old manipulators are deactivated, the new one activated.
    void SetManipulator(slCameraUpdateManipulator* manipulator);
    // Starts a blend from the current manipulator; a previous incoming one is deactivated.
    void BlendToManipulator(slCameraUpdateManipulator* manipulator);
    slCameraUpdateManipulator* GetCurrentManipulator() const { return m_current; }
    slCameraUpdateManipulator* GetIncomingManipulator() const { return m_incoming; }

    static const slCameraManipulatorType* GetStaticType();

private:
    slCameraUpdateManipulator* m_incoming = nullptr;
    slCameraUpdateManipulator* m_current = nullptr;
};

// The two-way blender with a timed blend: progress grows by rate per second; the output is
// Interpolate at the (eased) progress until it reaches 1, then the incoming context itself.
class slTwoWayIncrementedCameraManipulatorBlender : public slTwoWayCameraManipulatorBlender
{
public:
    explicit slTwoWayIncrementedCameraManipulatorBlender(float rate) : m_rate(rate) {}

    const slCameraManipulatorType* GetType() const override;
    bool Blend(float frameTime, slCameraContext* output, const slCameraContext& from,
               const slCameraContext& to) override;
    void ResetBlend() override { m_progress = 0.0f; }
    virtual void Interpolate(float t, slCameraContext* output, const slCameraContext& from,
                             const slCameraContext& to) = 0;

    void SetRate(float rate) { m_rate = rate; }
    float GetRate() const { return m_rate; }
    float GetProgress() const { return m_progress; }
    void SetEasing(float (*easing)(float)) { m_easing = easing; }

    static const slCameraManipulatorType* GetStaticType();

private:
    float m_rate;
    float m_progress = 0.0f;
    float (*m_easing)(float) = nullptr;
};

// Interpolates the focal point, the focal distance, the orientation and the field of view.
class slFocalPointInterpolateCameraBlender : public slTwoWayIncrementedCameraManipulatorBlender
{
public:
    explicit slFocalPointInterpolateCameraBlender(float rate) : slTwoWayIncrementedCameraManipulatorBlender(rate) {}

    const slCameraManipulatorType* GetType() const override;
    void Interpolate(float t, slCameraContext* output, const slCameraContext& from,
                     const slCameraContext& to) override;

    static const slCameraManipulatorType* GetStaticType();
};

// The engine's slew camera and the focal-point blender (rate 1) it is shown through; both are
// built before the program entry and live for the whole run.
slSlewCameraManipulator* slCamera_GetSlewManipulator();
slFocalPointInterpolateCameraBlender* slCamera_GetSlewBlender();
