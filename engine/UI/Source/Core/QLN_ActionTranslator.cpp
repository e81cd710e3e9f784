/*
 * Translates a stream of Flash action records into byte code for the script machine, one record at
 * a time. qlnTranslateActionStream first scans the stream for the offsets its branches land on,
 * then feeds each record to TranslateAction, which writes through Output at a shared cursor.
 * Record offsets and output offsets are kept apart: a map joins them, and a branch or function
 * that leads forward leaves a two-byte slot to be filled once its record offset is reached. Short
 * runs of fresh instructions are then folded or joined where no branch lands inside them. The
 * order is Reset, SetBranchTargets, the records in stream order, then Finish; the first failure
 * makes every later step answer false.
 */
#include "UI/Core/QLN_ActionTranslator.h"

#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Language.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Pairs an action code with its printable name. TranslateAction uses the names just for its
// message about an action it cannot translate.
struct ActionName
{
    uint8_t code;
    const char* name;
};

// Searched from the first row; the first match wins.
const ActionName k_actionNames[] = {
    {0x81, "GotoFrame"},     {0x83, "GetURL"},         {0x04, "NextFrame"},      {0x05, "PreviousFrame"},
    {0x06, "Play"},          {0x07, "Stop"},           {0x08, "ToggleQuality"},  {0x09, "StopSounds"},
    {0x8A, "WaitForFrame"},  {0x8B, "SetTarget"},      {0x8C, "GoToLabel"},      {0x0A, "Add"},
    {0x0B, "Subtract"},      {0x0C, "Multiply"},       {0x0D, "Divide"},         {0x0E, "Equals"},
    {0x0F, "Less"},          {0x10, "And"},            {0x11, "Or"},             {0x12, "Not"},
    {0x13, "StringEquals"},  {0x14, "StringLength"},   {0x21, "StringAdd"},      {0x15, "StringExtract"},
    {0x29, "StringLess"},    {0x31, "MBStringLength"}, {0x35, "MBStringExtract"}, {0x96, "Push"},
    {0x17, "Pop"},           {0x18, "ToInteger"},      {0x32, "CharToAscii"},    {0x33, "AsciiToChar"},
    {0x36, "MBCharToAscii"}, {0x37, "MBAsciiToChar"},  {0x99, "Jump"},           {0x9D, "If"},
    {0x9E, "Call"},          {0x1C, "GetVariable"},    {0x1D, "SetVariable"},    {0x9A, "GetURL2"},
    {0x9F, "GotoFrame2"},    {0x20, "SetTarget2"},     {0x22, "GetProperty"},    {0x23, "SetProperty"},
    {0x24, "CloneSprite"},   {0x25, "RemoveSprite"},   {0x27, "StartDrag"},      {0x28, "EndDrag"},
    {0x8D, "WaitForFrame2"}, {0x26, "Trace"},          {0x34, "GetTime"},        {0x30, "RandomNumber"},
    {0x3D, "CallFunction"},  {0x52, "CallMethod"},     {0x88, "ConstantPool"},   {0x9B, "DefineFunction"},
    {0x3C, "DefineLocal"},   {0x41, "DefineLocal2"},   {0x3A, "Delete"},         {0x3B, "Delete2"},
    {0x46, "Enumerate"},     {0x49, "Equals2"},        {0x4E, "GetMember"},      {0x42, "InitArray"},
    {0x43, "InitObject"},    {0x53, "NewMethod"},      {0x40, "NewObject"},      {0x4F, "SetMember"},
    {0x45, "TargetPath"},    {0x94, "With"},           {0x4A, "ToNumber"},       {0x4B, "ToString"},
    {0x44, "TypeOf"},        {0x47, "Add2"},           {0x48, "Less2"},          {0x3F, "Modulo"},
    {0x60, "BitAnd"},        {0x63, "BitLShift"},      {0x61, "BitOr"},          {0x64, "BitRShift"},
    {0x65, "BitURShift"},    {0x62, "BitXor"},         {0x51, "Decrement"},      {0x50, "Increment"},
    {0x4C, "PushDuplicate"}, {0x3E, "Return"},         {0x4D, "StackSwap"},      {0x87, "StoreRegister"},
    {0x54, "InstanceOf"},    {0x55, "Enumerate2"},     {0x66, "StrictEquals"},   {0x67, "Greater"},
    {0x68, "StringGreater"}, {0x8E, "DefineFunction2"}, {0x69, "Extends"},       {0x2B, "CastOp"},
    {0x2C, "ImplementsOp"},  {0x8F, "Try"},            {0x2A, "Throw"},
};
// Catches a row lost or added by accident; a deliberate change of the table has to change this
// number too.
static_assert(sizeof(k_actionNames) / sizeof(k_actionNames[0]) == 99, "99 action names");

