/*
 * Holds the state the cloud code shares: the one active population, control flags, frame counts,
 * the particle declaration and an optional occlusion query. Activating a population creates its
 * device resources and loads the shaders, and deactivating undoes this, so at most one is live at
 * a time. Line queries go to that population or to the installed callback, and slClouds_DrawCloud
 * draws a cloud's particle groups under its world matrix, culling them in one pass only.
 */
#include "SL_Clouds.h"

#include <algorithm>
#include <cstdio>

#include "InPlaceData/CR_InPlaceData.h"
#include "PM_Viewport.h"
#include "SL_Cloud.h"
#include "SL_CloudManager.h"
#include "SL_CloudParticleGroup.h"
#include "SL_CloudsPopulation.h"
#include "Tracing/CR_Log.h"

uint32_t slClouds_ControlFlags = slCloudsControl_UpdateImpostors | slCloudsControl_QueueImpostors |
                                 slCloudsControl_QueueClouds;
slCloudsFrameStats slClouds_FrameStats = {};
bool slClouds_ForceRegeneration = false;
float slClouds_DrawDistanceFactor = 1.0f;
int32_t slClouds_PopulationVariant = 0;
int32_t slClouds_RenderPhaseIndex = 1;

namespace
{
// Not owned: deactivating releases its device resources but does not free it. A population must be
// deactivated before its memory goes, or the queries below would follow a dead pointer.
slCloudsPopulation* s_cloudsCurrent = nullptr;
pmVertexDecl* s_cloudsParticleDecl = nullptr;
int32_t s_cloudsImpostorIds = 0;
// This and the cull counts only add up; nothing resets them, so a figure for one frame is the
// difference of two readings.
uint32_t s_cloudsFullDraws = 0;
slCloudsCullCounts s_cloudsCullCounts = {};
slCloudsOcclusionQuery s_cloudsOcclusionQuery = nullptr;
void* s_cloudsOcclusionUser = nullptr;

const uint32_t k_cloudsTileColours[9] = {0xffffffffu, 0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffff00ffu,
                                         0x00ffffffu, 0xff00ffffu, 0x004010ffu, 0x401000ffu};
}  // namespace

// Clears the two queue counts of the current slot only; the other four slots keep their figures.
void slClouds_BeginFrameStats()
{
    const uint32_t ring = slClouds_FrameStats.ring % 5;
    slClouds_FrameStats.impostorsQueued[ring] = 0;
    slClouds_FrameStats.cloudsQueued[ring] = 0;
}

void slClouds_AdvanceFrameStats()
{
    slClouds_FrameStats.ring = (slClouds_FrameStats.ring + 1) % 5;
}

// Returns what snprintf does: the length the full text needs, so a result of size or more means it
// was cut short.
int slClouds_FormatFrameStats(char* text, size_t size)
{
    const uint32_t ring = slClouds_FrameStats.ring % 5;
    return std::snprintf(text, size, "Clouds-stats: upd_imp:%i, rend_imp:%i, rend_clouds:%i",
                         int(slClouds_FrameStats.impostorsRendered[ring]), int(slClouds_FrameStats.impostorsQueued[ring]),
                         int(slClouds_FrameStats.cloudsQueued[ring]));
}

