// Game-details updates of 17 properties (12 integers, 3 floats, 2 texts) written into a range-coded
// stream and read back, per second, against a hand-written loop that codes the same values with
// the same maxima from a plain array (no property objects, no kinds). The ratio of each pair is
// what the property layer costs.

#include "Network/NG_Buffer.h"
#include "Network/NG_DataChunk.h"
#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_Properties.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Both members of each benchmark pair code the same constants: one side through a property manager
// and a message object, the other through a flat struct and two mirrored loops. The write
// benchmarks keep one coder for the whole run and empty it now and then, while the read benchmarks
// encode a single update before timing and decode those bytes again in each iteration. Update()
// brings the property registry to life before it builds the message, so the definitions are in
// place by then. Any change to the values or their order has to be made on both sides, or the
// ratio stops comparing like with like.
constexpr int kIntegers = 12;
constexpr int kFloats = 3;
// Up to 64 updates pile up in the output before it is reset, which bounds its growth and spreads
// the cost of the reset over 64 iterations.
constexpr int kFlushEvery = 64;
const char* const kTexts[2] = {"Channel Dash", ""};

struct Registry
{
    Registry()
    {
        // The manager member is already constructed here, as members are built before the
        // constructor body; only the definitions wait for the registrar.
        ngMarshallingRegistrar::Initialise();
        for (int i = 0; i < kIntegers; ++i)
        {
            // Gives 0, 37, 74 and so on up to 407 for i = 11, the same formula as in PlainDetails.
            const ngPropertyIntValue value(i * 37);
            manager.AddGameDetailsProperty(
                ngPropertyDefinition("int" + std::to_string(i), ngPropertyKind_Integer, &value));
        }
        for (int i = 0; i < kFloats; ++i)
        {
            const ngPropertyFloatValue value(0.5f + float(i));
            manager.AddGameDetailsProperty(ngPropertyDefinition("float" + std::to_string(i), ngPropertyKind_Float, &value));
        }
        for (int i = 0; i < 2; ++i)
        {
            const ngPropertyStringValue value(kTexts[i]);
            manager.AddGameDetailsProperty(ngPropertyDefinition("text" + std::to_string(i), ngPropertyKind_String, &value));
        }
    }
    ngPropertyManager manager;
};

Registry& Properties()
{
    // Built on the first call and kept until the program ends, so the 17 definitions are added
    // once however many benchmarks ask for an update.
    static Registry registry;
    return registry;
}

// The same update as plain data.
struct PlainDetails
{
    // Same order as the four slot fields set in Update(): public, public filled, private, private
    // filled.
    uint8_t slots[4] = {8, 3, 2, 1};
    uint8_t inUse = 1;
    uint32_t values[kIntegers + kFloats];
    std::string texts[2];
    PlainDetails()
    {
        for (int i = 0; i < kIntegers; ++i)
            values[i] = uint32_t(i * 37);
        // Floats follow the integers at indices 12 to 14 as raw bit patterns, so a single 32-bit
        // loop codes all 15; 0.5f is stored as 0x3F000000.
        for (int i = 0; i < kFloats; ++i)
            values[kIntegers + i] = std::bit_cast<uint32_t>(0.5f + float(i));
        texts[0] = kTexts[0];
        texts[1] = kTexts[1];
    }
};

// A range-coded stream holds no field boundaries, so PlainRead must ask for the same values in the
// same order with the same maxima. A change here needs its twin there.
void PlainWrite(ngOutputBuffer& out, const PlainDetails& d)
{
    for (uint8_t s : d.slots)
        out.WriteValue(s, 255);
    out.WriteValue(d.inUse, 1);
    // The property count, 12 + 3 + 2 = 17.
    out.WriteValue(kIntegers + kFloats + 2, 0xFFFFFFFFu);
    for (uint32_t v : d.values)
        out.WriteValue(v, 0xFFFFFFFFu);
    for (const std::string& text : d.texts)
    {
        out.WriteValue(uint32_t(text.size()), 0xFFFFFFFFu);
        // The cast to uint8_t matters where char is signed: a character above 127 would otherwise
        // widen to a huge unsigned value, far over the maximum of 255.
        for (char c : text)
            out.WriteValue(uint8_t(c), 255);
    }
}

