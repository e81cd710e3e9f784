/*
 * Interprets a model's command words: Execute walks the payload of a command stream and looks up a
 * handler for each word's id. The handlers pass data through shared state: set-node picks the
 * current node, the node pushes read that node's matrix, bind-material fills s_commandMaterials
 * from its render states, and draw combines that table with the bound geometry. So the model's
 * streams must be bound before Execute, and in the commands a node comes before its materials and
 * these before its draw. CopyVisible works on the words alone and prunes draws and matrix levels
 * that show nothing.
 */
#include "PM_ModelCommandStream.h"

#include <cstring>

#include "PM_Draw.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
// Indexed by command id. The first two entries stay null: a no-op is skipped by Execute's null
// test, and the end word stops the loop before any lookup.
pmModelCommandHandler s_commandHandlers[pmModelCommand_HandlerCount] = {
    nullptr,
    nullptr,
    pmModelCommand_SetNode,
    pmModelCommand_PopMatrix,
    pmModelCommand_PushIdentity,
    pmModelCommand_PushNodeMatrix,
    pmModelCommand_PushPostMultipliedNodeMatrix,
    pmModelCommand_PushPreMultipliedNodeMatrix,
    pmModelCommandStream_BindMaterial,
    pmModelGeometryStream_DrawNodex,
};
pmModelMaterialHook s_commandHook = pmModelCommandStream_DefaultMaterialHook;
void* s_commandMaterials[g_pmBindRenderStateMax];
// Number of valid entries in s_commandMaterials. It stays as it is until the next bind command, so
// a draw after a mere change of node still uses the earlier node's materials.
uint32_t s_commandMaterialCount = 0;

// For example 0x02000005 splits into id 2 (set node), 0 operands and value 5.
uint32_t pmCommandId(uint32_t word) { return word >> 24; }
uint32_t pmCommandOperands(uint32_t word) { return (word >> 16) & 0xFF; }

const maMatrix4x4* pmCommandNodeMatrix()
{
    // Null when the current node has no matrix; the callers put the identity in its place.
    return reinterpret_cast<const maMatrix4x4*>(
        pmModelTransformStream_GetMatrix(pmModelTransformStream_GetBound(), pmModelStream_GetCurrentNodex()));
}

// Load-time check: every command with its operands inside the payload, up to an end word.
// Node numbers are checked against the whole model (pmModelCommandStream_CheckNodes).
bool pmCommandCheck(const pmModelStream* stream, uint32_t)
{
    const uint32_t* words = static_cast<const uint32_t*>(pmModelStream_GetPayload(stream));
    const uint32_t count = pmModelStream_GetPayloadSize(stream) / 4;
    if (words == nullptr)
        return true;
    // Starts at word 1, as Execute does. A command at 5 with 3 operands moves on to 9; if count is
    // 8 the loop ends without having met an end word and the stream is refused. Execute has no
    // bound of its own and relies on this.
    for (uint32_t at = 1; at < count;)
    {
        if (pmCommandId(words[at]) == pmModelCommand_End)
            return true;
        at += 1 + pmCommandOperands(words[at]);
    }
    return false;
}

// One level of the visible copy: up to and including the pop that closes it.
struct pmCommandCopy
{
    const uint32_t* source;
    const uint32_t* sourceEnd;
    uint32_t* destination;
    const uint8_t* visible;
    // No node until a set-node command is met, so draws ahead of it are dropped and visible is not
    // indexed with 0xFFFF.
    uint32_t node = pmModel_NoNodex;
    // Shared by all recursion levels: once set, every open Block returns without reading further.
    bool ended = false;

    void Copy(const uint32_t* command, uint32_t words)
    {
        // The output only ever drops commands, so destination cannot overtake the reading
        // position, and memmove allows the two ranges to overlap.
        std::memmove(destination, command, 4 * words);
        destination += words;
    }

