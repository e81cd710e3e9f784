// Feeds each input to the dataflow instruction reader as a whole pipe buffer (its byte count
// first). Every instruction is decoded; binds and executes are carried out over a scratch store
// instead of the addresses in the input, with element functions that touch input 0's element,
// so that a run list reaching past its store shows up as an overflow.

#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
uint8_t g_scratch[4096];
volatile uint8_t g_sink;

void Touch(void* element)
{
    g_sink = *static_cast<volatile uint8_t*>(element);
}
void F0(const dfExecuteHeader*, const dfRunList*, const dfStoreDescriptor*) {}
void F1(void* a) { Touch(a); }
void F2(void* a, void*) { Touch(a); }
void F3(void* a, void*, void*) { Touch(a); }
void F4(void* a, void*, void*, void*) { Touch(a); }
void F5(void* a, void*, void*, void*, void*) { Touch(a); }
void F6(void* a, void*, void*, void*, void*, void*) { Touch(a); }
void F7(void* a, void*, void*, void*, void*, void*, void*) { Touch(a); }
void F8(void* a, void*, void*, void*, void*, void*, void*, void*) { Touch(a); }

const dfFunction k_functions[] = {
    reinterpret_cast<dfFunction>(F0), reinterpret_cast<dfFunction>(F1), reinterpret_cast<dfFunction>(F2),
    reinterpret_cast<dfFunction>(F3), reinterpret_cast<dfFunction>(F4), reinterpret_cast<dfFunction>(F5),
    reinterpret_cast<dfFunction>(F6), reinterpret_cast<dfFunction>(F7), reinterpret_cast<dfFunction>(F8),
};

// The scratch store in place of the input's: at most 64-byte elements, as many as fit.
dfStoreDescriptor Tame(const dfStoreDescriptor& from)
{
    dfStoreDescriptor descriptor = from;
    descriptor.data = g_scratch;
    descriptor.lockCount = nullptr;
    descriptor.stride = 1 + from.stride % 64;
    const uint32_t room = uint32_t(sizeof(g_scratch)) / descriptor.stride;
    descriptor.count = from.count < room ? from.count : room;
    return descriptor;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 0x100000)
        return 0;
    // An exact copy: a read past the input leaves the allocation.
    std::vector<uint8_t> stream(data, data + size);
    dfInstructionProcessor processor;
    if (!dfInstructionProcessor_Init(&processor, stream.data(), uint32_t(size - 4)))
        return 0;
    if (size > 4 && (data[4] & 1) != 0)
    {
        uint8_t block[64];
        dfInstructionProcessor_ReadBlock(&processor, block, sizeof(block));
    }
    dfInstruction instruction;
    while (!processor.failed && dfInstructionProcessor_Decode(&processor, &instruction))
    {
        if (processor.offset > processor.size)
            std::abort();
        switch (instruction.opcode)
        {
        case dfOpcode_Bind:
            processor.entries[instruction.entry] = Tame(instruction.descriptor);
            break;
        case dfOpcode_Unbind:
            std::memset(&processor.entries[instruction.entry], 0, sizeof(dfStoreDescriptor));
            break;
        case dfOpcode_Execute:
            if (instruction.header.inputCount <= dfProcessor_EntryCount)
            {
                instruction.header.function = k_functions[instruction.header.inputCount];
                dfInstructionProcessor_Execute(&instruction.header, instruction.runBytes, processor.entries);
            }
            break;
        case dfOpcode_EndStream:
            return 0;
        default:
            break;
        }
    }
    return 0;
}
