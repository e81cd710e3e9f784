/*
 * Builds what a script needs to run and gives the tests short ways to write byte code and to read
 * results. A world creates the pool, then the heap, then the machine, and routes failed checks
 * from the machine back to itself through the owner pointer. The byte helpers return small vectors
 * that Code joins into a program, and the describe functions turn operands into strings to
 * compare.
 */
#pragma once
// A script world for the tests: the property pool, a script heap and a machine
// of the UI player's sizes whose failed checks are collected.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_Operand.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"

// The property pool is a single global instance, so two worlds must not live at once: the end of
// one would take the pool from the other.
class pdrTestWorld
{
public:
    // Pass heapBytes as a multiple of 8, since the buffer is allocated in 8-byte words: 65536
    // bytes make 8192 words.
    explicit pdrTestWorld(uint32_t propertyNodes = 1024, uint32_t heapBytes = 64 * 1024)
        : m_heapBuffer(new uint64_t[heapBytes / 8])
    {
        pdrScriptObjectPropertyPool::CreateInstance(propertyNodes);
        heap.reset(new memGarbageCollectedPool(m_heapBuffer.get(), heapBytes, 256));
        // Room for 128 operands, 32 contexts and 256 registers; the limit tests count on these
        // numbers.
        machine.reset(new pdrVirtualMachine(this, 128, 32, 256));
        machine->SetHeap(heap.get());
        machine->SetErrorCallback(&pdrTestWorld::OnError);
    }
    ~pdrTestWorld()
    {
        // The machine goes first because its contexts hold operands that refer to the heap, and
        // the pool last because ending objects return nodes to it. The buffer, as the last member,
        // would otherwise be destroyed before the heap that lies in it.
        machine.reset();
        heap.reset();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }
    pdrTestWorld(const pdrTestWorld&) = delete;
    pdrTestWorld& operator=(const pdrTestWorld&) = delete;

    static void OnError(pdrVirtualMachine& machine, const char* message)
    {
        pdrTestWorld* world = static_cast<pdrTestWorld*>(machine.GetOwner());
        world->messages.push_back(message);
        // The status goes to the top context at the time of the report, so an abort hits the frame
        // that failed.
        machine.GetCurrentContext()->SetStatus(world->statusOnError);
    }

    // The operand stack of the top frame, bottom first.
    std::vector<pdrOperand> Stack()
    {
        std::vector<pdrOperand> stack;
        pdrCallContext* context = machine->GetCurrentContext();
        // Copies the operands, so each heap value on the stack gains a count while the result
        // lives.
        for (uint32_t i = 0; i < context->GetStackDepth(); ++i)
            stack.push_back(*context->GetStackOperand(i));
        return stack;
    }

    std::unique_ptr<memGarbageCollectedPool> heap;
    std::unique_ptr<pdrVirtualMachine> machine;
    std::vector<std::string> messages;
    // Status bits the error callback sets (0: execution goes on).
    uint8_t statusOnError = 0;

private:
    std::unique_ptr<uint64_t[]> m_heapBuffer;
};

// Byte-code pieces, little-endian.
namespace pdrBytes
{
inline std::vector<uint8_t> Code(std::initializer_list<std::vector<uint8_t>> pieces)
{
    std::vector<uint8_t> code;
    for (const std::vector<uint8_t>& piece : pieces)
        code.insert(code.end(), piece.begin(), piece.end());
    return code;
}
inline std::vector<uint8_t> Le32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}
inline std::vector<uint8_t> Le16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }
// Six bytes: push opcode 2, the kind, four value bytes. Jump targets in the tests are added up
// from these sizes.
inline std::vector<uint8_t> PushUInt(uint32_t value) { return Code({{2, 3}, Le32(value)}); }
inline std::vector<uint8_t> PushSInt(int32_t value) { return Code({{2, 4}, Le32(uint32_t(value))}); }
inline std::vector<uint8_t> PushDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return Code({{2, 6}, Le32(uint32_t(bits)), Le32(uint32_t(bits >> 32))});
}
inline std::vector<uint8_t> PushString(const char* text)
{
    // Opcode, kind and closing zero make the 3 extra bytes, and the zero comes from the fill: "hi"
    // takes 5 bytes.
    std::vector<uint8_t> code(std::strlen(text) + 3, 0);
    code[0] = 2;
    code[1] = 8;
    std::memcpy(code.data() + 2, text, code.size() - 3);
    return code;
}
inline std::vector<uint8_t> PushBool(bool value) { return {2, 1, uint8_t(value ? 1 : 0)}; }
inline std::vector<uint8_t> PushNull() { return {2, 0}; }
inline std::vector<uint8_t> Op(uint8_t opcode) { return {opcode}; }
// The signed offset is stored as two's complement, so -4 becomes the bytes FC FF.
inline std::vector<uint8_t> Jump(uint8_t opcode, int16_t offset) { return Code({{opcode}, Le16(uint16_t(offset))}); }
}  // namespace pdrBytes

// A value as "<type>:<text>", the text of a Bool as true or false.
inline std::string pdrDescribe(const pdrOperand& operand)
{
    // Keeps what follows "Type_", so "Type_Int32" is shown as "Int32".
    std::string name = operand.GetTypeName();
    const size_t at = name.find("Type_");
    name = name.substr(at + 5);
    char text[256];
    operand.ToString(text, sizeof(text));
    if (operand.GetType() == pdrType_Bool)
        return name + ":" + (operand.GetBool() ? "true" : "false");
    return name + ":" + text;
}

// The top frame's operand stack, bottom first, described.
inline std::vector<std::string> pdrDescribeStack(pdrTestWorld& world)
{
    std::vector<std::string> stack;
    for (const pdrOperand& operand : world.Stack())
        stack.push_back(pdrDescribe(operand));
    return stack;
}