    // Copies commands until the pop that closes this level and returns whether a draw survived in
    // it or in a nested level. A push calls it again for the level it opens.
    bool Block()
    {
        bool drawn = false;
        while (!ended && source < sourceEnd)
        {
            const uint32_t* command = source;
            const uint32_t words = 1 + pmCommandOperands(*command);
            // A command whose operands run past the payload ends the copy (the first word is
            // copied as a command too, so the load check's walk does not cover this one).
            if (words > size_t(sourceEnd - source))
            {
                ended = true;
                break;
            }
            // Advances before the command is handled, because a push recurses and the nested Block
            // must start reading at the word after it.
            source += words;
            const uint32_t id = pmCommandId(*command);
            if (id == pmModelCommand_SetNodeId)
            {
                Copy(command, words);
                node = *command & 0xFFFF;
            }
            else if (id == pmModelCommand_PopMatrixId)
            {
                Copy(command, words);
                return drawn;
            }
            else if (id == pmModelCommand_DrawId)
            {
                if (node != pmModel_NoNodex && visible[node] != 0)
                {
                    Copy(command, words);
                    drawn = true;
                }
            }
            else if (id >= pmModelCommand_PushIdentityId && id <= pmModelCommand_PushPreMultipliedId)
            {
                // Remembers where the push was written. If its level draws nothing, destination
                // returns here, and the push, its pop and all between them are overwritten by what
                // follows. Push, set-node 4, draw, pop leaves no words when node 4 is hidden, and
                // all four when it is visible.
                uint32_t* mark = destination;
                Copy(command, words);
                if (Block())
                    drawn = true;
                else
                    destination = mark;
            }
            else
            {
                // Binds, no-ops and unknown ids are kept. The end word is copied before the walk
                // stops, so that the result is terminated too.
                Copy(command, words);
                ended = id == pmModelCommand_End;
            }
        }
        return drawn;
    }
};
}  // namespace

