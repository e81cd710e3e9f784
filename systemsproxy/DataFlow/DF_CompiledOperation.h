#pragma once
// Compiled operations: instruction streams built once per mission on the main thread and
// appended to a job's instruction pipe every frame. An execute operation binds its inputs'
// stores to entry slots, runs its per-element function under its run list (whose current
// contents are copied into the stream at every append, so elements can be switched on and
// off without rebuilding) and unbinds them again.

#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"
#include "systemsproxy/DataFlow/DF_Store.h"

#include <cstdint>

struct vnPipe;

class dfCompiledOperation
{
public:
    // An empty block of size bytes.
    explicit dfCompiledOperation(uint32_t size);
    virtual ~dfCompiledOperation();
    dfCompiledOperation(const dfCompiledOperation&) = delete;
    dfCompiledOperation& operator=(const dfCompiledOperation&) = delete;

    // Appends the written instructions to the pipe at its position (nothing for an empty
    // operation); the pipe's overflow check guards it.
    virtual void AppendTo(vnPipe* pipe);

    void AppendBytes(const void* bytes, uint32_t size);
    void AppendWord(uint32_t word);
    // A bind or unbind record (opcode, descriptor, entry index, one unused word: 44 bytes).
    void AppendBinding(uint32_t opcode, const dfStoreDescriptor& descriptor, uint32_t entry);
    void ResetCursor() { m_cursor = m_start; }

    uint32_t GetSize() const { return uint32_t(m_cursor - m_start); }
    uint32_t GetCapacity() const { return uint32_t(m_end - m_start); }
    const uint8_t* GetStart() const { return m_start; }

protected:
    uint8_t* m_start;
    uint8_t* m_end;
    uint8_t* m_cursor;
};

// Bytes a non-void operation with inputCount inputs and this run list (or none) takes.
uint32_t dfCompiledOperation_GetStreamSize(uint32_t inputCount, const dfRunList* runList);

// One input: a store (may be null: unbound) and the binding's access word. A plain store (not a
// lockable buffer) is given as plain, with store null.
struct dfInput
{
    dfBuffer* store;
    uint32_t access;
    const dfStore* plain = nullptr;

    const dfStore* Bound() const { return store != nullptr ? store : plain; }
};

// The kernel record whose first member is the per-element function.
struct dfKernelRecord
{
    dfFunction function;
};

class dfExecuteBase : public dfCompiledOperation
{
public:
    dfExecuteBase(uint32_t inputCount, const dfRunList* runList);

    // Refreshes the stream's copy of the run list, then appends.
    void AppendTo(vnPipe* pipe) override;

    bool IsVoid() const { return GetSize() == 0; }
    uint32_t GetInputCount() const { return m_inputCount; }
    uint32_t GetBoundCount() const { return m_boundCount; }
    uint32_t GetLength() const { return m_length; }

protected:
    void Build(dfFunction function, const dfInput* inputs);

    uint32_t m_inputCount;
    uint32_t m_boundCount;
    bool m_input0Unbound;
    uint32_t m_length;
    const dfRunList* m_runList;
    uint8_t* m_runListCopy; // where the list's copy lies in the block; null when none
};

class dfExecute : public dfExecuteBase
{
public:
    // No inputs: the function (a dfElementFunction0) runs once.
    explicit dfExecute(const dfKernelRecord& kernel);
    // One to eight inputs: the function takes one element pointer per input.
    template <class... Inputs>
    dfExecute(const dfKernelRecord& kernel, const dfRunList* runList, const Inputs&... inputs)
        : dfExecuteBase(sizeof...(Inputs), runList)
    {
        static_assert(sizeof...(Inputs) >= 1 && sizeof...(Inputs) <= 8, "dfExecute takes 1 to 8 inputs");
        const dfInput list[] = {inputs...};
        Build(kernel.function, list);
    }
};
