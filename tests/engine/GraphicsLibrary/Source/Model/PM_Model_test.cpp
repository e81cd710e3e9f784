// Model streams: registry, per-node layouts, models, ".msf" save and load, and the
// load-time checks of malformed files.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_ModelNodeStreams.h"
#include "PM_TestSupport.h"
#include "SF_Hunk.h"
#include "TW_TestSupport.h"

namespace
{
// Fixture for the tests below. The type registry is state shared by the whole process, so it is
// rebuilt before each test and a type registered by one test cannot show up in the next.
class pmModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset has to come first: registering a type that already has a record changes
        // nothing, so without it records left by an earlier test would survive the standard
        // registration.
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
    }
};

// Gives matrix element i of a node a value that tells both apart: node 2, element 5 is 205.5. The
// values are exact in a float, so tests can compare them with plain equality.
float pmTestMatrixValue(uint32_t node, uint32_t i) { return float(node * 100 + i) + 0.5f; }

// A model of three nodes: transforms, flags (node 1 has none), hierarchy 0 -> {1, 2}, names,
// boxes, a keyed list and a command payload.
struct pmTestModel
{
    pmModel* model = nullptr;
    // Owned here, not by the model, and kept in the order of adding. Tests rely on that order:
    // index 0 is the transforms stream and index 1 the node flags.
    std::vector<pmModelStream*> streams;

    pmTestModel()
    {
        model = pmModel_Create();
        float matrices[3][16];
        for (uint32_t n = 0; n < 3; ++n)
            for (uint32_t i = 0; i < 16; ++i)
                matrices[n][i] = pmTestMatrixValue(n, i);
        Add(pmModelStream_CreateFixedStride(pmModelStreamType_Transforms, matrices, 3, 64));
        const uint32_t flags0 = 1, flags2 = 3;
        // The null item is what gives node 1 no flags. Its size entry is still 4, so the missing
        // pointer and not the size marks the absence.
        const void* flagItems[3] = {&flags0, nullptr, &flags2};
        const uint32_t flagSizes[3] = {4, 4, 4};
        Add(pmModelStream_CreateOffsetTable(pmModelStreamType_NodeFlags, flagItems, flagSizes, 3));
        // Each row is parent, previous sibling, next node in order and last node of the subtree,
        // as 16-bit numbers with 0xFFFF for none. Node 1 is a first child, so its previous sibling
        // wraps round to the last child, 2.
        const pmNodeHierarchyNode nodes[3] = {{0xFFFF, 0xFFFF, 1, 2}, {0, 2, 2, 1}, {0, 1, 0xFFFF, 2}};
        Add(pmModelStream_CreateFixedStride(pmModelStreamType_Hierarchy, nodes, 3, 8));
        const char* names[3] = {"Root", "Wing_L", "Wing_R"};
        const void* nameItems[3] = {names[0], names[1], names[2]};
        // Sizes count the terminating zero: "Root" takes 4 + 1 = 5 bytes and "Wing_L" 6 + 1 = 7.
        const uint32_t nameSizes[3] = {5, 7, 7};
        Add(pmModelStream_CreateOffsetTable(pmModelStreamType_NodeNames, nameItems, nameSizes, 3));
        const float boxes[3][6] = {{-1, -1, -1, 1, 1, 1}, {-2, 0, 0, -1, 1, 1}, {1, 0, 0, 2, 1, 1}};
        Add(pmModelStream_CreateFixedStride(pmModelStreamType_Bounds, boxes, 3, 24));
        const uint32_t bones[3] = {7, 8, 9};
        // Key, value count, values. Key 9 is present with no values, which lookups must tell apart
        // from a key that is absent.
        const pmModelKeyedListEntry entries[2] = {{4, 3, bones}, {9, 0, nullptr}};
        uint32_t size = 0;
        uint8_t* payload = pmModelKeyedListStream_BuildPayload(entries, 2, &size);
        Add(pmModelStream_Create(pmModelStreamType_KeyedLists, payload, size));
        // The stream holds its own copy of the payload, so the built buffer is freed at once and
        // stays the caller's to free.
        mem_Free(payload);
        // The second word selects node 1 through its low bits. The malformed-file test changes it
        // to 0x02000003, which names a node beyond the three of this model.
        const uint32_t commands[4] = {0, 0x02000001u, 0x09000000u, 0x01000000u};
        Add(pmModelStream_Create(pmModelStreamType_Command, commands, sizeof(commands)));
    }
    ~pmTestModel()
    {
        // The model goes first because it still refers to the streams. Destroying it does not
        // destroy them, so each is released here exactly once.
        pmModel_Destroy(model);
        for (pmModelStream* stream : streams)
            pmModelStream_Destroy(stream);
    }
    // Records the stream for cleanup and adds it to the model in one step, so that position i in
    // the vector and position i in the model stay the same stream.
    void Add(pmModelStream* stream)
    {
        streams.push_back(stream);
        pmModel_AddStream(model, stream);
    }
};

