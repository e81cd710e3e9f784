#pragma once
// The draw of one debug primitive: checks the start-up (logging the class's text), sets the
// shape's declaration, shader and texture (they stay current) and writes vertices into
// immediate draws, the last of which ends with the scope.

#include <cstdint>

#include "Maths/MA_Vector.h"

struct pmShader;
struct pmTexture;
struct pmVertexWriteIterator;

class slPrimitiveScope
{
public:
    // lit: the PNCT declaration and the current lit shader; else PCT and the unlit shader.
    slPrimitiveScope(const char* className, bool lit, pmShader* shader, pmTexture* texture, bool checkStartup = true);
    ~slPrimitiveScope();
    slPrimitiveScope(const slPrimitiveScope&) = delete;
    slPrimitiveScope& operator=(const slPrimitiveScope&) = delete;

    bool Ready() const { return m_ready; }
    // Ends the draw before and begins one of count vertices; false when nothing can be drawn.
    bool Begin(int32_t kind, uint32_t count);
    void End();
    // colour 0xRRGGBBAA; the normal is written only for lit shapes.
    void Vertex(const maVector3D& position, const maVector3D& normal, uint32_t colour, float u, float v);
    void Vertex(const maVector3D& position, uint32_t colour, float u, float v);

private:
    bool m_ready = false;
    bool m_lit;
    pmVertexWriteIterator* m_it = nullptr;
};

maVector3D slPrim_Add(const maVector3D& a, const maVector3D& b);
maVector3D slPrim_Sub(const maVector3D& a, const maVector3D& b);
maVector3D slPrim_Scale(const maVector3D& v, float s);
maVector3D slPrim_Mul(const maVector3D& a, const maVector3D& b);
maVector3D slPrim_Cross(const maVector3D& a, const maVector3D& b);
// The zero vector for a squared length below 1.1920929e-7.
maVector3D slPrim_Normalised(const maVector3D& v);
