/*
 * Describes the instruction set as a table and uses it to assemble text, list code and swap its
 * byte order. An instruction has an opcode, a name and a row of operand codecs. A codec encodes,
 * formats or swaps one operand and may hand back another codec for what follows, which is how a
 * kind byte selects the operand after it. The three walks over a program follow these chains with
 * one shared cursor, so each codec must move past exactly the bytes it owns. Assemble accepts the
 * line layout that ListProgram writes.
 */
#include "Scripting/PDR_Language.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"

// Assemble skips lines equal to either text, so after a change here it would refuse listings
// printed with the old ones.
const char* const pdrLanguage::kHeader = "         Program        ";
const char* const pdrLanguage::kRule = "------------------------";

namespace
{
// The instructions without inline operands, in the order of the lookups.
struct PlainInstruction
{
    const char* name;
    uint8_t opcode;
};
const PlainInstruction kPlainInstructions[] = {
    {"END", pdrOpcode_End},         {"RETURN", pdrOpcode_Return},   {"POP", pdrOpcode_Pop},
    {"ADD", pdrOpcode_Add},         {"SUBTRACT", pdrOpcode_Subtract}, {"MULTIPLY", pdrOpcode_Multiply},
    {"DIVIDE", pdrOpcode_Divide},   {"NOT", pdrOpcode_Not},         {"AND", pdrOpcode_And},
    {"OR", pdrOpcode_Or},           {"COMPARE", pdrOpcode_Compare}, {"DEBUGBREAK", pdrOpcode_DebugBreak},
    {"YIELD", pdrOpcode_Yield}};

// Moves the cursor past width bytes; false (cursor at the end) when the block is shorter.
template <typename Cursor>
bool TakeBytes(Cursor& cursor, const uint8_t* end, uint32_t width)
{
    // Compares the distance left instead of forming cursor + width, which could point beyond the
    // block.
    if (end - cursor < ptrdiff_t(width))
    {
        // Written as an addition because the cursor may be a writable pointer while end is const.
        // Reaching the end also stops the caller's loop over the code.
        cursor += end - cursor;
        return false;
    }
    // The cursor has not moved yet: the caller reads the operand first and then advances by the
    // width itself.
    return true;
}

// Reverses the byte order of a width-byte operand and moves past it.
void SwapBytes(uint8_t*& cursor, const uint8_t* end, uint32_t width)
{
    if (!TakeBytes(cursor, end, width))
        return;
    std::reverse(cursor, cursor + width);
    cursor += width;
}

// Copies the value in the host's byte order, the same order in which the Format methods read it
// back.
void AppendBytes(std::vector<uint8_t>& bytes, const void* value, uint32_t width)
{
    const uint8_t* source = static_cast<const uint8_t*>(value);
    bytes.insert(bytes.end(), source, source + width);
}

// Parses the whole token with strtoll/strtoull semantics; false for empty, partial or overflowing text.
bool ParseInteger(std::string_view token, int64_t low, int64_t high, int64_t& value)
{
    // The length limit keeps the token and its terminator inside the 32-byte buffer; the digits of
    // a 64-bit integer with a sign fit well within it.
    if (token.empty() || token.size() > 24)
        return false;
    char buffer[32];
    std::memcpy(buffer, token.data(), token.size());
    buffer[token.size()] = 0;
    // strtoll would skip leading white space, so the first character is checked here. A lone sign
    // passes this test but fails below, where stop is still at the start of the buffer.
    if (!(buffer[0] == '-' || buffer[0] == '+' || (buffer[0] >= '0' && buffer[0] <= '9')))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number look bad.
    errno = 0;
    char* stop = nullptr;
    const long long parsed = std::strtoll(buffer, &stop, 10);
    if (errno != 0 || stop != buffer + token.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}
}  // namespace

// Integers ------------------------------------------------------------------------------------

bool pdrIntegerCodec::Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const
{
    next = nullptr;
    // Either reading of the width is accepted: -1 and 65535 give the same two bytes.
    const int64_t low = -(int64_t(1) << (m_width * 8 - 1));
    // For one byte the range is -128 to 255, for two bytes -32768 to 65535. The shift is done in
    // 64 bits because a four-byte width needs 1 << 32.
    const int64_t high = (int64_t(1) << (m_width * 8)) - 1;
    int64_t value = 0;
    if (!ParseInteger(token, low, high, value))
        return false;
    // The conversion keeps the low 32 bits in two's complement, so -1 becomes 0xFFFFFFFF and its
    // narrower forms 0xFFFF and 0xFF.
    const uint32_t bits = uint32_t(value);
    if (m_width == 1)
        bytes.push_back(uint8_t(bits));
    else if (m_width == 2)
    {
        // Narrowed by value first: copying the first two bytes of the 32-bit word would take the
        // high half on a big-endian host.
        const uint16_t half = uint16_t(bits);
        AppendBytes(bytes, &half, 2);
    }
    else
        AppendBytes(bytes, &bits, 4);
    return true;
}

const pdrOperandCodec* pdrIntegerCodec::Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const
{
    if (!TakeBytes(cursor, end, m_width))
        return nullptr;
    int64_t value;
    // A single byte lists as unsigned whatever m_signed says, so -1 encoded in one byte comes back
    // as 255.
    if (m_width == 1)
        value = *cursor;
    else if (m_width == 2)
    {
        uint16_t half;
        // Copied because operands follow one another without padding, so the cursor may not be
        // aligned for the type.
        std::memcpy(&half, cursor, 2);
        value = m_signed ? int64_t(int16_t(half)) : int64_t(half);
    }
    else
    {
        uint32_t word;
        std::memcpy(&word, cursor, 4);
        value = m_signed ? int64_t(int32_t(word)) : int64_t(word);
    }
    cursor += m_width;
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%" PRId64, value);
    text += buffer;
    return nullptr;
}

const pdrOperandCodec* pdrIntegerCodec::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    SwapBytes(cursor, end, m_width);
    return nullptr;
}

