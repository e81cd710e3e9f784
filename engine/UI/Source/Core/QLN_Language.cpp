/*
 * Defines the UI instructions and connects them to handlers. The constructor gives each
 * instruction its name, opcode and operand codecs, while RegisterOperations installs one
 * process-wide handler table in a machine. The codecs carry operands between listing text and byte
 * code and convert their byte order; Encode, Format and Swap of a codec must agree on one layout,
 * or listings and code drift apart.
 */
#include "UI/Core/QLN_Language.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Indexed by opcode minus 18, so the order must match the enum: LOADCONSTANT, 38, is entry 20. The
// last three entries share one handler because the heads of local sequences do nothing themselves.
pdrOpcodeHandler s_operations[qlnLanguage::OperationCount] = {
    &qlnLanguage::OperationStop,          &qlnLanguage::OperationPlay,
    &qlnLanguage::OperationNextFrame,     &qlnLanguage::OperationPreviousFrame,
    &qlnLanguage::OperationLoad,          &qlnLanguage::OperationStore,
    &qlnLanguage::OperationLoadMember,    &qlnLanguage::OperationSetMember,
    &qlnLanguage::OperationAddToConstantPool, &qlnLanguage::OperationDefineLocal,
    &qlnLanguage::OperationGotoFrame,     &qlnLanguage::OperationGotoLabel,
    &qlnLanguage::OperationCallFunction,  &qlnLanguage::OperationCallMethod,
    &qlnLanguage::OperationDefineFunction, &qlnLanguage::OperationDuplicate,
    &qlnLanguage::OperationGotoFrameStackBased, &qlnLanguage::OperationClearConstantPool,
    &qlnLanguage::OperationToString,      &qlnLanguage::OperationTrace,
    &qlnLanguage::OperationLoadConstant,  &qlnLanguage::OperationLess,
    &qlnLanguage::OperationGreater,       &qlnLanguage::OperationIncrement,
    &qlnLanguage::OperationJumpIfNot,     &qlnLanguage::OperationLocalSequence,
    &qlnLanguage::OperationLocalSequence, &qlnLanguage::OperationLocalSequence,
};

// Low byte first: 300 is appended as 0x2C, 0x01.
void AppendUInt16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// A decimal number of digits only, at most the limit.
bool ParseNumber(std::string_view token, uint32_t limit, uint32_t& value)
{
    // Six digits reach 999999 at most, so the sum below cannot overflow 32 bits and the limit can
    // be checked once at the end. A longer token fails even if its extra digits are leading zeros.
    if (token.empty() || token.size() > 6)
        return false;
    value = 0;
    for (char c : token)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint32_t(c - '0');
    }
    return value <= limit;
}

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& text)
{
    // After the last word the rest becomes a view with null data, while a trailing blank leaves an
    // empty view whose data is not null. Callers use this to tell "PLAY" from "PLAY ".
    const size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return word;
}

// The UI instructions, appended in this order; the operands of those that have them follow.
struct UIInstruction
{
    const char* name;
    uint8_t opcode;
};
// Not in opcode order: each entry carries its own opcode, so the position here is independent of
// the handler table's.
const UIInstruction k_instructions[] = {
    {"LOAD", qlnOpcode_Load},
    {"STORE", qlnOpcode_Store},
    {"STOP", qlnOpcode_Stop},
    {"PLAY", qlnOpcode_Play},
    {"NEXTFRAME", qlnOpcode_NextFrame},
    {"PREVIOUSFRAME", qlnOpcode_PreviousFrame},
    {"LOADMEMBER", qlnOpcode_LoadMember},
    {"SETMEMBER", qlnOpcode_SetMember},
    {"CLEARCONSTANTPOOL", qlnOpcode_ClearConstantPool},
    {"ADDTOCONSTANTPOOL", qlnOpcode_AddToConstantPool},
    {"DEFINELOCAL", qlnOpcode_DefineLocal},
    {"DUPLICATE", qlnOpcode_Duplicate},
    {"TOSTRING", qlnOpcode_ToString},
    {"TRACE", qlnOpcode_Trace},
    {"GOTOFRAME", qlnOpcode_GotoFrame},
    {"GOTOLABEL", qlnOpcode_GotoLabel},
    {"CALLFUNCTION", qlnOpcode_CallFunction},
    {"CALLMETHOD", qlnOpcode_CallMethod},
    {"DEFINEFUNCTION", qlnOpcode_DefineFunction},
    {"GOTOFRAMESTACKBASED", qlnOpcode_GotoFrameStackBased},
    {"LOADCONSTANT", qlnOpcode_LoadConstant},
    {"LESS", qlnOpcode_Less},
    {"GREATER", qlnOpcode_Greater},
    {"INCREMENT", qlnOpcode_Increment},
    {"JUMPIFNOT", qlnOpcode_JumpIfNot},
    {"LOCALTEST", qlnOpcode_LocalTest},
    {"LOCALADD", qlnOpcode_LocalAdd},
    {"LOCALINCREMENT", qlnOpcode_LocalIncrement},
};
}  // namespace

// Goto flags -------------------------------------------------------------------------------------

