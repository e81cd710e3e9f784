#pragma once
// A plane shown outside a mission (the front end's plane view and hangar): its propellers start up
// with it, turn at the front end's speed ("PlaneSelectPropMultiplier" of the common propeller
// record) with its nose spinners, and their discs are drawn over the plane once its body is drawn.
// The disc pool is the preview's own, sized for the plane's propellers; while a mission's planes
// hold the pool the preview leaves it to them and draws no discs.

#include <cstdint>

#include "Maths/MA_Matrix.h"

class gfxSwarmActorPlane;
class gfxSwarmActorPropellerPrototype;
class gfxSwarmPlaneInstance;

// The propeller record of a plane's record in "global/swarms/planes": the plane's own, else its
// model's ("spitfire1" shows the model "spitfire"); null without one.
const gfxSwarmActorPropellerPrototype* gfxSwarmPlanePreview_PrototypeOf(const char* plane, const char* model);
// Starts the propellers of the shown plane: the pool for its level-0 propellers and the disc
// textures (under "effects/Textures/"); the instance's propellers start running. False when the
// pool belongs to a mission or the plane has no propellers. A preview started before is stopped.
bool gfxSwarmPlanePreview_Start(const gfxSwarmActorPlane& actor, gfxSwarmPlaneInstance& instance,
                                const gfxSwarmActorPropellerPrototype* prototype);
// One frame of the shown plane: its propellers and the actor's nose spinners turn.
void gfxSwarmPlanePreview_Update(gfxSwarmActorPlane& actor, gfxSwarmPlaneInstance& instance, float timeStep);
// After the plane's body at that level under its world matrix: its discs; the count drawn.
int32_t gfxSwarmPlanePreview_DrawPropellers(const gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                                            const maMatrix4x4& world, int32_t level);
// Gives back the pool and the textures (nothing when none was started).
void gfxSwarmPlanePreview_Stop();
bool gfxSwarmPlanePreview_IsStarted();