// File bytes in a 16-aligned block, so that the image behind the 32-byte header is aligned.
struct pmTestBytes
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // Target 1 writes this machine's byte order and target 2 the opposite one. The saved block is
    // copied because its own alignment is not relied on; the copy is what tests load and patch.
    explicit pmTestBytes(const pmModel* model, int32_t target = 1)
    {
        uint8_t* saved = pmModel_SaveToMemory(model, target, &size);
        data = static_cast<uint8_t*>(mem_AllocateAligned(size, 16));
        if (saved != nullptr)
            std::memcpy(data, saved, size);
        mem_Free(saved);
    }
    // A deep copy. A loaded model lives inside the buffer it was given, so a test that loads or
    // patches a file needs bytes of its own.
    pmTestBytes(const pmTestBytes& other) : size(other.size)
    {
        data = static_cast<uint8_t*>(mem_AllocateAligned(size, 16));
        std::memcpy(data, other.data, size);
    }
    // The default assignment would copy the pointer, and both objects would then free the same
    // block.
    pmTestBytes& operator=(const pmTestBytes&) = delete;
    ~pmTestBytes() { mem_Free(data); }
    // The offset is in bytes from the start of the file and is not checked. Copying the bytes
    // avoids reading through a misaligned or wrongly typed pointer.
    uint32_t Word(uint32_t offset) const
    {
        uint32_t word;
        std::memcpy(&word, data + offset, 4);
        return word;
    }
    void SetWord(uint32_t offset, uint32_t word) { std::memcpy(data + offset, &word, 4); }
};

bool pmTestSameStream(const pmModelStream* a, const pmModelStream* b)
{
    // The length does not include the header, so the header size is added. Comparing lengths first
    // keeps the byte comparison from running past the shorter block. Header fields such as the
    // index and version must match too.
    return a->m_length == b->m_length && std::memcmp(a, b, pmModelStream_HeaderSize + a->m_length) == 0;
}
}  // namespace

TEST_F(pmModelTest, RegistryHoldsTheTwelveTypesWithTheirVersionsAndAlignments)
{
    const struct
    {
        uint8_t type;
        int32_t version;
        uint32_t alignment;
    } cases[] = {{0, 2, 4}, {1, 2, 16}, {2, 3, 4},  {3, 2, 4},  {4, 2, 4},  {5, 2, 4},
                 {6, 3, 4}, {7, 2, 4},  {8, 2, 16}, {9, 2, 4},  {10, 1, 4}, {11, 1, 4}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(pmModelStream_GetTypeVersion(c.type), c.version) << int(c.type);
        EXPECT_EQ(pmModelStream_GetTypeAlignment(c.type), c.alignment) << int(c.type);
    }
    // Type 12 is the first number without a record: its version reads as -1 and its alignment
    // falls back to 4.
    EXPECT_EQ(pmModelStream_GetTypeVersion(12), -1);
    EXPECT_EQ(pmModelStream_GetTypeAlignment(12), 4u);
    // A type that has a record keeps it.
    pmModelStream_RegisterType(1, nullptr, nullptr, nullptr, nullptr, [] { return int32_t(9); }, nullptr);
    // The second registration offered version 9. Reading 2 shows that the first record won.
    EXPECT_EQ(pmModelStream_GetTypeVersion(1), 2);
}

TEST_F(pmModelTest, SixtyFifthRegistrationIsFatal)
{
    // Twelve records exist already, so t = 12 to 63 brings the count to 64 and t = 64 is the
    // sixty-fifth. The loop runs on to 79. The statement runs in a child process, so the registry
    // of the test process is not filled.
    EXPECT_DEATH(
        {
            for (uint32_t t = 12; t < 80; ++t)
                pmModelStream_RegisterType(uint8_t(t), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        },
        "failed to register callbacks for model stream!");
}

TEST_F(pmModelTest, CreatedStreamHeaderAndPayload)
{
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    pmModelStream* stream = pmModelStream_Create(pmModelStreamType_Command, data, sizeof(data));
    EXPECT_EQ(stream->m_header, 2u);
    EXPECT_EQ(pmModelStream_GetType(stream), pmModelStreamType_Command);
    EXPECT_EQ(pmModelStream_GetLength(stream), 12u);
    EXPECT_EQ(stream->m_index, 0xFFFFFFFFu);
    EXPECT_EQ(stream->m_version, 2u);
    // Counted from the start of the stream: the header is twelve 4-byte words, so the payload
    // begins right behind it.
    EXPECT_EQ(stream->m_payloadOffset, 48u);
    EXPECT_EQ(pmModelStream_GetPayloadSize(stream), 12u);
    EXPECT_EQ(std::memcmp(pmModelStream_GetPayload(stream), data, sizeof(data)), 0);
    // A stream made from a bare payload has no per-node layout. It reports no data for node 0 even
    // though its payload is 12 bytes long.
    EXPECT_EQ(pmModelStream_GetNodexDataCount(stream, 0), 0u);
    EXPECT_EQ(pmModelStream_GetNodexItem(stream, 0, 0), nullptr);
    EXPECT_EQ(pmModelStream_GetType(nullptr), 255);
    // The clone is byte for byte equal, header included, but is a separate block, hence the two
    // destroy calls.
    pmModelStream* copy = pmModelStream_Clone(stream);
    EXPECT_TRUE(pmTestSameStream(stream, copy));
    pmModelStream_Destroy(copy);
    pmModelStream_Destroy(stream);
}

TEST_F(pmModelTest, PerNodeLayoutsFindItemsAndNodesWithoutDataHaveNone)
{
    pmTestModel m;
    const pmModelStream* transforms = pmModel_GetStreamOfType(m.model, pmModelStreamType_Transforms);
    const pmModelStream* flags = pmModel_GetStreamOfType(m.model, pmModelStreamType_NodeFlags);
    ASSERT_NE(transforms, nullptr);
    ASSERT_NE(flags, nullptr);
    // The matrices can only be 16-aligned if the block itself is, since they are found by offsets
    // from its start.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(transforms) % 16, 0u);
    for (uint16_t n = 0; n < 3; ++n)
    {
        const float* matrix = pmModelTransformStream_GetMatrix(transforms, n);
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(matrix) % 16, 0u);
        EXPECT_EQ(matrix[5], pmTestMatrixValue(n, 5));
    }
    // The index counts data items, not nodes. The two agree here because each node has exactly one
    // matrix.
    EXPECT_EQ(pmModelStream_GetNodexDataByIndex(transforms, 2), pmModelTransformStream_GetMatrix(transforms, 2));
    {
        twLogCapture log;
        // Index 3 is one past the last of three matrices. It must give null and a log message
        // instead of a pointer behind the items.
        EXPECT_EQ(pmModelStream_GetNodexDataByIndex(transforms, 3), nullptr);
        EXPECT_NE(log.Text().find("invalid nodexDataIndex"), std::string::npos);
    }
    EXPECT_EQ(*pmNodeFlagsStream_GetFlags(flags, 0), 1u);
    EXPECT_EQ(*pmNodeFlagsStream_GetFlags(flags, 2), 3u);
    // A zero table word and the "no node" number give no items.
    EXPECT_EQ(pmNodeFlagsStream_GetFlags(flags, 1), nullptr);
    EXPECT_EQ(pmModelStream_GetNodexDataCount(flags, 1), 0u);
    EXPECT_EQ(pmModelStream_GetNodexDataCount(flags, 2), 1u);
    EXPECT_EQ(pmNodeFlagsStream_GetFlags(flags, pmModel_NoNodex), nullptr);
    EXPECT_EQ(pmModelTransformStream_GetMatrix(transforms, pmModel_NoNodex), nullptr);
    EXPECT_EQ(pmModelStream_GetNodexDataCount(transforms, pmModel_NoNodex), 0u);
}

