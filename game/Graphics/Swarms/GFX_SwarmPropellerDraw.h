#pragma once
// The device side of propeller discs: the prototypes' disc textures and the draw installed as
// the disc pool's draw hook.

#include <cstdint>

#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"

struct pmShader;

// Draws a disc at once: its quad with colour (1, 1, 1, alpha) and the prototype's texture, both
// faces, depth tested without writes, alpha blended. The shader is the one set below, else the
// render device's "Im3D_PCT" simple shader; nothing is drawn without one.
void gfxSwarmActorPropeller_DrawDisc(const gfxSwarmActorPropellerDisc& disc, float a, float b);
// Loads the disc texture (TextureName under textureFolder) of every prototype of
// "global/swarms/propellers"; the release gives them back.
void gfxSwarmActorPropeller_LoadTextures(const char* textureFolder);
void gfxSwarmActorPropeller_ReleaseTextures();
// Makes the pool draw each disc it places (gfxSwarmActorPropeller_DrawDisc).
void gfxSwarmActorPropeller_InstallDraw();
// The shader the discs draw with in place of the device's (null: the device's again).
void gfxSwarmActorPropeller_SetDrawShader(pmShader* shader);
// Discs drawn so far (those that had a shader to draw with).
uint32_t gfxSwarmActorPropeller_GetDrawnCount();
