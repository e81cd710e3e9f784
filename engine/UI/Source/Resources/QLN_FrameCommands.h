#pragma once
// The display-list frame commands of a timeline (place, replace, move, remove, show frame, end,
// background colour, frame label), their record bodies and their registration with the reader.

#include "QLN_Operand.h"
#include "QLN_RenderParameters.h"
#include "QLN_Resource.h"
#include "String/CR_String.h"

#include <cstdint>
#include <vector>

class sfStream;

class qlnPlaceShape : public qlnCommand
{
public:
    ~qlnPlaceShape() override;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::PlaceShape; }
    void Accept(qlnOperand& executor) const override;

    uint32_t m_depth = 0;
    bool m_hasClipDepth = false;
    uint32_t m_clipDepth = 0;
    uint32_t m_characterId = 0;
    qlnRenderParameters m_placement;
    crString m_name;
    // Owned; null when the command has none.
    qlnClipActionList* m_clipActions = nullptr;
};

class qlnReplaceShape : public qlnCommand
{
public:
    ~qlnReplaceShape() override;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::ReplaceShape; }
    void Accept(qlnOperand& executor) const override;

    uint32_t m_depth = 0;
    bool m_hasClipDepth = false;
    uint32_t m_clipDepth = 0;
    uint32_t m_characterId = 0;
    bool m_takePlacement = true;
    qlnRenderParameters m_placement;
    crString m_name;
    // Owned; null when the command has none.
    qlnClipActionList* m_clipActions = nullptr;
};

class qlnMoveShape : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::MoveShape; }
    void Accept(qlnOperand& executor) const override { executor.MoveShape(m_depth, m_placement); }

    uint32_t m_depth = 0;
    qlnRenderParameters m_placement;
};

class qlnRemoveShape : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::RemoveShape; }
    void Accept(qlnOperand& executor) const override { executor.RemoveShape(m_depth); }

    uint32_t m_depth = 0;
};

class qlnShowFrame : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::ShowFrame; }
    void Accept(qlnOperand& executor) const override { executor.ShowFrame(); }
};

class qlnEnd : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::End; }
    void Accept(qlnOperand& executor) const override { executor.End(); }
};

class qlnSetBackgroundColor : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::SetBackgroundColor; }
    void Accept(qlnOperand& executor) const override { executor.SetBackgroundColor(m_colour); }

    uint32_t m_colour = 0;
};

class qlnSetFrameLabel : public qlnCommand
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::SetFrameLabel; }
    void Accept(qlnOperand& executor) const override { executor.SetFrameLabel(m_label.c_str()); }

    crString m_label;
};

// Registers qlnCommand and the eight display-list commands with the record reader (again
// replaces the entries).
void qlnRegisterFrameCommandTypes();

// The placement record inside a command body, by the enclosing block's version.
void qlnReadPlacement(sfStream& reader, qlnRenderParameters& placement);

// A u32 count, then that many command records; records that give no object are dropped.
// The list is emptied (its commands destroyed) first.
void qlnReadCommandList(sfStream& reader, std::vector<qlnCommand*>& commands);
void qlnDestroyCommandList(std::vector<qlnCommand*>& commands);

// The number of frames of a command list (its qlnShowFrame commands).
uint32_t qlnCountFrames(const std::vector<qlnCommand*>& commands);
