// The command stream and the geometry stream on the null device: execution, handlers, the
// material hook, visible copies, and geometry resolve, byte swap and load checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_ModelTestSupport.h"
#include "PM_TestSupport.h"
#include "PM_VertexBuffer.h"

namespace
{
// Takes the value before the operand count, the reverse of pmModelCommand_Make. pmCmd(2, 5) is
// command 2 with value 5, and pmCmd(4, 7, 2) has value 7 and announces two operand words after it.
uint32_t pmCmd(uint32_t id, uint32_t value = 0, uint32_t operands = 0) { return pmModelCommand_Make(id, operands, value); }

std::vector<uint32_t> s_cmdHookBatches;
std::vector<void*> s_cmdHookMaterials;
// The batch number the hook turns down. The default lies far above the batch numbers used here, so
// nothing is refused until a test sets it.
uint32_t s_cmdRefused = 0xFFFFFFFF;
// Records the call before deciding, so a refused batch still appears in both lists. Returning 0
// makes the draw skip that batch.
int32_t pmCmdTestHook(uint32_t batch, void* material)
{
    s_cmdHookBatches.push_back(batch);
    s_cmdHookMaterials.push_back(material);
    return batch == s_cmdRefused ? 0 : 1;
}

// A render-state stream whose node 0 has count materials (no settings, shader "m<i>").
pmModelStream* pmCmdMaterials(uint32_t count)
{
    // Sized once up front, and each item is filled before its data pointer is taken, so the
    // pointers stay valid until the stream is created.
    std::vector<std::vector<uint8_t>> items(count);
    std::vector<const void*> data;
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < count; ++i)
    {
        pmModelRenderState_Append(&items[i], ("m" + std::to_string(i)).c_str());
        data.push_back(items[i].data());
        sizes.push_back(uint32_t(items[i].size()));
    }
    // The last two arguments describe the nodes: an array of one count, which gives all the items
    // to node 0.
    return pmModelStream_CreateOffsetLists(pmModelStreamType_RenderStates, data.data(), sizes.data(), count, &count, 1);
}

class pmModelCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        pmVertexDeclDictionary_Create();
        // These records are globals that outlive a fixture, so each test starts by clearing what
        // the one before it left.
        s_cmdHookBatches.clear();
        s_cmdHookMaterials.clear();
        s_cmdRefused = 0xFFFFFFFF;
        // The hook is global too. The previous one is kept here and put back in TearDown.
        m_hook = pmModelCommandStream_GetMaterialHook();
        pmModelCommandStream_SetMaterialHook(pmCmdTestHook);
    }
    void TearDown() override
    {
        pmModelCommandStream_SetMaterialHook(m_hook);
        // Streams are unbound before they are destroyed, and the control goes last, so that
        // buffers and declarations are released while the device still exists.
        pmModel_BindStreams(nullptr);
        for (pmModelStream* stream : m_streams)
            pmModelStream_Destroy(stream);
        pmVertexDecl_Set(nullptr);
        pmVertexBuffer_Set(nullptr);
        pmIndexBuffer_Set(nullptr);
        pmVertexDeclDictionary_Destroy();
        m_control.reset();
    }
    // Hands the stream to TearDown for destruction, so a test that stops at a failed assertion
    // does not leak it.
    pmModelStream* Keep(pmModelStream* stream)
    {
        m_streams.push_back(stream);
        return stream;
    }
    // Creates and at once resolves a geometry stream. Sizes are in bytes, hence four times the
    // word count. For platforms 1 and 2 the resolve leaves the stream without declaration or
    // buffers.
    pmModelStream* Geometry(uint32_t platform = 3)
    {
        const std::vector<uint32_t> payload = pmTestGeometryPayload(platform);
        pmModelStream* stream =
            Keep(pmModelStream_Create(pmModelStreamType_Geometry, payload.data(), uint32_t(4 * payload.size())));
        pmModelStream_Resolve(stream);
        return stream;
    }
    pmModelStream* Commands(const std::vector<uint32_t>& words)
    {
        return Keep(pmModelStream_Create(pmModelStreamType_Command, words.data(), uint32_t(4 * words.size())));
    }
    // Returns the draws of this one execution. Only the draw statistics are reset: the hook's
    // records and the bound streams carry over from one call to the next.
    uint32_t Draws(const std::vector<uint32_t>& words)
    {
        pmDrawStats_Reset();
        pmModelCommandStream_Execute(Commands(words));
        return pmDrawStats_Get().draws;
    }

    std::unique_ptr<pmTestControl> m_control;
    pmModelMaterialHook m_hook = nullptr;
    std::vector<pmModelStream*> m_streams;
};

