#pragma once
// Least form of the hand-held camera: its modes by name ("Default" and "AceKill" always exist;
// others can be added), the current mode and one remembered previous mode. Selecting a mode
// restarts its motion (counted); the camera does not move yet.

#include <cstdint>
#include <string>

struct gfxHandyCamMode
{
    std::string name;
};

struct gfxHandyCamState
{
    const gfxHandyCamMode* current = nullptr;
    const gfxHandyCamMode* previous = nullptr;
    int32_t restarts = 0;
};

// Null for an unknown name (the comparison ignores case).
const gfxHandyCamMode* gfxHandyCam_FindMode(const char* name);
const gfxHandyCamMode* gfxHandyCam_AddMode(const char* name);
// Remembers the current mode and switches to the given one (null is ignored).
void gfxHandyCam_SetMode(const gfxHandyCamMode* mode);
// The same by name; false (nothing changes) for an unknown name.
bool gfxHandyCam_SetModeByName(const char* name);
// Back to the remembered mode (one level: popping twice selects it twice).
void gfxHandyCam_PopMode();
// The current mode's name ("Default" at first).
const char* gfxHandyCam_GetModeName();
gfxHandyCamState& gfxHandyCam_GetState();
// Back to "Default" with no remembered mode; the added modes stay.
void gfxHandyCam_Reset();
