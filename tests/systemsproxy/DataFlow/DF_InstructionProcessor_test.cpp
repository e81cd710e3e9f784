/*
 * Runs compiled operations and hand-written instruction streams through the processor and checks
 * which element addresses reach the called functions. The Record functions push their arguments
 * into the global g_calls; a typical test builds stores and a run list, wraps them in a dfExecute,
 * appends that to a dfTestStream and runs it. A stream is a byte count, then the address of its
 * completion counter, then the instructions. Later tests cut streams short or write wrong values
 * into them, and expect a logged error while the counter still goes up. The two globals outlive a
 * test, so the fixture resets them.
 */
#include "systemsproxy/DataFlow/DF_CompiledOperation.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "DF_TestSupport.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// What the element functions saw, in call order.
std::vector<std::vector<void*>> g_calls;

// The recorders store addresses and never read through them, so the checks are about which element
// an argument points at, not its contents. A recorder has to be paired with an operation that has
// as many inputs as it has parameters.
void Record1(void* a)
{
    g_calls.push_back({a});
}
void Record2(void* a, void* b)
{
    g_calls.push_back({a, b});
}
void Record8(void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h)
{
    g_calls.push_back({a, b, c, d, e, f, g, h});
}
int g_onceCalls = 0;
// With no inputs the function is called once for the whole operation and gets the header, the run
// list and the descriptors instead of element pointers.
void Once(const dfExecuteHeader* header, const dfRunList* list, const dfStoreDescriptor*)
{
    ++g_onceCalls;
    EXPECT_EQ(header->inputCount, 0);
    EXPECT_EQ(list, nullptr);
}

// The casts drop the real parameter lists, so the compiler cannot catch a record that is used with
// the wrong number of inputs.
const dfKernelRecord k_record1 = {reinterpret_cast<dfFunction>(Record1)};
const dfKernelRecord k_record2 = {reinterpret_cast<dfFunction>(Record2)};
const dfKernelRecord k_record8 = {reinterpret_cast<dfFunction>(Record8)};
const dfKernelRecord k_once = {reinterpret_cast<dfFunction>(Once)};

// Element i of a store, as the function receives it.
void* At(const dfStore& store, uint32_t i)
{
    // The index is widened before the multiplication, so the byte offset is computed in size_t and
    // not in 32 bits.
    return store.GetData() + size_t(i) * store.GetStride();
}

// Each byte is one run: the top bit switches it on and the low seven bits are its length, so 0x83
// is three elements on and 0x02 two elements off. The caller frees the list, after the last append
// that uses it.
dfRunList* MakeList(std::initializer_list<uint8_t> bytes)
{
    dfRunList* list = dfRunList_Create(uint32_t(bytes.size()), 0, false);
    uint32_t i = 0;
    for (uint8_t b : bytes)
        *dfRunList_GetByte(list, i++) = b;
    return list;
}

// Appends the operation to a fresh stream and runs it to the end.
void RunOperation(dfCompiledOperation& operation, dfTestStream& stream)
{
    operation.AppendTo(stream.Pipe());
    // End() writes the end opcode and then the byte count, and both must be in place before the
    // run.
    stream.End();
    dfInstructionProcessor_RunStream(stream.Pipe()->buffer, stream.Pipe()->capacity);
}

// Gives each test empty records and a fresh constants table, which the set-constant instructions
// write to.
class DfProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_onceCalls = 0;
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    }
    void TearDown() override { dfConstants_Shutdown(); }
};
}  // namespace

TEST_F(DfProcessor, RunListStepsInputZeroPerElementAndTheOthersPerRun)
{
    // Input zero needs one element for each element the runs cover (3 + 2 + 1 = 6), the second
    // input just one for each run (3).
    dfBuffer first(6, 8);
    dfBuffer second(3, 20);
    dfRunList* list = MakeList({0x83, 0x02, 0x81});
    {
        dfExecute one(k_record1, list, dfInput{&first, 0});
        dfTestStream stream;
        RunOperation(one, stream);
        // 0x83 calls for elements 0 to 2, 0x02 passes over 3 and 4, and 0x81 calls for 5.
        const std::vector<std::vector<void*>> expected = {
            {At(first, 0)}, {At(first, 1)}, {At(first, 2)}, {At(first, 5)}};
        EXPECT_EQ(g_calls, expected);
        EXPECT_EQ(stream.Counter(), 1) << "the completion counter";
    }
    // SetUp does not run between the two blocks, so the first block's calls must be dropped here.
    g_calls.clear();
    {
        dfExecute two(k_record2, list, dfInput{&first, 0}, dfInput{&second, 0});
        dfTestStream stream;
        RunOperation(two, stream);
        // A run that is off still counts as a run: 0x02 is run 1 and makes no call, so the last
        // call takes element 2 of the second store, not element 1.
        const std::vector<std::vector<void*>> expected = {{At(first, 0), At(second, 0)},
                                                          {At(first, 1), At(second, 0)},
                                                          {At(first, 2), At(second, 0)},
                                                          {At(first, 5), At(second, 2)}};
        EXPECT_EQ(g_calls, expected);
    }
    dfRunList_Free(list);
}

