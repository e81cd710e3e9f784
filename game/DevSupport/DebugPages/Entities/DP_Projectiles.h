#pragma once
// "Projectiles": while its button is on, every projectile in use is labelled with its pool slot
// and the slots in use are counted.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlRadioButton;
class wsProjectilePool;

class dpProjectiles : public twDebugPage
{
public:
    dpProjectiles();

    void RenderAlways() override;

    // The pool's slots in use, by pool index (none without a pool).
    static std::vector<int32_t> ActiveSlots(const wsProjectilePool* pool);
    twDebugControlRadioButton* GetRenderSwitch() const { return m_render; }

private:
    twDebugControlRadioButton* m_render;
};