qlnGotoFlagsCodec::qlnGotoFlagsCodec() : m_bias(false) {}

bool qlnGotoFlagsCodec::Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const
{
    // No codec follows, because the token holds the rest of the line and the bias is encoded here
    // too.
    next = nullptr;
    const std::string_view word = NextWord(token);
    uint8_t flags;
    if (word == "PLAY")
        flags = qlnGotoFlag_Play;
    else if (word == "STOP")
        flags = 0;
    else
        return false;
    uint32_t bias = 0;
    // A blank after the word announces the bias.
    const bool hasBias = token.data() != nullptr;
    // "PLAY " fails here, since a bias was announced but the number is empty.
    if (hasBias && !ParseNumber(token, 0xFFFF, bias))
        return false;
    // The flag follows the presence of a bias, not its value: "STOP 0" gives flags 2 and two zero
    // bytes. Nothing is appended before every check has passed.
    bytes.push_back(uint8_t(flags | (hasBias ? qlnGotoFlag_SceneBias : 0)));
    if (hasBias)
        AppendUInt16(bytes, uint16_t(bias));
    return true;
}

const pdrOperandCodec* qlnGotoFlagsCodec::Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const
{
    if (cursor >= end)
        return nullptr;
    const uint8_t flags = *cursor++;
    text += (flags & qlnGotoFlag_Play) != 0 ? "PLAY" : "STOP";
    // The bias is left unread at the cursor and its codec is returned to handle it. The codec is a
    // member of this object, so the pointer is good only as long as the object lives.
    return (flags & qlnGotoFlag_SceneBias) != 0 ? &m_bias : nullptr;
}

const pdrOperandCodec* qlnGotoFlagsCodec::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    if (cursor >= end)
        return nullptr;
    // One byte has no order to convert; only the bias, if flagged, needs swapping, and its codec
    // is returned for that.
    const uint8_t flags = *cursor++;
    return (flags & qlnGotoFlag_SceneBias) != 0 ? &m_bias : nullptr;
}

// Register lists ---------------------------------------------------------------------------------

bool qlnRegisterListCodec::Encode(std::string_view token, std::vector<uint8_t>& bytes,
                                  const pdrOperandCodec*& next) const
{
    next = nullptr;
    uint32_t count = 0;
    if (!ParseNumber(NextWord(token), 0xFFFF, count))
        return false;
    std::vector<uint8_t> elements;
    // Stops at the count, so the words after that many registers are left as names. "2 1 3 a b"
    // gives registers 1 and 3 and names a and b, encoded as 02 00 01 03, then "a" and "b" each
    // with its 0.
    while (elements.size() < count && token.data() != nullptr && !token.empty())
    {
        uint32_t element = 0;
        if (!ParseNumber(NextWord(token), 0xFF, element))
            return false;
        elements.push_back(uint8_t(element));
    }
    if (elements.size() != count)
        return false;
    std::vector<std::string_view> names;
    while (token.data() != nullptr && !token.empty())
    {
        // A name starts with no digit, so a register too many is not taken for one.
        const std::string_view name = NextWord(token);
        if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
            return false;
        // The two quote characters stand for an empty name, which could not be written as a word
        // otherwise.
        names.push_back(name == "\"\"" ? std::string_view() : name);
    }
    // Names come for all parameters or for none, since they are matched to registers by position.
    if (!names.empty() && names.size() != count)
        return false;
    AppendUInt16(bytes, uint16_t(count));
    bytes.insert(bytes.end(), elements.begin(), elements.end());
    // Writes one 0 per parameter even without names, so "2 1 3" ends in two zero bytes and a
    // reader can always step over count texts.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i < names.size())
            bytes.insert(bytes.end(), names[i].begin(), names[i].end());
        bytes.push_back(0);
    }
    return true;
}

const pdrOperandCodec* qlnRegisterListCodec::Format(const uint8_t*& cursor, const uint8_t* end,
                                                    std::string& text) const
{
    // Too short for a count: the cursor goes to the end, so the cut bytes are not read as
    // something else.
    if (end - cursor < 2)
    {
        cursor = end;
        return nullptr;
    }
    uint16_t count;
    std::memcpy(&count, cursor, 2);
    cursor += 2;
    text += std::to_string(count);
    for (uint32_t i = 0; i < count && cursor < end; ++i)
        text += " " + std::to_string(*cursor++);
    // Names are gathered apart and added only if one is not empty, so a list without names is
    // shown in the short form that Encode accepts.
    std::string names;
    bool named = false;
    for (uint32_t i = 0; i < count && cursor < end; ++i)
    {
        // The search is bounded by the end; a name with no 0 before it is taken up to the end.
        const auto* nul = static_cast<const uint8_t*>(std::memchr(cursor, 0, size_t(end - cursor)));
        const uint8_t* stop = nul != nullptr ? nul : end;
        const std::string name(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
        named = named || !name.empty();
        names += " " + (name.empty() ? std::string("\"\"") : name);
        cursor = nul != nullptr ? nul + 1 : end;
    }
    if (named)
        text += names;
    return nullptr;
}

const pdrOperandCodec* qlnRegisterListCodec::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    if (end - cursor < 2)
    {
        cursor = const_cast<uint8_t*>(end);
        return nullptr;
    }
    // The count must be swapped before it is read, as it sets how far the walk below goes. The
    // bytes 00 02 become 02 00, which a little-endian machine reads as 2.
    std::swap(cursor[0], cursor[1]);
    uint16_t count;
    std::memcpy(&count, cursor, 2);
    cursor += 2;
    // Registers are single bytes and are only stepped over. The smaller of the count and the bytes
    // left keeps the cursor from passing the end.
    cursor += std::min<ptrdiff_t>(count, end - cursor);
    for (uint32_t i = 0; i < count && cursor < end; ++i)
    {
        // Names need no conversion either; the walk only brings the cursor to the next
        // instruction.
        auto* nul = static_cast<uint8_t*>(std::memchr(cursor, 0, size_t(end - cursor)));
        cursor = nul != nullptr ? nul + 1 : const_cast<uint8_t*>(end);
    }
    return nullptr;
}