std::vector<uint32_t> s_cmdSeen;
// Flattens each dispatched command into its word followed by its n operands, so that one vector
// comparison checks order, words and operands together.
void pmCmdRecord(uint32_t n, uint32_t word, const uint32_t* operands)
{
    s_cmdSeen.push_back(word);
    for (uint32_t i = 0; i < n; ++i)
        s_cmdSeen.push_back(operands[i]);
}
}  // namespace

TEST_F(pmModelCommandTest, ExecutionDispatchesHandlersFromTheSecondWord)
{
    // The handler table is shared by all tests, so the ten entries are saved here and restored at
    // the end. Leaving the recorder in place would stop later tests from drawing.
    pmModelCommandHandler saved[10];
    for (uint32_t id = 0; id < 10; ++id)
        saved[id] = pmModelCommandStream_GetHandler(id);
    EXPECT_EQ(saved[2], pmModelCommand_SetNode);
    EXPECT_EQ(saved[9], pmModelGeometryStream_DrawNodex);
    for (uint32_t id = 0; id < 10; ++id)
        EXPECT_EQ(pmModelCommandStream_SetHandler(id, pmCmdRecord), id);
    // The recorder is installed for id 1 as well, yet no expected list holds that word: command 1
    // ends execution without being dispatched. In the first case the leading 5 is skipped and the
    // last 5 is never reached. In the third, 99 is passed over as the operand of command 12 and
    // not read as a command.
    const struct
    {
        const char* what;
        std::vector<uint32_t> words;
        std::vector<uint32_t> seen;
    } cases[] = {
        {"second word ends", {pmCmd(5), pmCmd(1), pmCmd(5)}, {}},
        {"operands", {pmCmd(5), pmCmd(4, 7, 2), 11, 12, pmCmd(9), pmCmd(1)}, {pmCmd(4, 7, 2), 11, 12, pmCmd(9)}},
        {"ids above nine skipped with operands", {0, pmCmd(12, 0, 1), 99, pmCmd(3), pmCmd(1)}, {pmCmd(3)}},
    };
    for (const auto& c : cases)
    {
        s_cmdSeen.clear();
        pmModelCommandStream_Execute(Commands(c.words));
        EXPECT_EQ(s_cmdSeen, c.seen) << c.what;
    }
    for (uint32_t id = 0; id < 10; ++id)
        pmModelCommandStream_SetHandler(id, saved[id]);
}

TEST_F(pmModelCommandTest, DrawsNeedBoundMaterialsAndPassBatchNumbersToTheHook)
{
    pmModelStream* geometry = Geometry();
    ASSERT_NE(pmModelGeometryStream_GetIndexBuffer(geometry), nullptr);
    pmModelStream* materials = Keep(pmCmdMaterials(1));
    pmModelStream_Bind(geometry);
    pmModelStream_Bind(materials);
    // Command 9 before any 8 draws nothing.
    pmModelStream_SetCurrentNodex(0);
    pmModelCommandStream_SetHandler(8, pmModelCommandStream_BindMaterial);
    {
        pmModel_BindStreams(nullptr);
        pmModelStream_Bind(materials);
        // Running command 8 on a node without materials leaves nothing bound, so the next draw
        // cannot pick up materials from an earlier execution.
        pmModelCommandStream_Execute(Commands({0, pmCmd(2, 5), pmCmd(8), pmCmd(1)}));  // node 5 has no materials
        pmModelStream_Bind(geometry);
        EXPECT_EQ(Draws({0, pmCmd(2, 0), pmCmd(9), pmCmd(1)}), 0u);
        EXPECT_TRUE(s_cmdHookBatches.empty());
    }
    // Node 0 has three batches, giving three draws and hook calls numbered 0 to 2. Its single
    // material is passed with all of them.
    EXPECT_EQ(Draws({0, pmCmd(2, 0), pmCmd(8), pmCmd(9), pmCmd(1)}), 3u);
    EXPECT_EQ(s_cmdHookBatches, (std::vector<uint32_t>{0, 1, 2}));
    void* material = pmModelStream_GetNodexItem(materials, 0, 0);
    EXPECT_EQ(s_cmdHookMaterials, (std::vector<void*>{material, material, material}));
    s_cmdHookBatches.clear();
    // Refusing batch 1 removes only that draw, 3 - 1 = 2, and the hook is still asked about batch
    // 2 afterwards.
    s_cmdRefused = 1;
    EXPECT_EQ(Draws({0, pmCmd(2, 0), pmCmd(8), pmCmd(9), pmCmd(1)}), 2u);
    EXPECT_EQ(s_cmdHookBatches, (std::vector<uint32_t>{0, 1, 2}));
    // A node without geometry, and no hook at all.
    EXPECT_EQ(Draws({0, pmCmd(2, 2), pmCmd(9), pmCmd(1)}), 0u);
    // With no hook there is nothing to refuse a batch, so all three batches of node 1 are drawn.
    pmModelCommandStream_SetMaterialHook(nullptr);
    EXPECT_EQ(Draws({0, pmCmd(2, 1), pmCmd(9), pmCmd(1)}), 3u);
}

