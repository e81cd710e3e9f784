#pragma once
// The draw of ship actors and swarm weapons. A ship's instances are tested against the view
// volume, given a level of detail by their distance (or their forced level), their turret turns,
// turret states and damage visibility are written into the level, and the level is drawn under
// the instance transform through a node handler that skips nodes whose drawn bit is clear. The
// weapon pass draws the in-flight instances of every weapon with its free model; an aircraft's
// render draws its attached instances with the attached model.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Vector.h"

class gfxSwarmActorShip;
class gfxSwarmShipLOD;
class gfxSwarmPlaneInstance;
class gfxSwarmWeapon;
struct gfxSwarmWeaponInstance;
struct pmModel;
struct pmModelStream;
struct pmShader;
struct pmViewport;

struct gfxSwarmShipView
{
    maFrustum frustum;
    maVector3D camera{0.0f, 0.0f, 0.0f};
    float fieldOfView = 1.0f;  // radians
};

// Draws every active, visible instance under the matrix stack's top (the water's mirror in its
// reflection pass: placed and culled through it); the count drawn. shader null: the level's render
// states (the actor's shaders: the reflection shader while the water draws its reflection), else
// the materials' own; a shader given replaces every material's. The damage texture is bound to
// "m_damageDiffuseTexture", the world reflection to "m_pmReflectionTexture" with its sampler and
// "g_tarnwing2Reflectivity" 0.01 while each level draws, blending off (0 and alpha blending after).
int32_t gfxSwarmActorShip_Render(gfxSwarmActorShip& actor, const gfxSwarmShipView& view, pmShader* shader);
// The render states a level draws with in the normal or the reflection pass (null: the model's).
pmModelStream* gfxSwarmShipLOD_ChooseRenderStates(const gfxSwarmShipLOD& level, bool reflection);
// The planet environment's "worldreflection" texture (black without one) and the sampler the
// ship draw binds it with (linear, clamped).
struct pmTexture;
struct pmSamplerState;
pmTexture* gfxSwarmShips_GetWorldReflection();
const pmSamplerState& gfxSwarmShips_WorldReflectionSampler();
// The in-flight instances of every weapon (opaque) with the weapon's render states (its shader);
// the count drawn. drawDistance < 0: "allPlanes"' BombDrawDistance (300 without the record). A
// shader given replaces every material's.
int32_t gfxSwarmWeapons_DrawAll(const maFrustum& volume, float drawDistance, pmShader* shader);
// One attached instance with the weapon's attached model and its render states, the shader given
// (null: the weapon's) applied to them; false when it has none loaded.
bool gfxSwarmWeapon_DrawAttached(const gfxSwarmWeapon& weapon, const gfxSwarmWeaponInstance& instance,
                                 pmShader* shader);

// The frame's passes. BeginFrame takes the view of the frame (the viewport's view volume and
// camera, the main camera's field of view); null clears it. Without a view nothing is drawn by the
// ship and weapon passes, and attached weapons are drawn without a view test.
void gfxSwarmShips_BeginFrame(pmViewport* viewport);
// Every ship actor of the level registry in slot order; the instances drawn. The water's
// reflection pass draws them through its mirror (gfxRender_OtherSwarms with the ships only).
int32_t gfxSwarmShips_RenderAll();
// The in-flight weapons within the frame's view and BombDrawDistance; the instances drawn.
int32_t gfxSwarmWeapons_RenderFrame();
// An aircraft instance's attached weapons of this frame, each within the frame's view and
// BombDrawDistance; the instances drawn.
int32_t gfxSwarmPlane_DrawAttachedWeapons(const gfxSwarmPlaneInstance& instance, pmShader* shader);

// What the vehicle draws share with the ship draws: the frame's view (null without one) and one
// model drawn under a transform with node matrices (null: the model's own), drawn bits (null:
// every node), a shader (null: the materials' own) and render states bound over the model's (null:
// the model's own); false without a command stream.
const gfxSwarmShipView* gfxSwarmShips_GetFrameView();
bool gfxSwarm_DrawModelNodes(const pmModel* model, pmModelStream* matrices, const std::vector<uint32_t>* flags,
                             const maMatrix4x4& transform, pmShader* shader, pmModelStream* states = nullptr);
