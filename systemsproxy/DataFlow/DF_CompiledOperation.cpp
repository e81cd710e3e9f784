#include "systemsproxy/DataFlow/DF_CompiledOperation.h"

#include "Memory/MEM_PoolTable.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"
#include "Tracing/CR_Log.h"

#include <cstring>

namespace
{
// Per input: a bind and an unbind record; the execute: its opcode and header.
constexpr uint32_t k_bindingSize = 4 + sizeof(dfStoreDescriptor) + 4 + 4;
constexpr uint32_t k_executeSize = 4 + sizeof(dfExecuteHeader);
static_assert(2 * k_bindingSize == 88 && k_executeSize == 52);
}  // namespace

dfCompiledOperation::dfCompiledOperation(uint32_t size)
{
    m_start = static_cast<uint8_t*>(mem_AllocateAligned(size, 16));
    if (m_start == nullptr && size != 0)
        crLog_Error("dfCompiledOperation - could not allocate %u bytes\n", size);
    m_end = m_start != nullptr ? m_start + size : nullptr;
    m_cursor = m_start;
}

dfCompiledOperation::~dfCompiledOperation()
{
    mem_Free(m_start);
}

void dfCompiledOperation::AppendTo(vnPipe* pipe)
{
    const uint32_t size = GetSize();
    if (size == 0)
        return;
    vnPipeIterator_CheckForOverflow(pipe, size);
    vnPipeIterator_WriteBytes(pipe, m_start, size);
}

void dfCompiledOperation::AppendBytes(const void* bytes, uint32_t size)
{
    if (size > uint32_t(m_end - m_cursor))
    {
        crLog_Fatal("dfCompiledOperation - %u bytes do not fit the %u left of the operation\n", size,
                    uint32_t(m_end - m_cursor));
        return;
    }
    std::memcpy(m_cursor, bytes, size);
    m_cursor += size;
}

void dfCompiledOperation::AppendWord(uint32_t word)
{
    AppendBytes(&word, sizeof(word));
}

void dfCompiledOperation::AppendBinding(uint32_t opcode, const dfStoreDescriptor& descriptor, uint32_t entry)
{
    AppendWord(opcode);
    AppendBytes(&descriptor, sizeof(descriptor));
    AppendWord(entry);
    AppendWord(0);
}

uint32_t dfCompiledOperation_GetStreamSize(uint32_t inputCount, const dfRunList* runList)
{
    return inputCount * 2 * k_bindingSize + k_executeSize + (runList != nullptr ? dfRunList_GetSize(runList) : 0);
}

// ---------------------------------------------------------------------------
dfExecuteBase::dfExecuteBase(uint32_t inputCount, const dfRunList* runList)
    : dfCompiledOperation(dfCompiledOperation_GetStreamSize(inputCount, runList)),
      m_inputCount(inputCount),
      m_boundCount(0),
      m_input0Unbound(true),
      m_length(runList != nullptr ? runList->length : 0),
      m_runList(runList),
      m_runListCopy(nullptr)
{
}

void dfExecuteBase::AppendTo(vnPipe* pipe)
{
    if (m_runListCopy != nullptr)
    {
        // The copy has room for the list as it was when the operation was built.
        if (m_runList->length != m_length)
        {
            crLog_Fatal("dfExecuteBase::AppendTo - the run list changed from %u to %u bytes since the operation was "
                        "built\n",
                        m_length, m_runList->length);
            return;
        }
        std::memcpy(m_runListCopy, m_runList, dfRunList_GetSize(m_runList));
    }
    dfCompiledOperation::AppendTo(pipe);
}

void dfExecuteBase::Build(dfFunction function, const dfInput* inputs)
{
    dfStoreDescriptor descriptors[dfProcessor_EntryCount];
    for (uint32_t k = 0; k < m_inputCount; ++k)
    {
        const dfInput& input = inputs[k];
        descriptors[k] = input.store != nullptr   ? input.store->GetDescriptor(input.access)
                         : input.plain != nullptr ? input.plain->GetDescriptor(input.access)
                                                  : dfStoreDescriptor_Unbound(input.access);
        if (input.Bound() == nullptr)
            continue;
        if (k == 0)
            m_input0Unbound = false;
        ++m_boundCount;
        if (input.Bound()->GetCount() != 0 && m_length == 0)
            m_length = input.Bound()->GetCount();
        AppendBinding(dfOpcode_Bind, descriptors[k], k);
    }

    // An operation with inputs needs elements, a bound store and input 0 bound; one without
    // inputs runs its function once.
    const bool isVoid = m_inputCount > 0 && (m_length == 0 || m_boundCount == 0 || m_input0Unbound);
    if (isVoid)
    {
        ResetCursor();
        return;
    }
    dfExecuteHeader header = {};
    header.function = function;
    header.length = m_length;
    header.inputCount = uint16_t(m_inputCount);
    header.flags = m_inputCount > 0 && m_runList == nullptr ? dfExecute_NoRunList : 0;
    for (uint32_t k = 0; k < dfProcessor_EntryCount; ++k)
        header.entries[k] = k;
    AppendWord(dfOpcode_Execute);
    AppendBytes(&header, sizeof(header));
    if (m_runList != nullptr && m_inputCount > 0)
    {
        m_runListCopy = m_cursor;
        AppendBytes(m_runList, dfRunList_GetSize(m_runList));
    }

    for (uint32_t k = m_inputCount; k-- > 0;)
        if (inputs[k].Bound() != nullptr)
            AppendBinding(dfOpcode_Unbind, descriptors[k], k);
}

dfExecute::dfExecute(const dfKernelRecord& kernel) : dfExecuteBase(0, nullptr)
{
    Build(kernel.function, nullptr);
}
