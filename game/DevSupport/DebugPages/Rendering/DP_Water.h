#pragma once
// "Water": the level's ocean colour, the water's scale, strength and animation speed and the ocean
// height, edited live from the current settings; the frame's water map and the reflection heights.
// Nothing is saved.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"
#include "Maths/MA_Vector.h"

class twDebugControlColor;
class twDebugControlFloat;

class dpWater : public twDebugPage
{
public:
    dpWater();

    void Render() override;
    // The base, then every control from the live ocean (the page is made before the level's
    // water: its values at construction are stale).
    void OnActivate() override;

    // What the controls write.
    void SetOceanColour(uint32_t colour);
    // The text lines under the map.
    static std::vector<std::string> BuildLines();

    twDebugControlColor* GetColour() const { return m_colour; }
    twDebugControlFloat* GetScale() const { return m_scale; }
    twDebugControlFloat* GetStrength() const { return m_strength; }
    twDebugControlFloat* GetAnimationSpeed() const { return m_speed; }
    twDebugControlFloat* GetOceanHeight() const { return m_height; }

private:
    static void OnSlider(twDebugControlFloat* control, void* data);

    twDebugControlColor* m_colour;
    twDebugControlFloat* m_scale;
    twDebugControlFloat* m_strength;
    twDebugControlFloat* m_speed;
    twDebugControlFloat* m_height;
};