TEST_F(pmModelTest, TwoStreamsOfOneTypeBindTheLaterAndFindTheEarlier)
{
    pmModel* model = pmModel_Create();
    const uint32_t one = 1, two = 2;
    pmModelStream* first = pmModelStream_CreateFixedStride(pmModelStreamType_NodeFlags, &one, 1, 4);
    pmModelStream* other = pmModelStream_Create(pmModelStreamType_Command, nullptr, 0);
    pmModelStream* second = pmModelStream_CreateFixedStride(pmModelStreamType_NodeFlags, &two, 1, 4);
    pmModel_AddStream(model, first);
    pmModel_AddStream(model, other);
    pmModel_AddStream(model, second);
    // Adding a stream the model already holds must change nothing: the count stays 3 and the
    // stream keeps its first position.
    pmModel_AddStream(model, first);
    EXPECT_EQ(pmModel_GetStreamCount(model), 3u);
    EXPECT_EQ(pmModel_GetStreamOfType(model, pmModelStreamType_NodeFlags), first);
    // The search goes on from the given stream and passes over the command stream that lies
    // between the two.
    EXPECT_EQ(pmModel_GetNextStreamOfType(model, first), second);
    EXPECT_EQ(pmModel_GetNextStreamOfType(model, second), nullptr);
    EXPECT_EQ(pmModel_GetFirstStream(model), first);
    EXPECT_EQ(pmModel_GetNextStream(model, first), other);
    EXPECT_EQ(pmModel_GetNextStream(model, second), nullptr);
    // Binding runs through the streams in model order, and each type has one binding, so the later
    // of two node flags streams replaces the earlier. Lookup by type gives the earlier one
    // instead.
    pmModel_BindStreams(model);
    EXPECT_EQ(pmModel_GetBoundNodeFlagsStream(), second);
    EXPECT_EQ(pmModelStream_GetBound(pmModelStreamType_Transforms), nullptr);
    pmModelStream_Bind(first);
    EXPECT_EQ(pmModel_GetBoundNodeFlagsStream(), first);
    // Bindings are global and not tied to a model. Clearing them before the streams are destroyed
    // keeps them from pointing at freed blocks.
    pmModel_BindStreams(nullptr);
    EXPECT_EQ(pmModel_GetBoundNodeFlagsStream(), nullptr);
    pmModel_Destroy(model);
    pmModelStream_Destroy(first);
    pmModelStream_Destroy(other);
    pmModelStream_Destroy(second);
}

TEST_F(pmModelTest, RemovingAStreamRenumbersTheSameTypeIndices)
{
    pmModel* model = pmModel_Create();
    pmModelStream* streams[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        streams[i] = pmModelStream_Create(i == 2 ? pmModelStreamType_Command : pmModelStreamType_KeyedLists, nullptr, 0);
        // The indices are set by hand so the effect of removal is visible: the keyed lists get 0,
        // 1 and 2, and the command stream between them gets 0 in its own numbering. Removing index
        // 1 must turn 2 into 1.
        streams[i]->m_index = i == 2 ? 0 : (i == 3 ? 2 : i);
        pmModel_AddStream(model, streams[i]);
    }
    pmModel_RemoveStream(model, streams[1]);
    EXPECT_EQ(pmModel_GetStreamCount(model), 3u);
    EXPECT_EQ(streams[0]->m_index, 0u);
    EXPECT_EQ(streams[3]->m_index, 1u);
    EXPECT_EQ(streams[2]->m_index, 0u);  // another type keeps its index
    EXPECT_EQ(pmModel_GetNextStreamOfType(model, streams[0]), streams[3]);
    // The stream is no longer in the model, so a second removal must leave the count alone.
    pmModel_RemoveStream(model, streams[1]);
    EXPECT_EQ(pmModel_GetStreamCount(model), 3u);
    pmModel_Destroy(model);
    for (pmModelStream* stream : streams)
        pmModelStream_Destroy(stream);
}

