// The data adapter: prototype registration, the marshalled form of a record, dynamic records for
// unregistered types and records cut short or longer than their length field.

#include <gtest/gtest.h>

#include <memory>

#include "KitTestSupport.h"
#include "kit/Calls/Core/DynamicData.h"
#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Data/Message.h"

namespace
{
using kitTest::Bytes;
using Ostrel::AnyDataAdapter;
using Ostrel::ByteStream;
using Ostrel::Data;
using Ostrel::DynamicData;
using Ostrel::Message;
using Ostrel::String;

// A record with a number and a text; reads as much as its fields need.
class ScoreData : public Data
{
public:
    Data* CreateInstance() const override { return new ScoreData(); }
    String GetDataType() const override { return "ScoreData"; }
    void WriteTo(Message& message) const override
    {
        message.Write(score);
        message.WriteString(name);
    }
    void ExtractFrom(Message& message) override
    {
        message.Read(score);
        message.ReadString(name);
    }
    uint32_t score = 7;
    String name = "fresh";
};

// Its empty copies name another type.
class BadCloneData : public ScoreData
{
public:
    String GetDataType() const override { return "BadClone"; }
};

// The adapter leaves its prototypes to whoever registered them: here the test, at its end.
class TestAdapter : public AnyDataAdapter
{
public:
    ~TestAdapter() override { UnregisterAll(); }
};

Bytes StreamBytes(const ByteStream& stream)
{
    return kitTest::BytesOf(*stream.GetContentBuffer());
}

// The marshalled form by hand: the name, then the length and a message of the bytes.
void WriteRecordByHand(ByteStream& stream, const char* name, const Bytes& fields)
{
    stream.WriteString(name);
    stream.Write(uint32_t(4 + fields.size()));
    stream.Write(uint32_t(fields.size()));
    stream.WriteBytes(fields.data(), 1, uint32_t(fields.size()));
}

TEST(AnyDataAdapterTest, RegistrationRules)
{
    kitTest::LogCapture log;
    TestAdapter adapter;
    EXPECT_FALSE(adapter.RegisterPrototype(nullptr));
    EXPECT_TRUE(adapter.RegisterPrototype(new ScoreData()));
    std::unique_ptr<ScoreData> second(new ScoreData());
    EXPECT_FALSE(adapter.RegisterPrototype(second.get()));
    EXPECT_EQ(adapter.GetPrototypeCount(), 1u);

    std::unique_ptr<BadCloneData> bad(new BadCloneData());
    EXPECT_FALSE(adapter.RegisterPrototype(bad.get()));
    EXPECT_EQ(adapter.GetPrototypeCount(), 1u);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().find("Prototype for Data BadClone wasn't registered.  It produces invalid clones"),
              std::string::npos)
        << log.Lines().back();

    EXPECT_NE(adapter.FindPrototype("ScoreData"), nullptr);
    EXPECT_EQ(adapter.FindPrototype("scoredata"), nullptr);
    EXPECT_FALSE(adapter.UnregisterPrototype("Other"));
    EXPECT_TRUE(adapter.UnregisterPrototype("ScoreData"));
    EXPECT_EQ(adapter.GetPrototypeCount(), 0u);
    EXPECT_FALSE(adapter.UnregisterPrototype("ScoreData"));
}

TEST(AnyDataAdapterTest, WrittenRecordReadsBackEqual)
{
    TestAdapter adapter;
    ASSERT_TRUE(adapter.RegisterPrototype(new ScoreData()));
    ScoreData record;
    record.score = 0x01020304;
    record.name = "ace";
    ByteStream stream;
    ASSERT_TRUE(adapter.Write(stream, record));
    stream.Write(uint8_t(0xAB));  // what follows the record

    const Bytes expected = {10, 0, 'S', 'c', 'o', 'r', 'e', 'D', 'a', 't', 'a', 0,
                            // length: 4 + 4 + (2 + 4)
                            14, 0, 0, 0, 10, 0, 0, 0, 4, 3, 2, 1, 4, 0, 'a', 'c', 'e', 0, 0xAB};
    EXPECT_EQ(StreamBytes(stream), expected);

    Data* read = nullptr;
    ASSERT_TRUE(adapter.Read(stream, read));
    std::unique_ptr<Data> owned(read);
    ScoreData* score = dynamic_cast<ScoreData*>(read);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->score, 0x01020304u);
    EXPECT_EQ(score->name, "ace");
    EXPECT_EQ(stream.GetRemaining(), 1u);
    EXPECT_FALSE(stream.HasError());
}

