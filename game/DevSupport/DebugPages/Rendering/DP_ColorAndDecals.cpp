/*
 * Edits the colour scheme of the player's aircraft through four decal buttons and three colour
 * controls. Each control carries a binding of page and index, so one callback per kind of control
 * serves them all. The scheme is looked up again for every action instead of being kept, and
 * changes are applied through the decal services. Activating the page copies the scheme's colours
 * into the controls, while a control's callback carries them the other way.
 */
#include "DevSupport/DebugPages/Rendering/DP_ColorAndDecals.h"

#include "AI/World/AI_EntityManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Tracing/CR_Log.h"

namespace
{
// The texture number last set through this page for each slot, starting at 0. It is not read from
// the aircraft, so the first press asks for texture 1 when there are at least two, whatever the
// slot shows.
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
        // The callback keeps this element's address, so the binding is a member that lives as long
        // as the page and not a local of the loop.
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
        // Continues the buttons' spacing: they sit at 30, 58, 86 and 114, the colours at 142, 170
        // and 198.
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
    // Every step of the chain may come up empty, with -1 standing for no player, and any gap ends
    // in a null scheme that callers must handle.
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
    // Without a scheme the controls keep the colours they already had.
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
    // Tested before anything else because the slot indexes the counter array below.
    if (slot < 0 || slot >= 4)
        return;
    if (scheme == nullptr || services == nullptr)
    {
        crLog_Info("dpColorAndDecals - decal slot %d unchanged: the player's aircraft has no colour scheme\n", int(slot));
        return;
    }
    const int32_t slots = services->GetDecalCount(*scheme);
    const int32_t textures = gfxPlaneColorAndDecals_GetDecalTextureCount();
    // Also keeps the remainder below from dividing by zero when there are no textures.
    if (slots <= slot || textures <= 0)
    {
        crLog_Info("dpColorAndDecals - decal slot %d unchanged (%d slot(s), %d texture(s))\n", int(slot), int(slots),
                   int(textures));
        return;
    }
    // Wraps to the first texture: with 5 textures, 3 becomes 4 and 4 becomes 0. A counter left at
    // 7 by a longer list gives 8 % 5 = 3, so the result is in range even if the count has shrunk.
    s_decalCounters[slot] = (s_decalCounters[slot] + 1) % textures;
    services->SetDecal(*scheme, slot, s_decalCounters[slot]);
    crLog_Info("dpColorAndDecals - decal slot %d: texture %d of %d\n", int(slot), int(s_decalCounters[slot]), int(textures));
}

void dpColorAndDecals::SetColour(int32_t index, uint32_t colour)
{
    gfxPlaneColorScheme* scheme = PlayerScheme();
    gfxSwarmPlaneDecalServices* services = gfxSwarmPlane_GetDecalServices();
    if (index < 0 || index >= 3)
        return;
    if (scheme == nullptr || services == nullptr)
    {
        crLog_Info("dpColorAndDecals - Diffuse Color %d unchanged: the player's aircraft has no colour scheme\n", int(index));
        return;
    }
    const maVector4D floats = twDebugColour_ToFloats(colour);
    // Only red, green and blue are passed on; the control's alpha is dropped.
    services->SetColour(*scheme, index, maVector3D(floats.x, floats.y, floats.z));
    // Read back from the scheme so that the log shows what it now holds, not what was asked for.
    const maVector3D& stored = scheme->GetColor(index);
    crLog_Info("dpColorAndDecals - Diffuse Color %d: %.4f %.4f %.4f\n", int(index), double(stored.x), double(stored.y),
               double(stored.z));
}
