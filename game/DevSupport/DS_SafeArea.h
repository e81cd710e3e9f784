#pragma once
// A translucent red frame over the screen's border outside the title-safe area, drawn after every
// screen of the frame while the game state's "EnableVisibleUnsafeArea" is on (never while the debug
// page overlay is shown).

#include <cstdint>

#include "Utility/CR_Singleton.h"

class dsSafeArea : public crSingleton<dsSafeArea>
{
public:
    static constexpr float kBand = 0.075f;           // the HUD's safe-area margin
    static constexpr uint32_t kColour = 0xFF00002Fu;  // 0xRRGGBBAA

    dsSafeArea() = default;
    ~dsSafeArea() override = default;

    virtual void Update(float dt) { (void)dt; }
    // Four bands that never overlap: the side bands stop at the top and bottom ones.
    virtual void Render();

private:
    [[maybe_unused]] uint8_t m_enabled = 1;
};