// Floats ----------------------------------------------------------------------------------------

bool pdrFloatCodec::Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const
{
    next = nullptr;
    if (token.empty() || token.size() > 400)
        return false;
    // strtod needs a terminated string, and a string_view does not promise one.
    const std::string buffer(token);
    char* stop = nullptr;
    const double value = std::strtod(buffer.c_str(), &stop);
    // The whole token must be used up, so "1.5x" fails, and so does an empty parse. "inf" and
    // "nan", which Format prints for such values, are accepted.
    if (stop != buffer.c_str() + buffer.size() || buffer[0] == ' ')
        return false;
    if (m_width == 4)
    {
        const float single = float(value);
        AppendBytes(bytes, &single, 4);
    }
    else
        AppendBytes(bytes, &value, 8);
    return true;
}

const pdrOperandCodec* pdrFloatCodec::Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const
{
    if (!TakeBytes(cursor, end, m_width))
        return nullptr;
    double value;
    if (m_width == 4)
    {
        float single;
        std::memcpy(&single, cursor, 4);
        value = single;
    }
    else
        std::memcpy(&value, cursor, 8);
    cursor += m_width;
    // "%f" of the largest double needs 317 characters.
    char buffer[400];
    // That length is a sign, 309 digits, the point and 6 decimals. It is also below the
    // 400-character limit in Encode, so the longest listed number can be read back.
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    text += buffer;
    return nullptr;
}

const pdrOperandCodec* pdrFloatCodec::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    SwapBytes(cursor, end, m_width);
    return nullptr;
}

// Handles ---------------------------------------------------------------------------------------

