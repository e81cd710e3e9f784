#pragma once
// The frame's draw switches (a debug page flips them): each part of the scene is drawn while its
// switch is on; all start on. The terrain's normal-map overdraw is the terrain renderer's own
// switch (slTerrainNormalMapOverdraw, off at start). Main thread only.

struct gfxRenderSwitches
{
    bool planes = true;
    bool planeShadows = true;
    bool terrain = true;
    bool cityscape = true;
    bool planeBodies = true;
    bool landmarks = true;
    bool vehicles = true;
    bool flakGuns = true;
    bool weapons = true;
    bool infantry = true;
    bool sky = true;
    // The swarms' debug model: the boxes of the entities that have no model of their own, drawn
    // with the other swarms while it is set (off at start; the camera tweaker page clears it).
    bool debugModel = false;
    // A request to log the render-target pool's use (cleared by whoever answers it).
    bool printRenderTargets = false;
};

gfxRenderSwitches& gfxRender_GetSwitches();