// Records whose byte code is fixed.
struct FixedAction
{
    uint8_t code;
    uint8_t size;
    uint8_t bytes[14];
};
// TranslateAction searches this table before its switch, so a code listed here does not reach a
// case there. All codes here are below 0x80 and so carry no data. Equality takes two bytes,
// Compare then Not, and that trailing Not can later merge with an If.
const FixedAction k_fixedActions[] = {
    {0x04, 1, {qlnOpcode_NextFrame}},
    {0x05, 1, {qlnOpcode_PreviousFrame}},
    {0x06, 1, {qlnOpcode_Play}},
    {0x07, 1, {qlnOpcode_Stop}},
    {0x0A, 1, {pdrOpcode_Add}},
    {0x47, 1, {pdrOpcode_Add}},
    {0x0B, 1, {pdrOpcode_Subtract}},
    {0x0C, 1, {pdrOpcode_Multiply}},
    {0x0D, 1, {pdrOpcode_Divide}},
    {0x10, 1, {pdrOpcode_And}},
    {0x11, 1, {pdrOpcode_Or}},
    {0x12, 1, {pdrOpcode_Not}},
    {0x17, 1, {pdrOpcode_Pop}},
    {0x1C, 1, {qlnOpcode_Load}},
    {0x1D, 1, {qlnOpcode_Store}},
    {0x26, 1, {qlnOpcode_Trace}},
    {0x3C, 1, {qlnOpcode_DefineLocal}},
    {0x3D, 1, {qlnOpcode_CallFunction}},
    {0x3E, 1, {pdrOpcode_Return}},
    {0x48, 1, {qlnOpcode_Less}},
    {0x49, 2, {pdrOpcode_Compare, pdrOpcode_Not}},
    {0x4B, 1, {qlnOpcode_ToString}},
    {0x4C, 1, {qlnOpcode_Duplicate}},
    {0x4E, 1, {qlnOpcode_LoadMember}},
    {0x4F, 1, {qlnOpcode_SetMember}},
    {0x50, 1, {qlnOpcode_Increment}},
    {0x52, 1, {qlnOpcode_CallMethod}},
    {0x67, 1, {qlnOpcode_Greater}},
};

// Flash push value types.
enum PushType : uint8_t
{
    PushType_String = 0,
    PushType_Float = 1,
    PushType_Null = 2,
    PushType_Register = 4,
    PushType_Boolean = 5,
    PushType_Double = 6,
    PushType_Integer = 7,
    PushType_Constant8 = 8
};

constexpr uint32_t k_constantBatch = 64;
// Branch and function-end slots are two bytes wide, so code past this offset cannot be a target.
constexpr uint32_t k_maxOffset = 0xFFFF;

// Reads inside a record: false when the field does not fit.
bool ReadU8(const uint8_t*& read, const uint8_t* end, uint8_t& value)
{
    if (end - read < 1)
        return false;
    value = *read++;
    return true;
}

// Little-endian whatever the host's byte order: 34 12 reads as 0x1234. A failed read leaves both
// the cursor and the value as they were.
bool ReadU16(const uint8_t*& read, const uint8_t* end, uint16_t& value)
{
    if (end - read < 2)
        return false;
    value = uint16_t(read[0] | (read[1] << 8));
    read += 2;
    return true;
}

// Hands out a pointer into the record instead of a copy, so the bytes may be unaligned and last no
// longer than the stream.
bool ReadBytes(const uint8_t*& read, const uint8_t* end, const uint8_t*& bytes, uint32_t size)
{
    if (end - read < ptrdiff_t(size))
        return false;
    bytes = read;
    read += size;
    return true;
}
}  // namespace

const char* qlnActionCodeName(uint8_t code)
{
    for (const ActionName& row : k_actionNames)
        if (row.code == code)
            return row.name;
    return "Unknown";
}

// The text points into the record itself and the cursor ends up behind the terminator: reading
// "ab" moves it by 3. Without a terminator before the end nothing changes and the answer is false,
// so a string cannot run into the next record.
bool qlnReadActionString(const uint8_t*& cursor, const uint8_t* end, const char*& text)
{
    if (cursor >= end)
        return false;
    const void* terminator = std::memchr(cursor, 0, size_t(end - cursor));
    if (terminator == nullptr)
        return false;
    text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(terminator) + 1;
    return true;
}

