/*
 * Packs seeded test data into raw deflate blocks with zlib and checks that the decompression job,
 * or the inflate routine called directly, restores it. Data flows from MakeData through Pack to
 * AddDecompression, which fills in a job that the test then kicks and waits for on a JobHandle.
 * Stored and deflated blocks are told apart purely by comparing packed and output length, so the
 * packing side must keep those lengths different for a deflated block. Further tests feed
 * truncated and corrupt streams and check the log text, result word and failure count, and the
 * last one exercises the scratch allocator alone.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "JOB_TestSupport.h"
#include "Job/JOB_Decompression.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kBlock = 65536;

// Text-like runs mixed with noise, so most blocks compress and some do not.
std::vector<uint8_t> MakeData(size_t size, uint32_t seed)
{
    // The generator's raw output is fixed by the standard for a given seed, so every run packs the
    // same bytes.
    std::mt19937 random(seed);
    static const char* words[] = {"spitfire ", "hurricane ", "messerschmitt ", "flak ", "squadron ", "altitude "};
    std::vector<uint8_t> data;
    data.reserve(size);
    while (data.size() < size)
    {
        if (random() % 8 == 0)
        {
            // The size test sits in both inner loops, so a run or word is cut short and the result
            // has exactly size bytes.
            for (int i = 0; i < 3000 && data.size() < size; ++i)
                data.push_back(static_cast<uint8_t>(random()));
        }
        else
        {
            const char* w = words[random() % 6];
            for (const char* c = w; *c != '\0' && data.size() < size; ++c)
                data.push_back(static_cast<uint8_t>(*c));
        }
    }
    return data;
}

std::vector<uint8_t> DeflateRaw(const uint8_t* data, size_t size)
{
    z_stream stream;
    // Zeroed zalloc, zfree and opaque fields make zlib use its default allocator.
    std::memset(&stream, 0, sizeof(stream));
    // Negative window bits select raw deflate with a 32 KiB window: no zlib header and no checksum
    // at the end.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the parameters set by deflateInit2, so it is asked for afterwards. A
    // buffer this large lets one Z_FINISH call complete the stream.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// There is no flag for the storage form: bytes.size() equal to outputLength means stored, a
// different size means raw deflate.
struct PackedBlock
{
    std::vector<uint8_t> bytes;
    uint32_t outputLength;
};

// Cuts data into 64 KiB blocks; a block that does not shrink is stored.
std::vector<PackedBlock> Pack(const std::vector<uint8_t>& data)
{
    std::vector<PackedBlock> blocks;
    for (size_t at = 0; at < data.size(); at += kBlock)
    {
        // The last block may be short: 17 * 65536 + 12345 bytes give 17 full blocks and one of
        // 12345.
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlock, data.size() - at));
        PackedBlock block;
        block.outputLength = n;
        block.bytes = DeflateRaw(data.data() + at, n);
        // Equality counts as not shrinking, because a deflate stream as long as its output would
        // be taken for stored data and copied.
        if (block.bytes.size() >= n)
            block.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(at + n));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Adds the job without kicking it, so a caller can set more parameters first. The job gets raw
// pointers into block and destination; both must stay alive and in place until the handle has been
// waited on.
Job* AddDecompression(jobManager* manager, const PackedBlock& block, uint8_t* destination, JobHandle* handle)
{
    Job* job = manager->GetGlobalPool()->AddJobById(JobTypeId_DecompressionJob, handle);
    job->SetScratchSize(81920);
    job->SetPointer(Job_InputWord, block.bytes.data());
    job->SetPointer(Job_OutputWord, destination);
    job->SetWord(Job_ScalarWord, static_cast<uint32_t>(block.bytes.size()));
    job->SetWord(Job_ScalarWord + 1, block.outputLength);
    return job;
}
} // namespace

TEST(DecompressionJob, InflatesZlibBlocksByteEqual)
{
    const std::vector<uint8_t> data = MakeData(17 * kBlock + 12345, 7);
    const std::vector<PackedBlock> blocks = Pack(data);
    size_t stored = 0;
    for (const PackedBlock& block : blocks)
        stored += block.bytes.size() == block.outputLength ? 1 : 0;
    ASSERT_LT(stored, blocks.size()); // most blocks are compressed

    for (int workers : {1, 3})
    {
        jobTestSystem system(workers);
        EXPECT_STREQ(JobType_Get(JobTypeId_DecompressionJob)->name, "DecompressionJob");
        // The fill value makes a range that no job wrote show up in the comparison.
        std::vector<uint8_t> output(data.size(), 0xCD);
        JobHandle handle;
        // Every block but the last inflates to kBlock bytes, so i * kBlock is its offset and the
        // jobs write disjoint ranges in whatever order they run. One handle covers them all.
        for (size_t i = 0; i < blocks.size(); ++i)
            system.Manager()->KickJob(
                AddDecompression(system.Manager(), blocks[i], output.data() + i * kBlock, &handle));
        handle.Wait();
        EXPECT_TRUE(output == data) << workers << " workers";
    }
}

TEST(DecompressionJob, BlockOfEqualLengthsIsCopied)
{
    // A valid deflate stream handed over with packed length = output length is copied as it is.
    const std::vector<uint8_t> data = MakeData(5000, 3);
    PackedBlock block;
    block.bytes = DeflateRaw(data.data(), data.size());
    // The stream would inflate to 5000 bytes; claiming its packed size as output length selects
    // the copy.
    block.outputLength = static_cast<uint32_t>(block.bytes.size());
    jobTestSystem system(1);
    std::vector<uint8_t> output(block.outputLength, 0);
    JobHandle handle;
    system.Manager()->KickJob(AddDecompression(system.Manager(), block, output.data(), &handle));
    handle.Wait();
    EXPECT_TRUE(output == block.bytes);
}

TEST(DecompressionJob, TruncatedBlockIsLoggedAndKeepsWhatInflated)
{
    const std::vector<uint8_t> data = MakeData(kBlock, 11);
    std::vector<uint8_t> packed = DeflateRaw(data.data(), data.size());
    // Half the stream is gone, so the input runs out before the end-of-stream code.
    packed.resize(packed.size() / 2);
    std::vector<uint8_t> scratch(fiInflate_ScratchCapacity);
    std::vector<uint8_t> output(kBlock, 0xCD);
    twLogCapture capture;
    EXPECT_FALSE(fiInflateBlock(output.data(), kBlock, packed.data(), static_cast<uint32_t>(packed.size()),
                                scratch.data(), fiInflate_ScratchCapacity));
    const std::string log = capture.Text();
    EXPECT_NE(log.find("Zlib tried to allocate too much temporary space."), std::string::npos);
    // -4 is zlib's Z_MEM_ERROR. An unfinished stream makes inflate request its sliding window in
    // addition to its state, and the scratch memory serves one allocation at a time.
    EXPECT_NE(log.find("ZLIB ERROR: inflate error (-4)"), std::string::npos);
    EXPECT_NE(log.find("ZLIB ERROR: Stream decompressed to size different from expected ("), std::string::npos);
    EXPECT_NE(log.find(" != 65536)"), std::string::npos);

    // What inflated is there; a failed block fails its request, so the bytes
    // behind it are not looked at.
    size_t produced = 0;
    while (produced < output.size() && output[produced] == data[produced])
        ++produced;
    // The matching prefix must exceed 16384 bytes yet stop short of the full 65536.
    EXPECT_GT(produced, kBlock / 4);
    EXPECT_LT(produced, output.size());
}

// A failed block reports itself to the caller: the job's result word and the
// failure count named by the job; good and stored blocks leave both alone.
TEST(DecompressionJob, FailedBlocksAreCountedForTheCaller)
{
    const std::vector<uint8_t> data = MakeData(4 * kBlock, 13);
    std::vector<PackedBlock> blocks = Pack(data);
    ASSERT_EQ(blocks.size(), 4u);
    PackedBlock truncated = blocks[1];
    truncated.bytes.resize(truncated.bytes.size() / 2);
    PackedBlock corrupt = blocks[2];
    // This needs blocks[2] to be deflated: with equal lengths the job would copy the bytes and
    // report success.
    corrupt.bytes[0] = 0xFF; // block type 3: invalid
    PackedBlock stored{std::vector<uint8_t>(data.begin(), data.begin() + 1000), 1000};

    twLogCapture capture;
    jobTestSystem system(2);
    struct Case
    {
        const PackedBlock* block;
        uint32_t result;
    };
    const Case cases[] = {{&blocks[0], 0}, {&truncated, 1}, {&corrupt, 1}, {&blocks[3], 0}, {&stored, 0}};
    std::vector<std::vector<uint8_t>> outputs(std::size(cases), std::vector<uint8_t>(kBlock));
    std::vector<Job*> jobs;
    // Atomic because jobs on both workers may count a failure at the same time.
    std::atomic<uint32_t> failures{0};
    JobHandle handle;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Job* job = AddDecompression(system.Manager(), *cases[i].block, outputs[i].data(), &handle);
        // Must be set before KickJob, after which a worker may already be running the job.
        job->SetPointer(DecompressionJob_FailureCountWord, &failures);
        jobs.push_back(job);
        system.Manager()->KickJob(job);
    }
    handle.Wait();
    EXPECT_EQ(failures.load(), 2u);
    // The result words are read after the wait, when the jobs have finished writing them.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(jobs[i]->GetWord(DecompressionJob_ResultWord), cases[i].result) << "case " << i;
    EXPECT_TRUE(std::equal(outputs[0].begin(), outputs[0].end(), data.begin()));
    EXPECT_TRUE(std::equal(outputs[3].begin(), outputs[3].end(), data.begin() + 3 * kBlock));
    EXPECT_TRUE(std::equal(outputs[4].begin(), outputs[4].begin() + 1000, data.begin()));

    // Without a count named, a failure is only in the result word and the log.
    JobHandle single;
    // outputs[0] has been checked by now, so this job may overwrite it.
    Job* job = AddDecompression(system.Manager(), corrupt, outputs[0].data(), &single);
    system.Manager()->KickJob(job);
    single.Wait();
    EXPECT_EQ(job->GetWord(DecompressionJob_ResultWord), 1u);
    EXPECT_NE(capture.Text().find("ZLIB ERROR: inflate error (-3)"), std::string::npos);
}

TEST(DecompressionJob, CorruptBlockIsLogged)
{
    std::vector<uint8_t> garbage(3000);
    std::mt19937 random(5);
    for (uint8_t& b : garbage)
        b = static_cast<uint8_t>(random());
    // Of the low three bits, bit 0 marks the last block and bits 1 and 2 hold the type, here
    // binary 11.
    garbage[0] = 0xFF; // block type 3: invalid
    std::vector<uint8_t> scratch(fiInflate_ScratchCapacity);
    std::vector<uint8_t> output(kBlock, 0);
    twLogCapture capture;
    EXPECT_FALSE(fiInflateBlock(output.data(), kBlock, garbage.data(), static_cast<uint32_t>(garbage.size()),
                                scratch.data(), fiInflate_ScratchCapacity));
    EXPECT_NE(capture.Text().find("ZLIB ERROR: inflate error (-3)"), std::string::npos);

    // A clean block inflates without a message.
    const std::vector<uint8_t> data = MakeData(kBlock, 2);
    const std::vector<uint8_t> packed = DeflateRaw(data.data(), data.size());
    // Discards the corrupt block's messages, which would otherwise fail the empty-log check below.
    capture.Take();
    // Scratch and output are reused as the failed call left them, so leftovers must not disturb a
    // new stream.
    EXPECT_TRUE(fiInflateBlock(output.data(), kBlock, packed.data(), static_cast<uint32_t>(packed.size()),
                               scratch.data(), fiInflate_ScratchCapacity));
    EXPECT_TRUE(output == data);
    EXPECT_EQ(capture.Text(), "");
}

TEST(DecompressionJob, ScratchAllocatorHandsOutOneBlock)
{
    alignas(16) uint8_t scratch[256];
    fiScratchAllocator allocator(scratch, sizeof(scratch));
    twLogCapture capture;
    // A refused request must not mark the block as used: the next call, 4 * 64 = 256 bytes, still
    // gets all of it.
    EXPECT_EQ(fiScratchAllocator_Alloc(&allocator, 1, 257), nullptr); // larger than the block
    EXPECT_EQ(fiScratchAllocator_Alloc(&allocator, 4, 64), scratch);
    EXPECT_EQ(fiScratchAllocator_Alloc(&allocator, 1, 1), nullptr); // already in use
    fiScratchAllocator_Free(&allocator, scratch);
    // After the free, the whole block is available again from its start.
    EXPECT_EQ(allocator.Allocate(100), scratch);
    EXPECT_NE(capture.Text().find("Zlib tried to allocate too much temporary space."), std::string::npos);
}
