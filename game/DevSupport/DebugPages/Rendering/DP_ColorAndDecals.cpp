#include "DevSupport/DebugPages/Rendering/DP_ColorAndDecals.h"

#include "AI/World/AI_EntityManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"

namespace
{
int32_t s_decalCounters[4] = {};
gfxPlaneColorScheme* s_schemeOverride = nullptr;
}  // namespace

int32_t dpColorAndDecals::GetDecalCounter(int32_t slot) { return slot >= 0 && slot < 4 ? s_decalCounters[slot] : 0; }

void dpColorAndDecals::ResetDecalCounters()
{
    for (int32_t& counter : s_decalCounters)
        counter = 0;
}

void dpColorAndDecals::SetSchemeOverride(gfxPlaneColorScheme* scheme) { s_schemeOverride = scheme; }

dpColorAndDecals::dpColorAndDecals() : twDebugPage("Color And Decals Information", "Tarnwing", twDebugPage::kInputFlag)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        m_decals[i] = new twDebugControlButton(twDebug_Format("Next Decal %d", i).c_str());
        m_decals[i]->SetPosition({64.0f, 30.0f + 28.0f * float(i)});
        m_decalBindings[i] = {this, i};
        m_decals[i]->SetCallback(
            [](void* data) {
                const Binding* binding = static_cast<const Binding*>(data);
                binding->page->NextDecal(binding->index);
            },
            &m_decalBindings[i]);
        AddControl(m_decals[i]);
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        m_colours[i] = new twDebugControlColor(twDebug_Format("Diffuse Color %d", i).c_str());
        m_colours[i]->SetPosition({64.0f, 142.0f + 28.0f * float(i)});
        m_colourBindings[i] = {this, i};
        m_colours[i]->SetCallback(
            [](twDebugControlColor* control, void* data) {
                const Binding* binding = static_cast<const Binding*>(data);
                binding->page->SetColour(binding->index, control->GetColor());
            },
            &m_colourBindings[i]);
        AddControl(m_colours[i]);
    }
}

gfxPlaneColorScheme* dpColorAndDecals::PlayerScheme()
{
    if (s_schemeOverride != nullptr)
        return s_schemeOverride;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const int32_t player = manager != nullptr ? manager->GetPlayerEntityId() : -1;
    gfxSwarmInstance* instance = player >= 0 ? gfxSwarmInstance_FindForEntity(player) : nullptr;
    gfxSwarmPlaneInstance* plane = instance != nullptr ? instance->AsPlane() : nullptr;
    return plane != nullptr ? plane->GetColorScheme() : nullptr;
}

void dpColorAndDecals::OnActivate()
{
    twDebugPage::OnActivate();
    const gfxPlaneColorScheme* scheme = PlayerScheme();
    if (scheme == nullptr)
        return;
    for (int32_t i = 0; i < 3; ++i)
    {
        const maVector3D& colour = scheme->GetColor(i);
        m_colours[i]->SetColor(twDebugColour_FromFloats(maVector4D(colour.x, colour.y, colour.z, 1.0f)));
    }
}

void dpColorAndDecals::NextDecal(int32_t slot)
{
    gfxPlaneColorScheme* scheme = PlayerScheme();
    gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices();
    if (scheme == nullptr || services == nullptr || slot < 0 || slot >= 4 || services->GetDecalCount(*scheme) <= slot)
        return;
    const int32_t textures = gfxPlaneColorAndDecals_GetDecalTextureCount();
    if (textures <= 0)
        return;
    s_decalCounters[slot] = (s_decalCounters[slot] + 1) % textures;
    services->SetDecal(*scheme, slot, s_decalCounters[slot]);
}

void dpColorAndDecals::SetColour(int32_t index, uint32_t colour)
{
    gfxPlaneColorScheme* scheme = PlayerScheme();
    gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices();
    if (scheme == nullptr || services == nullptr || index < 0 || index >= 3)
        return;
    const maVector4D floats = twDebugColour_ToFloats(colour);
    services->SetColour(*scheme, index, maVector3D(floats.x, floats.y, floats.z));
}
