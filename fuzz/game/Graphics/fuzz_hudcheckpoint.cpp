// Reads each input as the HUD's checkpoint records (health bars, markers, objective timer) into
// a HUD holding those three elements. A refused record leaves elements that still write; a record
// that reads writes back bytes that a fresh HUD reads whole and writes back the same again.

#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Quiet(int32_t, const char*, const char*, int32_t) {}

void MakeHud()
{
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    hud->AddElementOf<gfxObjectiveHealthBars>("ObjectiveHealthBars");
    hud->AddElementOf<gfxObjectiveMarkers>("ObjectiveMarkers");
    hud->AddElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer");
}

std::vector<uint8_t> Write()
{
    utlSerialSizer sizer;
    gfxHUD_SerialiseCheckpoint(sizer);
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    if (!gfxHUD_SerialiseCheckpoint(saver) || saver.HasFailed() || saver.GetUsed() != bytes.size())
        std::abort();
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    crLog_SetForwardHook(Quiet);
    MakeHud();
    utlSerialLoader loader(data, uint32_t(size));
    if (!gfxHUD_SerialiseCheckpoint(loader))
    {
        Write();
        gfxHUDManager::DestroyInstance();
        return 0;
    }
    // A record that reads may hold bytes the elements normalise (flags, labels cut at a zero):
    // what they write is the fixed point.
    const std::vector<uint8_t> written = Write();
    gfxHUDManager::DestroyInstance();
    MakeHud();
    utlSerialLoader second(written.data(), uint32_t(written.size()));
    if (!gfxHUD_SerialiseCheckpoint(second) || second.GetUsed() != written.size() || Write() != written)
        std::abort();
    gfxHUDManager::DestroyInstance();
    return 0;
}
