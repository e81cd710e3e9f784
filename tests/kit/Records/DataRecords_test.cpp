// The polymorphic records and their holders: one table of wire encodings, a derived record's
// fields after its base's, the kind test through the base records, reads cut short and holders
// whose counts disagree, and a type with no prototype.

#include <gtest/gtest.h>

#include <functional>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/DynamicData.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Records/DataRecord.h"

namespace
{
using kitTest::Bytes;
using namespace Ostrel;

// A record of 6 bytes: a 32-bit score and a 16-bit rank.
class ScoreCard : public DataRecord<ScoreCard>
{
public:
    // The name that stands at the front of a holder's bytes and by which the adapter finds the
    // prototype.
    static const char* const TypeName;
    // The order in the tie is the order of the bytes: score in four, then rank in two. The const
    // form gives references to write from, the other one references to read into, so both must
    // list the same fields in the same order.
    auto Fields() const { return std::tie(score, rank); }
    auto Fields() { return std::tie(score, rank); }
    uint32_t score = 0;
    uint16_t rank = 0;
};
const char* const ScoreCard::TypeName = "ScoreCard";

// A base record with no fields, a record with its own fields after it, and one further down that
// adds a text.
class Mission : public DataRecord<Mission>
{
public:
    static const char* const TypeName;
};
const char* const Mission::TypeName = "Mission";

// The second template argument names the base record. It decides whose fields are written first
// and which names IsAKindOf accepts besides the record's own.
class Sortie : public DataRecord<Sortie, Mission>
{
public:
    static const char* const TypeName;
    // Lists the record's own fields only, 4 + 1 = 5 bytes. Fields of a base are added by
    // DataRecord and must not be repeated here.
    auto Fields() const { return std::tie(slots, open); }
    auto Fields() { return std::tie(slots, open); }
    uint32_t slots = 0;
    bool open = false;
};
const char* const Sortie::TypeName = "Sortie";

class NightSortie : public DataRecord<NightSortie, Sortie>
{
public:
    static const char* const TypeName;
    auto Fields() const { return std::tie(moon); }
    auto Fields() { return std::tie(moon); }
    // A default that is not empty, so a test can tell a text that was never read from one read as
    // empty.
    String moon = "dusk";
};
const char* const NightSortie::TypeName = "NightSortie";

// Derives without fields of its own: writes exactly its base's.
class PlainSortie : public DataRecord<PlainSortie, Sortie>
{
public:
    // Needed in each record: without it, name lookup would find Sortie's name. Fields is left out
    // on purpose of the test, so lookup does find Sortie's here, and the writer must not take them
    // for a second set.
    static const char* const TypeName;
};
const char* const PlainSortie::TypeName = "PlainSortie";

// Nested record and list fields.
struct Crew
{
    auto Fields() const { return std::tie(name, seats); }
    auto Fields() { return std::tie(name, seats); }
    // Lets the vectors of crews be compared as a whole after reading back.
    bool operator==(const Crew&) const = default;
    String name;
    uint8_t seats = 0;
};

// Has no comparison of its own, so the test compares its three fields one by one.
struct Roster
{
    auto Fields() const { return std::tie(values, crews, wide); }
    auto Fields() { return std::tie(values, crews, wide); }
    std::list<uint32_t, KitAllocator<uint32_t>> values;
    std::vector<Crew, KitAllocator<Crew>> crews;
    uint64_t wide = 0;
};

// Writes the bare fields, with no type name or length in front, unlike WriteTo or a holder.
template <class Record>
Bytes WrittenBytes(const Record& record)
{
    ByteStream stream;
    WriteRecord(stream, record);
    return kitTest::BytesOf(*stream.GetContentBuffer());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The adapter of the test, with its own prototypes (given back at the end).
class Prototypes : public AnyDataAdapter
{
public:
    // With dynamic set, a type name without a prototype of its own is read as a DynamicData
    // record; without it, such a read fails.
    explicit Prototypes(bool dynamic)
    {
        RegisterPrototype(new ScoreCard());
        RegisterPrototype(new Sortie());
        RegisterPrototype(new NightSortie());
        if (dynamic)
            RegisterPrototype(new DynamicData());
    }
    ~Prototypes() override { UnregisterAll(); }
};

struct Source
{
    // The stream must hold its own reference, since the creator's is released as soon as the
    // stream exists.
    explicit Source(const Bytes& bytes) : buffer(kitTest::BufferOf(bytes)), stream(buffer) { buffer->Release(); }
    Buffer* buffer;
    ByteStream stream;
};

TEST(DataRecordsTest, EncodingTable)
{
    struct Case
    {
        const char* what;
        std::function<void(ByteStream&)> write;
        Bytes bytes;
    };
    Prototypes adapter(false);
    ScoreCard card;
    // Together with the rank, the bytes come out as 1 to 6 in order, so a swapped byte or field is
    // easy to spot in the table.
    card.score = 0x04030201;
    card.rank = 0x0605;
    Roster roster;
    roster.values = {1, 2, 3};
    roster.crews = {Crew{String("Ace"), 2}};
    roster.wide = 0x0807060504030201ull;
    const Case cases[] = {
        {"empty string", [](ByteStream& s) { RecordField::Write(s, String("")); }, {1, 0, 0}},
        {"null string", [](ByteStream& s) { RecordField::Write(s, String(static_cast<const char*>(nullptr))); }, {0, 0}},
        {"bool", [](ByteStream& s) { RecordField::Write(s, true); }, {1}},
        {"16-bit", [](ByteStream& s) { RecordField::Write(s, uint16_t(0x0201)); }, {1, 2}},
        {"64-bit", [](ByteStream& s) { RecordField::Write(s, int64_t(-2)); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"result", [](ByteStream& s) { RecordField::Write(s, Result(0x8001000A)); }, {0x0A, 0, 0x01, 0x80}},
        {"buffer", [](ByteStream& s) {
             // A Buffer is written with a 32-bit length, {2, 0, 0, 0}, while the qBuffer in the
             // next row has a 16-bit one, {2, 0}.
             Buffer* b = kitTest::BufferOf({9, 8});
             RecordField::Write(s, *b);
             b->Release();
         }, {2, 0, 0, 0, 9, 8}},
        {"qBuffer", [](ByteStream& s) {
             qBuffer b;
             b.Append("\x09\x08", 2);
             RecordField::Write(s, b);
         }, {2, 0, 9, 8}},
        {"station URL", [](ByteStream& s) { RecordField::Write(s, StationURL("prudp:/port=7")); },
         Concat({{14, 0}, Bytes({'p', 'r', 'u', 'd', 'p', ':', '/', 'p', 'o', 'r', 't', '=', '7', 0})})},
        {"list of three 32-bit values",
         [](ByteStream& s) { RecordField::Write(s, std::list<uint32_t, KitAllocator<uint32_t>>{1, 2, 3}); },
         {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
        {"nested records and a list of them", [&](ByteStream& s) { WriteRecord(s, roster); },
         Concat({{3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {1, 0, 0, 0}, {4, 0, 'A', 'c', 'e', 0, 2},
                 {1, 2, 3, 4, 5, 6, 7, 8}})},
        {"holder of a 6-byte record", [&](ByteStream& s) {
             // Six field bytes give an inner length of 6 and an outer count of 6 + 4 = 10.
             DataHolder holder(new ScoreCard(card));
             EXPECT_TRUE(holder.Write(s, adapter));
         },
         Concat({{10, 0}, Bytes({'S', 'c', 'o', 'r', 'e', 'C', 'a', 'r', 'd', 0}), {0x0A, 0, 0, 0}, {6, 0, 0, 0},
                 {1, 2, 3, 4, 5, 6}})},
    };
    for (const Case& c : cases)
    {
        ByteStream stream;
        c.write(stream);
        EXPECT_FALSE(stream.HasError()) << c.what;
        EXPECT_EQ(kitTest::BytesOf(*stream.GetContentBuffer()), c.bytes) << c.what;
    }

    // A qBuffer over 16 bits: the line, the flag, nothing written.
    {
        kitTest::LogCapture log;
        qBuffer big;
        // 70000 is above 65535, the largest length that two bytes can hold.
        std::vector<uint8_t> bytes(70000, 0x5A);
        // The buffer itself takes the bytes; the limit applies only when it is written as a field.
        ASSERT_TRUE(big.Append(bytes.data(), uint32_t(bytes.size())));
        ByteStream stream;
        RecordField::Write(stream, big);
        EXPECT_TRUE(stream.HasError());
        // The size has to be refused before the length goes out, or a reader would meet a length
        // without its bytes.
        EXPECT_EQ(stream.GetLength(), 0u);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_NE(log.Lines().back().find("The size of a qBuffer exceeds 16 bits."), std::string::npos);
    }
    // A qBuffer field reads back in place of what it held.
    {
        Source input({2, 0, 7, 6});
        qBuffer held;
        // One byte is already held: if reading appended, the result would be three bytes long
        // instead of two.
        held.Append("\x01", 1);
        RecordField::Read(input.stream, held);
        EXPECT_FALSE(input.stream.HasError());
        EXPECT_TRUE(held.IsEqual(reinterpret_cast<const uint8_t*>("\x07\x06"), 2));
    }

    // The nested records read back equal.
    Source input(WrittenBytes(roster));
    Roster back;
    // A value that is not in the source, so the comparison fails if reading adds to the list
    // instead of replacing it.
    back.values = {9};
    ReadRecord(input.stream, back);
    EXPECT_FALSE(input.stream.HasError());
    EXPECT_EQ(back.values, roster.values);
    EXPECT_EQ(back.crews, roster.crews);
    EXPECT_EQ(back.wide, roster.wide);
}

TEST(DataRecordsTest, DerivedRecordsCarryTheirBasesFieldsFirst)
{
    NightSortie night;
    night.slots = 4;
    night.open = true;
    night.moon = "full";
    Message message;
    night.WriteTo(message);
    const Bytes payload(kitTest::BytesOf(*message.GetBuffer()));
    // The first four bytes are the message's own length and are skipped. Then come slots (4 bytes)
    // and open (1), and last the text with length 5, four letters and the zero.
    EXPECT_EQ(Bytes(payload.begin() + 4, payload.end()), Concat({{4, 0, 0, 0, 1}, {5, 0, 'f', 'u', 'l', 'l', 0}}));

    // A record with no fields of its own writes its base's once.
    PlainSortie plain;
    plain.slots = 2;
    Message plainMessage;
    plain.WriteTo(plainMessage);
    // 4 + 1 = 5 bytes. Writing the inherited Fields once for the record and once for its base
    // would give 10.
    EXPECT_EQ(plainMessage.GetPayloadLength(), 5u);

    // Read back through the holder: the base's fields come first.
    Prototypes adapter(false);
    ByteStream stream;
    ASSERT_TRUE(DataHolder(new NightSortie(night)).Write(stream, adapter));
    DataHolder holder;
    // Reads from the stream just written, with no seek in between.
    ASSERT_TRUE(holder.Read(stream, adapter));
    // The dynamic_cast shows that the holder built the derived class and not just something with
    // its name.
    const NightSortie* read = dynamic_cast<const NightSortie*>(holder.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->slots, 4u);
    EXPECT_TRUE(read->open);
    EXPECT_EQ(read->moon, "full");
}

TEST(DataRecordsTest, KindsWalkTheBaseRecords)
{
    const NightSortie night;
    struct Case
    {
        const char* name;
        bool isA;
        bool kind;
    };
    // IsA accepts the exact name alone, IsAKindOf also each base up to "Data". The lower-case row
    // shows that case counts, and the empty name matches nothing.
    const Case cases[] = {
        {"NightSortie", true, true}, {"Sortie", false, true}, {"Mission", false, true},
        {"Data", false, true},       {"ScoreCard", false, false}, {"nightsortie", false, false},
        {"", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(night.IsA(c.name), c.isA) << c.name;
        EXPECT_EQ(night.IsAKindOf(c.name), c.kind) << c.name;
    }
    EXPECT_FALSE(night.IsAKindOf(String(static_cast<const char*>(nullptr))));
    EXPECT_TRUE(Sortie().IsAKindOf("Mission"));
    // The walk goes from a record up to its bases, never down to records derived from it.
    EXPECT_FALSE(Sortie().IsAKindOf("NightSortie"));
    // Empty copies are of the record's own class.
    std::unique_ptr<Data> copy(night.CreateInstance());
    // The copy is made through a const record, and its name and class are checked apart, since a
    // base's CreateInstance could get either wrong.
    EXPECT_EQ(copy->GetDataType(), "NightSortie");
    EXPECT_NE(dynamic_cast<NightSortie*>(copy.get()), nullptr);
}

TEST(DataRecordsTest, ShortReadsKeepWhatWasRead)
{
    // A record cut short: the fields before the cut are read, the rest keep their values, the
    // stream fails.
    {
        Source input({4, 0, 0, 0});
        Sortie sortie;
        // Set away from its default of false, so it can be seen that the missing byte leaves the
        // value alone and does not reset it.
        sortie.open = true;
        ReadRecord(input.stream, sortie);
        EXPECT_TRUE(input.stream.HasError());
        EXPECT_EQ(sortie.slots, 4u);
        EXPECT_TRUE(sortie.open);
    }
    Prototypes adapter(false);
    {
        Message fields;
        fields.Write(uint32_t(4));
        fields.Write(uint8_t(1));
        // Announces a text of 9 bytes that never comes, so the read fails in the last field, after
        // slots and open were read.
        fields.Write(uint16_t(9));
        Buffer* inner = fields.GetBuffer();
        ByteStream stream;
        stream.WriteString("NightSortie");
        // The buffer includes the message's own length, which gives a holder's two counts: 7 field
        // bytes inside, 7 + 4 = 11 outside. The counts agree, so the read gets as far as the
        // fields.
        stream.ByteStream::WriteBuffer(*inner);
        // Starts with another kind of record: the holder takes the new record even though the read
        // fails, and the caller must go by the result, not by what is held.
        DataHolder holder(new ScoreCard());
        EXPECT_FALSE(holder.Read(stream, adapter));
        EXPECT_TRUE(stream.HasError());
        const NightSortie* read = dynamic_cast<const NightSortie*>(holder.Get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->slots, 4u);
        EXPECT_TRUE(read->open);
        EXPECT_EQ(read->moon, "dusk");
    }
    // A list whose count the bytes cannot hold keeps nothing.
    {
        // The count is 0x7FFFFFFF with only four bytes behind it, room for a single value. It has
        // to be checked before anything is allocated or read for it.
        Source input({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0});
        Roster roster;
        // The old value is dropped as well, so a failed list is empty and never a mix of old and
        // new.
        roster.values = {5};
        ReadRecord(input.stream, roster);
        EXPECT_TRUE(input.stream.HasError());
        EXPECT_TRUE(roster.values.empty());
    }
}

TEST(DataRecordsTest, HoldersWhoseCountsDisagreeFail)
{
    Prototypes adapter(false);
    // Nine letters and the closing zero make the length 10.
    const Bytes name = Concat({{10, 0}, Bytes({'S', 'c', 'o', 'r', 'e', 'C', 'a', 'r', 'd', 0})});
    // A score of 1 and a rank of 2. With these six bytes the only agreeing counts are N = 10 and
    // an inner length of 6.
    const Bytes fields = {1, 0, 0, 0, 2, 0};
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // In the third row 11 and 7 agree with each other, but only 10 bytes follow N. In the fourth,
    // N = 2 leaves no room even for the four bytes of the inner length.
    const Case cases[] = {
        {"inner length above N - 4", Concat({name, {10, 0, 0, 0}, {7, 0, 0, 0}, fields})},
        {"inner length below N - 4", Concat({name, {10, 0, 0, 0}, {5, 0, 0, 0}, fields})},
        {"N beyond the bytes left", Concat({name, {11, 0, 0, 0}, {7, 0, 0, 0}, fields})},
        {"N too small for the inner length", Concat({name, {2, 0, 0, 0}, {7, 0}})},
        {"no count at all", name},
    };
    for (const Case& c : cases)
    {
        Source input(c.bytes);
        DataHolder holder;
        EXPECT_FALSE(holder.Read(input.stream, adapter)) << c.what;
        EXPECT_TRUE(input.stream.HasError()) << c.what;
        // A bad count must not move the position past the end.
        EXPECT_LE(input.stream.GetPosition(), input.stream.GetLength()) << c.what;
        // The holder may be empty or hold a fresh record here. If there is one, its score is still
        // 0 and not the 1 from the bytes, so no field was read under counts that disagree.
        if (const ScoreCard* card = dynamic_cast<const ScoreCard*>(holder.Get()))
        {
            EXPECT_EQ(card->score, 0u) << c.what;
        }
    }
    // The well-formed holder reads.
    Source good(Concat({name, {10, 0, 0, 0}, {6, 0, 0, 0}, fields}));
    DataHolder holder;
    EXPECT_TRUE(holder.Read(good.stream, adapter));
    ASSERT_NE(dynamic_cast<const ScoreCard*>(holder.Get()), nullptr);
    EXPECT_EQ(static_cast<const ScoreCard*>(holder.Get())->score, 1u);
    EXPECT_EQ(good.stream.GetRemaining(), 0u);
}

TEST(DataRecordsTest, UnknownTypesAndEmptyHolders)
{
    kitTest::LogCapture log;
    ByteStream stream;
    stream.WriteString("Flightplan");
    // The outer count: four bytes for the inner length and four for the single value 77.
    stream.Write(uint32_t(8));
    stream.Write(uint32_t(4));
    stream.Write(uint32_t(77));
    const Bytes bytes = kitTest::BytesOf(*stream.GetContentBuffer());

    // Without a dynamic prototype: no record, the line, the holder emptied.
    {
        Prototypes adapter(false);
        Source input(bytes);
        DataHolder holder(new ScoreCard());
        EXPECT_FALSE(holder.Read(input.stream, adapter));
        // Unlike a read cut short in the fields, an unknown type leaves no record at all, not even
        // the one held before.
        EXPECT_TRUE(holder.IsEmpty());
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_NE(log.Lines().back().find("Prototype for Data of type Flightplan wasn't found"), std::string::npos);
    }
    // With one: a dynamic record named after the type, written back byte for byte.
    {
        Prototypes adapter(true);
        Source input(bytes);
        DataHolder holder;
        ASSERT_TRUE(holder.Read(input.stream, adapter));
        ASSERT_NE(holder.Get(), nullptr);
        // The name comes from the stream, not from the prototype, which is what lets the record be
        // written back under its own type.
        EXPECT_EQ(holder->GetDataType(), "Flightplan");
        ByteStream out;
        ASSERT_TRUE(holder.Write(out, adapter));
        // Equal bytes mean the unknown body is kept as received, so a record can be passed on
        // without its type being known.
        EXPECT_EQ(kitTest::BytesOf(*out.GetContentBuffer()), bytes);
    }
    // An empty holder writes nothing and fails.
    {
        Prototypes adapter(false);
        DataHolder empty;
        ByteStream out;
        EXPECT_FALSE(empty.Write(out, adapter));
        EXPECT_TRUE(out.HasError());
        // The failure comes before the type name is written, so no half holder is left in the
        // stream.
        EXPECT_EQ(out.GetLength(), 0u);
    }
}
}  // namespace
