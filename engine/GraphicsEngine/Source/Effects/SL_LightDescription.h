#pragma once
// A light as the lit passes see it: a point, directional, spot or extended point light, with
// its projection for shadow or texture lookups, uploaded as the shader constants of light 0.

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

enum slLightType : int32_t
{
    slLightType_Point = 0,
    slLightType_Directional = 1,
    slLightType_Spot = 2,
    slLightType_PointExtended = 3, // a point light with extra parameters
};

struct alignas(16) slLightDescription
{
    maMatrix4x4 projection;
    // Row 2 is the light direction, row 3 its position.
    maMatrix4x4 transform;
    int32_t type;
    maVector3D ambientColor;
    maVector3D ambientColor2;
    maVector3D color;
    maVector3D specular;
    float radius;
    float outerCosine;
    float innerCosine;
    float extraRadius;
    float secondRadius;
    float reflectivity;
};
static_assert(sizeof(slLightDescription) == 208);
static_assert(offsetof(slLightDescription, type) == 128 && offsetof(slLightDescription, radius) == 180);

void slLightDescription_MakePoint(slLightDescription* light, const maMatrix4x4& transform, const maVector3D& color,
                                  const maVector3D& specular, float radius, float secondRadius);
void slLightDescription_MakePointExtended(slLightDescription* light, const maMatrix4x4& transform,
                                          const maVector3D& color, const maVector3D& specular, float extraRadius,
                                          float radius, float secondRadius, float reflectivity);
void slLightDescription_MakeDirectional(slLightDescription* light, const maVector3D& direction,
                                        const maVector3D& ambientColor, const maVector3D& ambientColor2,
                                        const maVector3D& color, const maVector3D& specular);
// Angles in radians.
void slLightDescription_MakeSpot(slLightDescription* light, const maMatrix4x4& transform, const maVector3D& color,
                                 const maVector3D& specular, float range, float outerAngle, float innerAngle);

// Sets the light-0 constants; the flags go to the setters that take a transform mask (the
// direction, position and radius vectors and the projection).
void slLightDescription_Upload(const slLightDescription& light, uint32_t flags);

// The light's reach; a directional light's sphere is infinite (radius the largest float).
maBoundingSphere slLightDescription_GetBoundingSphere(const slLightDescription& light);

// The matrix that takes projected x and y from [-1, 1] to texture coordinates.
inline constexpr maMatrix4x4 slLightDescription_TextureBias = {
    {{-0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 1.0f}}};
// The mirror that point-light projections end with.
inline constexpr maMatrix4x4 slLightDescription_Mirror = {
    {{-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
