/*
 * Reads the display-list commands of a timeline from versioned records and replays them on an
 * executor. Registration pairs a type identity with a body reader and a create function, so it has
 * to come before a movie is read. qlnReadCommandList then collects the objects made from the
 * records and owns them through the list. Later, Accept turns the fields of a command into an
 * executor call, with a second call for clip actions where a command carries them.
 */
#include "QLN_FrameCommands.h"

#include "QLN_ResourceKinds.h"
#include "QLN_Sprite.h"
#include "SF_RecordReader.h"

namespace
{
// Any non-zero byte counts as true. On a failed read the flag is left untouched, so a caller's
// default survives.
bool ReadCommandFlag(sfStream& reader, bool& flag)
{
    uint8_t byte = 0;
    if (!sfRecord_ReadByte(reader, byte))
        return false;
    flag = byte != 0;
    return true;
}

// The has-clip-actions byte and, when set, the list.
void ReadClipActions(sfStream& reader, qlnClipActionList*& list)
{
    bool hasActions = false;
    // With no list in the record the pointer stays null, and Accept then makes no SetClipActions
    // call.
    if (!ReadCommandFlag(reader, hasActions) || !hasActions)
        return;
    // The command owns this list and deletes it in its destructor. A list that already exists is
    // reused, since the reader below empties it first.
    if (list == nullptr)
        list = new qlnClipActionList;
    qlnReadClipActionList(reader, *list);
}

// The pointer belongs to the string, so it holds only while the command lives and its name is
// unchanged.
const char* NameOrNull(const crString& name) { return name.empty() ? nullptr : name.c_str(); }

// Serves the kinds without fields of their own; it takes nothing from the record body.
sfStream& SerialiseEmptyCommand(sfStream& reader, sfSerialisable*) { return reader; }

// The body shared by place and replace; takePlacement is null for place (version 4 on of
// replace stores it).
template <typename Command>
void ReadShapeCommand(sfStream& reader, Command& command, bool* takePlacement)
{
    // The order of these reads is the record layout. A version 4 replace holds depth, clip flag,
    // clip depth, character id, take-placement flag, placement, name and clip actions; in version
    // 2 the character id follows the depth directly.
    sfRecord_ReadU32(reader, command.m_depth);
    if (reader.GetBlockVersion() >= 3)
    {
        ReadCommandFlag(reader, command.m_hasClipDepth);
        // The clip depth is stored even when the flag is false. Skipping it then would shift every
        // later field.
        sfRecord_ReadU32(reader, command.m_clipDepth);
    }
    sfRecord_ReadU32(reader, command.m_characterId);
    // A replace older than version 4 keeps the default of m_takePlacement, which is true.
    if (takePlacement != nullptr && reader.GetBlockVersion() >= 4)
        ReadCommandFlag(reader, *takePlacement);
    qlnReadPlacement(reader, command.m_placement);
    sfRecord_ReadString(reader, command.m_name);
    ReadClipActions(reader, command.m_clipActions);
}

sfStream& SerialisePlaceShape(sfStream& reader, sfSerialisable* object)
{
    ReadShapeCommand(reader, *static_cast<qlnPlaceShape*>(object), nullptr);
    return reader;
}

sfStream& SerialiseReplaceShape(sfStream& reader, sfSerialisable* object)
{
    auto* command = static_cast<qlnReplaceShape*>(object);
    ReadShapeCommand(reader, *command, &command->m_takePlacement);
    return reader;
}

sfStream& SerialiseMoveShape(sfStream& reader, sfSerialisable* object)
{
    auto* command = static_cast<qlnMoveShape*>(object);
    sfRecord_ReadU32(reader, command->m_depth);
    qlnReadPlacement(reader, command->m_placement);
    return reader;
}

sfStream& SerialiseRemoveShape(sfStream& reader, sfSerialisable* object)
{
    sfRecord_ReadU32(reader, static_cast<qlnRemoveShape*>(object)->m_depth);
    return reader;
}

sfStream& SerialiseSetBackgroundColor(sfStream& reader, sfSerialisable* object)
{
    sfRecord_ReadU32(reader, static_cast<qlnSetBackgroundColor*>(object)->m_colour);
    return reader;
}

sfStream& SerialiseSetFrameLabel(sfStream& reader, sfSerialisable* object)
{
    sfRecord_ReadString(reader, static_cast<qlnSetFrameLabel*>(object)->m_label);
    return reader;
}

template <typename T>
sfSerialisable* CreateFrameCommand()
{
    return new T;
}
}  // namespace

qlnPlaceShape::~qlnPlaceShape() { delete m_clipActions; }

void qlnPlaceShape::Accept(qlnOperand& executor) const
{
    if (m_hasClipDepth)
        executor.PlaceClipShape(m_characterId, m_depth, m_clipDepth, m_placement, NameOrNull(m_name));
    else
        executor.PlaceShape(m_characterId, m_depth, m_placement, NameOrNull(m_name));
    // The clip actions are addressed by depth alone, so the executor must be told of the shape at
    // that depth first.
    if (m_clipActions != nullptr)
        executor.SetClipActions(m_depth, m_clipActions);
}

