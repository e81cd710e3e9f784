#pragma once
// "Bomb Camera Tweaker": live edits of the bomb camera's field of view, pivot and offset and of
// the "BombIndicator" HUD element's sight settings, with the player's altitude and speed; the save
// writes the camera database folder. Opening it switches to the bomb camera and shows the bomb
// sight's HUD group; closing switches back to the follow camera.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

struct gfxBombingCameraAttributes;
class gfxHUDElement;
class twDebugControlFloat;

class dpBombCamTweaker : public twDebugPage
{
public:
    static constexpr int32_t kBombSlot = 14;
    static constexpr int32_t kFollowSlot = 2;
    static constexpr int32_t kSightGroup = 5;

    // The element is the HUD's "BombIndicator" when the page is built (none: its controls edit
    // nothing until an opening finds one); the attributes are the bomb camera's (null: the
    // camera's).
    explicit dpBombCamTweaker(gfxBombingCameraAttributes* attributes = nullptr);

    void Update(float dt) override { (void)dt; }
    void Render() override;
    void OnActivate() override;
    void OnDeactivate() override;

    bool Save();
    const gfxHUDElement* GetElement() const { return m_element; }
    // The slider of the label; null when none.
    twDebugControlFloat* FindSlider(const char* label) const;

private:
    struct Binding
    {
        dpBombCamTweaker* page;
        int32_t index;  // the element's float
    };

    gfxHUDElement* m_element = nullptr;
    std::vector<twDebugControlFloat*> m_sliders;
    std::vector<Binding> m_bindings;
};
