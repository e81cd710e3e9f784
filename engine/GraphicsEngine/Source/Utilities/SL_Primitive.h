#pragma once
// Debug primitives: small shapes for development views. Each shape holds its parameters and
// its Render writes the vertices straight into one immediate draw, in the local space of the
// matrix on top of the model matrix stack (push a matrix to place a shape). The shapes share
// two vertex declarations (PNCT: position, normal, colour, texture coordinate; PCT: position,
// colour, texture coordinate) and three shaders, made by slPrimitive_Startup and released by
// the matching slPrimitive_Shutdown. Colours are 0xRRGGBBAA. Main (render) thread only.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "Utility/UTL_RTTI.h"

struct pmShader;
struct pmTexture;
struct pmVertexDecl;

enum : uint32_t
{
    slPrimitive_White = 0xFFFFFFFFu,
};

// Counted start-up: only the first start-up and its matching shutdown act.
void slPrimitive_Startup();
void slPrimitive_Shutdown();
// Lit shapes draw with the deferred shader after a true flag, the forward one otherwise.
void slPrimitive_SetDeferred(bool deferred);
bool slPrimitive_AreShadersLoaded();

// The shared state, for the shapes of the labels and lists and for tests.
int32_t slPrimitive_GetStartupCount();
pmVertexDecl* slPrimitive_GetDeclPNCT();
pmVertexDecl* slPrimitive_GetDeclPCT();
pmShader* slPrimitive_GetUnlitShader();
pmShader* slPrimitive_GetLitShader();

class slPrimitive
{
public:
    static const utlRTTI& TypeInfo();
    virtual const utlRTTI* GetType() const;
    virtual ~slPrimitive() = default;
    virtual void Render() = 0;
};

#define SL_PRIMITIVE_TYPE                \
    static const utlRTTI& TypeInfo();    \
    const utlRTTI* GetType() const override

class slCube : public slPrimitive
{
public:
    slCube(const maVector3D& size, uint32_t colour, pmTexture* texture, pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_size;
    uint32_t m_colour;
    pmTexture* m_texture;
    pmShader* m_shader;
};

class slSphere : public slPrimitive
{
public:
    slSphere(const maVector3D& radii, float angle, uint32_t slices, uint32_t stacks);
    slSphere(float radius, float angle, uint32_t slices, uint32_t stacks);
    SL_PRIMITIVE_TYPE;
    void Render() override;
    // Vertices a draw takes (0 when there is nothing to draw).
    uint32_t GetVertexCount() const;

    maVector3D m_radii;
    uint32_t m_colour = slPrimitive_White;
    uint32_t m_slices;
    uint32_t m_stacks;
    pmShader* m_shader = nullptr;
    pmTexture* m_texture = nullptr;
    float m_angle;
};

class slCylinder : public slPrimitive
{
public:
    // top: (x radius, top height, z radius); bottom: (x radius, bottom depth, z radius).
    slCylinder(const maVector3D& top, const maVector3D& bottom, uint32_t slices, uint32_t colour, pmTexture* texture,
               pmShader* shader);
    slCylinder(const maVector3D& both, uint32_t slices, uint32_t colour, pmTexture* texture, pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_top;
    maVector3D m_bottom;
    uint32_t m_slices;
    uint32_t m_colour;
    pmTexture* m_texture;
    pmShader* m_shader;
};

class slCapsule : public slPrimitive
{
public:
    slCapsule(float height, float radius);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    float m_height;
    float m_radius;
    uint32_t m_colour = slPrimitive_White;
    pmShader* m_shader = nullptr;
    pmTexture* m_texture = nullptr;
};

class slLine : public slPrimitive
{
public:
    slLine(const maVector3D& start, const maVector3D& end, uint32_t colour, pmTexture* texture, pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_start;
    maVector3D m_end;
    uint32_t m_colour;
    pmTexture* m_texture;
    pmShader* m_shader;
};

class slLineList : public slPrimitive
{
public:
    struct Entry
    {
        int32_t link;   // next free entry; 0 while the entry holds a line; -1 ends the chain
        uint32_t colour;
        maVector3D start;
        maVector3D end;
    };

    slLineList(uint32_t capacity, uint32_t colour, pmTexture* texture, pmShader* shader);
    ~slLineList() override;
    slLineList(const slLineList&) = delete;
    slLineList& operator=(const slLineList&) = delete;
    SL_PRIMITIVE_TYPE;
    void Render() override;

    // The line's handle, or -1 (logged) when the list is full.
    int32_t AddLine(const maVector3D& start, const maVector3D& end);
    void RemoveLine(int32_t handle);
    void SetColor(uint32_t colour);
    void SetLineColor(int32_t handle, uint32_t colour);
    void SetLineStart(int32_t handle, const maVector3D& point);
    void SetLineEnd(int32_t handle, const maVector3D& point);
    maVector3D GetLineStart(int32_t handle) const;
    maVector3D GetLineEnd(int32_t handle) const;
    uint32_t GetLineCount() const { return m_lineCount; }