TEST_F(pmModelCommandTest, SeventyMaterialsBindSixtyThreeWithOneWarning)
{
    pmModelStream* materials = Keep(pmCmdMaterials(70));
    pmModelStream_Bind(materials);
    twLogCapture log;
    pmModelCommandStream_Execute(Commands({0, pmCmd(2, 0), pmCmd(8), pmCmd(1)}));
    // Of the 70 materials the first 63 are kept, at places 0 to 62, so the last one bound is
    // "m62". The other seven are dropped with a single warning between them.
    EXPECT_EQ(pmModelCommandStream_GetBoundMaterialCount(), 63u);
    EXPECT_STREQ(static_cast<pmModelRenderState*>(pmModelCommandStream_GetBoundMaterial(62))->m_shaderName, "m62");
    EXPECT_EQ(twCountOf(log.Text(), "tried to bind more materials than g_pmBindRenderStateMax"), 1);
}

TEST_F(pmModelCommandTest, HiddenNodesAreNotDrawn)
{
    pmModelStream* geometry = Geometry();
    // One word per node: 1 lets the node draw, 0 hides it.
    const uint32_t flags[3] = {1, 0, 1};
    pmModelStream* flagStream = Keep(pmModelStream_CreateFixedStride(pmModelStreamType_NodeFlags, flags, 3, 4));
    pmModelStream_Bind(geometry);
    pmModelStream_Bind(Keep(pmCmdMaterials(1)));
    pmModelStream_Bind(flagStream);
    pmModelCommandHandler saved = pmModelCommandStream_GetHandler(9);
    // The regular handler for command 9 is swapped for the one that consults the flags, and put
    // back at the end because the table is shared.
    pmModelCommandStream_SetHandler(9, pmModelGeometryStream_DrawNodexIfVisible);
    const std::vector<uint32_t> words = {0, pmCmd(2, 0), pmCmd(8), pmCmd(9), pmCmd(2, 1), pmCmd(9), pmCmd(1)};
    EXPECT_EQ(Draws(words), 3u);
    *pmNodeFlagsStream_GetFlags(flagStream, 1) = 1;
    // Both nodes now draw three batches each, 3 + 3 = 6. Command 8 appears only under node 0, and
    // its material also serves node 1.
    EXPECT_EQ(Draws(words), 6u);
    pmModelCommandStream_SetHandler(9, saved);
}

