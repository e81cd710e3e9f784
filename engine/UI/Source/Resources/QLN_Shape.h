#pragma once
// The base of the drawable characters: a bounds rectangle and the hit test against it, the owner
// movie (set when linked) and the render command a shape writes into the frame's buffer.

#include "QLN_Resource.h"

class pdrScriptObject;
class utlLinearAllocator;

class qlnShape : public qlnResource
{
public:
    ~qlnShape() override = default;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Shape; }
    void Link(qlnAnimation* animation) override { m_owner = animation; }

    virtual void UpdateBounds() {}
    // True when the point lies inside the bounds (edges included).
    virtual bool HitTest(float x, float y) const
    {
        return x >= m_bounds[0] && x <= m_bounds[2] && y >= m_bounds[1] && y <= m_bounds[3];
    }
    // Appends the shape's render command (nothing for shapes that are not drawn by themselves).
    virtual void BuildRenderCommand(utlLinearAllocator* allocator) const { (void)allocator; }
    // Defines the script-visible members on an instance's script object.
    virtual void PublishProperties(pdrScriptObject* object) const { (void)object; }

    qlnAnimation* GetOwner() const { return m_owner; }

    // x0, y0, x1, y1.
    float m_bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};

protected:
    qlnAnimation* m_owner = nullptr;
};

// A render command whose payload is the resource's pointer; false when the buffer was full.
bool qlnWriteResourceCommand(utlLinearAllocator* allocator, uint32_t type, const qlnResource* resource);

// Reads four u32 words as the f32 bounds.
bool qlnReadBounds(sfStream& reader, float bounds[4]);