void PlainRead(ngInputBuffer& in, PlainDetails& d)
{
    for (uint8_t& s : d.slots)
        s = uint8_t(in.ReadValue(255));
    d.inUse = uint8_t(in.ReadValue(1));
    // The count is dropped, but it must still be read to keep the decoder in step with the values
    // that follow.
    in.ReadValue(0xFFFFFFFFu);
    for (uint32_t& v : d.values)
        v = in.ReadValue(0xFFFFFFFFu);
    for (std::string& text : d.texts)
    {
        const uint32_t count = in.ReadValue(0xFFFFFFFFu);
        // Lengths up to 255 are taken as they are; anything larger leaves the text empty and reads
        // no characters for it.
        text.resize(count < 256 ? count : 0);
        for (char& c : text)
            c = char(in.ReadValue(255));
    }
}

std::unique_ptr<ngMessage_GameDetailsUpdate> Update()
{
    // Called only for its side effect of registering the definitions on first use.
    Properties();
    auto update = std::make_unique<ngMessage_GameDetailsUpdate>();
    ngLobby_GameDetails& d = update->m_details;
    d.m_publicSlots = 8;
    d.m_publicSlotsFilled = 3;
    d.m_privateSlots = 2;
    d.m_privateSlotsFilled = 1;
    d.m_inUse = 1;
    return update;
}

std::vector<uint8_t> Encoded(const std::function<void(ngRangeCoderOutput&)>& write)
{
    ngRangeCoderOutput out;
    write(out);
    // The coder holds back its last bytes until it is finished, so this must come before the data
    // is copied. The copy is needed because the coder dies with this function.
    out.Finish();
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}
}  // namespace

static void BM_GameDetailsWrite(benchmark::State& state)
{
    const auto update = Update();
    ngRangeCoderOutput out;
    ngChunkWriter writer;
    writer.m_stream = &out;
    int n = 0;
    for (auto _ : state)
    {
        update->Serialise(writer);
        // The writer points at this same coder, so it stays bound after a reset. The bytes are
        // never decoded, hence no Finish().
        if (++n == kFlushEvery)
        {
            out.Reset();
            n = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameDetailsWrite);

static void BM_PlainLoopWrite(benchmark::State& state)
{
    const PlainDetails details;
    ngRangeCoderOutput out;
    int n = 0;
    for (auto _ : state)
    {
        PlainWrite(out, details);
        if (++n == kFlushEvery)
        {
            out.Reset();
            n = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopWrite);

static void BM_GameDetailsRead(benchmark::State& state)
{
    const auto update = Update();
    const std::vector<uint8_t> bytes = Encoded([&](ngRangeCoderOutput& out) {
        ngChunkWriter writer;
        writer.m_stream = &out;
        update->Serialise(writer);
    });
    ngMessage_GameDetailsUpdate received;
    ngRangeCoderInput in;
    for (auto _ : state)
    {
        // Without the reset each iteration would carry on from the end of the previous update
        // instead of decoding from the first byte.
        in.Reset();
        in.Append(bytes.data(), uint32_t(bytes.size()));
        ngChunkReader reader;
        reader.m_stream = &in;
        received.Deserialise(reader);
        benchmark::DoNotOptimize(received.m_details.m_publicSlots);
    }
    // Index 12 + 3 = 15 is the first text, because the registry adds integers, then floats, then
    // texts.
    if (received.m_details.m_values.GetValue(kIntegers + kFloats)->GetAsString() != kTexts[0])
        state.SkipWithError("the update did not read back");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameDetailsRead);

static void BM_PlainLoopRead(benchmark::State& state)
{
    const PlainDetails details;
    const std::vector<uint8_t> bytes = Encoded([&](ngRangeCoderOutput& out) { PlainWrite(out, details); });
    PlainDetails received;
    ngRangeCoderInput in;
    for (auto _ : state)
    {
        in.Reset();
        in.Append(bytes.data(), uint32_t(bytes.size()));
        PlainRead(in, received);
        benchmark::DoNotOptimize(received.slots[0]);
    }
    if (received.texts[0] != kTexts[0])
        state.SkipWithError("the plain update did not read back");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopRead);

BENCHMARK_MAIN();
