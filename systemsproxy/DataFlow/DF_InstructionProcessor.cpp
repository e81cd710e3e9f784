/*
 * Walks a byte stream of dataflow instructions with a bounds-checked read offset, decodes one
 * instruction at a time and acts on it against eight bound store descriptors. All reads go through
 * Take, and the first failure sticks: later reads return null and Update answers
 * dfUpdate_EndStream, so a malformed stream leaves the run loop the same way as a finished one.
 * RunStream joins the steps: Init, Update until the end, then the completion counter. Run bytes
 * and custom data are pointers into the stream, not copies, so its buffer must stay unchanged
 * until the run is over.
 */
#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"

#include "Job/JOB_Types.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"
#include "Tracing/CR_Log.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace
{
// Returns false so that a caller can fail and leave in one statement.
bool Fail(dfInstructionProcessor* processor, const char* what, uint32_t value)
{
    // Only the first failure is logged, since it is the one whose offset points at the cause.
    if (!processor->failed)
        crLog_Error("dfInstructionProcessor_Update() - %s (%u) at byte %u of a stream of %u bytes\n", what, value,
                    processor->offset, processor->size);
    processor->failed = true;
    return false;
}

// The address of size bytes at the read offset, advancing past them; null (failed) when the
// stream ends first.
const uint8_t* Take(dfInstructionProcessor* processor, uint32_t size)
{
    if (processor->failed)
        return nullptr;
    // Summed in 64 bits: at offset 8 a size of 0xFFFFFFFC would wrap to 4 in 32 bits and pass the
    // test.
    if (uint64_t(processor->offset) + size > processor->size)
    {
        Fail(processor, "the stream ends before its end opcode; wanted bytes", size);
        return nullptr;
    }
    const uint8_t* at = processor->data + processor->offset;
    // The offset moves only after the test, so it never exceeds size and the subtraction size -
    // offset in TakeExecute cannot wrap below zero.
    processor->offset += size;
    return at;
}

bool TakeWord(dfInstructionProcessor* processor, uint32_t* word)
{
    // Operands are copied out with memcpy because the data starts four bytes into the buffer, so
    // eight-byte fields such as pointers need not be aligned for a direct load.
    const uint8_t* at = Take(processor, 4);
    if (at != nullptr)
        std::memcpy(word, at, 4);
    return at != nullptr;
}

bool TakeInto(dfInstructionProcessor* processor, void* destination, uint32_t size)
{
    const uint8_t* at = Take(processor, size);
    if (at != nullptr)
        std::memcpy(destination, at, size);
    return at != nullptr;
}

// Consumes 40 bytes for bind and unbind alike: the 32-byte descriptor, the slot index and one word
// that is read only to move past it. An unbind therefore carries a descriptor too, which Update
// ignores.
bool TakeBinding(dfInstructionProcessor* processor, dfInstruction* instruction)
{
    uint32_t unused;
    if (!TakeInto(processor, &instruction->descriptor, sizeof(dfStoreDescriptor)) ||
        !TakeWord(processor, &instruction->entry) || !TakeWord(processor, &unused))
        return false;
    // Update indexes its entries array with this value without another test, so the range has to
    // be settled here.
    if (instruction->entry >= dfProcessor_EntryCount)
        return Fail(processor, "entry slot out of range", instruction->entry);
    return true;
}

// Reads the 48-byte header and, when there are inputs and the flag does not rule it out, the run
// list behind it. A null runBytes afterwards means that header.length counts elements instead of
// run bytes.
bool TakeExecute(dfInstructionProcessor* processor, dfInstruction* instruction)
{
    dfExecuteHeader& header = instruction->header;
    if (!TakeInto(processor, &header, sizeof(header)))
        return false;
    instruction->runBytes = nullptr;
    const uint32_t inputs = header.inputCount;
    // The second bound keeps the loop inside the header's eight slots when inputCount is larger
    // than that.
    for (uint32_t k = 0; k < inputs && k < dfProcessor_EntryCount; ++k)
        if (header.entries[k] >= dfProcessor_EntryCount)
            return Fail(processor, "execute names an entry slot out of range", header.entries[k]);
    if (inputs == 0 || (header.flags & dfExecute_NoRunList) != 0)
        return true;
    uint32_t length;
    if (!TakeWord(processor, &length))
        return false;
    // The length stands in the stream twice, in the header and as the list's own count word.
    // Execute loops by the header's value while the bytes taken here follow the list's, so the two
    // must agree.
    if (length != header.length)
        return Fail(processor, "run list length differs from the execute header's", length);
    // The bytes and their padding, counted in 64 bits: a length near 2^32 must not wrap round.
    const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
    if (padded > processor->size - processor->offset)
    {
        // The wanted size can be 2^32 (a length of 0xFFFFFFFE pads to that), so it is capped to
        // fit the 32-bit log value.
        const uint32_t wanted = padded > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(padded);
        return Fail(processor, "the stream ends before its end opcode; wanted bytes", wanted);
    }
    // The padding is taken with the bytes so that the next opcode is found: a length of 5 moves
    // the offset by 8.
    instruction->runBytes = Take(processor, uint32_t(padded));
    return instruction->runBytes != nullptr;
}

// Calls f with N element pointers.
template <size_t... I>
inline void CallWith(dfFunction f, uint8_t* const* p, std::index_sequence<I...>)
{
    using Function = void (*)(decltype((void)I, static_cast<void*>(nullptr))...);
    // The index pack expands twice, into N void* parameter types and into p[0] to p[N-1]. The
    // stored pointer must really be a function of that many pointers, as nothing here can check
    // it.
    reinterpret_cast<Function>(f)(static_cast<void*>(p[I])...);
}

// Input 0 steps once per element, the others once per run byte. Without a list every element
// is a run of one.
template <uint32_t N>
void Run(const dfExecuteHeader* header, const uint8_t* runBytes, const dfStoreDescriptor* entries)
{
    uint8_t* p[N];
    uint32_t stride[N];
    for (uint32_t k = 0; k < N; ++k)
    {
        // A cleared slot gives null data and a stride of 0, so that input stays null for each
        // call.
        p[k] = entries[header->entries[k]].data;
        stride[k] = entries[header->entries[k]].stride;
    }
    const dfFunction f = header->function;
    const auto sequence = std::make_index_sequence<N>();
    if (runBytes == nullptr)
    {
        for (uint32_t e = 0; e < header->length; ++e)
        {
            CallWith(f, p, sequence);
            for (uint32_t k = 0; k < N; ++k)
                p[k] += stride[k];
        }
        return;
    }
    // With run bytes 0x83, 0x02, 0x81 the function gets elements 0, 1 and 2 of input 0 together
    // with element 0 of the others, skips elements 3 and 4, then gets element 5 with element 2 of
    // the others.
    for (uint32_t b = 0; b < header->length; ++b)
    {
        const uint8_t run = runBytes[b];
        const uint32_t n = run & dfRunList_LengthMask;
        if ((run & dfRunList_ProcessBit) != 0)
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                CallWith(f, p, sequence);
                p[0] += stride[0];
            }
        }
        else
        {
            // A skipped run still moves input 0 past its elements; the product is widened so that
            // a large stride cannot overflow 32 bits.
            p[0] += size_t(n) * stride[0];
        }
        // The other inputs step for skipped and zero-length runs too, which keeps their element
        // index equal to the run byte's index.
        for (uint32_t k = 1; k < N; ++k)
            p[k] += stride[k];
    }
}

