// The gathering adapter: holders of registered kinds, of kinds with no prototype (carried as
// dynamic gatherings and written back unchanged), hostile holders (counts past the bytes, bodies
// longer or shorter than the gathering's fields), and the prototype registry.

#include <gtest/gtest.h>

#include "../Core/KitTestSupport.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Data/Message.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"

namespace
{
using kitTest::Bytes;
using namespace Ostrel;

// The adapter as a matchmaking client sets it up: a plain gathering, the dynamic one, a session.
class GatheringAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(adapter.AcquireAdapter(), 1);
        ASSERT_TRUE(adapter.RegisterPrototype(new Gathering()));
        ASSERT_TRUE(adapter.RegisterPrototype(new DynamicGathering()));
        ASSERT_TRUE(adapter.RegisterPrototype(new GameSession()));
    }
    void TearDown() override { adapter.ReleaseAdapter(); }

    // A holder in the adapter's form: the name, N, then the body length and body.
    static Bytes Holder(const char* typeName, const Bytes& body, int32_t outerExtra = 0, int32_t innerExtra = 0)
    {
        ByteStream stream;
        stream.WriteString(typeName);
        stream.Write(uint32_t(body.size() + 4 + outerExtra));
        stream.Write(uint32_t(body.size() + innerExtra));
        Bytes bytes = kitTest::BytesOf(*stream.GetContentBuffer());
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
    static Bytes GatheringBytes(uint32_t id, const Bytes& extra = {})
    {
        Bytes body = {uint8_t(id), uint8_t(id >> 8), 0, 0};
        body.resize(32, 0);
        body[16] = 1;  // the participation policy
        body.insert(body.end(), {3, 0, 'a', 'b', 0});
        body.insert(body.end(), extra.begin(), extra.end());
        return body;
    }
    struct Input
    {
        explicit Input(const Bytes& bytes) : buffer(kitTest::BufferOf(bytes)), stream(buffer) { buffer->Release(); }
        Buffer* buffer;
        ByteStream stream;
    };
    Bytes Written(const GatheringHolder& holder)
    {
        ByteStream out;
        EXPECT_TRUE(holder.Write(out, adapter));
        return kitTest::BytesOf(*out.GetContentBuffer());
    }

    AnyGatheringAdapter adapter;
};

TEST_F(GatheringAdapterTest, KindsAreMadeByTheirNames)
{
    EXPECT_EQ(AnyGatheringAdapter::GetCurrent(), &adapter);
    Input session(Holder("GameSession", GatheringBytes(5)));
    GatheringHolder holder;
    ASSERT_TRUE(holder.Read(session.stream, adapter));
    ASSERT_NE(dynamic_cast<GameSession*>(holder.Get()), nullptr);
    EXPECT_EQ(holder->GetID(), 5u);
    EXPECT_EQ(holder->GetDescription(), "ab");
    EXPECT_EQ(holder->m_participationPolicy, 1u);
    EXPECT_EQ(session.stream.GetRemaining(), 0u);
    EXPECT_EQ(Written(holder), Holder("GameSession", GatheringBytes(5)));

    // A kind with no prototype keeps its own bytes after the common fields and writes them back
    // unchanged under its own name.
    const Bytes race = Holder("RaceEvent", GatheringBytes(6, {9, 8, 7, 6, 5}));
    Input unknown(race);
    ASSERT_TRUE(holder.Read(unknown.stream, adapter));
    DynamicGathering* dynamic = dynamic_cast<DynamicGathering*>(holder.Get());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetTypeName(), "RaceEvent");
    EXPECT_EQ(dynamic->GetData().GetLength(), 5u);
    EXPECT_EQ(Written(holder), race);

    std::unique_ptr<Gathering> made(adapter.CreateByTypeName("Gathering"));
    EXPECT_EQ(made->GetTypeName(), "Gathering");
    EXPECT_EQ(adapter.FindPrototype("GameSession")->GetTypeName(), "GameSession");
    EXPECT_EQ(adapter.FindPrototype("gamesession"), nullptr);
}