TEST_F(pmModelTest, NullArgumentsGiveNeutralValuesWithWarnings)
{
    twLogCapture log;
    EXPECT_EQ(pmModelStream_GetNodexCount(nullptr), 0u);
    EXPECT_EQ(pmModelStream_GetNodexDataByIndex(nullptr, 0), nullptr);
    EXPECT_EQ(pmModelStream_Clone(nullptr), nullptr);
    EXPECT_EQ(pmModel_GetStreamOfType(nullptr, 0), nullptr);
    pmModel_AddStream(nullptr, nullptr);
    // Resolving no model counts as success, though it is logged like the other null calls.
    EXPECT_TRUE(pmModel_Resolve(nullptr));
    const std::string text = log.Text();
    EXPECT_NE(text.find("pmModelStream_GetNodexCount() was called with a NULL stream. Returning 0."), std::string::npos);
    EXPECT_NE(text.find("pmModelStream_Clone() tried to clone a NULL stream. Returning NULL."), std::string::npos);
    EXPECT_NE(text.find("pmModel_AddStream() was called with a NULL model. Doing nothing."), std::string::npos);
    EXPECT_NE(text.find("pmModel_Resolve() called with a NULL model. Returning true."), std::string::npos);
}

TEST_F(pmModelTest, SaveThenLoadGivesEqualStreams)
{
    pmTestModel m;
    pmTestBytes bytes(m.model);
    ASSERT_GT(bytes.size, 32u);
    EXPECT_EQ(bytes.Word(0), sfHunk_Magic);
    EXPECT_EQ(bytes.Word(8), pmModel_Version);
    pmModel* loaded = pmModel_LoadFromMemory(bytes.data, bytes.size);
    ASSERT_NE(loaded, nullptr);
    // The streams stay in the caller's buffer.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(pmModel_GetFirstStream(loaded));
    // Strictly behind the 32-byte header, because the image begins with the stream count and the
    // table of stream entries before the first stream.
    EXPECT_TRUE(first > bytes.data + 32 && first < bytes.data + bytes.size);
    ASSERT_EQ(pmModel_GetStreamCount(loaded), m.streams.size());
    uint32_t i = 0;
    for (pmModelStream* s = pmModel_GetFirstStream(loaded); s != nullptr; s = pmModel_GetNextStream(loaded, s), ++i)
    {
        // The streams must come back in the order they were added, and equal in their headers as
        // well as their payloads.
        EXPECT_TRUE(pmTestSameStream(s, m.streams[i])) << "stream " << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % pmModelStream_GetTypeAlignment(s->m_type), 0u);
    }
    const pmModelStream* names = pmModel_GetStreamOfType(loaded, pmModelStreamType_NodeNames);
    EXPECT_EQ(pmModelNodeNameStream_FindNode(names, "wing_r"), 2);
    pmModel_Destroy(loaded);  // a caller's buffer is only released

    // Through a file, with the extension appended.
    pmTestFiles files;
    ASSERT_TRUE(pmModel_Save(m.model, "plane.msf", 1));
    pmModel* fromFile = pmModel_Load("plane", true);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_TRUE(pmTestSameStream(pmModel_GetStreamOfType(fromFile, pmModelStreamType_Transforms), m.streams[0]));
    // Streams added to a loaded model live beside its image.
    pmModelStream* extra = pmModelStream_Create(pmModelStreamType_Edge, nullptr, 0);
    // This stream was not in the file and stays the caller's: it is destroyed separately, after
    // the model that refers to it.
    pmModel_AddStream(fromFile, extra);
    EXPECT_EQ(pmModel_GetStreamOfType(fromFile, pmModelStreamType_Edge), extra);
    pmModel_Destroy(fromFile);
    pmModelStream_Destroy(extra);
}

TEST_F(pmModelTest, FileTaggedOneLoadsWithTheWarning)
{
    pmTestModel m;
    pmTestBytes bytes(m.model);
    // Byte 8 holds the version word. A different version is only reported; the file still loads
    // with its streams.
    bytes.SetWord(8, 1);
    twLogCapture log;
    pmModel* loaded = pmModel_LoadFromMemory(bytes.data, bytes.size);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(log.Text().find("In pmModel_Load() an invalid version number found (1). Expected version 0."),
              std::string::npos);
    EXPECT_EQ(pmModel_GetStreamCount(loaded), m.streams.size());
    pmModel_Destroy(loaded);
}