TEST_F(DfProcessor, WithoutARunListEveryElementIsARunOfOne)
{
    dfBuffer first(3, 4);
    dfBuffer second(3, 12);
    // Without a list the length is the number of elements, and both inputs step together because
    // each element is its own run.
    dfExecute two(k_record2, nullptr, dfInput{&first, 0}, dfInput{&second, 0});
    EXPECT_EQ(two.GetLength(), 3u);
    EXPECT_EQ(two.GetSize(), dfCompiledOperation_GetStreamSize(2, nullptr));
    dfTestStream stream;
    RunOperation(two, stream);
    const std::vector<std::vector<void*>> expected = {
        {At(first, 0), At(second, 0)}, {At(first, 1), At(second, 1)}, {At(first, 2), At(second, 2)}};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(DfProcessor, StreamSizesForEachInputCount)
{
    std::vector<dfBuffer*> stores;
    for (int i = 0; i < 8; ++i)
        stores.push_back(new dfBuffer(4, 4));
    // The first run covers all four elements; the other four are off and empty, and serve to make
    // the list five bytes long.
    dfRunList* list = MakeList({0x84, 0x00, 0x00, 0x00, 0x00});
    for (uint32_t n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE(n);
        // Each input costs a bind and an unbind of 44 bytes (opcode 4, descriptor 32, two words
        // 8), together 88, and the execute takes 52. A list of five runs adds its 4-byte length
        // and five bytes padded to eight, so 12.
        EXPECT_EQ(dfCompiledOperation_GetStreamSize(n, nullptr), n * 88 + 52);
        EXPECT_EQ(dfCompiledOperation_GetStreamSize(n, list), n * 88 + 52 + 12);
    }
    // The eight-input operation: 8 binds, the execute with its list, 8 unbinds, filling its block.
    dfExecute eight(k_record8, list, dfInput{stores[0], 0}, dfInput{stores[1], 1}, dfInput{stores[2], 2},
                    dfInput{stores[3], 3}, dfInput{stores[4], 4}, dfInput{stores[5], 5}, dfInput{stores[6], 6},
                    dfInput{stores[7], 7});
    EXPECT_EQ(eight.GetSize(), 8u * 88 + 52 + 12);
    EXPECT_EQ(eight.GetSize(), eight.GetCapacity());
    uint32_t opcode;
    // The execute follows the eight binds, so its opcode lies at byte 8 * 44 = 352.
    std::memcpy(&opcode, eight.GetStart() + 8 * 44, 4);
    EXPECT_EQ(opcode, uint32_t(dfOpcode_Execute));
    dfTestStream stream;
    RunOperation(eight, stream);
    ASSERT_EQ(g_calls.size(), 4u);
    // All four calls belong to run 0. In the last one input zero has reached element 3, while the
    // other seven still point at element 0.
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(g_calls[3][k], k == 0 ? At(*stores[0], 3) : At(*stores[k], 0));

    // With nothing to bind, the operation is the bare 52-byte execute.
    dfExecute none(k_once);
    EXPECT_EQ(none.GetSize(), 52u);
    dfTestStream once;
    RunOperation(none, once);
    EXPECT_EQ(g_onceCalls, 1);
    dfRunList_Free(list);
    for (dfBuffer* store : stores)
        delete store;
}

TEST_F(DfProcessor, OperationsWithoutElementsOrInputZeroAppendNothing)
{
    dfBuffer store(4, 4);
    dfBuffer empty(0, 4);
    dfRunList* list = MakeList({0x81});
    // Input zero decides whether an operation is void. The second input is still counted as bound,
    // but that does not save the operation.
    dfExecute unboundFirst(k_record2, list, dfInput{nullptr, 5}, dfInput{&store, 0});
    EXPECT_TRUE(unboundFirst.IsVoid());
    EXPECT_EQ(unboundFirst.GetBoundCount(), 1u);
    dfExecute noElements(k_record1, nullptr, dfInput{&store, 0});
    EXPECT_FALSE(noElements.IsVoid());
    dfExecute nothingBound(k_record1, nullptr, dfInput{nullptr, 0});
    EXPECT_TRUE(nothingBound.IsVoid());

    dfTestStream stream;
    // The position is compared with its earlier value and not with zero, because a new stream
    // already holds its counter address.
    const uint32_t before = stream.Pipe()->position;
    unboundFirst.AppendTo(stream.Pipe());
    nothingBound.AppendTo(stream.Pipe());
    EXPECT_EQ(stream.Pipe()->position, before);
    dfRunList_Free(list);
}

TEST_F(DfProcessor, TheRunListIsRefreshedAtEveryAppend)
{
    dfBuffer store(3, 4);
    dfRunList* list = MakeList({0x81, 0x81, 0x81});
    // The operation reads the caller's list again when it is appended, so the list must stay alive
    // until then, and edits made after the constructor take effect.
    dfExecute operation(k_record1, list, dfInput{&store, 0});
    *dfRunList_GetByte(list, 1) = 0x01; // element 1 switched off after the build
    dfTestStream stream;
    RunOperation(operation, stream);
    const std::vector<std::vector<void*>> expected = {{At(store, 0)}, {At(store, 2)}};
    EXPECT_EQ(g_calls, expected);
    dfRunList_Free(list);
}

TEST_F(DfProcessor, SingleInstructions)
{
    int32_t counter = 5;
    int32_t* counterAddress = &counter;
    uint32_t data[4] = {};
    const dfStoreDescriptor descriptor = {reinterpret_cast<uint8_t*>(data), nullptr, 4, 4, 9, 0};
    dfTestStream stream;
    stream.Word(dfOpcode_SetConstant).Word(7).Word(0x1234);
    stream.Word(dfOpcode_SetConstantAlt).Word(8).Word(0x5678);
    stream.Word(dfOpcode_Bind).Bytes(&descriptor, 32).Word(7).Word(0);
    stream.Word(dfOpcode_Skip4).Word(0xFFFFFFFF).Word(dfOpcode_Marker).Word(11);
    stream.Word(dfOpcode_IncrementCounter).Bytes(&counterAddress, 8);
    // An opcode outside the known ones: its step returns 0, the next word is read as the next
    // instruction, and failed stays false.
    stream.Word(99);
    stream.Word(dfOpcode_EndOperation);
    stream.Word(dfOpcode_Unbind).Bytes(&descriptor, 32).Word(7).Word(0);
    stream.End();

    dfInstructionProcessor processor;
    ASSERT_TRUE(dfInstructionProcessor_Init(&processor, stream.Pipe()->buffer));
    // Offsets count from behind the 4-byte byte count. The counter address fills the first eight
    // bytes, so the instructions start at 8.
    EXPECT_EQ(processor.offset, 8u);
    int32_t* ownCounter = nullptr;
    std::memcpy(&ownCounter, stream.Pipe()->buffer + 4, 8);
    EXPECT_EQ(processor.completionCounter, ownCounter);
    // One result for each instruction above, in order: ordinary steps and the unknown opcode give
    // 0, and the two end opcodes give their own values.
    const int32_t expected[] = {0, 0, 0, 0, 0, 0, 0, dfUpdate_EndOperation, 0, dfUpdate_EndStream};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(dfInstructionProcessor_Update(&processor), expected[i]) << i;
        // Step 2 is the bind. The slot has to be looked at inside the loop, since the unbind at
        // step 8 clears it again.
        if (i == 2)
        {
            EXPECT_EQ(std::memcmp(&processor.entries[7], &descriptor, 32), 0) << "bound to the last entry slot";
        }
    }
    EXPECT_EQ(*dfConstants_GetSmall(7), 0x1234u);
    EXPECT_EQ(*dfConstants_GetSmall(8), 0x5678u);
    EXPECT_EQ(counter, 6);
    const dfStoreDescriptor zero = {};
    EXPECT_EQ(std::memcmp(&processor.entries[7], &zero, 32), 0) << "unbound again";
    EXPECT_FALSE(processor.failed);

    dfTestStream endOnly;
    endOnly.End();
    // Init starts the same processor object over on another stream.
    ASSERT_TRUE(dfInstructionProcessor_Init(&processor, endOnly.Pipe()->buffer));
    EXPECT_EQ(dfInstructionProcessor_Update(&processor), dfUpdate_EndStream);
}

