#pragma once
// "Scratch Pad": a drawing surface any game code writes to while the page is open (text lines,
// world labels, lines, arrows, boxes; DevSupport/Messages/DS_ScratchPad.h), emptied at every
// simulation step. It also picks the entity under the mouse and, in mode 1, lists the selected
// complex AI aircraft's priorities and their entity lists.
// Each list holds at most the list limit per step ("-scratchpadlimit <n>", 1 to 1000000, 4096 by
// default);
// further calls are dropped and counted.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"
#include "Maths/MA_Vector.h"

class twDebugControlButton;

class dpScratchPad : public twDebugPage
{
public:
    static constexpr uint32_t kDefaultListLimit = 4096;
    static constexpr uint32_t kMaxListLimit = 1000000;

    struct Segment
    {
        maVector4D colour;
        maVector3D start, end;
    };
    struct Box
    {
        maVector3D centre;
        float halfSize;
        maVector4D colour;
    };
    struct Label
    {
        maVector3D point;
        std::string text;
    };

    dpScratchPad();
    ~dpScratchPad() override;

    // The one scratch pad of the process (null without one).
    static dpScratchPad* GetInstance() { return s_instance; }

    void Render() override;
    void Update(float dt) override;
    void UpdateSimulation(bool simulating) override;
    void OnActivate() override;

    void AddText(const char* text);
    void AddLabel(const maVector3D& point, const char* text);
    void AddLine(const maVector3D& start, const maVector3D& end, const maVector4D& colour);
    void AddArrow(const maVector3D& start, const maVector3D& end, const maVector4D& colour);
    void AddBox(const maVector3D& centre, float halfSize, const maVector4D& colour);
    // The entity (none when the index names none) the camera is to follow.
    void SetCameraTarget(int32_t entityIndex);

    // The selection as a left click makes it (-1 clears).
    void Select(int32_t entityIndex) { m_selected = entityIndex; }
    // Appends the selected complex AI aircraft's priority lines (nothing for any other entity).
    void ListPriorities();
    // The text the page prints, top to bottom: the selection line, the text lines, the flak line.
    std::vector<std::string> BuildLines() const;

    // The option's value: a whole number 1 .. kMaxListLimit, anything else the default.
    static uint32_t ParseListLimit(const char* text);
    void SetListLimit(uint32_t limit) { m_listLimit = limit; }
    uint32_t GetListLimit() const { return m_listLimit; }
    uint32_t GetDroppedCount() const { return m_dropped; }
    // 1 lists the selection's priorities, 0 does not ("Switch Mode" alternates them).
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }
    int32_t GetSelected() const { return m_selected; }
    int32_t GetHovered() const { return m_hovered; }
    int32_t GetCameraTarget() const { return m_cameraTarget; }
    twDebugControlButton* GetSwitchModeButton() const { return m_switchMode; }
    const std::vector<std::string>& GetTextLines() const { return m_text; }
    const std::vector<Segment>& GetLines() const { return m_lines; }
    const std::vector<Segment>& GetArrows() const { return m_arrows; }
    const std::vector<Box>& GetBoxes() const { return m_boxes; }
    const std::vector<Label>& GetLabels() const { return m_labels; }

private:
    template <typename T> bool Room(const std::vector<T>& list);
    void PickUnderMouse();

    static dpScratchPad* s_instance;

    std::vector<std::string> m_text;
    std::vector<Segment> m_arrows;
    std::vector<Segment> m_lines;
    std::vector<Box> m_boxes;
    std::vector<Label> m_labels;
    int32_t m_cameraTarget = -1;
    int32_t m_hovered = -1;
    int32_t m_selected = -1;
    int32_t m_mode = 1;
    uint32_t m_listLimit = kDefaultListLimit;
    uint32_t m_dropped = 0;
    twDebugControlButton* m_switchMode;
};
