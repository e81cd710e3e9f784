/*
 * Fills a light record for one of four kinds and writes it to shader constants. Each Make function
 * starts from a cleared record, so values its kind lacks are zero and unset matrices are identity.
 * Upload relies on that: it sends the same constants for every kind without looking at the type,
 * which overwrites what the previous light left.
 */
#include "SL_LightDescription.h"

#include <cmath>
#include <cstring>

#include "Maths/MA_Projection.h"
#include "Maths/MA_Scalar.h"
#include "PM_ShaderSymbols.h"

namespace
{
enum slLightSymbol
{
    slLightSymbol_Direction,
    slLightSymbol_Position,
    slLightSymbol_Ambient,
    slLightSymbol_Ambient2,
    slLightSymbol_Color,
    slLightSymbol_Specular,
    slLightSymbol_Radius,
    slLightSymbol_Angles,
    slLightSymbol_Projection,
    slLightSymbol_Reflectivity,
    slLightSymbol_Count
};

// Indexed by slLightSymbol, so both lists must keep the same order. A name too many does not
// compile, but a missing one leaves a null pointer at the end.
const char* const slLightSymbolNames[slLightSymbol_Count] = {
    "g_pmLightDirection0", "g_pmLightPosition0",  "g_pmAmbientColor",  "g_pmAmbientColor2",
    "g_pmLightColor0",     "g_pmLightSpecular0",  "g_pmLightRadius0",  "g_pmLightAngles0",
    "g_pmLightProjectionMatrix", "g_pmLightReflectivity"};

// Looked up on first use and again after the symbol table restarted.
const pmShaderSymbolId* slLightSymbols()
{
    static pmShaderSymbolId ids[slLightSymbol_Count];
    static uint32_t generation = 0;
    // Separate from the generation, because a table still at generation 0 would match the initial
    // value and the ids would not be looked up.
    static bool resolved = false;
    const uint32_t current = pmShaderSymbols_GetGeneration();
    if (!resolved || generation != current)
    {
        for (int i = 0; i < slLightSymbol_Count; ++i)
            ids[i] = pmShaderSymbols_GetId(slLightSymbolNames[i]);
        generation = current;
        resolved = true;
    }
    return ids;
}

void slLightClear(slLightDescription* light, int32_t type)
{
    std::memset(static_cast<void*>(light), 0, sizeof(*light));
    light->projection = maMatrix4x4_Identity;
    light->transform = maMatrix4x4_Identity;
    light->type = type;
}

void slLightSetVector3(pmShaderSymbolId id, const maVector3D& v)
{
    pmShaderSymbolId_SetVector3D(id, v.x, v.y, v.z);
}
} // namespace

void slLightDescription_MakePoint(slLightDescription* light, const maMatrix4x4& transform, const maVector3D& color,
                                  const maVector3D& specular, float radius, float secondRadius)
{
    slLightDescription_MakePointExtended(light, transform, color, specular, 0.0f, radius, secondRadius, 0.0f);
    // Must follow the call, which stores the extended type.
    light->type = slLightType_Point;
}

void slLightDescription_MakePointExtended(slLightDescription* light, const maMatrix4x4& transform,
                                          const maVector3D& color, const maVector3D& specular, float extraRadius,
                                          float radius, float secondRadius, float reflectivity)
{
    slLightClear(light, slLightType_PointExtended);
    light->color = color;
    light->specular = specular;
    light->radius = radius;
    light->extraRadius = extraRadius;
    light->secondRadius = secondRadius;
    light->reflectivity = reflectivity;
    light->transform = transform;
    maMatrix4x4 inverse;
    maMatrix4x4_InvertOrthonormal(&inverse, transform);
    // The second factor acts first: a world point goes into light space, then its x is negated.
    // For an unrotated light at (10, 0, 0), the point (12, 0, 0) becomes (2, 0, 0), then (-2, 0,
    // 0). The inverse needs a transform without scale.
    maMatrix4x4_Multiply(&light->projection, slLightDescription_Mirror, inverse);
}