// Writes at the cursor, never past the end; a write that does not fit fails the translation.
class qlnActionTranslator::Output
{
public:
    Output(qlnActionTranslator& translator, uint8_t*& cursor, const uint8_t* end)
        : m_translator(translator), m_cursor(cursor), m_end(end)
    {
    }
    // The cursor is a reference to the caller's, so every write here also advances it for the
    // caller. The first test has to come before the subtraction, because a negative distance cast
    // to unsigned would look like plenty of room. Nothing is written when the data does not fit.
    bool Bytes(const void* data, uint32_t size)
    {
        if (m_cursor > m_end || uint64_t(m_end - m_cursor) < size)
            return m_translator.Fail("the code does not fit its block");
        std::memcpy(m_cursor, data, size);
        m_cursor += size;
        return true;
    }
    bool Byte(uint8_t value) { return Bytes(&value, 1); }
    bool U16(uint16_t value)
    {
        const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
        return Bytes(bytes, 2);
    }
    // Counts the terminator as well, since the strings stand inline in the code with no length
    // before them.
    bool Text(const char* text) { return Bytes(text, uint32_t(std::strlen(text)) + 1); }
    // Takes back the last bytes written.
    void Rewind(uint32_t size) { m_cursor -= size; }
    // Whether the count more bytes fit.
    bool HasRoom(uint32_t size) const { return m_cursor <= m_end && uint64_t(m_end - m_cursor) >= size; }
    // Moves the bytes from the output offset to the cursor on by the count (back when it is
    // negative; the caller checked the room or that the bytes taken out are written).
    void Move(uint32_t at, int32_t count)
    {
        // The ranges overlap, hence memmove. With count 1 the tail moves up and leaves a one-byte
        // gap at the place; with count -7 the bytes from place + 7 on close down over the seven
        // taken out.
        uint8_t* const from = m_translator.m_base + at;
        if (count >= 0)
            std::memmove(from + count, from, size_t(m_cursor - from));
        else
            std::memmove(from, from - count, size_t(m_cursor - (from - count)));
        m_cursor += count;
    }
    // The output offset of the cursor.
    uint32_t Offset() const { return uint32_t(m_cursor - m_translator.m_base); }

private:
    qlnActionTranslator& m_translator;
    uint8_t*& m_cursor;
    const uint8_t* m_end;
};

// Prepares for a new stream written at outputBase. Offsets are taken relative to that address and
// slots are patched through it, so the block must not move until the translation ends. Branch
// targets are dropped here, which is why SetBranchTargets has to follow this call.
void qlnActionTranslator::Reset(uint8_t* outputBase)
{
    m_inputOffset = 0;
    m_recordOffset = 0;
    m_base = outputBase;
    m_failed = false;
    m_offsets.clear();
    m_fixups.clear();
    m_functionEnds.clear();
    m_branchTargets.reset();
    m_constantPushEnd = kNoOffset;
    m_notEnd = kNoOffset;
    m_markCount = 0;
}

void qlnActionTranslator::SetBranchTargets(std::vector<uint32_t> targets)
{
    std::sort(targets.begin(), targets.end());
    // Sorted for the binary search in JoinsAt; duplicates do no harm. An empty list differs from
    // no list: it says that no branch lands anywhere, so joins are allowed.
    m_branchTargets = std::make_unique<std::vector<uint32_t>>(std::move(targets));
}

// Tells whether the record at this input offset may be merged into the one before it. That needs a
// known target list without this offset; with no list the answer is false and each record keeps
// its own instructions.
bool qlnActionTranslator::JoinsAt(uint32_t offset) const
{
    return m_branchTargets != nullptr && !std::binary_search(m_branchTargets->begin(), m_branchTargets->end(), offset);
}

bool qlnActionTranslator::Fail(const char* reason)
{
    // Just the first reason is logged, as later ones would follow from it. Answering false lets
    // callers return the call directly.
    if (!m_failed)
        qlnDebugError("Action translation failed at action offset %u: %s.", m_recordOffset, reason);
    m_failed = true;
    return false;
}

bool qlnActionTranslator::WriteSlot(uint32_t slot, uint32_t value)
{
    if (value > k_maxOffset)
        return Fail("a code offset does not fit 16 bits");
    // Low byte first, as U16 writes it. Both bytes of the slot must already have been written as a
    // placeholder.
    m_base[slot] = uint8_t(value);
    m_base[slot + 1] = uint8_t(value >> 8);
    return true;
}

// A target already translated is known and written at once; any other waits under its input offset
// until TranslateAction gets there. A target in the middle of a record matches no record start, so
// its slot stays waiting and Finish reports it.
void qlnActionTranslator::ResolveBranch(uint32_t target, uint32_t slot)
{
    const auto known = m_offsets.find(target);
    if (known != m_offsets.end())
        WriteSlot(slot, known->second);
    else
        m_fixups[target].push_back(slot);
}