bool pdrAddressCodec::Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const
{
    next = nullptr;
    // Accepts "0x" and one to eight hex digits, so the shifts below cannot push a digit out of the
    // 32 bits.
    if (token.size() < 3 || token.size() > 10 || token[0] != '0' || (token[1] != 'x' && token[1] != 'X'))
        return false;
    uint32_t value = 0;
    for (size_t i = 2; i < token.size(); ++i)
    {
        const char c = token[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            return false;
        // For "0x1F" the value is 1 after the first digit and (1 << 4) | 15 = 31 after the second.
        value = (value << 4) | digit;
    }
    AppendBytes(bytes, &value, 4);
    return true;
}

const pdrOperandCodec* pdrAddressCodec::Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const
{
    if (!TakeBytes(cursor, end, 4))
        return nullptr;
    uint32_t value;
    std::memcpy(&value, cursor, 4);
    cursor += 4;
    char buffer[16];
    // Padding to eight digits gives ten characters, the longest form that Encode takes.
    std::snprintf(buffer, sizeof(buffer), "0x%08x", value);
    text += buffer;
    return nullptr;
}

const pdrOperandCodec* pdrAddressCodec::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    // Handles are stepped over with their bytes in place, unlike integers and floats. The cursor
    // must still move, or the walk would take the handle for opcodes.
    if (TakeBytes(cursor, end, 4))
        cursor += 4;
    return nullptr;
}

// Text ------------------------------------------------------------------------------------------

bool pdrStringCodec::Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const
{
    next = nullptr;
    // A 0 inside would end the text early; a line end (or a closing carriage return, which
    // reads as one) cannot come back from the listing.
    if (token.find('\0') != std::string_view::npos || token.find('\n') != std::string_view::npos ||
        (!token.empty() && token.back() == '\r'))
        return false;
    // An empty token is valid and gives just the terminator.
    bytes.insert(bytes.end(), token.begin(), token.end());
    bytes.push_back(0);
    return true;
}

const pdrOperandCodec* pdrStringCodec::Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const
{
    const uint8_t* terminator = static_cast<const uint8_t*>(std::memchr(cursor, 0, size_t(end - cursor)));
    if (terminator == nullptr)
    {
        // Cut by the block end: what is there, and the cursor at the end.
        text.append(reinterpret_cast<const char*>(cursor), size_t(end - cursor));
        cursor = end;
        return nullptr;
    }
    text.append(reinterpret_cast<const char*>(cursor), size_t(terminator - cursor));
    cursor = terminator + 1;
    return nullptr;
}

const pdrOperandCodec* pdrStringCodec::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    uint8_t* terminator = static_cast<uint8_t*>(std::memchr(cursor, 0, size_t(end - cursor)));
    // Text has no byte order, so only its end is needed. The cast is sound because end belongs to
    // the same writable block as the cursor.
    cursor = terminator != nullptr ? terminator + 1 : const_cast<uint8_t*>(end);
    return nullptr;
}

// Named bytes -----------------------------------------------------------------------------------

void pdrEnumCodec::AddName(uint8_t value, const char* name)
{
    // Keeps the names sorted by value. A repeated value is inserted before the earlier one, so
    // FindName would give the newer name.
    auto at = m_names.begin();
    while (at != m_names.end() && at->first < value)
        ++at;
    m_names.insert(at, {value, name});
}

const char* pdrEnumCodec::FindName(uint8_t value) const
{
    for (const auto& entry : m_names)
        if (entry.first == value)
            return entry.second.c_str();
    return nullptr;
}

bool pdrEnumCodec::Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const
{
    next = nullptr;
    for (const auto& entry : m_names)
        if (entry.second == token)
        {
            bytes.push_back(entry.first);
            return true;
        }
    return false;
}

const pdrOperandCodec* pdrEnumCodec::Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const
{
    if (!TakeBytes(cursor, end, 1))
        return nullptr;
    // A value without a name adds nothing to the line, yet the byte is still consumed so that the
    // listing stays in step with the code.
    if (const char* name = FindName(*cursor))
        text += name;
    ++cursor;
    return nullptr;
}

const pdrOperandCodec* pdrEnumCodec::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    if (TakeBytes(cursor, end, 1))
        ++cursor;
    return nullptr;
}