TEST_F(pmModelTest, OtherByteOrderSwapsExactlyTheStreamWords)
{
    pmTestModel m;
    pmTestBytes native(m.model, 1);
    pmTestBytes swapped(m.model, 2);
    ASSERT_EQ(native.size, swapped.size);
    // Loading works inside the buffer it is given, so a copy is loaded to find the offsets while
    // the native bytes stay as they were saved.
    pmTestBytes probe(native);
    pmModel* loaded = pmModel_LoadFromMemory(probe.data, probe.size);
    ASSERT_NE(loaded, nullptr);
    // Offsets of each stream inside the file.
    auto at = [&](uint8_t type) {
        // An offset found in the probe also holds for the native and swapped files: byte order
        // changes the contents of words, not where they lie.
        return uint32_t(reinterpret_cast<uint8_t*>(pmModel_GetStreamOfType(loaded, type)) - probe.data);
    };
    auto expectWord = [&](uint32_t offset, bool swappedWord, const char* what) {
        const uint32_t a = native.Word(offset), b = swapped.Word(offset);
        EXPECT_EQ(b, swappedWord ? __builtin_bswap32(a) : a) << what << " at " << offset;
    };
    for (pmModelStream* s = pmModel_GetFirstStream(loaded); s != nullptr; s = pmModel_GetNextStream(loaded, s))
    {
        const uint32_t base = uint32_t(reinterpret_cast<uint8_t*>(s) - probe.data);
        // Word 1 is left out because it begins with the type, a single byte that must not move. It
        // is compared on its own below.
        for (uint32_t w = 0; w < 12; ++w)
            if (w != 1)
                expectWord(base + 4 * w, true, "header word");
        EXPECT_EQ(swapped.data[base + 4], native.data[base + 4]);  // type byte
    }
    const uint32_t transforms = at(pmModelStreamType_Transforms);
    // Three matrices of 16 floats make 48 words. Header byte 40 holds the offset of the items from
    // the stream's start, read from the native file because the swapped one has it reversed.
    for (uint32_t w = 0; w < 48; ++w)
        expectWord(transforms + native.Word(transforms + 40) + 4 * w, true, "matrix word");
    // Names are bytes; the hierarchy swaps 16-bit fields.
    const uint32_t names = at(pmModelStreamType_NodeNames);
    const uint32_t firstName = names + native.Word(names + 40);
    EXPECT_EQ(std::memcmp(native.data + firstName, swapped.data + firstName, 5), 0);
    const uint32_t hierarchy = at(pmModelStreamType_Hierarchy) + native.Word(at(pmModelStreamType_Hierarchy) + 40);
    // Three nodes of four 16-bit fields. Swapping whole 32-bit words would also exchange
    // neighbouring fields, so each field is checked by itself.
    for (uint32_t f = 0; f < 12; ++f)
    {
        uint16_t a, b;
        std::memcpy(&a, native.data + hierarchy + 2 * f, 2);
        std::memcpy(&b, swapped.data + hierarchy + 2 * f, 2);
        EXPECT_EQ(b, __builtin_bswap16(a));
    }
    const uint32_t keyed = at(pmModelStreamType_KeyedLists) + 48;
    for (uint32_t w = 0; w < 11; ++w)  // {1, 2, 2 offsets, {4, 3, 7, 8, 9}, {9, 0}}
        expectWord(keyed + 4 * w, true, "keyed word");
    pmModel_Destroy(loaded);
}

