#pragma once
// The frame-command executor: each command of a timeline calls the operation that matches it
// (place, replace, move, remove, show frame, end, background colour, frame label). It is also the
// action context of a frame: a queue of at most 32 actions run after the commands.

#include "QLN_RenderParameters.h"

#include <cstdint>

class pdrOperand;
class qlnAnimation;
class qlnClipActionList;

class qlnOperand
{
public:
    typedef void (*ActionFunction)(qlnOperand& context, void* data);
    static constexpr uint32_t MaxActions = 32;

    virtual ~qlnOperand() = default;

    // The animation whose character ids the commands use.
    virtual qlnAnimation* GetAnimation() = 0;
    // name: null when the command's name is empty.
    virtual void PlaceShape(uint32_t characterId, uint32_t depth, const qlnRenderParameters& placement,
                            const char* name) = 0;
    virtual void PlaceClipShape(uint32_t characterId, uint32_t depth, uint32_t clipDepth,
                                const qlnRenderParameters& placement, const char* name);
    virtual void SetClipActions(uint32_t depth, const qlnClipActionList* actions);
    virtual void ReplaceShape(uint32_t characterId, uint32_t depth, bool takePlacement,
                              const qlnRenderParameters& placement, const char* name);
    virtual void ReplaceClipShape(uint32_t characterId, uint32_t depth, uint32_t clipDepth, bool takePlacement,
                                  const qlnRenderParameters& placement, const char* name);
    virtual void MoveShape(uint32_t depth, const qlnRenderParameters& placement) = 0;
    virtual void RemoveShape(uint32_t depth) = 0;
    virtual void ShowFrame() = 0;
    virtual void End() = 0;
    virtual void SetBackgroundColor(uint32_t colour) = 0;
    virtual void SetFrameLabel(const char* label) = 0;
    // The value that queued script actions run with as "this".
    virtual void GetThis(pdrOperand& out) = 0;

    // Appends an action and returns its index; a 33rd is reported and dropped (-1).
    int32_t AddAction(ActionFunction function, void* data);
    // Runs the queued actions in order; the queue is kept.
    void PerformActions();
    uint32_t GetActionCount() const { return m_actionCount; }

private:
    struct Action
    {
        ActionFunction m_function;
        void* m_data;
    };
    uint32_t m_actionCount = 0;
    Action m_actions[MaxActions] = {};
};

// Counts the frames of a command list: the number of qlnShowFrame commands it is given.
class qlnFrameCounter : public qlnOperand
{
public:
    qlnAnimation* GetAnimation() override { return nullptr; }
    void PlaceShape(uint32_t, uint32_t, const qlnRenderParameters&, const char*) override {}
    void MoveShape(uint32_t, const qlnRenderParameters&) override {}
    void RemoveShape(uint32_t) override {}
    void ShowFrame() override { ++m_count; }
    void End() override {}
    void SetBackgroundColor(uint32_t) override {}
    void SetFrameLabel(const char*) override {}
    void GetThis(pdrOperand& out) override;
    uint32_t GetCount() const { return m_count; }

private:
    uint32_t m_count = 0;
};