TEST_F(DfProcessor, CustomDataIsLoggedAndSkipped)
{
    dfTestStream stream;
    // The size counts its own word: 13 bytes are three words of data.
    stream.Word(dfOpcode_CustomData).Word(13).Word(0xAB).Word(0xCD).Word(0xEF).Word(dfOpcode_CustomData).Word(4);
    // This constant arrives only if both blocks were skipped by the right length. The second
    // block, of size 4, is its size word alone and holds no data.
    stream.Word(dfOpcode_SetConstant).Word(3).Word(77);
    stream.End();
    twLogCapture log;
    dfInstructionProcessor_RunStream(stream.Pipe()->buffer, stream.Pipe()->capacity);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("Warning: dfInstructionProcessor_Update() discarded 13 bytes of custom data:\n"));
    EXPECT_THAT(text, HasSubstr("0xAB\n"));
    EXPECT_THAT(text, HasSubstr("0xCD\n"));
    EXPECT_THAT(text, HasSubstr("0xEF\n"));
    EXPECT_THAT(text, HasSubstr("discarded 4 bytes"));
    EXPECT_EQ(*dfConstants_GetSmall(3), 77u) << "the instructions after the blocks ran";
    EXPECT_EQ(stream.Counter(), 1);
}

TEST_F(DfProcessor, ParameterBlocksComeBeforeTheInstructions)
{
    const uint32_t block[3] = {1, 2, 3};
    dfTestStream stream;
    stream.Word(0).Word(dfOpcode_EndOperation).Word(0x42).Word(12).Bytes(block, 12);
    stream.Word(0x43).Word(16).Bytes(block, 12).Word(4);
    stream.End();
    dfInstructionProcessor processor;
    // Blocks are read after Init and before the first Update. The two words in front of the first
    // block are passed over without a call for them.
    ASSERT_TRUE(dfInstructionProcessor_Init(&processor, stream.Pipe()->buffer));
    uint32_t out[3] = {};
    EXPECT_EQ(dfInstructionProcessor_ReadBlock(&processor, out, sizeof(out)), 12);
    EXPECT_EQ(out[2], 3u);
    twLogCapture log;
    // The second block announces 16 bytes and the destination holds 12. The refusal sets failed,
    // and from then on Update reports the end of the stream, whatever is left in it.
    EXPECT_EQ(dfInstructionProcessor_ReadBlock(&processor, out, sizeof(out)), -1) << "larger than the destination";
    EXPECT_TRUE(processor.failed);
    EXPECT_EQ(dfInstructionProcessor_Update(&processor), dfUpdate_EndStream);
}