// Translates one record, given without its header. The record's input and output offsets are noted
// first, then its instructions are written, then the tail of the output is folded or joined, and
// last the slots waiting for the next record are filled. An action that is not supported is logged
// and writes nothing, but does not fail the stream.
bool qlnActionTranslator::TranslateAction(uint8_t code, const uint8_t* data, uint32_t length, uint8_t*& cursor,
                                          const uint8_t* end)
{
    if (m_failed)
        return false;
    Output out(*this, cursor, end);
    m_recordOffset = m_inputOffset;
    m_offsets.emplace(m_inputOffset, out.Offset());
    // Moved on before the record is handled, because branch offsets and function body sizes count
    // from the next record. Codes from 0x80 up have a two-byte length and data: a Jump with its
    // two data bytes advances by 5.
    m_inputOffset += 1 + (code >= 0x80 ? 2 + length : 0);
    const uint8_t* read = data;
    const uint8_t* const readEnd = data != nullptr ? data + length : data;
    const char* shortRecord = "the record is shorter than its fields";
    // The marks left by the previous record are taken and cleared together, so they can match just
    // in the record that directly follows it.
    const uint32_t constantPushEnd = m_constantPushEnd;
    const uint32_t notEnd = m_notEnd;
    m_constantPushEnd = kNoOffset;
    m_notEnd = kNoOffset;

    bool fixed = false;
    // GetVariable right after the push of a pool entry, where no branch lands: one instruction.
    if (code == 0x1C && constantPushEnd == out.Offset() && constantPushEnd >= 3 && JoinsAt(m_recordOffset))
    {
        // The push's start (marked) is the joined instruction's.
        const uint8_t index = m_base[constantPushEnd - 1];
        out.Rewind(3);
        out.Byte(qlnOpcode_LoadConstant);
        out.Byte(index);
        fixed = true;
    }
    if (!fixed)
        MarkInstruction(out.Offset());
    for (const FixedAction& action : k_fixedActions)
        if (!fixed && action.code == code)
        {
            // Remembers where a trailing Not ends, so that an If in the next record can take it
            // into its own jump.
            if (out.Bytes(action.bytes, action.size) && action.bytes[action.size - 1] == pdrOpcode_Not)
                m_notEnd = out.Offset();
            fixed = true;
            break;
        }
    if (!fixed)
        switch (code)
        {
        case 0x81:  // GotoFrame
        {
            uint16_t frame = 0;
            if (!ReadU16(read, readEnd, frame))
                return Fail(shortRecord);
            // The record's frame is one less than the number the machine is given: 4 in the record
            // is written as 5.
            if (out.Byte(qlnOpcode_GotoFrame))
                out.U16(uint16_t(frame + 1));
            break;
        }
        case 0x87:  // StoreRegister
        {
            uint8_t reg = 0;
            if (!ReadU8(read, readEnd, reg))
                return Fail(shortRecord);
            // Registers are numbered one lower in the byte code, so 1 becomes 0. EmitPush shifts
            // them the same way, and the two must agree for a stored value to be found again.
            if (out.Byte(pdrOpcode_StoreToRegister))
                out.Byte(uint8_t(reg - 1));
            break;
        }
        case 0x88:
            EmitConstantPool(read, readEnd, out);
            break;
        case 0x8C:  // GoToLabel
        {
            const char* label = nullptr;
            if (!qlnReadActionString(read, readEnd, label))
                return Fail(shortRecord);
            if (out.Byte(qlnOpcode_GotoLabel))
                out.Text(label);
            break;
        }
        case 0x8E:
            EmitDefineFunction(true, read, readEnd, out);
            break;
        case 0x96:  // Push: values to the record's end
        {
            uint8_t type = 0;
            // One record can hold many values. The loop ends at the record's end, on a failure, or
            // at a type that EmitPush does not know.
            while (read < readEnd && ReadU8(read, readEnd, type) && EmitPush(type, read, readEnd, out))
            {
            }
            break;
        }
        case 0x99:
            EmitBranch(pdrOpcode_Jump, read, readEnd, out);
            break;
        case 0x9B:
            EmitDefineFunction(false, read, readEnd, out);
            break;
        case 0x9D:
            EmitBranch(pdrOpcode_JumpIf, read, readEnd, out, notEnd);
            break;
        case 0x9F:  // GotoFrame2
        {
            uint8_t flags = 0;
            uint16_t bias = 0;
            if (!ReadU8(read, readEnd, flags) ||
                ((flags & qlnGotoFlag_SceneBias) != 0 && !ReadU16(read, readEnd, bias)))
                return Fail(shortRecord);
            // The bias is written under the same flag that made it present in the record, so the
            // machine can tell from the flags byte whether two more bytes follow.
            if (out.Byte(qlnOpcode_GotoFrameStackBased) && out.Byte(flags) && (flags & qlnGotoFlag_SceneBias) != 0)
                out.U16(bias);
            break;
        }
        default:
            qlnDebugError("Action code '0x%02x' (%s) not supported by Quillane.", code, qlnActionCodeName(code));
            break;
        }
    if (m_failed)
        return false;
    // Both steps may shift the tail of the output, so they run before the waiting slots below
    // receive the current output offset.
    FoldLiterals(out);
    JoinLocalSequence(out);
    if (m_failed)
        return false;

    // Branches to the next record, then the ends of functions whose body ends there.
    const auto fixups = m_fixups.find(m_inputOffset);
    if (fixups != m_fixups.end())
    {
        // Filled before the End bytes below are written, so a branch waiting for the end of a
        // function body lands on that function's End.
        for (uint32_t slot : fixups->second)
            WriteSlot(slot, out.Offset());
        m_fixups.erase(fixups);
    }
    const auto ends = m_functionEnds.find(m_inputOffset);
    if (ends != m_functionEnds.end())
    {
        // Functions ending at the same place are closed innermost first, the reverse of the order
        // in which they were opened. Each slot receives the offset of its own End byte.
        for (auto slot = ends->second.rbegin(); slot != ends->second.rend(); ++slot)
            if (WriteSlot(*slot, out.Offset()))
                out.Byte(pdrOpcode_End);
        m_functionEnds.erase(ends);
    }
    return !m_failed;
}

