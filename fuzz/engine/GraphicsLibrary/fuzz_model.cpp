// Reads each input as a ".msf" model file: a model the loader accepts has every stream,
// table, item and payload inside its image, so walking every node of every stream, running
// its command stream through recording handlers and copying it stay inside the data.

#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Quiet(const char*) {}

// Volatile, so the compiler has to carry out each addition and the read that feeds it. With a
// plain variable the loops could be optimised away, and a read outside the image would go
// unnoticed.
volatile uint32_t s_fuzzSink;
void Touch(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        s_fuzzSink = s_fuzzSink + bytes[i];
}

// Stands in for the real command handlers: it reads the command word and its n operands, so a
// command whose operands run past the data is caught while the stream executes.
void Record(uint32_t n, uint32_t word, const uint32_t* operands)
{
    s_fuzzSink = s_fuzzSink + word;
    for (uint32_t i = 0; i < n; ++i)
        s_fuzzSink = s_fuzzSink + operands[i];
}

// Goes over the nodes in the same way for every stream first, then uses the readers that belong to
// the stream's type.
void Walk(pmModelStream* stream)
{
    const uint32_t nodes = pmModelStream_GetNodexCount(stream);
    // The readers take a 16-bit node index, so the loop stops at 0xFFFE. With 70000 nodes, the
    // cast would otherwise wrap and visit node 0 again at n = 65536.
    for (uint32_t n = 0; n < nodes && n < 0xFFFF; ++n)
    {
        const uint32_t items = pmModelStream_GetNodexDataCount(stream, uint16_t(n));
        // At most 64 items a node, which bounds the time a huge count can take. Only the first
        // byte is read, as the item's size isn't known here.
        for (uint32_t i = 0; i < items && i < 64; ++i)
            if (const void* item = pmModelStream_GetNodexItem(stream, uint16_t(n), i))
                Touch(item, 1);
    }
    switch (pmModelStream_GetType(stream))
    {
    case pmModelStreamType_Transforms:
        for (uint32_t n = 0; n < nodes && n < 0xFFFF; ++n)
            if (const float* m = pmModelTransformStream_GetMatrix(stream, uint16_t(n)))
                Touch(m, 64);
        break;
    case pmModelStreamType_Hierarchy:
        for (uint32_t n = 0; n < nodes && n < 0xFFFF; ++n)
        {
            s_fuzzSink = s_fuzzSink + pmNodeHierarchyStream_GetLastChild(stream, uint16_t(n));
            s_fuzzSink = s_fuzzSink + pmNodeHierarchyStream_GetNextSibling(stream, uint16_t(n));
            s_fuzzSink = s_fuzzSink + pmNodeHierarchyStream_GetPreviousInOrder(stream, uint16_t(n));
        }
        break;
    case pmModelStreamType_NodeNames:
        s_fuzzSink = s_fuzzSink + pmModelNodeNameStream_FindNode(stream, "root");
        break;
    case pmModelStreamType_Locators:
        for (uint32_t r = 0; r < pmModelLocatorStream_GetRowCount(stream) && r < 0xFFFF; ++r)
            for (uint32_t i = 0; i < pmModelLocatorStream_GetLocatorCount(stream, uint16_t(r)); ++i)
                Touch(pmModelLocatorStream_GetMatrix(stream, uint16_t(r), i), 64);
        break;
    case pmModelStreamType_KeyedLists:
    {
        uint32_t count = 0;
        // The count is widened before the multiplication: 0x40000000 values times 4 would wrap to
        // 0 in 32 bits, and nothing would be read.
        if (const uint32_t* values = pmModelKeyedListStream_Find(stream, 0, &count))
            Touch(values, 4 * size_t(count));
        break;
    }
    case pmModelStreamType_Geometry:
        // A node's list starts with the number of words that follow it: lists[0] = 3 means 4 + 12
        // = 16 bytes to read.
        for (uint32_t n = 0; n < pmModelGeometryStream_GetNodexCount(stream) && n < 0xFFFF; ++n)
            if (const uint32_t* lists = pmModelGeometryStream_GetNodeLists(stream, uint16_t(n)))
                Touch(lists, 4 + 4 * size_t(lists[0]));
        break;
    case pmModelStreamType_RenderStates:
        for (uint32_t i = 0; i < pmModelStream_GetStreamNodexDataCount(stream) && stream->m_layout != 0; ++i)
        {
            pmModelRenderState* material = pmModelRenderStateStream_GetNodexDataByIndex(stream, i);
            s_fuzzSink = s_fuzzSink + pmModelRenderState_GetSize(material);
            // Settings are reached one from another, so they have to be walked in order, and
            // m_settingCount alone ends the walk.
            pmModelRenderStateSetting* setting = pmModelRenderState_GetSetting(material, 0);
            for (uint32_t k = 0; k < material->m_settingCount; ++k, setting = pmModelRenderStateSetting_GetNext(setting))
            {
                Touch(pmModelRenderStateSetting_GetValue(setting), setting->m_size);
                if (const char* name = pmModelRenderStateSetting_GetTextureName(setting))
                    s_fuzzSink = s_fuzzSink + uint32_t(std::strlen(name));
            }
        }
        break;
    case pmModelStreamType_Command:
    {
        pmModelCommandStream_Execute(stream);
        // One flag for each value a 16-bit index can take, all set.
        std::vector<uint8_t> visible(65536, 1);
        pmModelStream* copy = pmModelStream_Create(pmModelStreamType_Command, pmModelStream_GetPayload(stream),
                                                   pmModelStream_GetPayloadSize(stream));
        pmModelCommandStream_CopyVisible(copy, stream, visible.data());
        pmModelStream_Destroy(copy);
        break;
    }
    default:
        break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, before the first model loads, so the stream types and handlers are in
    // place for every input.
    static bool started = [] {
        crLog_SetOutputSink(Quiet);
        pmModelStream_RegisterTypes();
        for (uint32_t id = 0; id < pmModelCommand_HandlerCount; ++id)
            pmModelCommandStream_SetHandler(id, Record);
        return true;
    }();
    (void)started;
    // The image must lie 16-aligned behind the 32-byte header.
    uint8_t* bytes = static_cast<uint8_t*>(mem_AllocateAligned(size > 0 ? size : 1, 64));
    // The loader gets a writable copy, because the fuzzer's own input must stay unchanged.
    std::memcpy(bytes, data, size);
    pmModel* model = pmModel_LoadUnresolvedFromMemory(bytes, size);
    if (model != nullptr)
    {
        for (pmModelStream* s = pmModel_GetFirstStream(model); s != nullptr; s = pmModel_GetNextStream(model, s))
            Walk(s);
        // The model goes before the block: its streams lie in these bytes, which stay ours to free
        // whether or not the load succeeded.
        pmModel_Destroy(model);
    }
    mem_Free(bytes);
    return 0;
}