// Add each value once: for a repeated one FindCodec would return the older codec, but FindName the
// newer name. A null codec means that nothing follows the kind byte.
void pdrOperandSelector::AddKind(uint8_t value, const char* name, std::unique_ptr<pdrOperandCodec> codec)
{
    AddName(value, name);
    m_codecs.emplace_back(value, std::move(codec));
}

const pdrOperandCodec* pdrOperandSelector::FindCodec(uint8_t value) const
{
    for (const auto& entry : m_codecs)
        if (entry.first == value)
            return entry.second.get();
    return nullptr;
}

bool pdrOperandSelector::Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const
{
    if (!pdrEnumCodec::Encode(token, bytes, next))
        return false;
    // The base class has just appended the kind byte, so the last byte picks the codec for the
    // next token. "STACKBASED" yields null and ends the chain.
    next = FindCodec(bytes.back());
    return true;
}

const pdrOperandCodec* pdrOperandSelector::Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const
{
    // Checked here because the kind is read before the base method, with its own length check, is
    // called.
    if (cursor >= end)
        return nullptr;
    const uint8_t kind = *cursor;
    pdrEnumCodec::Format(cursor, end, text);
    return FindCodec(kind);
}

const pdrOperandCodec* pdrOperandSelector::Swap(uint8_t*& cursor, const uint8_t* end) const
{
    if (cursor >= end)
        return nullptr;
    const uint8_t kind = *cursor++;
    // An unknown kind gives null, so the walk takes the byte after it as the next opcode.
    return FindCodec(kind);
}

// The language ----------------------------------------------------------------------------------

pdrLanguage::pdrLanguage()
{
    for (const PlainInstruction& plain : kPlainInstructions)
        AddInstruction(std::make_unique<pdrInstruction>(plain.opcode, plain.name));

    // The kinds are added while the selector is still held here, since AddCodec takes ownership
    // and leaves the pointer empty. Kinds with a null codec make a two-byte CALL: the opcode and
    // the kind.
    auto call = std::make_unique<pdrOperandSelector>();
    call->AddKind(pdrCall_Local, "LOCAL", std::make_unique<pdrInt16Codec>(true));
    call->AddKind(pdrCall_External, "EXTERNAL", std::make_unique<pdrAddressCodec>());
    call->AddKind(pdrCall_StackBased, "STACKBASED", nullptr);
    call->AddKind(pdrCall_ScriptObjectMethod, "SCRIPTOBJECTMETHOD", nullptr);
    call->AddKind(pdrCall_LinkedMethod, "LINKEDMETHOD", nullptr);
    auto callInstruction = std::make_unique<pdrInstruction>(pdrOpcode_Call, "CALL");
    callInstruction->AddCodec(std::move(call));
    AddInstruction(std::move(callInstruction));

    auto push = std::make_unique<pdrOperandSelector>();
    push->AddKind(pdrPush_String, "STRING", std::make_unique<pdrStringCodec>());
    push->AddKind(pdrPush_Integer, "INTEGER", std::make_unique<pdrInt32Codec>());
    push->AddKind(pdrPush_SInteger, "SINTEGER", std::make_unique<pdrInt32Codec>());
    push->AddKind(pdrPush_Single, "SINGLE", std::make_unique<pdrFloat32Codec>());
    push->AddKind(pdrPush_Double, "DOUBLE", std::make_unique<pdrFloat64Codec>());
    push->AddKind(pdrPush_Object, "OBJECT", std::make_unique<pdrAddressCodec>());
    push->AddKind(pdrPush_Constant, "CONSTANT", std::make_unique<pdrUInt8Codec>());
    push->AddKind(pdrPush_Register, "REGISTER", std::make_unique<pdrUInt8Codec>());
    auto pushInstruction = std::make_unique<pdrInstruction>(pdrOpcode_Push, "PUSH");
    pushInstruction->AddCodec(std::move(push));
    AddInstruction(std::move(pushInstruction));

    auto jump = std::make_unique<pdrInstruction>(pdrOpcode_Jump, "JUMP");
    jump->AddCodec(std::make_unique<pdrUInt16Codec>(true));
    AddInstruction(std::move(jump));
    auto jumpIf = std::make_unique<pdrInstruction>(pdrOpcode_JumpIf, "JUMPIF");
    jumpIf->AddCodec(std::make_unique<pdrUInt16Codec>(true));
    AddInstruction(std::move(jumpIf));
    auto store = std::make_unique<pdrInstruction>(pdrOpcode_StoreToRegister, "STORETOREGISTER");
    store->AddCodec(std::make_unique<pdrUInt8Codec>());
    AddInstruction(std::move(store));
}