TEST_F(GatheringAdapterTest, HostileHoldersFailOrStayWithinTheirBytes)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool read;
        uint32_t after;  // bytes the stream has left after a holder read whole
    };
    Bytes trailing = Holder("GameSession", GatheringBytes(7, {1, 2, 3}));
    trailing.push_back(0xEE);
    const Case cases[] = {
        // Bytes the gathering does not read go with the holder; the next byte is the caller's.
        {"body longer than the fields", trailing, true, 1},
        // The body length inside is not compared with the outer count.
        {"inner length disagrees", Holder("GameSession", GatheringBytes(7), 0, 100), true, 0},
        {"outer count past the bytes", Holder("GameSession", GatheringBytes(7), 1), false, 0},
        {"outer count far past the bytes", Holder("GameSession", GatheringBytes(7), 0x7FFFFFF0), false, 0},
        {"body cut in the fields", Holder("GameSession", Bytes(10, 1)), false, 0},
        {"outer count below the length field", Holder("GameSession", {}, -4), false, 0},
        {"name cut", {5, 0, 'G', 'a'}, false, 0},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases)
    {
        Input input(c.bytes);
        GatheringHolder holder(new Gathering());
        EXPECT_EQ(holder.Read(input.stream, adapter), c.read) << c.what;
        EXPECT_EQ(input.stream.HasError(), !c.read) << c.what;
        if (c.read)
        {
            ASSERT_FALSE(holder.IsEmpty()) << c.what;
            EXPECT_EQ(holder->GetID(), 7u) << c.what;
            EXPECT_EQ(input.stream.GetRemaining(), c.after) << c.what;
        }
        // A failed read never leaves the stream past its bytes.
        EXPECT_LE(input.stream.GetPosition(), input.stream.GetLength()) << c.what;
    }
    // A body cut in the fields keeps what was read.
    Input cut(Holder("GameSession", {7, 0, 0, 0, 1, 0}));
    GatheringHolder kept;
    EXPECT_FALSE(kept.Read(cut.stream, adapter));
    ASSERT_FALSE(kept.IsEmpty());
    EXPECT_EQ(kept->GetID(), 7u);

    // Without the dynamic prototype a kind with no prototype is skipped: the holder is empty and
    // the stream carries on after it.
    ASSERT_TRUE(adapter.UnregisterPrototype("DynamicGathering"));
    EXPECT_FALSE(adapter.UnregisterPrototype("DynamicGathering"));
    kitTest::LogCapture log;
    Bytes two = Holder("RaceEvent", GatheringBytes(8, {1}));
    const Bytes session = Holder("GameSession", GatheringBytes(9));
    two.insert(two.end(), session.begin(), session.end());
    Input input(two);
    GatheringHolder holder(new Gathering());
    EXPECT_TRUE(holder.Read(input.stream, adapter));
    EXPECT_TRUE(holder.IsEmpty());
    ASSERT_TRUE(holder.Read(input.stream, adapter));
    EXPECT_EQ(holder->GetID(), 9u);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().front().find("Prototype for gathering of type RaceEvent wasn't found"), std::string::npos);
}

// A kind whose new instances name another type.
class Impostor : public Gathering
{
public:
    Data* CreateInstance() const override { return new Gathering(); }
    String GetDataType() const override { return "Impostor"; }
};

TEST_F(GatheringAdapterTest, PrototypesAreRegisteredOncePerName)
{
    GameSession* second = new GameSession();
    EXPECT_FALSE(adapter.RegisterPrototype(second));
    delete second;
    EXPECT_EQ(adapter.GetPrototypeCount(), 3u);

    kitTest::LogCapture log;
    Impostor* impostor = new Impostor();
    EXPECT_FALSE(adapter.RegisterPrototype(impostor));
    delete impostor;
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Prototype for gathering Impostor wasn't registered.  It produces invalid clones"),
              std::string::npos);

    // A second client keeps the prototypes when the first goes; the last takes them.
    EXPECT_EQ(adapter.AcquireAdapter(), 2);
    EXPECT_EQ(adapter.ReleaseAdapter(), 1);
    EXPECT_EQ(adapter.GetPrototypeCount(), 3u);
    EXPECT_EQ(adapter.ReleaseAdapter(), 0);
    EXPECT_EQ(adapter.GetPrototypeCount(), 0u);
    EXPECT_EQ(AnyGatheringAdapter::GetCurrent(), nullptr);
    // With no client the holders have no adapter to go through.
    ByteStream out;
    EXPECT_FALSE(WriteGatheringHolder(out, GatheringHolder(new GameSession())));
    EXPECT_TRUE(out.HasError());
    EXPECT_EQ(adapter.AcquireAdapter(), 1);
}
}  // namespace