void slLightDescription_MakeDirectional(slLightDescription* light, const maVector3D& direction,
                                        const maVector3D& ambientColor, const maVector3D& ambientColor2,
                                        const maVector3D& color, const maVector3D& specular)
{
    slLightClear(light, slLightType_Directional);
    light->ambientColor = ambientColor;
    light->ambientColor2 = ambientColor2;
    light->color = color;
    light->specular = specular;
    // Row 3 keeps the identity's (0, 0, 0, 1), so the uploaded position is the origin; the
    // projection stays identity and the radius 0.
    maMatrix4x4_SetAxis(&light->transform, 2, direction, 0.0f);
}

void slLightDescription_MakeSpot(slLightDescription* light, const maMatrix4x4& transform, const maVector3D& color,
                                 const maVector3D& specular, float range, float outerAngle, float innerAngle)
{
    slLightClear(light, slLightType_Spot);
    light->color = color;
    light->specular = specular;
    light->transform = transform;
    light->radius = range;
    light->outerCosine = std::cos(outerAngle);
    light->innerCosine = std::cos(innerAngle);

    maProjection bounds{};
    bounds.kind = maProjectionKind_Perspective;
    // The field of view is twice innerAngle, which is thus measured from the axis: 0.5 radians
    // opens the frustum by 1.0.
    maProjection_FromFieldOfView(&bounds, maFieldOfView{2.0f * innerAngle, 1.0f, 1.0f, range});
    maMatrix4x4 perspective, inverse, lightToClip;
    maProjection_ToMatrix(&perspective, bounds);
    maMatrix4x4_InvertOrthonormal(&inverse, transform);
    maMatrix4x4_Multiply(&lightToClip, perspective, inverse);
    // The bias acts last, before the divide by w, and its 0.5 offsets are multiplied by w. Clip x
    // 2 with w 4 gives -1 + 2 = 1, and 1 / 4 = 0.25, the same as biasing the divided x: -0.5 * 0.5
    // + 0.5.
    maMatrix4x4_Multiply(&light->projection, slLightDescription_TextureBias, lightToClip);
}

void slLightDescription_Upload(const slLightDescription& light, uint32_t flags)
{
    const pmShaderSymbolId* ids = slLightSymbols();
    const float* direction = light.transform.m[2];
    const float* position = light.transform.m[3];
    pmShaderSymbolId_SetVector4D(ids[slLightSymbol_Direction], direction[0], direction[1], direction[2], direction[3],
                                 flags);
    pmShaderSymbolId_SetVector4D(ids[slLightSymbol_Position], position[0], position[1], position[2], position[3],
                                 flags);
    slLightSetVector3(ids[slLightSymbol_Ambient], light.ambientColor);
    slLightSetVector3(ids[slLightSymbol_Ambient2], light.ambientColor2);
    slLightSetVector3(ids[slLightSymbol_Color], light.color);
    slLightSetVector3(ids[slLightSymbol_Specular], light.specular);
    pmShaderSymbolId_SetVector4D(ids[slLightSymbol_Radius], light.radius, light.secondRadius, light.extraRadius, 0.0f,
                                 flags);
    // Sent as difference and base: cosines 0.9 and 0.7 become (0.2, 0.7). Kinds other than spot
    // send zeros.
    pmShaderSymbolId_SetVector2D(ids[slLightSymbol_Angles], light.outerCosine - light.innerCosine, light.innerCosine);
    pmShaderSymbolId_SetMatrix(ids[slLightSymbol_Projection], light.projection, flags);
    pmShaderSymbolId_SetFloat(ids[slLightSymbol_Reflectivity], light.reflectivity);
}

maBoundingSphere slLightDescription_GetBoundingSphere(const slLightDescription& light)
{
    // Needs its own case because a directional light's radius is 0 after clearing. A spot's sphere
    // is centred on the light and ignores the cone, so it covers more than the cone.
    if (light.type == slLightType_Directional)
        return maBoundingSphere{maVector3D(0.0f, 0.0f, 0.0f), maFloatMax};
    return maBoundingSphere{maMatrix4x4_GetAxis(light.transform, 3), light.radius};
}