// Writes one pushed value and marks its start, so each value of a record counts as an instruction
// of its own. The constant mark is cleared each time, leaving it set just when the record's last
// value is a pool entry.
bool qlnActionTranslator::EmitPush(uint8_t type, const uint8_t*& read, const uint8_t* readEnd, Output& out)
{
    const char* shortRecord = "the record is shorter than its fields";
    const uint8_t* bytes = nullptr;
    uint8_t byte = 0;
    m_constantPushEnd = kNoOffset;
    MarkInstruction(out.Offset());
    switch (type)
    {
    case PushType_String:
    {
        const char* text = nullptr;
        if (!qlnReadActionString(read, readEnd, text))
            return Fail(shortRecord);
        return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_String) && out.Text(text);
    }
    case PushType_Float:
        if (!ReadBytes(read, readEnd, bytes, 4))
            return Fail(shortRecord);
        return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_Single) && out.Bytes(bytes, 4);
    case PushType_Null:
        return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_Null);
    case PushType_Register:
        if (!ReadU8(read, readEnd, byte))
            return Fail(shortRecord);
        return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_Register) && out.Byte(uint8_t(byte - 1));
    case PushType_Boolean:
        if (!ReadU8(read, readEnd, byte))
            return Fail(shortRecord);
        return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_Bool) && out.Byte(byte);
    case PushType_Double:
    {
        if (!ReadBytes(read, readEnd, bytes, 8))
            return Fail(shortRecord);
        double value;
        std::memcpy(&value, bytes, 8);
        // Whole numbers that a signed 32-bit integer holds; the rest stay doubles.
        if (value >= 0.0 && value <= 2147483647.0 && value == std::floor(value))
        {
            // 10.0 becomes the integer 10, in 6 bytes instead of 10, and can then take part in
            // FoldLiterals. 2.5, NaN and negative whole numbers such as -3.0 fail the test above
            // and stay doubles.
            const int32_t whole = int32_t(value);
            return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_SInteger) && out.Bytes(&whole, 4);
        }
        return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_Double) && out.Bytes(bytes, 8);
    }
    case PushType_Integer:
        if (!ReadBytes(read, readEnd, bytes, 4))
            return Fail(shortRecord);
        return out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_SInteger) && out.Bytes(bytes, 4);
    case PushType_Constant8:
        if (!ReadU8(read, readEnd, byte))
            return Fail(shortRecord);
        if (!(out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_Constant) && out.Byte(byte)))
            return false;
        // Lets a GetVariable in the next record turn this push into a single load.
        m_constantPushEnd = out.Offset();
        return true;
    default:
        // The rest of the record cannot be read in step: nothing more of it is emitted.
        qlnDebugError("Unrecognised Push type.\n");
        // False without Fail: the values already written stay, and translation goes on with the
        // next record.
        return false;
    }
}

// Writes code that empties the pool and refills it in batches. The strings are inline in the byte
// code, and an empty pool still gets the clearing instruction.
bool qlnActionTranslator::EmitConstantPool(const uint8_t* read, const uint8_t* readEnd, Output& out)
{
    uint16_t count = 0;
    if (!ReadU16(read, readEnd, count))
        return Fail("the record is shorter than its fields");
    std::vector<const char*> constants(count);
    for (const char*& text : constants)
        if (!qlnReadActionString(read, readEnd, text))
            return Fail("the record is shorter than its fields");
    if (!out.Byte(qlnOpcode_ClearConstantPool))
        return false;
    // 100 strings go out as a batch of 64 and one of 36. Each batch pushes its strings, then their
    // number, then the instruction that adds them, which bounds how deep the stack grows.
    for (uint32_t first = 0; first < count; first += k_constantBatch)
    {
        const uint32_t batch = std::min<uint32_t>(count - first, k_constantBatch);
        // The first of the batch ends on top.
        for (uint32_t i = batch; i-- > 0;)
            if (!(out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_String) && out.Text(constants[first + i])))
                return false;
        if (!(out.Byte(pdrOpcode_Push) && out.Byte(pdrPush_Integer) && out.Bytes(&batch, 4) &&
              out.Byte(qlnOpcode_AddToConstantPool)))
            return false;
    }
    return true;
}