// One past the last element of input 0 that the run list hands to the function.
uint64_t ProcessedEnd(const dfExecuteHeader* header, const uint8_t* runBytes)
{
    if (runBytes == nullptr)
        return header->length;
    uint64_t element = 0;
    uint64_t end = 0;
    for (uint32_t b = 0; b < header->length; ++b)
    {
        const uint32_t n = runBytes[b] & dfRunList_LengthMask;
        element += n;
        // Trailing skipped runs do not count: 0x83, 0x02 gives 3, not 5, so a list may skip beyond
        // the store's end as long as it processes nothing there.
        if ((runBytes[b] & dfRunList_ProcessBit) != 0 && n != 0)
            end = element;
    }
    return end;
}

// The counter is a plain int32_t that other threads may watch, hence the atomic reference. The
// release half makes the writes done before the increment visible to a thread that reads the new
// value with acquire ordering.
void CountUp(int32_t* counter)
{
    std::atomic_ref<int32_t>(*counter).fetch_add(1, std::memory_order_acq_rel);
}
}  // namespace

// ---------------------------------------------------------------------------
bool dfInstructionProcessor_Init(dfInstructionProcessor* processor, const void* stream, uint32_t capacity)
{
    // Zeroing leaves all eight slots unbound, the failed flag clear and the completion counter
    // null, which the early returns below rely on.
    std::memset(processor, 0, sizeof(*processor));
    const uint8_t* bytes = static_cast<const uint8_t*>(stream);
    std::memcpy(&processor->size, bytes, 4);
    processor->data = bytes + 4;
    if (processor->size > capacity)
        return Fail(processor, "byte count above the buffer's capacity", processor->size);
    // A stream of fewer than eight data bytes fails here, before any instruction is looked at.
    const uint8_t* header = Take(processor, dfStream_HeaderSize);
    if (header == nullptr)
        return false;
    std::memcpy(&processor->completionCounter, header, sizeof(processor->completionCounter));
    return true;
}