// Modes 1 and 2 change selected flags, 3 and 4 toggle one, and 5 replaces the whole word, which
// drops both debug drawings. Modes 3 and 4 return the bit they toggled whether it is now on or
// off; an unknown mode changes nothing and returns mode - 1.
int32_t slClouds_SetDebugMode(int32_t mode)
{
    uint32_t& flags = slClouds_ControlFlags;
    switch (mode)
    {
    case 1:  // clouds only
        flags = (flags & ~uint32_t(slCloudsControl_QueueImpostors)) | slCloudsControl_DrawAllInFull |
                slCloudsControl_QueueClouds;
        return 0;
    case 2:  // impostors only
        flags = (flags & ~uint32_t(slCloudsControl_DrawAllInFull | slCloudsControl_QueueClouds)) |
                slCloudsControl_UpdateImpostors | slCloudsControl_QueueImpostors;
        return 1;
    case 3:
        flags ^= slCloudsControl_DrawVolumeBoxes;
        return slCloudsControl_DrawVolumeBoxes;
    case 4:
        flags ^= slCloudsControl_DrawImpostorFrames;
        return slCloudsControl_DrawImpostorFrames;
    case 5:  // reset event
        flags = slCloudsControl_UpdateImpostors | slCloudsControl_QueueImpostors | slCloudsControl_QueueClouds |
                slCloudsControl_RerenderOnce;
        return 4;
    default:
        return mode - 1;
    }
}

uint32_t slClouds_GetTileDebugColour(int32_t tile)
{
    return tile >= 0 && tile < 9 ? k_cloudsTileColours[tile] : k_cloudsTileColours[0];
}

// Hands out blocks of nine consecutive ids: the first call returns 1 for 1 to 9, the next 10 for
// 10 to 18.
int32_t slClouds_TakeImpostorIds()
{
    const int32_t first = s_cloudsImpostorIds + 1;
    s_cloudsImpostorIds += 9;
    return first;
}

void slClouds_SetParticleDecl(pmVertexDecl* decl)
{
    s_cloudsParticleDecl = decl;
}

pmVertexDecl* slClouds_GetParticleDecl()
{
    return s_cloudsParticleDecl;
}

void slClouds_ActivatePopulation(slCloudsPopulation* population)
{
    if (s_cloudsCurrent == population)
        return;
    // The old population goes first, because deactivating also releases the textures and sprite
    // shaders that the new one is about to load. Passing null therefore just deactivates.
    slClouds_DeactivatePopulation();
    s_cloudsCurrent = population;
    if (population == nullptr)
        return;
    population->CreateDeviceResources();
    slClouds_RegisterShaderSymbols();
    slClouds_LoadSpriteShaders();
    const float* light = slClouds_GetModuleState().lightDirection;
    // Needs the symbols registered above. The direction is sent here once per activation, so a
    // later change of the module state does not reach the shader through this function.
    pmShaderSymbolId_SetVector3D(slClouds_GetSymbolId(slCloudsSymbol_LightDirection0), light[0], light[1], light[2]);
}

void slClouds_DeactivatePopulation()
{
    if (s_cloudsCurrent == nullptr)
        return;
    s_cloudsCurrent->ReleaseDeviceResources();
    s_cloudsCurrent = nullptr;
    slClouds_ReleaseTextures();
    // The symbol id is negative until the symbols are registered, hence the test before the array
    // is emptied.
    slClouds_ReleaseSpriteShaders();
    if (slClouds_GetSymbolId(slCloudsSymbol_SunGrad) >= 0)
        pmShaderSymbolId_SetVector4DArraySize(slClouds_GetSymbolId(slCloudsSymbol_SunGrad), 0);
}

slCloudsPopulation* slClouds_GetPopulation()
{
    return s_cloudsCurrent;
}

// Returns the resolved root itself, not a copy, and does not activate it. Validation comes second
// because it works on the resolved object; either failure gives null.
slCloudsPopulation* slClouds_ResolvePopulationImage(void* image, size_t size)
{
    void* root = crInPlaceDataBuilder::Resolve(image, size);
    if (root == nullptr)
    {
        crLog_Error("slClouds: the cloud population image could not be resolved\n");
        return nullptr;
    }
    slCloudsPopulation* population = static_cast<slCloudsPopulation*>(root);
    if (!slCloudsPopulation::ValidateImage(population, image, size))
        return nullptr;
    return population;
}

void slClouds_SetOcclusionQuery(slCloudsOcclusionQuery query, void* user)
{
    s_cloudsOcclusionQuery = query;
    // Removing the query also drops the user pointer, so none is kept without its callback.
    s_cloudsOcclusionUser = query != nullptr ? user : nullptr;
}