// Writes the branch with an empty slot, then fills the slot or leaves it waiting. notEnd is the
// output offset behind a Not from the record just before, or kNoOffset.
bool qlnActionTranslator::EmitBranch(uint8_t opcode, const uint8_t* read, const uint8_t* readEnd, Output& out,
                                     uint32_t notEnd)
{
    uint16_t bits = 0;
    if (!ReadU16(read, readEnd, bits))
        return Fail("the record is shorter than its fields");
    const int16_t offset = int16_t(bits);
    // If right after a NOT, where no branch lands: one instruction.
    if (opcode == pdrOpcode_JumpIf && notEnd == out.Offset() && notEnd >= 1 && JoinsAt(m_recordOffset))
    {
        // The joined instruction starts where the NOT did.
        if (m_markCount > 0 && m_marks[(m_markCount - 1) % kMarks] == notEnd)
            --m_markCount;
        MarkInstruction(notEnd - 1);
        // Takes the Not back and turns the sense of the jump round: Compare, Not, JumpIf becomes
        // Compare, JumpIfNot.
        out.Rewind(1);
        opcode = qlnOpcode_JumpIfNot;
    }
    if (!out.Byte(opcode))
        return false;
    const uint32_t slot = out.Offset();
    if (!out.U16(0))
        return false;
    // The next record has no output offset yet, but it starts right behind the slot, so the value
    // can be written now.
    if (offset == 0)
        return WriteSlot(slot, slot + 2);
    // Signed and wider than the offsets, so that a branch too far back shows as negative: next
    // record 5 with offset -10 gives -5. A Jump with offset -5 leads to itself.
    const int64_t target = int64_t(m_inputOffset) + offset;
    if (target < 0)
        return Fail("a branch leads before the first record");
    ResolveBranch(uint32_t(target), slot);
    return !m_failed;
}

// Writes the instruction, the name, a slot for the offset of the body's End, the parameter count,
// one register byte per parameter and the parameter names. The body comes as ordinary records
// afterwards, and TranslateAction writes its End and fills the slot.
bool qlnActionTranslator::EmitDefineFunction(bool second, const uint8_t* read, const uint8_t* readEnd, Output& out)
{
    const char* shortRecord = "the record is shorter than its fields";
    const char* name = nullptr;
    uint16_t count = 0;
    if (!qlnReadActionString(read, readEnd, name) || !ReadU16(read, readEnd, count))
        return Fail(shortRecord);
    // Zero stands for a parameter without a register, which is what the first form has throughout.
    // These numbers are written unchanged, not lowered by one as in a register push.
    std::vector<uint8_t> registers(count, 0);
    std::vector<const char*> names(count, nullptr);
    if (second)
    {
        uint8_t registerCount = 0;
        uint16_t flags = 0;
        if (!ReadU8(read, readEnd, registerCount) || !ReadU16(read, readEnd, flags))
            return Fail(shortRecord);
    }
    for (uint16_t i = 0; i < count; ++i)
        if ((second && !ReadU8(read, readEnd, registers[i])) || !qlnReadActionString(read, readEnd, names[i]))
            return Fail(shortRecord);
    uint16_t bodySize = 0;
    if (!ReadU16(read, readEnd, bodySize))
        return Fail(shortRecord);
    if (!(out.Byte(qlnOpcode_DefineFunction) && out.Text(name)))
        return false;
    const uint32_t slot = out.Offset();
    if (!(out.U16(0) && out.U16(count) && (registers.empty() || out.Bytes(registers.data(), count))))
        return false;
    // The names follow the registers: a parameter without a register is a local of that name.
    for (const char* parameter : names)
        if (!out.Text(parameter))
            return false;
    // Keyed by the input offset where the body ends. For an empty body that is the next record, so
    // the End follows within the same TranslateAction call.
    m_functionEnds[m_inputOffset + bodySize].push_back(slot);
    return true;
}

// Keeps the latest instruction starts in a ring, with the count running on past its size. The same
// start given twice running is stored once, as happens when a Push record and its first value
// begin at the same place.
void qlnActionTranslator::MarkInstruction(uint32_t offset)
{
    if (m_markCount > 0 && m_marks[(m_markCount - 1) % kMarks] == offset)
        return;
    m_marks[m_markCount % kMarks] = offset;
    ++m_markCount;
}

// Tells a real instruction start from an operand byte that happens to equal an opcode. A start
// that has dropped out of the ring answers false, which costs a join but cannot cause a wrong one.
bool qlnActionTranslator::IsMarked(uint32_t offset) const
{
    for (uint32_t i = 0; i < std::min(m_markCount, kMarks); ++i)
        if (m_marks[(m_markCount - 1 - i) % kMarks] == offset)
            return true;
    return false;
}

// Tells whether a branch lands strictly between two output offsets. Landing on the start itself is
// fine, since the merged instruction begins there. Targets not yet translated are not in the map
// and lie further on.
bool qlnActionTranslator::BranchEnters(uint32_t start, uint32_t end) const
{
    // Without the stream's branch targets any record may be one.
    if (m_branchTargets == nullptr)
        return true;
    for (uint32_t target : *m_branchTargets)
    {
        const auto known = m_offsets.find(target);
        if (known != m_offsets.end() && known->second > start && known->second < end)
            return true;
    }
    return false;
}