TEST_F(pmModelTest, MalformedFilesAreRefusedWithoutHarm)
{
    pmTestModel m;
    // Never loaded or patched, so each case below starts from the same intact bytes.
    const pmTestBytes good(m.model);
    pmTestBytes probe(good);
    pmModel* loaded = pmModel_LoadFromMemory(probe.data, probe.size);
    ASSERT_NE(loaded, nullptr);
    auto at = [&](uint8_t type) {
        return uint32_t(reinterpret_cast<uint8_t*>(pmModel_GetStreamOfType(loaded, type)) - probe.data);
    };
    // Start of the stream entries, 4 bytes each: the 32-byte header, then two words of the image,
    // of which the second, at 36, is the stream count.
    const uint32_t array = 32 + 8;
    // Each case overwrites one word of an intact file. Offsets below 32 hit the file header, and
    // at() plus an offset below 48 hits a stream's own header. For keyed lists, 48 + 16 + 4 passes
    // the header, then version, count and two offsets, then the first key, and lands on that
    // entry's value count.
    const struct
    {
        const char* what;
        uint32_t offset;
        uint32_t word;
    } cases[] = {
        {"extra data", 24, 0x7FFFFFF0u},
        {"fix-up table above the loader's scratch", 20, sfHunk_ScratchSize + 4},
        {"stream count beyond the image", 32 + 4, 1000000},
        {"stream entry outside the image", array, 0x7FFF0000},
        {"stream entry misaligned", array + 4, good.Word(array + 4) + 2},
        {"length beyond the image", at(pmModelStreamType_Command) + 8, 0xFFFFFFF0u},
        {"unknown layout", at(pmModelStreamType_Transforms) + 20, 3},
        {"size table outside the block", at(pmModelStreamType_Transforms) + 36, 0x100000},
        {"stride beyond the block", at(pmModelStreamType_Transforms) + good.Word(at(pmModelStreamType_Transforms) + 36), 4096},
        {"node count beyond the items", at(pmModelStreamType_Bounds) + 24, 50},
        {"node count beyond 16 bits in a stream without nodes", at(pmModelStreamType_Command) + 24, 0xFFFFFFFFu},
        {"node table outside the block", at(pmModelStreamType_NodeFlags) + 28, 0xFFFFFF00u},
        {"node item outside the block", at(pmModelStreamType_NodeFlags) + 48, 0x10000},
        {"node item off its word", at(pmModelStreamType_NodeFlags) + 48, good.Word(at(pmModelStreamType_NodeFlags) + 48) + 2},
        {"item sizes beyond the block", at(pmModelStreamType_NodeFlags) + good.Word(at(pmModelStreamType_NodeFlags) + 36), 0x7FFFFFFF},
        {"hierarchy node out of range", at(pmModelStreamType_Hierarchy) + good.Word(at(pmModelStreamType_Hierarchy) + 40), 0x00050005},
        {"name without its end", at(pmModelStreamType_NodeNames) + 8, good.Word(at(pmModelStreamType_NodeNames) + 8) - 3},
        {"payload offset beyond the block", at(pmModelStreamType_Command) + 44, 4096},
        {"keyed entry count too large", at(pmModelStreamType_KeyedLists) + 48 + 4, 1000},
        {"keyed value count too large", at(pmModelStreamType_KeyedLists) + 48 + 16 + 4, 1000},
        {"two entries naming one stream", array + 4, good.Word(array)},
        {"set-node beyond the nodes", at(pmModelStreamType_Command) + 48 + 4, 0x02000003u},
    };
    for (const auto& c : cases)
    {
        pmTestBytes bad(good);
        bad.SetWord(c.offset, c.word);
        // Taken after the bad word is written and before the load, so the later comparison shows
        // only what the loader changed. A refused file must leave the caller's buffer as it was,
        // which rules out fixing it up before the checks have passed.
        const std::vector<uint8_t> before(bad.data, bad.data + bad.size);
        // A new capture for each case, so a message from an earlier case cannot satisfy the check.
        twLogCapture log;
        EXPECT_EQ(pmModel_LoadFromMemory(bad.data, bad.size), nullptr) << c.what;
        EXPECT_NE(log.Text().find("Unable to load model 'MEMORY READ'"), std::string::npos) << c.what;
        EXPECT_EQ(std::memcmp(before.data(), bad.data, bad.size), 0) << c.what << ": buffer changed";
    }
    // Files: truncated and absent.
    pmTestFiles files;
    // An empty file, one shorter than the 32-byte header, one cut in the middle and one lacking
    // just its last byte.
    for (uint32_t size : {0u, 20u, good.size / 2, good.size - 1})
    {
        files.Write("cut.msf", std::string(reinterpret_cast<const char*>(good.data), size));
        twLogCapture log;
        EXPECT_EQ(pmModel_LoadUnresolved("cut.msf", true), nullptr) << size;
        EXPECT_NE(log.Text().find("Unable to load model 'cut.msf'"), std::string::npos);
    }
    twLogCapture log;
    EXPECT_EQ(pmModel_Load("absent", true), nullptr);
    EXPECT_NE(log.Text().find("Unable to load model 'absent.msf'"), std::string::npos);
    pmModel_Destroy(loaded);
}

// ---------------------------------------------------------------------------
// Per-node streams

TEST_F(pmModelTest, HierarchyWalksLeavesRootAndSingleChildren)
{
    // 0 -> {1 -> {2}, 3}; 2 and 3 are leaves, 1 has a single child.
    const pmNodeHierarchyNode nodes[4] = {
        {0xFFFF, 0xFFFF, 1, 3}, {0, 3, 2, 2}, {1, 2, 3, 2}, {0, 1, 0xFFFF, 3}};
    // In these rows the previous sibling of a first child wraps round to the last child, so node 1
    // holds 3 and the only child 2 holds itself. The last field is the end of the subtree, which
    // for a leaf is the node itself.
    pmModelStream* stream = pmModelStream_CreateFixedStride(pmModelStreamType_Hierarchy, nodes, 4, 8);
    const uint16_t none = 0xFFFF;
    const struct
    {
        uint16_t node, parent, firstChild, lastChild, nextSibling, previousSibling, nextInOrder, previousInOrder;
    } cases[] = {
        {0, none, 1, 3, none, none, 1, none},  // root
        {1, 0, 2, 2, 3, none, 2, 0},           // single child
        {2, 1, none, none, none, none, 3, 1},  // leaf whose next in order has another parent
        {3, 0, none, none, none, 1, none, 2},  // leaf, last child
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(pmNodeHierarchyStream_GetParent(stream, c.node), c.parent) << c.node;
        EXPECT_EQ(pmNodeHierarchyStream_GetFirstChild(stream, c.node), c.firstChild) << c.node;
        EXPECT_EQ(pmNodeHierarchyStream_GetLastChild(stream, c.node), c.lastChild) << c.node;
        // The rows hold no next sibling. It follows from them: node 1's subtree ends at 2, the
        // node after 2 is 3, and 3 has the same parent, so the answer is 3. For node 2 the next
        // node is also 3, but its parent is 0 and not 1, so there is none.
        EXPECT_EQ(pmNodeHierarchyStream_GetNextSibling(stream, c.node), c.nextSibling) << c.node;
        // Node 1 must give none here although its stored field is 3: the wrapped value of a first
        // child is not a real previous sibling.
        EXPECT_EQ(pmNodeHierarchyStream_GetPreviousSibling(stream, c.node), c.previousSibling) << c.node;
        EXPECT_EQ(pmNodeHierarchyStream_GetNextInOrder(stream, c.node), c.nextInOrder) << c.node;
        EXPECT_EQ(pmNodeHierarchyStream_GetPreviousInOrder(stream, c.node), c.previousInOrder) << c.node;
    }
    EXPECT_EQ(pmNodeHierarchyStream_GetNodeCount(stream), 4u);
    EXPECT_EQ(pmNodeHierarchyStream_GetNodes(stream)[3].m_previousSibling, 1);
    EXPECT_EQ(pmNodeHierarchyStream_GetParent(stream, none), none);
    pmModelStream_Destroy(stream);
}

