#pragma once
// "Cityscape Debug Page": picks one building placement of the level's city with the mouse,
// damages, razes or resets it through a right-click menu, forces every placement into one damage
// state, switches the city's debug drawing and shadow features, tunes the city's and the cascaded
// shadow maps' shadow settings and shows their statistics. Without a city it holds one label.

#include <cstdint>
#include <string>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlButton;
class twDebugControlFloat;
class twDebugControlRadioButton;
class twDebugControlTextLabel;

class dpCityScape : public twDebugPage
{
public:
    static constexpr float kPickLength = 800.0f;

    enum MenuEntry : int32_t
    {
        Menu_MinorDamage = 0,
        Menu_MajorDamage = 1,
        Menu_Raze = 2,
        Menu_Reset = 3,
    };

    // The level's city (the game's cityscape), or none.
    dpCityScape();
    // Over the given city (null: no city).
    explicit dpCityScape(slCityScape* cityscape);
    ~dpCityScape() override;

    void Update(float dt) override;
    void Render() override;
    void RenderAlways() override;

    // The segment from the origin 800 units along the direction against the city: a hit selects
    // its placement, a miss keeps the selection. True on a hit.
    bool Pick(const maVector3D& origin, const maVector3D& direction);
    // The right button's menu at the point; nothing without a selection.
    void OpenMenu(const maVector2D& point);
    // A menu entry by its text, acting on the selection (nothing without one).
    void ChooseMenuEntry(const char* text);
    // The "Force All Undamaged" button's press: the next forced state of every placement.
    void PressForceAll();

    // The refreshed text lines (the three city statistics, "Stats", "Stats2", four "Stats3").
    void RefreshStatistics();
    // The page's own text lines, as Render prints them (memory and counts, then the selection's).
    std::vector<std::string> BuildLines() const;
    // The four shadow splits' rectangles of the 512 x 512 square at the screen's top, split
    // order: x, y, width, height (empty without shadow maps).
    static std::vector<maVector4D> BuildSplitRectangles(const float extents[4][6]);

    slCityScape* GetCityScape() const { return m_cityscape; }
    bool HasSelection() const { return m_selected != 0; }
    slCityScapePlacementId GetSelection() const { return m_selection; }
    const maVector3D& GetHitPoint() const { return m_hitPoint; }
    bool IsMenuOpen() const { return m_menu.IsOpen(); }
    const twDebugPopupList& GetMenu() const { return m_menu; }
    twDebugControlButton* GetForceAllButton() const { return m_forceAll; }
    twDebugControlRadioButton* GetCollisionSwitch() const { return m_collisionSwitch; }
    twDebugControlRadioButton* GetGridSwitch() const { return m_gridSwitch; }
    // The statistics lines in order: city, jobs, shadow levels, "Stats", "Stats2", "Stats3" x 4.
    const std::vector<twDebugControlButton*>& GetTextLines() const { return m_textLines; }
    twDebugControlFloat* GetLodCoverageSlider() const { return m_lodCoverage; }

    // The "Force All Undamaged" cycle (-1 at start-up; it outlives the page).
    static int32_t GetForceCycle();
    static void SetForceCycle(int32_t value);

private:
    // The menu choice just made and the selected placement as it left it, logged.
    void LogPlacement(const char* choice, const slCityScapePlacement& placement) const;
    void Build();
    static void OnMenu(const char* text);

    slCityScape* m_cityscape;
    uint8_t m_selected = 0;
    slCityScapePlacementId m_selection;
    maVector3D m_rayStart = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_rayEnd = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_hitPoint = maVector3D(0.0f, 0.0f, 0.0f);
    twDebugPopupList m_menu;
    twDebugControlRadioButton* m_collisionSwitch = nullptr;
    twDebugControlRadioButton* m_gridSwitch = nullptr;
    twDebugControlButton* m_forceAll = nullptr;
    twDebugControlFloat* m_lodCoverage = nullptr;
    std::vector<twDebugControlButton*> m_textLines;
};
