/*
 * Draws a very large flat box that follows the camera, so that a level without terrain has ground
 * at height 0. The primitive library is started by the first draw and shut down by the release
 * call, with one flag pairing the two; a draw after a release starts it again.
 */
#include "Graphics/Environmental/GFX_DefaultGround.h"

#include "PM_RenderState.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_Primitive.h"

namespace
{
bool s_defaultGroundStarted = false;
// Far past any far clip: the view's far plane cuts the plane.
constexpr float kDefaultGroundHalfSize = 100000.0f;
constexpr float kDefaultGroundThickness = 1.0f;
} // namespace

void gfxDefaultGround_Render(const pmViewport* viewport, uint32_t colour)
{
    if (viewport == nullptr)
        return;
    if (!s_defaultGroundStarted)
    {
        slPrimitive_Startup();
        s_defaultGroundStarted = true;
    }
    // Until the shaders are in, frames simply go without the ground.
    if (!slPrimitive_AreShadersLoaded())
        return;
    // A flat box whose top face is the plane y = 0, centred under the camera.
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    maMatrix4x4 place = maMatrix4x4_Identity;
    place.m[3][0] = camera.m[3][0];
    // With a thickness of 1 the centre lies at -0.5, so the box spans -1 to 0.
    place.m[3][1] = -0.5f * kDefaultGroundThickness;
    // Following x and z keeps the edges 100000 units away wherever the camera goes.
    place.m[3][2] = camera.m[3][2];
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    slPrimitive_SetDeferred(true);
    pmMatrixStack_PushSetMatrix(&place);
    slCube ground(maVector3D(2.0f * kDefaultGroundHalfSize, kDefaultGroundThickness, 2.0f * kDefaultGroundHalfSize),
                  colour, pmTextureDefaults_GetWhite(), nullptr);
    ground.Render();
    pmMatrixStack_PopMatrix();
}

void gfxDefaultGround_Release()
{
    if (!s_defaultGroundStarted)
        return;
    slPrimitive_Shutdown();
    s_defaultGroundStarted = false;
}