// Streams cut short anywhere: each stops inside its byte count with an error, the completion
// counter still arrives, and nothing past the stream is read (run under the address sanitizer).
TEST_F(DfProcessor, AStreamWithoutItsEndStopsInsideItsByteCount)
{
    dfBuffer store(4, 4);
    dfRunList* list = MakeList({0x84});
    dfExecute operation(k_record1, list, dfInput{&store, 0});
    dfTestStream whole;
    operation.AppendTo(whole.Pipe());
    whole.Word(dfOpcode_CustomData).Word(12).Word(1).Word(2);
    whole.Word(dfOpcode_SetConstant).Word(1).Word(2);
    whole.Close();
    const std::vector<uint8_t> full = whole.ExactCopy();
    // The copy includes the 4-byte count in front, which the count itself leaves out.
    const uint32_t dataSize = uint32_t(full.size() - 4);
    // The shortest cut is 8 because the counter address has to be whole.
    for (uint32_t cut = 8; cut <= dataSize; ++cut)
    {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bytes(full.begin(), full.begin() + 4 + cut);
        // The count is rewritten to match the cut, so the stream is honest about its size and
        // lacks just its end. The counter address is pointed at this turn's local counter.
        std::memcpy(bytes.data(), &cut, 4);
        int32_t counter = 0;
        int32_t* counterAddress = &counter;
        std::memcpy(bytes.data() + 4, &counterAddress, 8);
        g_calls.clear();
        twLogCapture log;
        dfInstructionProcessor processor;
        ASSERT_TRUE(dfInstructionProcessor_Init(&processor, bytes.data(), cut));
        int updates = 0;
        // The limit turns a processor that no longer moves forward into a failed test instead of
        // an endless loop.
        while (dfInstructionProcessor_Update(&processor) != dfUpdate_EndStream)
            ASSERT_LT(++updates, 100);
        EXPECT_TRUE(processor.failed);
        EXPECT_LE(processor.offset, cut);
        EXPECT_THAT(log.Text(), HasSubstr("the stream ends before its end opcode"));
        // The execute runs only when its run list arrived whole.
        EXPECT_TRUE(g_calls.empty() || g_calls.size() == 4u);
        // Stepping by hand does not finish the counter; RunStream over the same bytes adds the one
        // that is expected.
        dfInstructionProcessor_RunStream(bytes.data(), cut);
        EXPECT_EQ(counter, 1);
    }
    // A byte count larger than the buffer is refused at once.
    std::vector<uint8_t> bytes = full;
    const uint32_t lying = dataSize + 64;
    std::memcpy(bytes.data(), &lying, 4);
    dfInstructionProcessor processor;
    twLogCapture log;
    EXPECT_FALSE(dfInstructionProcessor_Init(&processor, bytes.data(), dataSize));
    EXPECT_EQ(dfInstructionProcessor_Update(&processor), dfUpdate_EndStream);
    dfRunList_Free(list);
}

