#pragma once
// The base of the drawable characters: a bounds rectangle and the hit test against it. Shapes,
// bitmaps and texts add their drawing later; for now sprites and buttons derive from it.

#include "QLN_Resource.h"

class qlnShape : public qlnResource
{
public:
    ~qlnShape() override = default;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Shape; }

    // True when the point lies inside the bounds (edges included).
    virtual bool HitTest(float x, float y) const
    {
        return x >= m_bounds[0] && x <= m_bounds[2] && y >= m_bounds[1] && y <= m_bounds[3];
    }

    // x0, y0, x1, y1.
    float m_bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