TEST_F(pmModelTest, NodeNamesMatchWithoutCase)
{
    pmTestModel m;
    const pmModelStream* names = pmModel_GetStreamOfType(m.model, pmModelStreamType_NodeNames);
    const struct
    {
        const char* name;
        uint16_t node;
    } cases[] = {{"Root", 0}, {"ROOT", 0}, {"wing_l", 1}, {"Wing_R", 2}, {"Wing", 0xFFFF}, {"", 0xFFFF}};
    // "Wing" is the start of two names but must not match either, so whole names are compared.
    for (const auto& c : cases)
        EXPECT_EQ(pmModelNodeNameStream_FindNode(names, c.name), c.node) << c.name;
    EXPECT_STREQ(pmModelNodeNameStream_GetName(names, 1), "Wing_L");
    EXPECT_EQ(pmModelNodeNameStream_GetNodexCount(names), 3u);
}

TEST_F(pmModelTest, KeyedListsFindValuesAndBuildTheirPayload)
{
    pmTestModel m;
    const pmModelStream* keyed = pmModel_GetStreamOfType(m.model, pmModelStreamType_KeyedLists);
    // The count starts at a value no lookup here should give, so the checks show that it is
    // written on success and set to 0 for a missing key.
    uint32_t count = 99;
    const uint32_t* values = pmModelKeyedListStream_Find(keyed, 4, &count);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(values[2], 9u);
    // A key without values gives a pointer and count 0, while a missing key gives null and count
    // 0. Callers tell the two apart by the pointer, not the count.
    EXPECT_NE(pmModelKeyedListStream_Find(keyed, 9, &count), nullptr);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(pmModelKeyedListStream_Find(keyed, 5, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pmModelKeyedListStream_GetVersion(keyed), 1u);
    EXPECT_EQ(pmModelKeyedListStream_GetEntryCount(keyed), 2u);

    uint32_t size = 0;
    uint8_t* empty = pmModelKeyedListStream_BuildPayload(nullptr, 0, &size);
    // An empty list still has its two leading words, version 1 and entry count 0.
    ASSERT_EQ(size, 8u);
    const uint32_t expected[2] = {1, 0};
    EXPECT_EQ(std::memcmp(empty, expected, 8), 0);
    mem_Free(empty);
}

TEST_F(pmModelTest, LocatorPayloadLayout)
{
    uint32_t size = 0;
    uint8_t* empty = pmModelLocatorStream_BuildPayload(nullptr, 0, &size);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(empty)[0], 2u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(empty)[1], 0u);
    mem_Free(empty);

    const uint32_t types[2] = {5, 6}, ordinals[2] = {10, 11};
    float matrices[32];
    for (uint32_t i = 0; i < 32; ++i)
        matrices[i] = float(i);
    const pmModelLocatorRow row = {2, types, ordinals, matrices};
    const pmModelLocatorRow* rows[1] = {&row};
    uint8_t* payload = pmModelLocatorStream_BuildPayload(rows, 1, &size);
    // Two words and one row offset take 12 bytes, where the row begins. The matrices start at 48,
    // a multiple of 16, and two of 64 bytes end at 48 + 128 = 176.
    EXPECT_EQ(size, 176u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(payload)[2], 12u);  // the row follows its offset
    EXPECT_EQ(reinterpret_cast<uint32_t*>(payload + 12)[5], 48u);
    pmModelStream* stream = pmModelStream_Create(pmModelStreamType_Locators, payload, size);
    mem_Free(payload);
    EXPECT_EQ(pmModelLocatorStream_GetRowCount(stream), 1u);
    EXPECT_EQ(pmModelLocatorStream_GetLocatorCount(stream, 0), 2u);
    EXPECT_EQ(pmModelLocatorStream_GetLocatorType(stream, 0, 1), 6u);
    EXPECT_EQ(pmModelLocatorStream_GetLocatorOrdinal(stream, 0, 0), 10u);
    ASSERT_NE(pmModelLocatorStream_GetMatrix(stream, 0, 1), nullptr);
    // Matrix 1 starts at float 16 of the source, so its element 3 is 19.
    EXPECT_EQ(pmModelLocatorStream_GetMatrix(stream, 0, 1)[3], 19.0f);
    EXPECT_EQ(pmModelLocatorStream_GetMatrix(stream, 0, 2), nullptr);
    EXPECT_EQ(pmModelLocatorStream_GetLocatorCount(stream, 1), 0u);

    // Saved and loaded, then refused when a row's matrices leave the payload.
    pmModel* model = pmModel_Create();
    pmModel_AddStream(model, stream);
    pmTestBytes bytes(model);
    pmTestBytes bad(bytes);
    pmModel* loaded = pmModel_LoadFromMemory(bytes.data, bytes.size);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(pmTestSameStream(pmModel_GetFirstStream(loaded), stream));
    const uint32_t at = uint32_t(reinterpret_cast<uint8_t*>(pmModel_GetFirstStream(loaded)) - bytes.data);
    // Stream header 48, row at 12, and its word 5 at 20 is the matrix offset. Moving it from 48 to
    // 160 would end two matrices at 288, beyond the 176-byte payload. The copy was made before the
    // load, so only this word differs from the saved file.
    bad.SetWord(at + 48 + 12 + 20, 160);
    EXPECT_EQ(pmModel_LoadFromMemory(bad.data, bad.size), nullptr);
    pmModel_Destroy(loaded);
    pmModel_Destroy(model);
    pmModelStream_Destroy(stream);
}