// Opens or closes a gap in the code and corrects every output offset still held. Slot values
// already written are not touched, so callers must make sure that none of them leads past the
// place. Too little room for a gap answers false without failing the translation.
bool qlnActionTranslator::Shift(Output& out, uint32_t at, int32_t count)
{
    if (count > 0 && !out.HasRoom(uint32_t(count)))
        return false;
    out.Move(at, count);
    // An offset past the place moves with the bytes; one inside bytes taken out goes to the place.
    const auto moved = [at, count](uint32_t& offset) {
        // Taking 7 bytes out at 26 turns offset 33 into 26, and 32, which was inside them, also
        // into 26. An offset equal to the place stays, so a branch to a sequence's start lands on
        // the byte inserted before it.
        if (offset != kNoOffset && offset > at)
            offset = count >= 0 || offset - at >= uint32_t(-count) ? uint32_t(int64_t(offset) + count) : at;
    };
    // Records are in output order but for the joins, which take back at most three bytes.
    for (auto record = m_offsets.rbegin(); record != m_offsets.rend() && record->second + 8 > at; ++record)
        moved(record->second);
    for (auto& [target, slots] : m_fixups)
        for (uint32_t& slot : slots)
            moved(slot);
    for (auto& [end, slots] : m_functionEnds)
        for (uint32_t& slot : slots)
            moved(slot);
    moved(m_constantPushEnd);
    moved(m_notEnd);
    for (uint32_t i = 0; i < std::min(m_markCount, kMarks); ++i)
        moved(m_marks[i]);
    return true;
}

namespace
{
bool IsIntegerPush(const uint8_t* at) { return at[0] == pdrOpcode_Push && at[1] == pdrPush_SInteger; }

int32_t PushedInteger(const uint8_t* at)
{
    return int32_t(uint32_t(at[2]) | (uint32_t(at[3]) << 8) | (uint32_t(at[4]) << 16) | (uint32_t(at[5]) << 24));
}
}  // namespace

// Computes an addition or comparison of two literal integers now instead of at run time. All three
// instruction starts must be marked, since the same byte values could also be the tail of a string
// or another operand.
void qlnActionTranslator::FoldLiterals(Output& out)
{
    // PUSH SInteger a, PUSH SInteger b and the operation: 13 bytes, the result's PUSH 6.
    const uint32_t end = out.Offset();
    if (end < 13)
        return;
    const uint32_t start = end - 13;
    const uint8_t* const at = m_base + start;
    const uint8_t operation = at[12];
    if (!(operation == pdrOpcode_Add || operation == qlnOpcode_Less || operation == qlnOpcode_Greater) ||
        !IsIntegerPush(at) || !IsIntegerPush(at + 6) || !IsMarked(start) || !IsMarked(start + 6) ||
        !IsMarked(start + 12) || BranchEnters(start, end))
        return;
    const int32_t a = PushedInteger(at);
    const int32_t b = PushedInteger(at + 6);
    // As the machine does it: two Int32 add to an Int32 (wrapping), compare to Int32 1 or 0.
    int32_t result = int32_t(uint32_t(a) + uint32_t(b));
    if (operation == qlnOpcode_Less)
        result = a < b ? 1 : 0;
    else if (operation == qlnOpcode_Greater)
        result = a > b ? 1 : 0;
    // The first push keeps its two leading bytes and takes the result as its value; the second
    // push and the operation, 7 bytes, are then cut out.
    std::memcpy(m_base + start + 2, &result, 4);
    Shift(out, start + 6, -7);
    // The result's PUSH may fold again with what follows.
    m_markCount = 0;
    MarkInstruction(start);
}

// Puts one head byte in front of a common sequence on a variable named by a pool entry: a test
// with its exit jump, an addition with a store, or an increment with a store. The instructions
// themselves stay whole behind the head. Without room for the extra byte the code is left as it
// was.
void qlnActionTranslator::JoinLocalSequence(Output& out)
{
    const uint32_t end = out.Offset();
    const auto isLoad = [](const uint8_t* at) { return at[0] == qlnOpcode_LoadConstant; };
    const auto isNamePush = [](const uint8_t* at) { return at[0] == pdrOpcode_Push && at[1] == pdrPush_Constant; };
    uint8_t head = 0;
    uint32_t size = 0;
    if (end >= pdrLocalTestSize)
    {
        const uint8_t* at = m_base + end - pdrLocalTestSize;
        if (isLoad(at) && at[2] == pdrOpcode_Push && (at[3] == pdrPush_Integer || at[3] == pdrPush_SInteger) &&
            (at[8] == qlnOpcode_Less || at[8] == qlnOpcode_Greater) && at[9] == qlnOpcode_JumpIfNot)
        {
            // A branch already resolved may only lead back to the start or before it.
            const uint32_t slot = end - 2;
            // A waiting slot is safe to move, as Shift corrects its entry and its value comes
            // later. A slot already filled holds a final number: a target at or before the start
            // still fits after the insertion, but one past it, such as the place right behind the
            // jump, would be one byte short.
            bool pending = false;
            for (const auto& [target, slots] : m_fixups)
                pending = pending || std::find(slots.begin(), slots.end(), slot) != slots.end();
            if (pending || uint32_t(at[10] | (at[11] << 8)) <= end - pdrLocalTestSize)
            {
                head = qlnOpcode_LocalTest;
                size = pdrLocalTestSize;
            }
        }
    }
    if (head == 0 && end >= pdrLocalAddSize)
    {
        const uint8_t* at = m_base + end - pdrLocalAddSize;
        if (isNamePush(at) && isLoad(at + 3) && isLoad(at + 5) && at[7] == pdrOpcode_Add && at[8] == qlnOpcode_Store)
        {
            head = qlnOpcode_LocalAdd;
            size = pdrLocalAddSize;
        }
    }
    if (head == 0 && end >= pdrLocalIncrementSize)
    {
        const uint8_t* at = m_base + end - pdrLocalIncrementSize;
        if (isNamePush(at) && isLoad(at + 3) && at[5] == qlnOpcode_Increment && at[6] == qlnOpcode_Store)
        {
            head = qlnOpcode_LocalIncrement;
            size = pdrLocalIncrementSize;
        }
    }
    const uint32_t start = end - size;
    // Shift stands last because it changes the code; the tests before it must all have passed.
    // With no sequence found, size is 0 and the first test ends the work.
    if (head == 0 || !IsMarked(start) || BranchEnters(start, end) || !Shift(out, start, 1))
        return;
    m_base[start] = head;
}

