/*
 * Tests the serialisation helpers: the size, save and load serialisers that share one describing
 * routine, the tag and path builders used for readable output, the mismatch report and the
 * registry of type handlers. Profile passes through a sizer, then a saver over a buffer of exactly
 * that size, then a loader over the same bytes. The registry is global, so its test empties it at
 * the end.
 */
#include "SF_Serialiser.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One routine describes the record for every direction.
struct Profile
{
    uint32_t id = 0;
    float position[3] = {};
    uint32_t count = 0;
    uint16_t scores[8] = {};

    // The order of the calls is the stored format, so the same routine has to serve all
    // directions. The count comes before the scores because the loader needs it to know how many
    // bytes follow.
    void Serialise(utlSerializer& s)
    {
        s.Serialise(&id, 4);
        utlSerializer::SerialiseVector3(s, position);
        s.Serialise(&count, 4);
        // A stored count above 8 would make the loader write past the end of scores, so it is
        // limited before use.
        if (s.IsLoading() && count > 8)
            count = 8;
        s.Serialise(scores, count * 2);
    }
};

std::string Str(const crString& s) { return s.c_str() != nullptr ? s.c_str() : ""; }
}  // namespace

TEST(UtilitySerializer, SizesSavesAndLoadsWithOneRoutine)
{
    Profile p;
    p.id = 42;
    p.position[1] = 2.5f;
    p.count = 3;
    p.scores[2] = 900;
    utlSerialSizer sizer;
    p.Serialise(sizer);
    // The three scores in use take 3 * 2 = 6 bytes; the unused ones are not stored. The total is
    // 26.
    EXPECT_EQ(sizer.GetSize(), 4u + 12u + 4u + 6u);
    EXPECT_FALSE(sizer.IsLoading());

    std::vector<uint8_t> buffer(sizer.GetSize());
    utlSerialSaver saver(buffer.data(), uint32_t(buffer.size()));
    p.Serialise(saver);
    EXPECT_FALSE(saver.HasFailed());
    EXPECT_EQ(saver.GetRemaining(), 0u);

    Profile q;
    utlSerialLoader loader(buffer.data(), uint32_t(buffer.size()));
    EXPECT_TRUE(loader.IsLoading());
    q.Serialise(loader);
    EXPECT_FALSE(loader.HasFailed());
    EXPECT_EQ(q.id, 42u);
    EXPECT_EQ(q.position[1], 2.5f);
    EXPECT_EQ(q.scores[2], 900);

    // A short buffer fails the loader and leaves the rest alone.
    Profile r;
    // Of the 10 bytes the id takes 4, and the 6 left are too few for the 12 of the position. After
    // that failure the count stays 0.
    utlSerialLoader shortLoader(buffer.data(), 10);
    r.Serialise(shortLoader);
    EXPECT_TRUE(shortLoader.HasFailed());
    EXPECT_EQ(r.id, 42u);
    EXPECT_EQ(r.count, 0u);
}

TEST(UtilitySerializer, SaverFailsOnceAndStaysFailed)
{
    uint8_t buffer[8] = {};
    uint8_t four[4] = {1, 2, 3, 4};
    utlSerialSaver saver(buffer, 8);
    saver.Serialise(four, 4);
    saver.Serialise(four, 4);
    EXPECT_FALSE(saver.HasFailed());
    // Both earlier calls filled the 8 bytes exactly, so a single byte more is enough to fail.
    saver.Serialise(four, 1);
    EXPECT_TRUE(saver.HasFailed());
    EXPECT_EQ(saver.GetUsed(), 8u);
    saver.Serialise(four, 0);  // even a call of 0 bytes does nothing
    EXPECT_EQ(saver.GetUsed(), 8u);
    EXPECT_EQ(buffer[7], 4);
}

TEST(TagDump, NestsTagsAndCleansNames)
{
    sfTagDump dump;
    // The space and both brackets become underscores, and the closing tag repeats the cleaned
    // name.
    EXPECT_EQ(Str(dump.BeginTag("a b[1]")), "<a_b_1_>");
    EXPECT_EQ(Str(dump.EndTag()), "</a_b_1_>\n");

    sfTagDump nested;
    EXPECT_EQ(Str(nested.BeginTag("outer")), "<outer>");
    // A nested tag starts on a new line, indented by four spaces.
    EXPECT_EQ(Str(nested.BeginTag("inner")), "\r\n    <inner>");
    EXPECT_EQ(Str(nested.EndTag()), "</inner>\n");
    EXPECT_EQ(Str(nested.EndTag()), "</outer>\n");
    EXPECT_EQ(nested.GetDepth(), 0);

    sfTagDump deep;
    for (int i = 0; i < 8; ++i)
        deep.BeginTag(("n" + std::to_string(i)).c_str());
    EXPECT_NE(Str(deep.BeginTag("ninth")).find("<StackOverrun>"), std::string::npos);
    EXPECT_NE(Str(deep.EndTag()).find("</StackOverrun>\n"), std::string::npos);
    EXPECT_NE(Str(deep.EndTag()).find("</n7>"), std::string::npos);
    EXPECT_EQ(Str(sfTagDump().BeginTag(nullptr)), "<>");
    // Names are cut to 31 characters.
    const std::string longName(40, 'x');
    EXPECT_EQ(Str(sfTagDump().BeginTag(longName.c_str())), "<" + std::string(31, 'x') + ">");
}