bool slClouds_HasClouds()
{
    return s_cloudsOcclusionQuery != nullptr || s_cloudsCurrent != nullptr;
}

// An installed query replaces the population's answer altogether; with neither, the line counts as
// clear. slClouds_CountVolumesCrossed never asks the query.
float slClouds_GetOcclusion(const maVector3D& from, const maVector3D& to)
{
    if (s_cloudsOcclusionQuery != nullptr)
        return s_cloudsOcclusionQuery(from, to, s_cloudsOcclusionUser);
    return s_cloudsCurrent != nullptr ? s_cloudsCurrent->OpacityThroughLine(from, to) : 0.0f;
}

int32_t slClouds_CountVolumesCrossed(const maVector3D& from, const maVector3D& to)
{
    return s_cloudsCurrent != nullptr ? s_cloudsCurrent->CountVolumesCrossed(from, to) : 0;
}

// Particles are culled only in pass 1, and only when viewPlanes is given, which must then point at
// six planes, and the puff placement is known. Otherwise every group is drawn whole. A null cloud
// returns before the matrix push, so pushes and pops stay paired.
void slClouds_DrawCloud(const slCloud* cloud, int32_t pass, const maPlane* viewPlanes)
{
    if (cloud == nullptr)
        return;
    ++s_cloudsFullDraws;
    slClouds_SetPassState(pass);
    // The groups' particles lie in the cloud's space: the cloud stands where its world matrix says
    // (a tiled population moves it with the camera).
    pmMatrixStack_PushPostMultiplyMatrix(cloud->GetWorldTransform());
    slCloudsModuleState& m = slClouds_GetModuleState();
    // A reference into the module state: the 1 set for pass 2 has to be in place before the shader
    // constants are set, and it goes back to 0 after the last group so that later draws do not
    // inherit it.
    float& fadeFix = m.impostorFadeFix;
    if (pass == 2)
        fadeFix = 1.0f;
    slCloudParticleCull cull;
    const bool culled = pass == 1 && viewPlanes != nullptr &&
                        slClouds_GetPassPuffPlacement(&cull.centreScale, &cull.cornerScale);
    if (culled)
    {
        for (int i = 0; i < 6; ++i)
            cull.planes[i] = viewPlanes[i];
        cull.eye = maVector3D(m.cameraPosition[0], m.cameraPosition[1], m.cameraPosition[2]);
        // The shader's fade reaches zero at the range when its slope is positive and nothing
        // holds it up.
        cull.fadeRange = m.rangeConstant[1] > 0.0f && fadeFix == 0.0f ? m.rangeConstant[0] : 0.0f;
    }
    for (uint32_t g = 0; g < cloud->GetGroupCount(); ++g)
        if (const slCloudParticleGroup* group = cloud->GetGroup(g))
        {
            slClouds_SetShaderConstants();
            if (!culled)
            {
                group->Draw();
                continue;
            }
            const uint32_t sent = group->Draw(cull);
            s_cloudsCullCounts.sent += sent;
            // The minimum keeps the unsigned subtraction from wrapping: 60 sent of 100 leaves 40,
            // and a count above the group's own would leave 0. Groups drawn whole without culling
            // are not counted here.
            s_cloudsCullCounts.left += group->GetParticleCount() - std::min(sent, group->GetParticleCount());
        }
    fadeFix = 0.0f;
    pmMatrixStack_PopMatrix();
}

slCloudsCullCounts slClouds_GetCullCounts()
{
    return s_cloudsCullCounts;
}

uint32_t slClouds_GetFullCloudDraws()
{
    return s_cloudsFullDraws;
}

void slClouds_DrawCloudBounds(const slCloud* cloud, uint32_t colour)
{
    if (cloud != nullptr)
        cloud->DrawVolumes(colour);
}
