/*
 * Labels the active projectiles in the world and prints how many there are while the switch is on.
 * RenderAlways gathers the active slots once and uses that list for both the labels and the count,
 * so the two agree within a frame.
 */
#include "DevSupport/DebugPages/Entities/DP_Projectiles.h"

#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

dpProjectiles::dpProjectiles() : twDebugPage("Projectiles", "Tarnwing", twDebugPage::kInputFlag)
{
    m_render = new twDebugControlRadioButton("Render Bullets", "Don't Render Bullets", false);
    m_render->SetPosition({50.0f, 85.0f});
    AddControl(m_render);
}

std::vector<int32_t> dpProjectiles::ActiveSlots(const wsProjectilePool* pool)
{
    std::vector<int32_t> slots;
    if (pool == nullptr)
        return slots;
    for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
        if (pool->IsActive(slot))
            slots.push_back(slot);
    return slots;
}

void dpProjectiles::RenderAlways()
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    if (!m_render->GetState() || weapons == nullptr)
        return;
    const wsProjectilePool* pool = weapons->GetProjectilePool();
    // A null pool gives an empty list, so the loop below never touches the pool and the count
    // reads 0.
    const std::vector<int32_t> slots = ActiveSlots(pool);
    for (int32_t slot : slots)
    {
        const maVector3D& at = pool->GetProjectile(slot)->position;
        // The label is placed 1 unit higher on y than the projectile, which keeps the text off it.
        twDebugPage_PrintAtWorld(maVector3D(at.x, at.y + 1.0f, at.z), maVector2D(0.0f, 0.0f), twDebugColour_White, "[%d]", slot);
    }
    twDebug_PrintText(twDebug_Format("Projectiles Allocated %zu", slots.size()).c_str(), 64.0f, 146.0f, 0.6f,
                      twDebugColour_Orange);
}