TEST(PathTracker, JoinsNamesAndMarksOverruns)
{
    sfPathTracker path;
    path.Push("a");
    path.Push("b");
    EXPECT_EQ(Str(path.Push("c")), "a\\b\\c");
    // Removes c and returns an empty text, so the next push joins d to a and b.
    EXPECT_EQ(Str(path.Pop()), "");
    EXPECT_EQ(Str(path.Push("d")), "a\\b\\d");

    sfPathTracker deep;
    std::string last;
    for (int i = 0; i < 9; ++i)
        last = Str(deep.Push("level"));
    // The backslash and the 12 letters of the marker make 13 characters.
    EXPECT_EQ(last.substr(last.size() - 13), "\\StackOverrun");
    const std::string name31(31, 'n');
    sfPathTracker full;
    for (int i = 0; i < 30; ++i)
        last = Str(full.Push(name31.c_str()));
    // Eight names of 31 characters and seven separators fill 255 characters.
    EXPECT_EQ(last.size(), 8u * 31u + 7u);  // further levels no longer fit
}

TEST(SerialiserDiagnostics, MismatchLines)
{
    twLogCapture log;
    const float a = 1.0f, b = 2.0f;
    // A size of 4 is shown both as raw bits and as a float: 1.0 is 0x3f800000. The size of 5 below
    // prints both values as text.
    sfSerialiser_ReportMismatch("root\\x", &a, &b, 4);
    sfSerialiser_ReportMismatch(nullptr, "left", "right", 5);
    const std::string text = log.Text();
    EXPECT_NE(text.find("object root\\x is 0x3f800000 (   1.00000) in stored data, but 0x40000000 (   2.00000) in new data"),
              std::string::npos);
    EXPECT_NE(text.find("object  is left in stored data, but right in new data"), std::string::npos);
}

namespace
{
class Shape : public sfSerialisable
{
public:
    static const utlRTTI s_rtti;
    const utlRTTI* GetRTTI() const override { return &s_rtti; }
    uint32_t m_sides = 0;

    static sfFileWriter& Write(sfFileWriter& s, sfSerialisable* o)
    {
        s.WriteWord(static_cast<Shape*>(o)->m_sides);
        return s;
    }
    // Differs from Write so that the test can tell which of the two handlers the registry kept.
    static sfFileWriter& WriteAgain(sfFileWriter& s, sfSerialisable*) { return s; }
    static sfSerialisable* Create() { return new Shape; }
};
const utlRTTI Shape::s_rtti("Shape", &sfSerialisable::s_rtti);
}  // namespace

TEST(SerialiserRegistry, FirstRegistrationStays)
{
    auto& registry = sfSerialiser_GetFileWriterRegistry();
    auto [entry, inserted] = registry.Register(&Shape::s_rtti, 1, 0, &Shape::Write, &Shape::Create);
    EXPECT_TRUE(inserted);
    // Same type and numbers with another handler: the call returns the existing entry and leaves
    // its handler in place.
    auto [again, insertedAgain] = registry.Register(&Shape::s_rtti, 1, 0, &Shape::WriteAgain, &Shape::Create);
    EXPECT_FALSE(insertedAgain);
    EXPECT_EQ(again, entry);
    EXPECT_EQ(registry.Find(&Shape::s_rtti)->m_serialise, &Shape::Write);
    // Registering a file writer does not add the type to the compressed reader registry.
    EXPECT_EQ(sfSerialiser_GetCompressedReaderRegistry().Find(&Shape::s_rtti), nullptr);

    sfSerialisable* made = registry.Find(&Shape::s_rtti)->m_create();
    EXPECT_TRUE(made->GetRTTI()->IsDerivedFrom(&sfSerialisable::s_rtti));
    delete made;

    // The reference taken at the start stays usable, and the registry behind it is now empty.
    sfSerialiser_DestroyRegistries();
    EXPECT_EQ(registry.GetCount(), 0u);
}