// To be called after the last record. A branch to the very end of the stream has been filled by
// then; what still waits leads past the end or into the middle of a record. The lowest such offset
// is reported.
bool qlnActionTranslator::Finish()
{
    if (m_failed)
        return false;
    uint32_t waiting = UINT32_MAX;
    if (!m_fixups.empty())
        waiting = m_fixups.begin()->first;
    if (!m_functionEnds.empty())
        waiting = std::min(waiting, m_functionEnds.begin()->first);
    if (waiting == UINT32_MAX)
        return true;
    m_recordOffset = waiting;
    return Fail("a branch or function end leads to a record that never comes");
}

// Translates a whole stream, up to its size or a zero action code, into at most capacity bytes. On
// success the code ends with an End instruction and is cut to its length; on failure it is left
// empty.
bool qlnTranslateActionStream(const uint8_t* stream, uint32_t size, std::vector<uint8_t>& code, uint32_t capacity)
{
    // Given its full size up front, because the translator and the cursor point into this block
    // and a reallocation would leave them dangling.
    code.assign(capacity, 0);
    qlnActionTranslator translator;
    translator.Reset(code.data());
    // Where the stream's branches land (a record there must keep its own instructions).
    std::vector<uint32_t> targets;
    // This pass stops quietly at a record that does not fit; the second pass meets the same record
    // and reports it.
    for (uint32_t at = 0; at < size && stream[at] != 0;)
    {
        if (stream[at] < 0x80)
        {
            ++at;
            continue;
        }
        if (size - at < 3)
            break;
        const uint32_t length = uint32_t(stream[at + 1] | (stream[at + 2] << 8));
        if (length > size - at - 3)
            break;
        const uint32_t next = at + 3 + length;
        if ((stream[at] == 0x99 || stream[at] == 0x9D) && length >= 2)
        {
            // Same sum as in EmitBranch. The bytes 99 02 00 FB FF at offset 20 give a next record
            // of 25 and an offset of -5, so the target is 20.
            const int64_t target = int64_t(next) + int16_t(uint16_t(stream[at + 3] | (stream[at + 4] << 8)));
            if (target >= 0)
                targets.push_back(uint32_t(target));
        }
        at = next;
    }
    translator.SetBranchTargets(std::move(targets));
    uint8_t* cursor = code.data();
    const uint8_t* const end = code.data() + code.size();
    uint32_t at = 0;
    bool ok = true;
    while (ok && at < size && stream[at] != 0)
    {
        const uint8_t action = stream[at];
        uint32_t length = 0;
        uint32_t header = 1;
        if (action >= 0x80)
        {
            header = 3;
            // The order matters: the header has to fit before its length is read, and only then
            // can size - at - 3 not wrap below zero.
            if (size - at < 3 || (length = uint32_t(stream[at + 1] | (stream[at + 2] << 8))) > size - at - 3)
            {
                qlnDebugError("Action translation failed at action offset %u: the record runs past the stream's end.",
                              at);
                ok = false;
                break;
            }
        }
        ok = translator.TranslateAction(action, stream + at + header, length, cursor, end);
        at += header + length;
    }
    if (ok && translator.Finish())
    {
        // The closing End needs a byte of its own, so code that fills the block exactly still
        // fails.
        if (cursor < end)
        {
            *cursor++ = pdrOpcode_End;
            code.resize(size_t(cursor - code.data()));
            return true;
        }
        qlnDebugError("Action translation failed at action offset %u: the code does not fit its block.", at);
    }
    code.clear();
    return false;
}
