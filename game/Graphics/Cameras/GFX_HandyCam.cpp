/*
 * Keeps the list of hand-held camera modes and one shared state that points into it, both created
 * on first use. Lookups return addresses of list entries and the state stores those same
 * addresses, so an entry must stay in place once added. Selecting or popping a mode raises the
 * restart count.
 */
#include "Graphics/Cameras/GFX_HandyCam.h"

#include <cstring>
#include <deque>
#include <strings.h>

#include "Memory/MEM_PoolTable.h"

namespace
{
// Stable addresses: modes are only ever appended. The list outlives every pool but the root
// one (its first use may be a script's call, in the Lua pool).
std::deque<gfxHandyCamMode>& Modes()
{
    // This scope covers the first construction alone; later additions open their own.
    static std::deque<gfxHandyCamMode> modes = [] {
        const memRootPoolScope root;
        return std::deque<gfxHandyCamMode>{{"Default"}, {"AceKill"}};
    }();
    return modes;
}

gfxHandyCamState& State()
{
    static gfxHandyCamState state = {&Modes().front(), nullptr, 0};
    return state;
}
} // namespace

const gfxHandyCamMode* gfxHandyCam_FindMode(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const gfxHandyCamMode& mode : Modes())
        if (strcasecmp(mode.name.c_str(), name) == 0)
            return &mode;
    return nullptr;
}

const gfxHandyCamMode* gfxHandyCam_AddMode(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // A name differing only in case, such as "acekill", yields the existing "AceKill" entry
    // instead of a second one.
    if (const gfxHandyCamMode* existing = gfxHandyCam_FindMode(name))
        return existing;
    // Both the list's growth and the copied name allocate here, and they must outlast the caller's
    // pool.
    const memRootPoolScope root;
    Modes().push_back({name});
    return &Modes().back();
}

void gfxHandyCam_SetMode(const gfxHandyCamMode* mode)
{
    if (mode == nullptr)
        return;
    gfxHandyCamState& state = State();
    state.previous = state.current;
    state.current = mode;
    ++state.restarts;
}

bool gfxHandyCam_SetModeByName(const char* name)
{
    const gfxHandyCamMode* mode = gfxHandyCam_FindMode(name);
    if (mode == nullptr)
        return false;
    gfxHandyCam_SetMode(mode);
    return true;
}

void gfxHandyCam_PopMode()
{
    gfxHandyCamState& state = State();
    // With nothing remembered the mode stays, yet a restart is still counted.
    if (state.previous != nullptr)
        state.current = state.previous;
    ++state.restarts;
}

const char* gfxHandyCam_GetModeName()
{
    const gfxHandyCamMode* mode = State().current;
    return mode != nullptr ? mode->name.c_str() : "Default";
}

gfxHandyCamState& gfxHandyCam_GetState()
{
    return State();
}

void gfxHandyCam_Reset()
{
    State() = {&Modes().front(), nullptr, 0};
}