TEST(AnyDataAdapterTest, UnregisteredTypeReadsDynamicOrNull)
{
    const Bytes fields = {1, 2, 3, 4, 5};
    for (bool dynamicRegistered : {true, false})
    {
        SCOPED_TRACE(dynamicRegistered);
        kitTest::LogCapture log;
        TestAdapter adapter;
        ASSERT_TRUE(adapter.RegisterPrototype(new ScoreData()));
        if (dynamicRegistered)
        {
            ASSERT_TRUE(adapter.RegisterPrototype(new DynamicData()));
        }
        ByteStream stream;
        WriteRecordByHand(stream, "PilotCard", fields);
        stream.Write(uint8_t(0xCD));

        Data* read = nullptr;
        const bool ok = adapter.Read(stream, read);
        std::unique_ptr<Data> owned(read);
        // Either way the stream stands after the record.
        EXPECT_EQ(stream.GetRemaining(), 1u);
        if (dynamicRegistered)
        {
            EXPECT_TRUE(ok);
            DynamicData* dynamic = dynamic_cast<DynamicData*>(read);
            ASSERT_NE(dynamic, nullptr);
            EXPECT_EQ(dynamic->GetDataType(), "PilotCard");
            EXPECT_EQ(kitTest::BytesOf(dynamic->GetFields()), fields);
            // Written again, it is the same record.
            ByteStream again;
            adapter.Write(again, *dynamic);
            ByteStream byHand;
            WriteRecordByHand(byHand, "PilotCard", fields);
            EXPECT_EQ(StreamBytes(again), StreamBytes(byHand));
        }
        else
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(read, nullptr);
            ASSERT_FALSE(log.Lines().empty());
            EXPECT_NE(log.Lines().back().find("Prototype for Data of type PilotCard wasn't found"), std::string::npos)
                << log.Lines().back();
        }
    }
}

TEST(AnyDataAdapterTest, RecordIsBoundedByItsLength)
{
    kitTest::LogCapture log;
    TestAdapter adapter;
    ASSERT_TRUE(adapter.RegisterPrototype(new ScoreData()));

    // Fields longer than the record's reader takes: the rest is skipped with the record.
    {
        ByteStream stream;
        WriteRecordByHand(stream, "ScoreData", {9, 0, 0, 0, 1, 0, 0, 0xEE, 0xEE});
        stream.Write(uint8_t(0x11));
        Data* read = nullptr;
        EXPECT_TRUE(adapter.Read(stream, read));
        std::unique_ptr<Data> owned(read);
        EXPECT_EQ(static_cast<ScoreData*>(read)->score, 9u);
        EXPECT_EQ(stream.GetRemaining(), 1u);
    }
    // Fields shorter than the reader needs: the reader stops at the record's end, the next
    // byte is not taken into the record.
    {
        ByteStream stream;
        WriteRecordByHand(stream, "ScoreData", {9, 0, 0, 0});
        stream.Write(uint8_t(0x11));
        stream.Write(uint8_t(0x22));
        Data* read = nullptr;
        EXPECT_FALSE(adapter.Read(stream, read));
        std::unique_ptr<Data> owned(read);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(static_cast<ScoreData*>(read)->name, "fresh");
        EXPECT_EQ(stream.GetRemaining(), 2u);
        EXPECT_FALSE(stream.HasError());
    }
    // A length beyond the bytes: flag set, nothing more taken, the record as it was made.
    {
        ByteStream stream;
        stream.WriteString("ScoreData");
        stream.Write(uint32_t(0xFFFFFFF0));
        stream.Write(uint32_t(4));
        Data* read = nullptr;
        EXPECT_FALSE(adapter.Read(stream, read));
        std::unique_ptr<Data> owned(read);
        EXPECT_TRUE(stream.HasError());
        EXPECT_EQ(stream.GetRemaining(), 4u);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(static_cast<ScoreData*>(read)->score, 7u);
    }
    // A message whose header disagrees with the length: nothing of it is read.
    {
        ByteStream stream;
        stream.WriteString("ScoreData");
        stream.Write(uint32_t(8));
        stream.Write(uint32_t(100));
        stream.Write(uint32_t(9));
        Data* read = nullptr;
        EXPECT_FALSE(adapter.Read(stream, read));
        std::unique_ptr<Data> owned(read);
        EXPECT_EQ(static_cast<ScoreData*>(read)->score, 7u);
        EXPECT_EQ(stream.GetRemaining(), 0u);
    }
    // No name at all.
    {
        ByteStream stream;
        stream.Write(uint8_t(3));
        Data* read = reinterpret_cast<Data*>(1);
        EXPECT_FALSE(adapter.Read(stream, read));
        EXPECT_EQ(read, nullptr);
        EXPECT_TRUE(stream.HasError());
    }
}
}  // namespace
