#pragma once
// The placement a camera hands to its manipulators (look-at, matrix or position-orientation,
// converted on demand), the manipulator base and the stream that runs manipulators in key order.

#include <cstdint>
#include <vector>

#include "Maths/MA_Quaternion.h"

class slCamera;

struct slCameraLookAt
{
    maVector4D target;
    maVector4D position;
    maVector4D up;
};

struct slCameraFrame
{
    maMatrix4x4 matrix; // camera to world, rows: right, up, forward, position
    float targetDistance;
};

struct slCameraOrientation
{
    maQuaternion orientation;
    maVector3D position;
    float targetDistance;
};

enum slCameraContextForm : int32_t
{
    slCameraContextForm_LookAt = 0,
    slCameraContextForm_Matrix = 1,
    slCameraContextForm_PositionOrientation = 2,
};

class slCameraContext
{
public:
    explicit slCameraContext(int32_t form);

    float GetTargetDistance() const;
    slCameraLookAt* GetLookAt(slCameraLookAt* out) const;
    slCameraFrame* GetMatrix(slCameraFrame* out) const;
    slCameraOrientation* GetPositionOrientation(slCameraOrientation* out) const;

    void SetLookAt(const slCameraLookAt& in, bool switchForm);
    void SetMatrix(const slCameraFrame& in, bool switchForm);
    void SetPositionOrientation(const slCameraOrientation& in, bool switchForm);

    void SetForm(int32_t form, bool convert);
    void ToLookAt() { SetForm(slCameraContextForm_LookAt, true); }
    void ToMatrix() { SetForm(slCameraContextForm_Matrix, true); }
    void ToPositionOrientation() { SetForm(slCameraContextForm_PositionOrientation, true); }
    int32_t GetForm() const { return m_form; }

    float fieldOfView;

private:
    union Placement
    {
        slCameraLookAt lookAt;
        slCameraFrame frame;
        slCameraOrientation orientation;
    };
    Placement m_placement;
    int32_t m_form;
};

// Conversions between the three forms.
slCameraFrame* slCameraLookAt_ToFrame(slCameraFrame* out, const slCameraLookAt& in);
slCameraOrientation* slCameraLookAt_ToOrientation(slCameraOrientation* out, const slCameraLookAt& in);
slCameraLookAt* slCameraFrame_ToLookAt(slCameraLookAt* out, const slCameraFrame& in);
slCameraOrientation* slCameraFrame_ToOrientation(slCameraOrientation* out, const slCameraFrame& in);
slCameraLookAt* slCameraOrientation_ToLookAt(slCameraLookAt* out, const slCameraOrientation& in);
slCameraFrame* slCameraOrientation_ToFrame(slCameraFrame* out, const slCameraOrientation& in);

// A type record: its name, for manipulators that report what they are.
struct slCameraManipulatorType
{
    const char* name;
};

// Base of everything that moves a camera once a frame.
class slCameraUpdateManipulator
{
public:
    virtual const slCameraManipulatorType* GetType() const;
    virtual ~slCameraUpdateManipulator() = default;
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void Update(slCamera* camera, float frameTime, slCameraContext* context) = 0;
};

// Runs its manipulators from the lowest key to the highest on one context; equal keys run in
// the order they were added. It does not own them.
class slCameraManipulatorStream : public slCameraUpdateManipulator
{
public:
    explicit slCameraManipulatorStream(uint32_t reserve = 0);
    ~slCameraManipulatorStream() override = default;

    const slCameraManipulatorType* GetType() const override;
    void Activate() override;
    void Deactivate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void Add(slCameraUpdateManipulator* manipulator, int32_t key);
    void Remove(slCameraUpdateManipulator* manipulator);
    void Reserve(uint32_t n);
    uint32_t GetCount() const { return static_cast<uint32_t>(m_manipulators.size()); }
    slCameraUpdateManipulator* Get(uint32_t i) const { return m_manipulators[i]; }

    static const slCameraManipulatorType s_type;

private:
    std::vector<int32_t> m_keys;
    std::vector<slCameraUpdateManipulator*> m_manipulators;
};