void pmModelCommandStream_RegisterType()
{
    // Only a payload swap and a version are supplied: the commands hold nothing to resolve or
    // release.
    pmModelStream_RegisterType(pmModelStreamType_Command, nullptr, nullptr, nullptr, pmModelNodeStreams_SwapPayloadWords,
                               [] { return int32_t(2); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_Command, pmCommandCheck);
}

bool pmModelCommandStream_CheckNodes(const pmModelStream* stream, uint32_t nodeCount)
{
    const uint32_t* words = static_cast<const uint32_t*>(pmModelStream_GetPayload(stream));
    const uint32_t count = pmModelStream_GetPayloadSize(stream) / 4;
    // Begins at word 0, like CopyVisible, which would index its visibility bytes with a node set
    // there.
    for (uint32_t at = 0; words != nullptr && at < count; at += 1 + pmCommandOperands(words[at]))
    {
        const uint32_t id = pmCommandId(words[at]);
        if (id == pmModelCommand_End)
            break;
        const uint32_t node = words[at] & 0xFFFF;
        // 0xFFFF means no node and is accepted for any node count; with nodeCount 10, nodes 0 to 9
        // pass and 10 fails.
        if (id == pmModelCommand_SetNodeId && node != pmModel_NoNodex && node >= nodeCount)
            return false;
    }
    return true;
}

void pmModelCommandStream_Execute(const pmModelStream* stream)
{
    const uint32_t* words = static_cast<const uint32_t*>(pmModelStream_GetPayload(stream));
    if (words == nullptr)
        return;
    // The first payload word is not executed; commands begin at the second.
    const uint32_t* p = words + 1;
    while (pmCommandId(*p) != pmModelCommand_End)
    {
        const uint32_t id = pmCommandId(*p);
        const uint32_t n = pmCommandOperands(*p);
        // Ids beyond the table and ids with a null handler are stepped over together with their
        // operands. A handler gets null operands when the count is 0.
        if (id < pmModelCommand_HandlerCount && s_commandHandlers[id] != nullptr)
            s_commandHandlers[id](n, *p, n != 0 ? p + 1 : nullptr);
        p += 1 + n;
    }
}

uint32_t pmModelCommandStream_SetHandler(uint32_t id, pmModelCommandHandler handler)
{
    // An id outside the table changes nothing, yet is returned like any other. A null handler
    // turns the command into a no-op.
    if (id < pmModelCommand_HandlerCount)
        s_commandHandlers[id] = handler;
    return id;
}

pmModelCommandHandler pmModelCommandStream_GetHandler(uint32_t id)
{
    return id < pmModelCommand_HandlerCount ? s_commandHandlers[id] : nullptr;
}

// A null hook is allowed: DrawNodex then draws each batch without binding its material.
void pmModelCommandStream_SetMaterialHook(pmModelMaterialHook hook) { s_commandHook = hook; }
pmModelMaterialHook pmModelCommandStream_GetMaterialHook() { return s_commandHook; }

int32_t pmModelCommandStream_DefaultMaterialHook(uint32_t, void* material)
{
    pmModelRenderStateStream_BindMaterial(static_cast<pmModelRenderState*>(material));
    return 1;
}

pmModelStream* pmModelCommandStream_GetBound() { return pmModelStream_GetBound(pmModelStreamType_Command); }
uint32_t pmModelCommandStream_GetBoundMaterialCount() { return s_commandMaterialCount; }
void* pmModelCommandStream_GetBoundMaterial(uint32_t index)
{
    // Entries past the count may be left over from an earlier, larger bind, so they are answered
    // with null.
    return index < s_commandMaterialCount ? s_commandMaterials[index] : nullptr;
}

// The cast keeps bits 0-15, the value field; 0xFFFF selects no node.
void pmModelCommand_SetNode(uint32_t, uint32_t word, const uint32_t*) { pmModelStream_SetCurrentNodex(uint16_t(word)); }
void pmModelCommand_PopMatrix(uint32_t, uint32_t, const uint32_t*) { pmMatrixStack_PopMatrix(); }
void pmModelCommand_PushIdentity(uint32_t, uint32_t, const uint32_t*) { pmMatrixStack_PushIdentity(); }

void pmModelCommand_PushNodeMatrix(uint32_t, uint32_t, const uint32_t*)
{
    const maMatrix4x4* m = pmCommandNodeMatrix();
    pmMatrixStack_PushSetMatrix(m != nullptr ? m : &maMatrix4x4_Identity);
}

// A node without a matrix combines with the identity, so that its pop stays paired.
void pmModelCommand_PushPostMultipliedNodeMatrix(uint32_t, uint32_t, const uint32_t*)
{
    const maMatrix4x4* m = pmCommandNodeMatrix();
    pmMatrixStack_PushPostMultiplyMatrix(m != nullptr ? *m : maMatrix4x4_Identity);
}

void pmModelCommand_PushPreMultipliedNodeMatrix(uint32_t, uint32_t, const uint32_t*)
{
    const maMatrix4x4* m = pmCommandNodeMatrix();
    pmMatrixStack_PushPreMultiplyMatrix(m != nullptr ? *m : maMatrix4x4_Identity);
}

void pmModelCommandStream_BindMaterial(uint32_t, uint32_t, const uint32_t*)
{
    const pmModelStream* states = pmModelStream_GetBound(pmModelStreamType_RenderStates);
    const uint16_t node = pmModelStream_GetCurrentNodex();
    uint32_t count = pmModelStream_GetNodexDataCount(states, node);
    // The table has room for 63 entries; the clamp keeps the loop below inside it.
    if (count > g_pmBindRenderStateMax)
    {
        crLog_Warning("pmModelCommandStream_BindMaterial() tried to bind more materials than g_pmBindRenderStateMax. "
                      "Excess materials are ignored. ");
        count = g_pmBindRenderStateMax;
    }
    s_commandMaterialCount = count;
    for (uint32_t i = 0; i < count; ++i)
        s_commandMaterials[i] = pmModelStream_GetNodexItem(states, node, i);
}

void pmModelGeometryStream_DrawNodex(uint32_t, uint32_t, const uint32_t*)
{
    // Without materials the node is not drawn. This also keeps s_commandMaterialCount - 1 below
    // from wrapping around.
    if (s_commandMaterialCount == 0)
        return;
    const pmModelStream* geometry = pmModel_GetBoundGeometryStream();
    if (geometry == nullptr)
        return;
    pmVertexDecl_Set(pmModelGeometryStream_GetDecl(geometry));
    pmVertexBuffer_Set(pmModelGeometryStream_GetVertexBuffer(geometry));
    pmIndexBuffer_Set(pmModelGeometryStream_GetIndexBuffer(geometry));
    // Word 0 is the number of batch lists, and the words after it are their byte offsets from the
    // start of the payload.
    const uint32_t* lists = pmModelGeometryStream_GetNodeLists(geometry, pmModelStream_GetCurrentNodex());
    if (lists == nullptr)
        return;
    const uint8_t* payload = static_cast<const uint8_t*>(pmModelStream_GetPayload(geometry));
    for (uint32_t l = 0; l < lists[0]; ++l)
    {
        const uint32_t* list = reinterpret_cast<const uint32_t*>(payload + lists[1 + l]);
        for (uint32_t j = 0; j < list[0]; ++j)
        {
            // Batch j takes material j, and surplus batches share the last one: with 2 materials,
            // batches 0 to 3 use materials 0, 1, 1, 1.
            void* material = s_commandMaterials[j < s_commandMaterialCount ? j : s_commandMaterialCount - 1];
            if (s_commandHook != nullptr && s_commandHook(j, material) == 0)
                continue;
            pmModelGeometryBatch batch;
            // A list is a count word followed by 6 words (24 bytes) per batch, so batch 2 starts
            // at word 13.
            std::memcpy(&batch, list + 1 + 6 * j, sizeof(batch));
            const int32_t kind = int32_t(batch.m_kind);
            const int32_t indices = pmPrimitive_GetVertexCountFromPrimitiveCount(kind, int32_t(batch.m_primitiveCount));
            // An empty vertex range must be skipped here, since the last vertex passed below is
            // m_minIndex + m_vertexCount - 1: 10 and 5 give the range 10 to 14, whereas a count of
            // 0 would end before it starts.
            if (indices <= 0 || batch.m_vertexCount == 0)
                continue;
            pmDraw_IndexedVertices(kind, batch.m_startIndex, uint32_t(indices), int32_t(batch.m_baseVertex),
                                   batch.m_minIndex, batch.m_minIndex + batch.m_vertexCount - 1);
        }
    }
}

void pmModelGeometryStream_DrawNodexIfVisible(uint32_t n, uint32_t word, const uint32_t* operands)
{
    // Not in the default table; SetHandler can install it for the draw id. A node without flags,
    // or a model without a flags stream, counts as visible.
    const pmModelStream* flags = pmModel_GetBoundNodeFlagsStream();
    if (flags != nullptr)
    {
        const uint32_t* flag = pmNodeFlagsStream_GetFlags(flags, pmModelStream_GetCurrentNodex());
        if (flag != nullptr && (*flag & pmNodeFlag_Visible) == 0)
            return;
    }
    pmModelGeometryStream_DrawNodex(n, word, operands);
}

uint32_t pmModelCommandStream_CopyVisible(pmModelStream* destination, const pmModelStream* source,
                                          const uint8_t* visible)
{
    const uint32_t* from = static_cast<const uint32_t*>(pmModelStream_GetPayload(source));
    uint32_t* to = static_cast<uint32_t*>(pmModelStream_GetPayload(destination));
    // The destination must be at least as large as the source, because with all nodes visible the
    // whole stream is copied.
    if (from == nullptr || to == nullptr || visible == nullptr ||
        pmModelStream_GetPayloadSize(destination) < pmModelStream_GetPayloadSize(source))
        return 0;
    pmCommandCopy copy{from, from + pmModelStream_GetPayloadSize(source) / 4, to, visible};
    bool drawn = false;
    // Block also returns at a pop that has no push at the top level, so it is called until the
    // input ends. It stands left of the || so that it runs even after something was drawn.
    while (!copy.ended && copy.source < copy.sourceEnd)
        drawn = copy.Block() || drawn;
    return drawn ? 1 : 0;
}

void pmModelCommandStream_Dump(const pmModelStream* stream)
{
    const uint32_t* words = static_cast<const uint32_t*>(pmModelStream_GetPayload(stream));
    const uint32_t count = pmModelStream_GetPayloadSize(stream) / 4;
    for (uint32_t at = 0; words != nullptr && at < count;)
    {
        const uint32_t word = words[at];
        crLog_Info("cmd: %d\tskip: %d\tvalue: %d\n", int32_t(pmCommandId(word)), int32_t(pmCommandOperands(word)),
                   int32_t(word & 0xFFFF));
        if (pmCommandId(word) == pmModelCommand_End)
            break;
        at += 1 + pmCommandOperands(word);
    }
}