// Streams whose blocks lie further apart than a 32-bit offset reaches: a model built or
// changed at run time keeps every one of them, binds them, and saves them.
TEST_F(pmModelTest, StreamsFarApartInMemoryAllSurvive)
{
    // Two usable pages at the ends of a 6 GiB reservation: any slot array lies more than
    // 2 GiB from one of them.
    const size_t span = size_t(6) << 30;
    const size_t page = 4096;
    uint8_t* region = static_cast<uint8_t*>(
        mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    uint8_t* low = region;
    uint8_t* high = region + span - page;
    ASSERT_EQ(mprotect(low, page, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(high, page, PROT_READ | PROT_WRITE), 0);

    pmTestModel m;
    pmModelStream* transforms = m.streams[0];
    const uint32_t flags = 1;
    pmModelStream* created = pmModelStream_CreateFixedStride(pmModelStreamType_NodeFlags, &flags, 1, 4);
    // A stream finds its parts by offsets from its own start, so a plain byte copy works at the
    // new address. Page starts also meet the 16-byte alignment of transforms.
    std::memcpy(low, created, pmModelStream_HeaderSize + created->m_length);
    std::memcpy(high, transforms, pmModelStream_HeaderSize + transforms->m_length);
    pmModelStream* nearStream = reinterpret_cast<pmModelStream*>(low);
    pmModelStream* farStream = reinterpret_cast<pmModelStream*>(high);

    // A large block between the model's own allocations as well.
    void* between = mem_Allocate(size_t(64) << 20);
    pmModel* model = pmModel_Create();
    // These streams are also in the model of the test data; a stream may belong to two models at
    // once.
    for (pmModelStream* stream : m.streams)
        pmModel_AddStream(model, stream);
    pmModel_AddStream(model, nearStream);
    pmModel_AddStream(model, farStream);
    mem_Free(between);

    std::vector<pmModelStream*> expected = m.streams;
    expected.push_back(nearStream);
    expected.push_back(farStream);
    ASSERT_EQ(pmModel_GetStreamCount(model), expected.size());
    size_t i = 0;
    for (pmModelStream* s = pmModel_GetFirstStream(model); s != nullptr; s = pmModel_GetNextStream(model, s), ++i)
        ASSERT_EQ(s, expected[i]) << "stream " << i;
    // Catches a walk that ends early, which the comparison inside the loop would not notice.
    EXPECT_EQ(i, expected.size());
    EXPECT_EQ(pmModel_GetNextStreamOfType(model, transforms), farStream);
    pmModel_BindStreams(model);
    // Both distant streams were added last, so they replace the earlier streams of their types as
    // the bound ones.
    EXPECT_EQ(pmModelStream_GetBound(pmModelStreamType_Transforms), farStream);
    EXPECT_EQ(pmModel_GetBoundNodeFlagsStream(), nearStream);

    // Removing one keeps the rest; saving and loading keeps every stream's bytes.
    pmModel_RemoveStream(model, m.streams[1]);
    expected.erase(expected.begin() + 1);
    pmTestBytes bytes(model);
    pmModel* loaded = pmModel_LoadUnresolvedFromMemory(bytes.data, bytes.size);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(pmModel_GetStreamCount(loaded), expected.size());
    i = 0;
    for (pmModelStream* s = pmModel_GetFirstStream(loaded); s != nullptr; s = pmModel_GetNextStream(loaded, s), ++i)
        EXPECT_TRUE(pmTestSameStream(s, expected[i])) << "stream " << i;

    // A loaded model takes a far stream too.
    pmModel_AddStream(loaded, farStream);
    EXPECT_EQ(pmModel_GetStreamCount(loaded), expected.size() + 1);
    EXPECT_EQ(pmModel_GetStreamOfType(loaded, pmModelStreamType_Transforms), pmModel_GetFirstStream(loaded));
    // The loaded file already has two transforms streams, the original and the saved copy of the
    // far one. The stream added now is therefore the third.
    EXPECT_EQ(pmModel_GetNextStreamOfType(loaded, pmModel_GetNextStreamOfType(loaded, pmModel_GetFirstStream(loaded))),
              farStream);
    // The bound streams lie in the mapped region, so the bindings are cleared and both models
    // destroyed before it is unmapped. The two copies go with the mapping and are not destroyed as
    // streams; only the block they were copied from is.
    pmModel_BindStreams(nullptr);
    pmModel_Destroy(loaded);
    pmModel_Destroy(model);
    pmModelStream_Destroy(created);
    munmap(region, span);
}
