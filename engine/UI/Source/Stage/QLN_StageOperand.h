#pragma once
// The frame-command executor of one stage: finds characters in the stage's movie, asks the
// instance manager for instances and places, moves and removes them at the stage's depths. It
// lives on the stack for one run of commands and collects that run's actions.

#include "UI/Resources/QLN_Operand.h"

class qlnResource;
class qlnStage;

class qlnStageOperand : public qlnOperand
{
public:
    qlnStageOperand(qlnStage* stage, qlnAnimation* animation) : m_stage(stage), m_animation(animation) {}

    qlnAnimation* GetAnimation() override { return m_animation; }
    void PlaceShape(uint32_t characterId, uint32_t depth, const qlnRenderParameters& placement,
                    const char* name) override;
    void PlaceClipShape(uint32_t characterId, uint32_t depth, uint32_t clipDepth, const qlnRenderParameters& placement,
                        const char* name) override;
    void SetClipActions(uint32_t depth, const qlnClipActionList* actions) override;
    void ReplaceShape(uint32_t characterId, uint32_t depth, bool takePlacement, const qlnRenderParameters& placement,
                      const char* name) override;
    void ReplaceClipShape(uint32_t characterId, uint32_t depth, uint32_t clipDepth, bool takePlacement,
                          const qlnRenderParameters& placement, const char* name) override;
    void MoveShape(uint32_t depth, const qlnRenderParameters& placement) override;
    void RemoveShape(uint32_t depth) override;
    void ShowFrame() override;
    void End() override;
    void SetBackgroundColor(uint32_t colour) override;
    void SetFrameLabel(const char* label) override;
    void GetThis(pdrOperand& out) override;

    qlnStage* GetStage() const { return m_stage; }

private:
    // The movie's character of the id when it is a shape (sprites included), else null.
    qlnResource* FindShape(uint32_t characterId) const;

    qlnStage* m_stage;
    qlnAnimation* m_animation;
};
