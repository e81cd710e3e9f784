#pragma once
// pdrLanguage: the description of the script instruction set (opcode, name and
// the chain of operand codecs of every instruction). The same descriptors serve
// the program listing, the in-place byte-order conversion and the assembler that
// turns listing text back into byte code. The opcode and kind numbers are the
// machine's own (PDR_VirtualMachine.h). Read-only after construction.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class pdrVirtualMachine;

// A block of byte code: start and length in bytes.
struct pdrCodeBlock
{
    uint8_t* start;
    uint32_t size;
};

// Lays out, prints and byte-swaps one inline operand. Each operation answers the
// codec of the next operand in the chain, or null at its end. No operation reads or
// writes past the block end; an operand cut by the end moves the cursor to the end
// and ends the chain.
class pdrOperandCodec
{
public:
    virtual ~pdrOperandCodec() = default;
    // Appends the bytes of one text token; false (nothing appended) when the token is none
    // of this codec's.
    virtual bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const = 0;
    virtual const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const = 0;
    virtual const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const = 0;
    // True when the token is the rest of the line (text that may hold blanks).
    virtual bool TakesRestOfLine() const { return false; }
};

// Unsigned or signed integer of 1, 2 or 4 bytes, printed in decimal. The address
// flag marks code offsets and handles.
class pdrIntegerCodec : public pdrOperandCodec
{
public:
    pdrIntegerCodec(uint32_t width, bool isSigned, bool isAddress)
        : m_width(width), m_signed(isSigned), m_address(isAddress)
    {
    }
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;
    uint32_t GetWidth() const { return m_width; }
    bool IsAddress() const { return m_address; }

private:
    uint32_t m_width;
    bool m_signed;
    bool m_address;
};

class pdrUInt8Codec : public pdrIntegerCodec
{
public:
    pdrUInt8Codec() : pdrIntegerCodec(1, false, false) {}
};
class pdrUInt16Codec : public pdrIntegerCodec
{
public:
    explicit pdrUInt16Codec(bool isAddress) : pdrIntegerCodec(2, false, isAddress) {}
};
class pdrInt16Codec : public pdrIntegerCodec
{
public:
    explicit pdrInt16Codec(bool isAddress) : pdrIntegerCodec(2, true, isAddress) {}
};
class pdrInt32Codec : public pdrIntegerCodec
{
public:
    pdrInt32Codec() : pdrIntegerCodec(4, true, false) {}
};

// 32-bit or 64-bit float, printed "%f".
class pdrFloatCodec : public pdrOperandCodec
{
public:
    explicit pdrFloatCodec(uint32_t width) : m_width(width) {}
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;

private:
    uint32_t m_width;
};

class pdrFloat32Codec : public pdrFloatCodec
{
public:
    pdrFloat32Codec() : pdrFloatCodec(4) {}
};
class pdrFloat64Codec : public pdrFloatCodec
{
public:
    pdrFloat64Codec() : pdrFloatCodec(8) {}
};

// A 32-bit handle (native function, object), printed "0x%08x". Handles are the same
// on machines of either byte order, so a swap leaves them as they are.
class pdrAddressCodec : public pdrOperandCodec
{
public:
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;
};

// Text with a terminating 0.
class pdrStringCodec : public pdrOperandCodec
{
public:
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;
    bool TakesRestOfLine() const override { return true; }
};

// One byte named from a table; a byte without a name prints nothing.
class pdrEnumCodec : public pdrOperandCodec
{
public:
    void AddName(uint8_t value, const char* name);
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;
    // The name of the byte, or null.
    const char* FindName(uint8_t value) const;

private:
    // In increasing byte value.
    std::vector<std::pair<uint8_t, std::string>> m_names;
};

// A kind byte that selects the codec of the value that follows.
class pdrOperandSelector : public pdrEnumCodec
{
public:
    // Adds a kind; the codec (owned, may be null for kinds without a value) follows its byte.
    void AddKind(uint8_t value, const char* name, std::unique_ptr<pdrOperandCodec> codec);
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;

private:
    const pdrOperandCodec* FindCodec(uint8_t value) const;

    std::vector<std::pair<uint8_t, std::unique_ptr<pdrOperandCodec>>> m_codecs;
};

class pdrInstruction
{
public:
    pdrInstruction(uint8_t opcode, const char* name) : m_opcode(opcode), m_name(name) {}
    pdrInstruction& AddCodec(std::unique_ptr<pdrOperandCodec> codec)
    {
        m_codecs.push_back(std::move(codec));
        return *this;
    }
    uint32_t GetOpcode() const { return m_opcode; }
    const std::string& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<pdrOperandCodec>>& GetCodecs() const { return m_codecs; }

private:
    uint32_t m_opcode;
    std::string m_name;
    std::vector<std::unique_ptr<pdrOperandCodec>> m_codecs;
};

// The result of assembling listing text: the bytes, or the first error.
struct pdrAssembly
{
    bool ok = false;
    std::string error;
    std::vector<uint8_t> bytes;
};

class pdrLanguage
{
public:
    pdrLanguage();
    virtual ~pdrLanguage();
    pdrLanguage(const pdrLanguage&) = delete;
    pdrLanguage& operator=(const pdrLanguage&) = delete;

    // Installs instruction handlers in the machine; the base set is the machine's own.
    virtual void RegisterOperations(pdrVirtualMachine& machine);

    void AddInstruction(std::unique_ptr<pdrInstruction> instruction);
    // The first descriptor in list order, or null.
    const pdrInstruction* FindInstruction(uint8_t opcode) const;
    const pdrInstruction* FindInstructionByName(std::string_view name) const;
    // The descriptors in the order they were added.
    uint32_t GetInstructionCount() const { return uint32_t(m_instructions.size()); }
    const pdrInstruction* GetInstruction(uint32_t index) const
    {
        return index < m_instructions.size() ? m_instructions[index].get() : nullptr;
    }

    // Converts the block in place between byte orders; twice restores it.
    void SwapByteOrder(pdrCodeBlock block) const;
    // The listing: two header lines, then "offset\ttext" per instruction (no line ends).
    std::vector<std::string> ListProgram(const uint8_t* code, uint32_t size) const;
    // Logs the listing at the info level.
    void DumpProgram(pdrCodeBlock block) const;
    // Turns listing text (header lines and offsets optional; offsets that are given must
    // match) into byte code.
    pdrAssembly Assemble(std::string_view text) const;

    static const char* const kHeader;
    static const char* const kRule;

private:
    std::vector<std::unique_ptr<pdrInstruction>> m_instructions;
};