pdrLanguage::~pdrLanguage() = default;

void pdrLanguage::RegisterOperations(pdrVirtualMachine&) {}

void pdrLanguage::AddInstruction(std::unique_ptr<pdrInstruction> instruction)
{
    m_instructions.push_back(std::move(instruction));
}

// Searches in the order of registration and returns the first match, so an instruction added later
// with an opcode already in use would not be found.
const pdrInstruction* pdrLanguage::FindInstruction(uint8_t opcode) const
{
    for (const auto& instruction : m_instructions)
        if (instruction->GetOpcode() == opcode)
            return instruction.get();
    return nullptr;
}

const pdrInstruction* pdrLanguage::FindInstructionByName(std::string_view name) const
{
    for (const auto& instruction : m_instructions)
        if (instruction->GetName() == name)
            return instruction.get();
    return nullptr;
}

// Opcodes, kind bytes and text read the same in either byte order, so the walk finds the same
// operands before and after a swap. With the codecs here, a second call therefore restores the
// block.
void pdrLanguage::SwapByteOrder(pdrCodeBlock block) const
{
    if (block.start == nullptr)
        return;
    uint8_t* cursor = block.start;
    const uint8_t* end = block.start + block.size;
    while (cursor < end)
    {
        const pdrInstruction* instruction = FindInstruction(*cursor++);
        // Only the unknown byte is skipped, as in ListProgram, so both walks split the code at the
        // same places.
        if (instruction == nullptr)
            continue;
        for (const auto& first : instruction->GetCodecs())
            for (const pdrOperandCodec* codec = first.get(); codec != nullptr;)
                codec = codec->Swap(cursor, end);
    }
}

std::vector<std::string> pdrLanguage::ListProgram(const uint8_t* code, uint32_t size) const
{
    std::vector<std::string> lines{kHeader, kRule};
    if (code == nullptr)
        return lines;
    const uint8_t* cursor = code;
    const uint8_t* end = code + size;
    while (cursor < end)
    {
        // Taken before the opcode is consumed, so it is the offset of the instruction itself.
        // "PUSH STRING ab" at 0 fills five bytes (opcode, kind, a, b, 0), and the next line starts
        // with 5.
        const uint32_t offset = uint32_t(cursor - code);
        const uint8_t opcode = *cursor++;
        std::string line = std::to_string(offset) + "\t";
        const pdrInstruction* instruction = FindInstruction(opcode);
        if (instruction == nullptr)
        {
            line += std::to_string(opcode);
            lines.push_back(std::move(line));
            continue;
        }
        line += instruction->GetName();
        for (const auto& first : instruction->GetCodecs())
            for (const pdrOperandCodec* codec = first.get(); codec != nullptr;)
            {
                // The space is written before the codec runs, so an empty text still leaves a
                // trailing space, which Assemble needs to tell it from a missing operand.
                line += ' ';
                codec = codec->Format(cursor, end, line);
            }
        lines.push_back(std::move(line));
    }
    return lines;
}

void pdrLanguage::DumpProgram(pdrCodeBlock block) const
{
    for (const std::string& line : ListProgram(block.start, block.size))
        crLog_Info("%s\n", line.c_str());
}