qlnReplaceShape::~qlnReplaceShape() { delete m_clipActions; }

void qlnReplaceShape::Accept(qlnOperand& executor) const
{
    if (m_hasClipDepth)
        executor.ReplaceClipShape(m_characterId, m_depth, m_clipDepth, m_takePlacement, m_placement,
                                  NameOrNull(m_name));
    else
        executor.ReplaceShape(m_characterId, m_depth, m_takePlacement, m_placement, NameOrNull(m_name));
    if (m_clipActions != nullptr)
        executor.SetClipActions(m_depth, m_clipActions);
}

void qlnRegisterFrameCommandTypes()
{
    // The versions are not given here: qlnRegisterKind takes them from the table of kinds, where
    // each of these identities has an entry.
    qlnRegisterKind(&qlnTypeIdentity::Command, &SerialiseEmptyCommand, &CreateFrameCommand<qlnCommand>);
    qlnRegisterKind(&qlnTypeIdentity::PlaceShape, &SerialisePlaceShape, &CreateFrameCommand<qlnPlaceShape>);
    qlnRegisterKind(&qlnTypeIdentity::ReplaceShape, &SerialiseReplaceShape, &CreateFrameCommand<qlnReplaceShape>);
    qlnRegisterKind(&qlnTypeIdentity::MoveShape, &SerialiseMoveShape, &CreateFrameCommand<qlnMoveShape>);
    qlnRegisterKind(&qlnTypeIdentity::RemoveShape, &SerialiseRemoveShape, &CreateFrameCommand<qlnRemoveShape>);
    qlnRegisterKind(&qlnTypeIdentity::ShowFrame, &SerialiseEmptyCommand, &CreateFrameCommand<qlnShowFrame>);
    qlnRegisterKind(&qlnTypeIdentity::End, &SerialiseEmptyCommand, &CreateFrameCommand<qlnEnd>);
    qlnRegisterKind(&qlnTypeIdentity::SetBackgroundColor, &SerialiseSetBackgroundColor,
                    &CreateFrameCommand<qlnSetBackgroundColor>);
    qlnRegisterKind(&qlnTypeIdentity::SetFrameLabel, &SerialiseSetFrameLabel, &CreateFrameCommand<qlnSetFrameLabel>);
}

// Shared by place, replace and move, whose block versions therefore decide together how a
// placement is laid out.
void qlnReadPlacement(sfStream& reader, qlnRenderParameters& placement)
{
    if (reader.GetBlockVersion() >= 2)
    {
        ReadCommandFlag(reader, placement.m_hasMatrix);
        ReadCommandFlag(reader, placement.m_hasColourTransform);
    }
    else if (reader.IsEnabled())
    {
        // Version 1 has no flag bytes but stores the same values, so both parts count as present.
        placement.m_hasMatrix = true;
        placement.m_hasColourTransform = true;
    }
    // All nine values are read whatever the flags say; the flags only decide whether they are used
    // later.
    sfRecord_ReadPair(reader, placement.m_translateX, placement.m_translateY);
    sfRecord_ReadPair(reader, placement.m_scaleX, placement.m_scaleY);
    sfRecord_ReadPair(reader, placement.m_rotateSkew0, placement.m_rotateSkew1);
    sfRecord_ReadF32(reader, placement.m_aspect);
    sfRecord_ReadU32(reader, placement.m_colourMultiply);
    sfRecord_ReadU32(reader, placement.m_colourAdd);
}

void qlnDestroyCommandList(std::vector<qlnCommand*>& commands)
{
    // Deleting through the base pointer relies on its virtual destructor, which lets place and
    // replace commands free their clip action lists.
    for (qlnCommand* command : commands)
        delete command;
    commands.clear();
}

void qlnReadCommandList(sfStream& reader, std::vector<qlnCommand*>& commands)
{
    qlnDestroyCommandList(commands);
    uint32_t count = 0;
    // When the count cannot be read the list stays empty, because the old commands are already
    // gone.
    if (!sfRecord_ReadCount(reader, sfRecord_MinimumBytes, count))
        return;
    commands.reserve(count);
    // A failure ends the loop early; commands read up to then stay in the list, which still owns
    // them.
    for (uint32_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        sfSerialisable* object = sfRecord_Read(reader, &qlnTypeIdentity::Command);
        if (object != nullptr)
            commands.push_back(static_cast<qlnCommand*>(object));
    }
}

// Replays the list on a counting executor instead of testing types. For example place, show, move,
// show, end gives 2.
uint32_t qlnCountFrames(const std::vector<qlnCommand*>& commands)
{
    qlnFrameCounter counter;
    for (const qlnCommand* command : commands)
        command->Accept(counter);
    return counter.GetCount();
}