bool dfInstructionProcessor_Init(dfInstructionProcessor* processor, const void* stream)
{
    // The largest 32-bit value as capacity makes the capacity test pass for any byte count.
    return dfInstructionProcessor_Init(processor, stream, 0xFFFFFFFFu);
}

// All or nothing: on failure the destination is left untouched.
bool dfInstructionProcessor_ReadBytes(dfInstructionProcessor* processor, void* destination, uint32_t size)
{
    return TakeInto(processor, destination, size);
}

// For words 0, 9, 5, 8 and then eight bytes, the first two are skipped, 5 is consumed as the
// opcode whatever its value, and the eight bytes are copied and 8 returned. The offset moves by
// exactly the length, without padding.
int32_t dfInstructionProcessor_ReadBlock(dfInstructionProcessor* processor, void* destination, uint32_t capacity)
{
    uint32_t word;
    do
    {
        if (!TakeWord(processor, &word))
            return -1;
    } while (word == 0 || word == dfOpcode_EndOperation);
    uint32_t length;
    if (!TakeWord(processor, &length))
        return -1;
    // The second limit keeps the returned length from turning negative, where it could be mistaken
    // for the -1 of a failure.
    if (length > capacity || length > 0x7FFFFFFF)
    {
        Fail(processor, "parameter block larger than its destination", length);
        return -1;
    }
    return TakeInto(processor, destination, length) ? int32_t(length) : -1;
}

// Fills only the fields that belong to the opcode it read; the others keep whatever they held, so
// a caller must look at the opcode first.
bool dfInstructionProcessor_Decode(dfInstructionProcessor* processor, dfInstruction* instruction)
{
    if (!TakeWord(processor, &instruction->opcode))
        return false;
    switch (instruction->opcode)
    {
    case dfOpcode_SetConstant:
    case dfOpcode_SetConstantAlt:
        return TakeWord(processor, &instruction->constantID) && TakeWord(processor, &instruction->constantValue);
    case dfOpcode_Bind:
    case dfOpcode_Unbind:
        return TakeBinding(processor, instruction);
    case dfOpcode_Skip4:
    case dfOpcode_Marker:
        return Take(processor, 4) != nullptr;
    case dfOpcode_Execute:
        return TakeExecute(processor, instruction);
    case dfOpcode_IncrementCounter:
        return TakeInto(processor, &instruction->counter, sizeof(instruction->counter));
    case dfOpcode_CustomData:
    {
        if (!TakeWord(processor, &instruction->customSize))
            return false;
        instruction->customData = nullptr;
        // The size word counts itself, so a size of 4 or less means that no data follows.
        if (instruction->customSize > 4)
        {
            // Rounds size - 4 up to whole words: sizes 5 to 8 give one word, 9 gives two.
            const uint64_t words = (uint64_t(instruction->customSize) - 5) / 4 + 1;
            instruction->customData = Take(processor, uint32_t(words * 4));
            return instruction->customData != nullptr;
        }
        return true;
    }
    default:
        // End opcodes have no operands, and an unknown opcode, zero included, is passed over as a
        // single word.
        return true;
    }
}