pdrAssembly pdrLanguage::Assemble(std::string_view text) const
{
    pdrAssembly result;
    uint32_t lineNumber = 0;
    // The line number is captured by reference, so the message names the line being read. Clearing
    // the bytes keeps half-assembled code from reaching the caller.
    auto fail = [&](const std::string& message) {
        result.ok = false;
        result.error = "line " + std::to_string(lineNumber) + ": " + message;
        result.bytes.clear();
        return result;
    };
    while (!text.empty())
    {
        // Counted before blank lines and comments are skipped, so the number matches the line in
        // the source text.
        ++lineNumber;
        const size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        // A last line without a line end takes all that is left, which also ends the loop.
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line == kHeader || line == kRule || line[0] == '#')
            continue;

        // An offset before a tab must be the offset of the instruction.
        const size_t tab = line.find('\t');
        // The first tab in the line counts, so text that contains a tab can be written only on a
        // line that starts with its offset.
        if (tab != std::string_view::npos)
        {
            int64_t offset = 0;
            if (!ParseInteger(line.substr(0, tab), 0, INT32_MAX, offset))
                return fail("bad offset '" + std::string(line.substr(0, tab)) + "'");
            // Catches a listing edited so that an instruction changed length: after "PUSH STRING
            // ab" at 0, the next line must say 5 or carry no offset.
            if (uint64_t(offset) != result.bytes.size())
                return fail("offset " + std::to_string(offset) + " where the code is at " +
                            std::to_string(result.bytes.size()));
            line.remove_prefix(tab + 1);
        }

        const size_t nameEnd = line.find(' ');
        const std::string_view name = line.substr(0, nameEnd);
        std::string_view rest = nameEnd == std::string_view::npos ? std::string_view() : line.substr(nameEnd + 1);
        // Kept apart from rest because an empty rest has two meanings: "PUSH STRING " pushes an
        // empty text, while "PUSH STRING" lacks its operand.
        bool hasRest = nameEnd != std::string_view::npos;
        const pdrInstruction* instruction = FindInstructionByName(name);
        if (instruction == nullptr)
        {
            // A byte without a descriptor lists as its number.
            int64_t value = 0;
            if (hasRest || !ParseInteger(name, 0, 255, value))
                return fail("unknown instruction '" + std::string(name) + "'");
            // A byte with a descriptor would list by name (and with its operands), not come back.
            if (const pdrInstruction* named = FindInstruction(uint8_t(value)))
                return fail("byte " + std::to_string(value) + " is " + named->GetName() + ": write its name");
            result.bytes.push_back(uint8_t(value));
            continue;
        }
        result.bytes.push_back(uint8_t(instruction->GetOpcode()));
        for (const auto& first : instruction->GetCodecs())
            for (const pdrOperandCodec* codec = first.get(); codec != nullptr;)
            {
                if (!hasRest)
                    return fail(instruction->GetName() + " lacks an operand");
                std::string_view token;
                if (codec->TakesRestOfLine())
                {
                    // Text keeps its spaces, so it takes everything left on the line and no
                    // operand can follow it.
                    token = rest;
                    rest = std::string_view();
                    hasRest = false;
                }
                else
                {
                    // Tokens are split at single spaces. Two in a row give an empty token, which
                    // the number and handle codecs refuse.
                    const size_t tokenEnd = rest.find(' ');
                    token = rest.substr(0, tokenEnd);
                    hasRest = tokenEnd != std::string_view::npos;
                    rest = hasRest ? rest.substr(tokenEnd + 1) : std::string_view();
                }
                const pdrOperandCodec* next = nullptr;
                if (!codec->Encode(token, result.bytes, next))
                    return fail("bad operand '" + std::string(token) + "' for " + instruction->GetName());
                // A selector sets next to the codec of the kind it read, so "PUSH OBJECT 0x10"
                // runs two codecs and gives six bytes: opcode, kind and a four-byte handle.
                codec = next;
            }
        // Even a single trailing space counts as leftover text, so "ADD " is refused.
        if (hasRest)
            return fail("unexpected text '" + std::string(rest) + "' after " + instruction->GetName());
    }
    // Reached only when no line failed; an empty input is valid and gives no bytes.
    result.ok = true;
    return result;
}