    uint32_t m_entryCount;   // capacity plus one
    uint32_t m_lineCount;
    Entry* m_entries;
    pmTexture* m_texture;
    pmShader* m_shader;

private:
    Entry* Used(int32_t handle) const;
};

class slLineColorBlend : public slPrimitive
{
public:
    slLineColorBlend(const maVector3D& start, const maVector3D& end, uint32_t startColour, uint32_t endColour);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_start;
    maVector3D m_end;
    uint32_t m_startColour;
    uint32_t m_endColour;
    pmShader* m_shader = nullptr;
    pmTexture* m_texture = nullptr;
};

class slArrow : public slPrimitive
{
public:
    slArrow();
    slArrow(const maVector3D& tip, const maVector3D& tail, uint32_t colour, float headHalfWidth, float headLength,
            float shaftHalfWidth);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_tip;
    maVector3D m_tail;
    uint32_t m_colour;
    float m_headHalfWidth;
    float m_headLength;
    float m_shaftHalfWidth;
    pmShader* m_shader = nullptr;
    pmTexture* m_texture = nullptr;
};

class slPlane : public slPrimitive
{
public:
    slPlane(const maVector3D& normal, float width, float height, uint32_t colour, pmTexture* texture,
            pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_normal;
    float m_width;
    float m_height;
    uint32_t m_colour;
    pmTexture* m_texture;
    pmShader* m_shader;
};

class slCircle : public slPrimitive
{
public:
    slCircle(float firstRadius, float secondRadius, const maVector3D& normal, uint32_t segments);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    float m_firstRadius;
    float m_secondRadius;
    maVector3D m_normal;
    uint32_t m_colour = slPrimitive_White;
    uint32_t m_segments;
    pmShader* m_shader = nullptr;
    pmTexture* m_texture = nullptr;
};

class slArc : public slPrimitive
{
public:
    slArc(const maVector3D& centre, const maVector3D& axis, const maVector3D& startDirection, float angle,
          float angleStep, float radius, uint32_t colour, pmTexture* texture, pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_centre;
    maVector3D m_axis;
    maVector3D m_startDirection;
    float m_angle;
    float m_angleStep;
    float m_radius;
    uint32_t m_colour;
    pmTexture* m_texture;
    pmShader* m_shader;
};

class slRoundedCube : public slPrimitive
{
public:
    slRoundedCube(uint32_t subdivisions, float roundness, const maVector3D& size, uint32_t colour,
                  pmTexture* texture, pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    uint32_t m_subdivisions;
    float m_roundness;
    maVector3D m_size;
    uint32_t m_colour;
    pmTexture* m_texture;
    pmShader* m_shader;
};

class slTriangle : public slPrimitive
{
public:
    slTriangle(const maVector3D& first, const maVector3D& second, const maVector3D& third, uint32_t colour,
               pmTexture* texture, pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_corners[3];
    uint32_t m_colour;
    pmTexture* m_texture;
    pmShader* m_shader;
};

class slGrid : public slPrimitive
{
public:
    slGrid(float width, float depth, uint32_t divisionsX, uint32_t divisionsZ);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    float m_width;
    float m_depth;
    float m_centreX = 0.0f;
    float m_centreZ = 0.0f;
    uint32_t m_divisionsX;
    uint32_t m_divisionsZ;
    uint32_t m_colour = slPrimitive_White;
    pmShader* m_shader = nullptr;
    pmTexture* m_texture = nullptr;
};

class slBoundingBox : public slPrimitive
{
public:
    slBoundingBox(const maVector3D& minimum, const maVector3D& maximum, uint32_t colour, pmTexture* texture,
                  pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_minimum;
    maVector3D m_maximum;
    uint32_t m_colour;
    pmShader* m_shader;
    pmTexture* m_texture;
};

class slBoundingSphere : public slPrimitive
{
public:
    slBoundingSphere(const maVector3D& centre, float radius, uint32_t segments, uint32_t colourXZ, uint32_t colourXY,
                     uint32_t colourYZ, pmTexture* texture, pmShader* shader);
    SL_PRIMITIVE_TYPE;
    void Render() override;

    maVector3D m_centre;
    float m_radius;
    uint32_t m_segments;
    uint32_t m_colours[3];   // x-z, x-y, y-z circles
    pmShader* m_shader;
    pmTexture* m_texture;
};

// Tangents of a normal: the first and the second.
void slPrimitive_MakeTangents(const maVector3D& normal, maVector3D* first, maVector3D* second);