bool dfInstructionProcessor_Execute(const dfExecuteHeader* header, const uint8_t* runBytes,
                                    const dfStoreDescriptor* entries)
{
    const uint32_t inputs = header->inputCount;
    if (inputs == 0)
    {
        // The function receives the list as the stream holds it (count word first) or null.
        const dfRunList* list = runBytes != nullptr ? reinterpret_cast<const dfRunList*>(runBytes - 4) : nullptr;
        // Called once, not per element. A caller that passes run bytes must have the count word
        // directly in front of them; an execute decoded from a stream without inputs comes with
        // null.
        reinterpret_cast<dfElementFunction0>(header->function)(header, list, entries);
        return true;
    }
    if (inputs > dfProcessor_EntryCount)
        return true;
    // Input 0 sets the pace, so its element count is what the run list is measured against.
    const dfStoreDescriptor& first = entries[header->entries[0]];
    const uint64_t end = ProcessedEnd(header, runBytes);
    // The end is exclusive, so a list that finishes exactly at the count passes; it is checked
    // before the first call so that a refused execute has no partial effect.
    if (end > first.count)
    {
        crLog_Error("dfInstructionProcessor_Update() - the run list reaches element %llu of a store of %u elements\n",
                    static_cast<unsigned long long>(end - 1), first.count);
        return false;
    }
    // Run needs its input count at compile time to build the call; the count is 1 to 8 here, so
    // the default case is 8.
    switch (inputs)
    {
    case 1: Run<1>(header, runBytes, entries); break;
    case 2: Run<2>(header, runBytes, entries); break;
    case 3: Run<3>(header, runBytes, entries); break;
    case 4: Run<4>(header, runBytes, entries); break;
    case 5: Run<5>(header, runBytes, entries); break;
    case 6: Run<6>(header, runBytes, entries); break;
    case 7: Run<7>(header, runBytes, entries); break;
    default: Run<8>(header, runBytes, entries); break;
    }
    return true;
}

int32_t dfInstructionProcessor_Update(dfInstructionProcessor* processor)
{
    dfInstruction instruction;
    // A decoding failure is answered like a normal end, which is what stops a caller's loop.
    if (processor->failed || !dfInstructionProcessor_Decode(processor, &instruction))
        return dfUpdate_EndStream;
    switch (instruction.opcode)
    {
    case dfOpcode_SetConstant:
    case dfOpcode_SetConstantAlt:
        dfConstants_SetSmall(instruction.constantID, &instruction.constantValue, 4);
        break;
    case dfOpcode_Bind:
        processor->entries[instruction.entry] = instruction.descriptor;
        break;
    case dfOpcode_Unbind:
        // The zeroed count makes an execute that would process elements with this slot as input 0
        // be refused.
        std::memset(&processor->entries[instruction.entry], 0, sizeof(dfStoreDescriptor));
        break;
    case dfOpcode_Execute:
        // The result is not used: a refused execute has been logged, and the stream goes on with
        // the next instruction.
        dfInstructionProcessor_Execute(&instruction.header, instruction.runBytes, processor->entries);
        break;
    case dfOpcode_IncrementCounter:
        if (instruction.counter != nullptr)
            CountUp(instruction.counter);
        break;
    case dfOpcode_EndOperation:
        // Gives a caller that steps by hand a place to stop between operations; RunStream simply
        // carries on.
        return dfUpdate_EndOperation;
    case dfOpcode_CustomData:
    {
        crLog_Info("Warning: dfInstructionProcessor_Update() discarded %d bytes of custom data:\n",
                   int(instruction.customSize));
        if (instruction.customData != nullptr)
            for (uint32_t i = 0; i <= (instruction.customSize - 5) / 4; ++i)
            {
                uint32_t word;
                std::memcpy(&word, instruction.customData + 4 * i, 4);
                crLog_Info("0x%X\n", word);
            }
        break;
    }
    case dfOpcode_EndStream:
        return dfUpdate_EndStream;
    default:
        break;
    }
    return dfUpdate_Continue;
}

// ---------------------------------------------------------------------------
void dfInstructionProcessor_RunStream(const void* stream, uint32_t capacity)
{
    dfInstructionProcessor processor;
    // Without a readable header there is no counter address, so nothing can be signalled.
    if (!dfInstructionProcessor_Init(&processor, stream, capacity))
        return;
    while (dfInstructionProcessor_Update(&processor) != dfUpdate_EndStream)
    {
    }
    // Signalled also after a malformed stream, so that nobody waits for ever on it.
    if (processor.completionCounter != nullptr)
        CountUp(processor.completionCounter);
}

void dfInstructionProcessor_Consume(vnPipeReadView* view, uint32_t)
{
    dfInstructionProcessor_RunStream(view->buffer, view->capacity);
}

namespace
{
void dfInstructionStreamKernel(const JobKernelArgs* args)
{
    dfInstructionProcessor_RunStream(args->GetPointer(Job_InputWord), args->GetWord(Job_ScalarWord));
}
}  // namespace

const JobType dfInstructionStreamJob = {dfInstructionStreamKernel, "dfInstructionStreamJob"};
