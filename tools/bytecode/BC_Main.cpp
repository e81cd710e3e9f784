// twbytecode seeds <folder>: writes the seed programs of the byte-code fuzz target. Each file is
// one byte of error handling (bit 0: a failed check aborts the run, bit 1: it breaks) followed
// by the code.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Scripting/PDR_VirtualMachine.h"
#include "TL_OutputFiles.h"

namespace
{
class BytecodeWriter
{
public:
    explicit BytecodeWriter(uint8_t mode) { m_bytes.push_back(mode); }
    BytecodeWriter& Op(uint8_t opcode)
    {
        m_bytes.push_back(opcode);
        return *this;
    }
    BytecodeWriter& U8(uint8_t value) { return Op(value); }
    BytecodeWriter& U16(uint16_t value) { return U8(uint8_t(value)).U8(uint8_t(value >> 8)); }
    BytecodeWriter& U32(uint32_t value) { return U16(uint16_t(value)).U16(uint16_t(value >> 16)); }
    BytecodeWriter& PushSInt(int32_t value) { return Op(pdrOpcode_Push).U8(pdrPush_SInteger).U32(uint32_t(value)); }
    BytecodeWriter& PushUInt(uint32_t value) { return Op(pdrOpcode_Push).U8(pdrPush_Integer).U32(value); }
    BytecodeWriter& PushDouble(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return Op(pdrOpcode_Push).U8(pdrPush_Double).U32(uint32_t(bits)).U32(uint32_t(bits >> 32));
    }
    BytecodeWriter& PushString(const char* text)
    {
        Op(pdrOpcode_Push).U8(pdrPush_String);
        m_bytes.insert(m_bytes.end(), text, text + std::strlen(text));
        return U8(0);
    }
    // Code offset of the next byte (the mode byte is not code).
    uint16_t Here() const { return uint16_t(m_bytes.size() - 1); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

std::vector<std::pair<const char*, BytecodeWriter>> MakeSeeds()
{
    std::vector<std::pair<const char*, BytecodeWriter>> seeds;
    // Arithmetic of every type pair, comparisons and logic.
    BytecodeWriter arithmetic(0);
    arithmetic.PushSInt(7).PushSInt(2).Op(pdrOpcode_Subtract).PushDouble(0.5).Op(pdrOpcode_Add);
    arithmetic.PushUInt(3).Op(pdrOpcode_Multiply).PushSInt(0).Op(pdrOpcode_Divide);
    arithmetic.PushString("x").Op(pdrOpcode_Add).PushSInt(1).Op(pdrOpcode_Compare).Op(pdrOpcode_Not);
    arithmetic.Op(pdrOpcode_Push).U8(pdrPush_Bool).U8(1).Op(pdrOpcode_And).Op(pdrOpcode_Push).U8(pdrPush_Null);
    arithmetic.Op(pdrOpcode_Or).Op(pdrOpcode_Pop).Op(pdrOpcode_End);
    seeds.emplace_back("arithmetic", arithmetic);
    // A counted loop through a register.
    BytecodeWriter loop(1);
    loop.PushSInt(10).Op(pdrOpcode_StoreToRegister).U8(0).Op(pdrOpcode_Pop);
    const uint16_t top = loop.Here();
    loop.Op(pdrOpcode_Push).U8(pdrPush_Register).U8(0).PushSInt(1).Op(pdrOpcode_Subtract);
    loop.Op(pdrOpcode_StoreToRegister).U8(0).Op(pdrOpcode_JumpIf).U16(top).Op(pdrOpcode_End);
    seeds.emplace_back("loop", loop);
    // A local call and its return, a yield and a break; the function starts at offset 7.
    BytecodeWriter calls(2);
    calls.Op(pdrOpcode_Call).U8(pdrCall_Local).U16(7).Op(pdrOpcode_Yield).Op(pdrOpcode_DebugBreak).Op(pdrOpcode_End);
    calls.PushString("fn").Op(pdrOpcode_Return);
    seeds.emplace_back("calls", calls);
    // Constants, objects, host opcodes and native calls.
    BytecodeWriter host(0);
    host.Op(pdrOpcode_Push).U8(pdrPush_Constant).U8(64).Op(pdrOpcode_Push).U8(pdrPush_Object).U32(1);
    host.Op(pdrOpcode_FirstHost).PushString("value").Op(pdrOpcode_FirstHost + 1).PushString("value");
    host.Op(pdrOpcode_FirstHost + 2).PushSInt(2).PushSInt(2).Op(pdrOpcode_Call).U8(pdrCall_External).U32(0x00100001);
    host.Op(pdrOpcode_FirstHost).PushString("m").Op(pdrOpcode_Call).U8(pdrCall_ScriptObjectMethod);
    host.Op(pdrOpcode_Call).U8(pdrCall_StackBased).Op(pdrOpcode_Call).U8(pdrCall_LinkedMethod).Op(pdrOpcode_End);
    seeds.emplace_back("host", host);
    return seeds;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "seeds") != 0)
    {
        std::fprintf(stderr, "usage: twbytecode seeds <folder>\n");
        return 2;
    }
    // Every seed is written before any replaces an old one.
    tlOutputSet output;
    std::string error;
    for (const auto& [name, writer] : MakeSeeds())
    {
        if (!output.Add(std::string(argv[2]) + "/" + name + ".pdr", writer.Bytes(), error))
            break;
    }
    if (!error.empty() || !output.Commit(error))
    {
        std::fprintf(stderr, "twbytecode: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