TEST_F(pmModelCommandTest, CopyingDropsBlocksWithoutVisibleDraws)
{
    // Words 3 to 7, from the first command 4 to the first command 3, are dropped: their only draw
    // is that of node 1, which is hidden. The other 13 - 5 = 8 words are copied in order.
    const std::vector<uint32_t> source = {
        0,          pmCmd(2, 0), pmCmd(8),    pmCmd(4),    pmCmd(2, 1), pmCmd(8), pmCmd(9),
        pmCmd(3),   pmCmd(5),    pmCmd(2, 2), pmCmd(9),    pmCmd(3),    pmCmd(1)};
    pmModelStream* from = Commands(source);
    // The target has the source's size and a filler pattern, so words the copy did not write can
    // be told from copied ones.
    pmModelStream* to = Commands(std::vector<uint32_t>(source.size(), 0xEEEEEEEE));
    const uint8_t visible[3] = {1, 0, 1};
    // Only the low byte of the result is compared: 1 when a visible draw was copied, 0 when none
    // was.
    EXPECT_EQ(pmModelCommandStream_CopyVisible(to, from, visible) & 0xFF, 1u);
    const uint32_t* out = static_cast<const uint32_t*>(pmModelStream_GetPayload(to));
    const std::vector<uint32_t> expected = {0,           pmCmd(2, 0), pmCmd(8), pmCmd(5),
                                            pmCmd(2, 2), pmCmd(9),    pmCmd(3), pmCmd(1)};
    EXPECT_EQ(std::vector<uint32_t>(out, out + expected.size()), expected);
    const uint8_t none[3] = {0, 0, 0};
    // With no visible node the draw of node 2 goes as well, along with the commands 5 and 3 around
    // it. The leading node and material commands stay, and the end command still closes the
    // stream.
    EXPECT_EQ(pmModelCommandStream_CopyVisible(to, from, none) & 0xFF, 0u);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 4), (std::vector<uint32_t>{0, pmCmd(2, 0), pmCmd(8), pmCmd(1)}));
    twLogCapture log;
    pmModelCommandStream_Dump(from);
    // No word here announces operands, so the dump has one line for each of the 13 words.
    EXPECT_EQ(twCountOf(log.Text(), "cmd: "), 13);
    EXPECT_NE(log.Text().find("cmd: 2\tskip: 0\tvalue: 2"), std::string::npos);

    // A command whose operands run past the payload ends the copy: the first word, which
    // execution skips, claims three operands where two words follow.
    pmModelStream* cut = Commands({pmCmd(0, 0, 3), pmCmd(2, 0), pmCmd(1)});
    pmModelStream* into = Commands(std::vector<uint32_t>(3, 0xEEEEEEEE));
    EXPECT_EQ(pmModelCommandStream_CopyVisible(into, cut, visible) & 0xFF, 0u);
    // The filler in word 0 is intact, so the operand count is checked before the command word is
    // stored.
    EXPECT_EQ(static_cast<const uint32_t*>(pmModelStream_GetPayload(into))[0], 0xEEEEEEEEu);
}

TEST_F(pmModelCommandTest, GeometryResolvesOnItsPlatformsOnly)
{
    const struct
    {
        uint32_t platform;
        bool resolved;
    } cases[] = {{0, true}, {3, true}, {1, false}, {2, false}};
    // Declaration, vertex buffer and index buffer appear together or not at all, and the platform
    // message is logged exactly when they are missing.
    for (const auto& c : cases)
    {
        twLogCapture log;
        pmModelStream* geometry = Geometry(c.platform);
        EXPECT_EQ(pmModelGeometryStream_GetDecl(geometry) != nullptr, c.resolved) << c.platform;
        EXPECT_EQ(pmModelGeometryStream_GetVertexBuffer(geometry) != nullptr, c.resolved) << c.platform;
        EXPECT_EQ(pmModelGeometryStream_GetIndexBuffer(geometry) != nullptr, c.resolved) << c.platform;
        EXPECT_EQ(log.Text().find("is built for a different platform") != std::string::npos, !c.resolved);
    }
    // This payload yields neither a declaration nor an index buffer, and the vertex buffer must
    // still be created without them.
    const std::vector<uint32_t> bare = pmTestGeometryPayload(3, 0, 0);
    pmModelStream* stream = Keep(pmModelStream_Create(pmModelStreamType_Geometry, bare.data(), uint32_t(4 * bare.size())));
    pmModelStream_Resolve(stream);
    EXPECT_EQ(pmModelGeometryStream_GetDecl(stream), nullptr);
    EXPECT_EQ(pmModelGeometryStream_GetIndexBuffer(stream), nullptr);
    EXPECT_NE(pmModelGeometryStream_GetVertexBuffer(stream), nullptr);
    EXPECT_TRUE(pmModelGeometryStream_HasNodex(stream, 1));
    EXPECT_FALSE(pmModelGeometryStream_HasNodex(stream, 2));
    // A node number far beyond the stream's nodes must answer false, just like the first one past
    // the end.
    EXPECT_FALSE(pmModelGeometryStream_HasNodex(stream, 0xFFFF));
    // Release drops the vertex buffer but leaves the stream itself alive, to be destroyed in
    // TearDown.
    pmModelGeometryStream_Release(stream);
    EXPECT_EQ(pmModelGeometryStream_GetVertexBuffer(stream), nullptr);
}

