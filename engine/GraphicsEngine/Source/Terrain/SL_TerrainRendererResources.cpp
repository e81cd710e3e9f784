// The terrain shader's variants: their names, which of them are valid, and the small source
// files that select each one from the uber-shader.
#include "SL_TerrainRenderer.h"

#include "QVServe/QV_IPCClient.h"
#include "Tracing/CR_Log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// One row per flag bit: define is the macro written into the shader file, set and clear are the
// name parts used when the bit is on or off, and needs is a mask of the other flags that must be
// on with it. An empty part adds nothing to the name.
struct slTrrFlagText
{
    const char* define;
    const char* set;
    const char* clear;
    uint32_t needs;
};

// Rows are looked up by bit number, so their order has to follow the flag bits; a row moved on its
// own would change both names and macros.
constexpr slTrrFlagText s_slTrrFlags[slTerrainRendererResources::RenderFlag_Count] = {
    {"RenderFlag_Morph", "Morph", "Static", 0},
    {"RenderFlag_Textured", "", "Untextured", 0},
    {"RenderFlag_Clipmap", "Clipmap", "", slTerrainRendererResources::RenderFlag_Textured},
    {"RenderFlag_Shadow2", "Shadow2", "", slTerrainRendererResources::RenderFlag_Textured},
    {"RenderFlag_Deferred", "Deferred", "", 0},
};

// Waits for the asset server to finish with the written files, when one is connected.
void slTrr_WaitForAssetServer()
{
    qvIPCClient* client = qvIPCClient_GetInstance();
    if (client == nullptr || !client->IsConnected())
        return;
    // There is no time limit: the loop ends when the server is ready or the connection drops. The
    // message appears at once and then after every 100 sleeps of 100 ms, about ten seconds.
    for (uint32_t sleeps = 0; client->IsConnected() && !client->IsReady(); ++sleeps)
    {
        if (sleeps % 100 == 0)
            crLog_Info("Waiting for QVServe...");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
}  // namespace

const char* slTerrainRendererResources::GetFlagSetText(uint32_t bit)
{
    return bit < RenderFlag_Count ? s_slTrrFlags[bit].set : "";
}

const char* slTerrainRendererResources::GetFlagClearText(uint32_t bit)
{
    return bit < RenderFlag_Count ? s_slTrrFlags[bit].clear : "";
}

const char* slTerrainRendererResources::GetFlagDefine(uint32_t bit)
{
    return bit < RenderFlag_Count ? s_slTrrFlags[bit].define : "";
}

bool slTerrainRendererResources::AreFlagRequirementsMet(uint32_t bit, uint32_t flags)
{
    return bit < RenderFlag_Count && (flags & s_slTrrFlags[bit].needs) == s_slTrrFlags[bit].needs;
}

bool slTerrainRendererResources::IsValidVariant(uint32_t flags, uint32_t areaLights)
{
    for (uint32_t bit = 0; bit < RenderFlag_Count; ++bit)
        if ((flags & (1u << bit)) != 0 && !AreFlagRequirementsMet(bit, flags))
            return false;
    // Area lights need the textured flag and cannot go with the deferred one.
    if (areaLights > 0 && ((flags & RenderFlag_Textured) == 0 || (flags & RenderFlag_Deferred) != 0))
        return false;
    return true;
}

// Joins one part per bit in bit order, then the light count: flags 6 (bits 1 and 2) with two area
// lights give "StaticClipmap2ALight". The result says whether the textured flag is on, not whether
// the name fitted; a short buffer gets a cut but terminated name.
bool slTerrainRendererResources::GetVariantName(uint32_t flags, uint32_t areaLights, char* name, size_t size)
{
    std::string text;
    for (uint32_t bit = 0; bit < RenderFlag_Count; ++bit)
        text += (flags & (1u << bit)) != 0 ? GetFlagSetText(bit) : GetFlagClearText(bit);
    if (areaLights > 0)
        text += std::to_string(areaLights) + "ALight";
    if (name != nullptr && size > 0)
        std::snprintf(name, size, "%s", text.c_str());
    return (flags & RenderFlag_Textured) != 0;
}

uint32_t slTerrainRendererResources::WriteShaderVariants(const char* path)
{
    uint32_t written = 0;
    // Tries 3 light counts with 32 flag masks, 96 pairs in all. 32 covers five flag bits, so a
    // further flag would need a higher bound.
    for (uint32_t areaLights = 0; areaLights <= 2; ++areaLights)
        for (uint32_t flags = 0; flags < 32; ++flags)
        {
            if (!IsValidVariant(flags, areaLights))
                continue;
            char variant[64];
            GetVariantName(flags, areaLights, variant, sizeof(variant));
            char fileName[128];
            std::snprintf(fileName, sizeof(fileName), "%s/%s.cgfx", path != nullptr ? path : ".", variant);
            std::FILE* file = std::fopen(fileName, "w");
            if (file == nullptr)
            {
                crLog_Error("slTerrainRendererResources::WriteShaderVariants() failed to open file \"%s\" for writing.",
                            fileName);
                // A file that cannot be opened is skipped and the others are still written, so the
                // returned count falls short.
                continue;
            }
            std::fprintf(file, "/* File generated automagically on Sep 11 2009 by "
                               "slTerrainRendererResources::WriteShaderVariants() */\n");
            std::fprintf(file, "/* Start game with --makeTerrainShaders <path> to regenerate. */\n");
            for (uint32_t bit = 0; bit < RenderFlag_Count; ++bit)
                if ((flags & (1u << bit)) != 0)
                    std::fprintf(file, "#define %s\n", GetFlagDefine(bit));
            if (areaLights > 0)
                std::fprintf(file, "#define RenderFlag_%dAreaLight\n", int(areaLights));
            std::fprintf(file, "#include \"TerrainUbershader.cgfxh\"\n");
            std::fflush(file);
            // Counts the file only when its close succeeds.
            written += std::fclose(file) == 0 ? 1u : 0u;
        }
    slTrr_WaitForAssetServer();
    return written;
}