TEST_F(DfProcessor, MalformedExecutesCallNothing)
{
    dfBuffer store(4, 4);
    // One hand-written execute and the message it must log. Length goes into the header and
    // listLength in front of the run bytes; a good stream has them equal.
    struct Case
    {
        const char* name;
        uint32_t length;
        uint32_t entry0;
        uint32_t listLength;
        uint8_t firstRun;
        const char* message;
    };
    const Case cases[] = {
        {"entry slot 8", 1, 8, 1, 0x81, "entry slot out of range (8)"},
        {"list length differs", 1, 0, 2, 0x81, "run list length differs"},
        {"list past the store", 1, 0, 1, 0x85, "the run list reaches element 4 of a store of 4 elements"},
        // A length whose padded size wraps round in 32 bits (found by fuzzing).
        {"list length wraps", 0xFFFFFFFF, 0, 0xFFFFFFFF, 0x81, "the stream ends before its end opcode"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dfExecuteHeader header = {};
        header.function = k_record1.function;
        header.length = c.length;
        header.inputCount = 1;
        header.entries[0] = c.entry0;
        const dfStoreDescriptor descriptor = store.GetDescriptor(0);
        dfTestStream stream;
        stream.Word(dfOpcode_Bind).Bytes(&descriptor, 32).Word(0).Word(0);
        // Written by hand because the values must disagree with each other. The run byte goes out
        // as a whole word, which also supplies its three zero padding bytes.
        stream.Word(dfOpcode_Execute).Bytes(&header, sizeof(header)).Word(c.listLength).Word(c.firstRun);
        stream.End();
        g_calls.clear();
        twLogCapture log;
        dfInstructionProcessor_RunStream(stream.Pipe()->buffer, stream.Pipe()->capacity);
        // In the third case elements 0 to 3 do exist, yet nothing is called, so the reach of the
        // list has to be checked before the first call.
        EXPECT_TRUE(g_calls.empty());
        EXPECT_THAT(log.Text(), HasSubstr(c.message));
        EXPECT_EQ(stream.Counter(), 1);
    }
    // A bind into slot 8.
    const dfStoreDescriptor descriptor = store.GetDescriptor(0);
    dfTestStream stream;
    // Slots run from 0 to 7, and an unbind is held to that range just as an execute is.
    stream.Word(dfOpcode_Unbind).Bytes(&descriptor, 32).Word(8).Word(0);
    stream.End();
    dfInstructionProcessor processor;
    twLogCapture log;
    ASSERT_TRUE(dfInstructionProcessor_Init(&processor, stream.Pipe()->buffer));
    EXPECT_EQ(dfInstructionProcessor_Update(&processor), dfUpdate_EndStream);
    EXPECT_THAT(log.Text(), HasSubstr("entry slot out of range (8)"));
}

TEST_F(DfProcessor, AppendingPastThePipeIsFatal)
{
    dfBuffer store(4, 4);
    dfExecute operation(k_record1, nullptr, dfInput{&store, 0});
    // Four bytes too small: the count (4) and the counter address (8) come before the operation's
    // 140 bytes, which makes 152, and the pipe holds 148.
    dfTestStream stream(8 + operation.GetSize());
    // The death check runs its statement in a child process, so the objects here are unchanged
    // afterwards.
    EXPECT_DEATH(operation.AppendTo(stream.Pipe()), "out of pipe memory, check your pipe sizes");
    dfRunList* list = MakeList({0x81});
    dfExecute listed(k_record1, list, dfInput{&store, 0});
    // The operation was sized for one run byte. Changed run bytes are picked up at the append, but
    // a changed length is fatal.
    list->length = 0;
    dfTestStream big;
    EXPECT_DEATH(listed.AppendTo(big.Pipe()), "the run list changed from 1 to 0 bytes");
    list->length = 1;
    dfRunList_Free(list);
}