TEST_F(pmModelCommandTest, GeometrySavesSharedListsSwappedOnceAndRefusesBadBatches)
{
    const std::vector<uint32_t> payload = pmTestGeometryPayload();
    pmModel* model = pmModel_Create();
    pmModelStream* geometry = Keep(pmModelStream_Create(pmModelStreamType_Geometry, payload.data(), uint32_t(4 * payload.size())));
    // The model refers to streams that Keep has registered. It is destroyed at the end of the
    // test, and the streams only later in TearDown.
    pmModel_AddStream(model, geometry);
    pmModel_AddStream(model, Commands({0, pmCmd(2, 0), pmCmd(8), pmCmd(9), pmCmd(1)}));
    uint32_t nativeSize = 0, swappedSize = 0;
    // Mode 1 writes the native byte order and mode 2 the swapped one. Equal sizes let both images
    // be compared at the same offsets.
    uint8_t* native = pmModel_SaveToMemory(model, 1, &nativeSize);
    uint8_t* swapped = pmModel_SaveToMemory(model, 2, &swappedSize);
    ASSERT_EQ(nativeSize, swappedSize);
    // The geometry is the first stream, after the record and the two-entry array (16-aligned).
    const uint32_t at = 32 + 16 + 48;
    // A list used by several nodes must be swapped once: a second pass would turn its words back
    // to native order and fail the comparison.
    for (uint32_t w = 0; w < payload.size(); ++w)
    {
        uint32_t a, b;
        std::memcpy(&a, native + at + 4 * w, 4);
        std::memcpy(&b, swapped + at + 4 * w, 4);
        ASSERT_EQ(a, payload[w]) << w;
        // Words 8 to 10 are the same in both images. The last nine words hold pairs of 16-bit
        // indices, whose bytes swap within each half: 0x11223344 becomes 0x33441122 when its
        // halves are exchanged, and then 0x22114433 when all four bytes are reversed.
        if (w == 8 || w == 9 || w == 10)
            EXPECT_EQ(b, a) << w;  // handle words
        else if (w >= payload.size() - 9)
            EXPECT_EQ(b, __builtin_bswap32((a >> 16) | (a << 16))) << w;  // 16-bit indices
        else
            EXPECT_EQ(b, __builtin_bswap32(a)) << w;
    }
    mem_Free(swapped);

    // Malformed geometry is refused at load.
    const uint32_t list = 12 + 10 + 3 + 2;
    const struct
    {
        const char* what;
        uint32_t word;
        uint32_t value;
    } cases[] = {
        {"batch past the indices", list + 1 + 4, 17},
        {"primitive count past any index count", list + 1 + 5, 0xC8F4D792u},
        {"vertex range past the vertices", list + 1 + 3, 9},
        {"index outside the batch's vertices", list + 1 + 3, 4},
        {"usage 23", 12, 23},
        {"range 4", 13, 4},
        {"stream 16", 16, 16},
        {"32 components", 11, 32},
        {"list outside", 12 + 10 + 3 + 1, 0x10000},
        {"index count", 7, 1000},
    };
    for (const auto& c : cases)
    {
        // Each case patches one word in a fresh copy of the native image, so a refusal comes from
        // that word alone. The buffer remains the test's to free after a refused load.
        uint8_t* bytes = static_cast<uint8_t*>(mem_AllocateAligned(nativeSize, 16));
        std::memcpy(bytes, native, nativeSize);
        std::memcpy(bytes + at + 4 * c.word, &c.value, 4);
        EXPECT_EQ(pmModel_LoadFromMemory(bytes, nativeSize), nullptr) << c.what;
        mem_Free(bytes);
    }
    // The unpatched image must load, which shows that the refusals above were caused by the
    // patches and not by the image.
    uint8_t* bytes = static_cast<uint8_t*>(mem_AllocateAligned(nativeSize, 16));
    std::memcpy(bytes, native, nativeSize);
    pmModel* loaded = pmModel_LoadFromMemory(bytes, nativeSize);
    ASSERT_NE(loaded, nullptr);
    // No resolve is called here, so an index buffer on the loaded stream shows that loading
    // resolved the geometry.
    EXPECT_NE(pmModelGeometryStream_GetIndexBuffer(pmModel_GetFirstStream(loaded)), nullptr);
    // The streams are released and the model destroyed before the bytes it was loaded from are
    // freed.
    pmModel_ReleaseStreams(loaded);
    pmModel_Destroy(loaded);
    mem_Free(bytes);
    mem_Free(native);
    pmModel_Destroy(model);
}