// The language -----------------------------------------------------------------------------------

qlnLanguage::qlnLanguage()
{
    for (const UIInstruction& entry : k_instructions)
    {
        auto instruction = std::make_unique<pdrInstruction>(entry.opcode, entry.name);
        // Codecs are added in the order the operands have in byte code: DEFINEFUNCTION has its
        // name, a 16-bit value, then the register list. Instructions that reach the default have
        // no inline operands.
        switch (entry.opcode)
        {
        case qlnOpcode_GotoFrame:
            instruction->AddCodec(std::make_unique<pdrUInt16Codec>(false));
            break;
        case qlnOpcode_GotoLabel:
            instruction->AddCodec(std::make_unique<pdrStringCodec>());
            break;
        case qlnOpcode_DefineFunction:
            instruction->AddCodec(std::make_unique<qlnNameCodec>());
            instruction->AddCodec(std::make_unique<pdrUInt16Codec>(false));
            instruction->AddCodec(std::make_unique<qlnRegisterListCodec>());
            break;
        case qlnOpcode_GotoFrameStackBased:
            instruction->AddCodec(std::make_unique<qlnGotoFlagsCodec>());
            break;
        case qlnOpcode_LoadConstant:
            instruction->AddCodec(std::make_unique<pdrUInt8Codec>());
            break;
        case qlnOpcode_JumpIfNot:
            instruction->AddCodec(std::make_unique<pdrUInt16Codec>(true));
            break;
        default:
            break;
        }
        AddInstruction(std::move(instruction));
    }
}

qlnLanguage::~qlnLanguage() = default;

void qlnLanguage::RegisterOperations(pdrVirtualMachine& machine)
{
    for (uint32_t i = 0; i < OperationCount; ++i)
        machine.SetOpcodeHandler(uint8_t(qlnOpcode_First + i), s_operations[i]);
    // The built-in handlers of the common instructions also run in place.
    const struct
    {
        uint8_t opcode;
        pdrOpcodeHandler handler;
        pdrInlineForm form;
    } forms[] = {
        {qlnOpcode_LoadConstant, &OperationLoadConstant, pdrInline_LoadLocal},
        {qlnOpcode_Store, &OperationStore, pdrInline_StoreLocal},
        {qlnOpcode_Less, &OperationLess, pdrInline_Less},
        {qlnOpcode_Greater, &OperationGreater, pdrInline_Greater},
        {qlnOpcode_Increment, &OperationIncrement, pdrInline_Increment},
        {qlnOpcode_JumpIfNot, &OperationJumpIfNot, pdrInline_JumpIfNot},
        {qlnOpcode_LocalTest, &OperationLocalSequence, pdrInline_LocalTest},
        {qlnOpcode_LocalAdd, &OperationLocalSequence, pdrInline_LocalAdd},
        {qlnOpcode_LocalIncrement, &OperationLocalSequence, pdrInline_LocalIncrement},
    };
    // An in-place form is set only while the table still holds the built-in handler. Otherwise the
    // machine could run the built-in behaviour in place of a handler put in by SetOperation.
    for (const auto& entry : forms)
        if (s_operations[entry.opcode - qlnOpcode_First] == entry.handler)
            machine.SetInlineForm(entry.opcode, entry.form, &qlnLastLoadName);
}

void qlnLanguage::SetOperation(uint8_t opcode, pdrOpcodeHandler handler)
{
    // The table is static and shared by every language object, so this must come before
    // RegisterOperations to affect a machine. Opcodes outside 18 to 45 are ignored, which keeps
    // the index inside the table.
    if (opcode >= qlnOpcode_First && opcode <= qlnOpcode_Last)
        s_operations[opcode - qlnOpcode_First] = handler;
}

pdrOpcodeHandler qlnLanguage::GetOperation(uint8_t opcode)
{
    // Null stands both for an opcode outside the UI range and for an entry that was set to null.
    return opcode >= qlnOpcode_First && opcode <= qlnOpcode_Last ? s_operations[opcode - qlnOpcode_First] : nullptr;
}
