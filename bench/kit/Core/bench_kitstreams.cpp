// The kit's byte stream against a hand-written encoder and decoder of the same bytes (memcpy of
// each little-endian field into a fixed buffer, with the same bounds checks on reading): a mixed
// record of integers, a time, a flag, a text, a length-form byte block and a result code.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"

namespace
{
// The array holds 16 characters and the terminator, so sizeof gives 17, the length that goes into
// the record.
const char kName[] = "player-name-0042";
const uint8_t kBlock[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// The hand decoder's target. The two 64-byte arrays are the limits it holds the incoming lengths
// to; the record made here needs 17 and 32 of them.
struct benchRecord
{
    uint32_t id;
    uint16_t kind;
    uint64_t time;
    bool flag;
    char name[64];
    uint8_t block[64];
    uint32_t blockLength;
    uint32_t result;
};

// The field order here is the record's format. benchHandWrite, benchHandRead and the read
// benchmark repeat it, so a field added or moved here must change in all of them.
void benchKitWrite(Ostrel::ByteStream& stream, uint32_t i, const Ostrel::String& name, const Ostrel::Buffer& block)
{
    stream.Write(uint32_t(i));
    // The cast selects the two-byte write; the masked value alone is still a 32-bit integer and
    // would take four bytes.
    stream.Write(uint16_t(i & 0xFF));
    stream.WriteTime(Ostrel::Time(1000000ull + i));
    stream.WriteBool((i & 1) != 0);
    stream.WriteString(name);
    stream.WriteBuffer(block);
    stream.WriteResult(Ostrel::Result(0x00010001u));
}

// The hand encoder: the same bytes, field by field.
uint32_t benchHandWrite(uint8_t* out, uint32_t i)
{
    uint8_t* p = out;
    const uint32_t id = i;
    const uint16_t kind = uint16_t(i & 0xFF);
    const uint64_t time = 1000000ull + i;
    const uint8_t flag = (i & 1) != 0 ? 1 : 0;
    const uint16_t nameLength = uint16_t(sizeof(kName));
    const uint32_t blockLength = sizeof(kBlock);
    const uint32_t result = 0x00010001u;
    // The fields are copied in the host's byte order, so the bytes are little-endian only on a
    // little-endian machine. memcpy also avoids unaligned stores, since the later fields fall at
    // odd offsets.
    memcpy(p, &id, 4), p += 4;
    memcpy(p, &kind, 2), p += 2;
    memcpy(p, &time, 8), p += 8;
    *p++ = flag;
    memcpy(p, &nameLength, 2), p += 2;
    memcpy(p, kName, sizeof(kName)), p += sizeof(kName);
    memcpy(p, &blockLength, 4), p += 4;
    memcpy(p, kBlock, sizeof(kBlock)), p += sizeof(kBlock);
    memcpy(p, &result, 4), p += 4;
    // The record is 74 bytes: 4 + 2 + 8 + 1 for the fixed fields, 2 + 17 for the name, 4 + 32 for
    // the block and 4 for the result.
    return uint32_t(p - out);
}

// The hand decoder: bounds checked as the kit's are.
bool benchHandRead(const uint8_t* in, uint32_t length, benchRecord& record)
{
    uint32_t at = 0;
    // Copies the next n bytes, or copies nothing and leaves the position alone when fewer remain.
    // The position only advances after the check, so it never passes length and the unsigned
    // subtraction cannot wrap.
    auto take = [&](void* destination, uint32_t n) {
        if (length - at < n)
            return false;
        memcpy(destination, in + at, n);
        at += n;
        return true;
    };
    uint8_t flag = 0;
    uint16_t nameLength = 0;
    // The chain stops at the first field that fails. Each length is tested against its array
    // before it is used as a copy size, so a name length of 65 ends the read without touching
    // record.name.
    bool ok = take(&record.id, 4) && take(&record.kind, 2) && take(&record.time, 8) && take(&flag, 1) &&
              take(&nameLength, 2) && nameLength <= sizeof(record.name) && take(record.name, nameLength) &&
              take(&record.blockLength, 4) && record.blockLength <= sizeof(record.block) &&
              take(record.block, record.blockLength) && take(&record.result, 4);
    record.flag = flag != 0;
    // The last byte of the name is forced to zero whatever was read: for a length of 17 that is
    // index 16. A length of zero is left out, as it would index before the array.
    if (ok && nameLength > 0)
        record.name[nameLength - 1] = 0;
    return ok;
}

void BM_KitByteStreamWrite(benchmark::State& state)
{
    Ostrel::ByteStream stream;
    // The name and the block are built once, so the loop times only the writing of them.
    const Ostrel::String name(kName);
    Ostrel::Buffer block(sizeof(kBlock));
    block.WriteAt(kBlock, sizeof(kBlock), -1);
    uint32_t i = 0;
    for (auto _ : state)
    {
        // Emptying the stream makes each pass write one record instead of growing the content.
        stream.Clear();
        benchKitWrite(stream, i++, name, block);
        benchmark::DoNotOptimize(stream.GetContentBuffer()->GetContent());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_KitByteStreamWrite);

void BM_HandEncoderWrite(benchmark::State& state)
{
    uint8_t out[1024];
    uint32_t i = 0;
    for (auto _ : state)
    {
        const uint32_t length = benchHandWrite(out, i++);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(length);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_HandEncoderWrite);

void BM_KitByteStreamRead(benchmark::State& state)
{
    Ostrel::ByteStream stream;
    Ostrel::Buffer block(sizeof(kBlock));
    block.WriteAt(kBlock, sizeof(kBlock), -1);
    // One record with i = 7 is encoded outside the loop: id and kind are 7, the time is 1000007
    // and the flag is true.
    benchKitWrite(stream, 7, Ostrel::String(kName), block);
    Ostrel::String name;
    Ostrel::Buffer read(64);
    for (auto _ : state)
    {
        // Going back to the start lets each pass decode the same bytes again.
        stream.Rewind();
        uint32_t id = 0;
        uint16_t kind = 0;
        Ostrel::Time time;
        bool flag = false;
        Ostrel::Result result;
        read.Clear();
        stream.Read(id);
        stream.Read(kind);
        stream.ReadTime(time);
        stream.ReadBool(flag);
        stream.ReadString(name);
        stream.ReadBuffer(read);
        stream.ReadResult(result);
        // Summing the decoded values makes the compiler keep every one of them with a single call.
        benchmark::DoNotOptimize(id + kind + time.GetValue() + flag + result.GetReturnCode());
        benchmark::DoNotOptimize(name.CStr());
        if (stream.HasError())
            state.SkipWithError("the record did not read back");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_KitByteStreamRead);

void BM_HandDecoderRead(benchmark::State& state)
{
    uint8_t bytes[1024];
    // The same value as in the kit's read benchmark, so both decoders work on equal bytes.
    const uint32_t length = benchHandWrite(bytes, 7);
    benchRecord record;
    for (auto _ : state)
    {
        if (!benchHandRead(bytes, length, record))
            state.SkipWithError("the record did not read back");
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_HandDecoderRead);

// Both writers make the same bytes.
bool benchSameBytes()
{
    Ostrel::ByteStream stream;
    Ostrel::Buffer block(sizeof(kBlock));
    block.WriteAt(kBlock, sizeof(kBlock), -1);
    benchKitWrite(stream, 5, Ostrel::String(kName), block);
    uint8_t bytes[1024];
    const uint32_t length = benchHandWrite(bytes, 5);
    // The lengths are compared first, so memcmp never runs past the shorter record.
    return length == stream.GetLength() && memcmp(bytes, stream.GetContentBuffer()->GetContent(), length) == 0;
}
}  // namespace

int main(int argc, char** argv)
{
    Ostrel::EventLog::SetLevel(7);
    // A mismatch ends the program with 1 before anything is timed, since times for different bytes
    // would not compare.
    if (!benchSameBytes())
    {
        fprintf(stderr, "bench_kitstreams: the two writers disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
