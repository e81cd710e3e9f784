/*
 * Builds small movies from XML, reads them back through the movie reader and checks the animation
 * and the logged warnings. The cases run from the version rules of the kind table, through skipped
 * records, a sample from the data build and its byte-swapped twin, to empty and repeated entries
 * and a truncated file. The fixture must register the kinds before a test reads a movie, because
 * the tests look them up by name and the records name them too. Link calls leave their values in
 * the shared list s_linked, which is therefore emptied before each test.
 */
#include "QLN_MovieTestSupport.h"

#include "UI/Resources/QLN_VectorShape.h"

#include <cstring>

namespace
{
using namespace qlnMovieTest;

class UIMovieReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterKinds();
        s_linked.clear();
    }
};

// The rest parameter goes in behind the timeline, which is where the exports and imports are
// passed.
std::string Movie(const std::string& characters, const std::string& timeline, const std::string& rest = "")
{
    return "<movie width=\"320\" height=\"200\"><characters>" + characters + "</characters><timeline>" + timeline +
           "</timeline>" + rest + "</movie>";
}

// Writes the body that the serialise functions of the test kinds read: one u32 and, with later
// set, a second one of 5. That 5 differs from the default 77 of m_later, so a test can tell a
// field that was read from one left alone.
std::string RawRecord(const char* type, uint32_t version, uint32_t value, bool later)
{
    return std::string("<record type=\"") + type + "\" version=\"" + std::to_string(version) + "\"><u32>" +
           std::to_string(value) + "</u32>" + (later ? "<u32>5</u32>" : "") + "</record>";
}

// Every row of the kind table as registered, and a record of each kind at its current version,
// one version below (when still read) and below its minimum (when there is one).
TEST_F(UIMovieReader, KindTableAppliesToEachKind)
{
    // A row that is added to the table is covered here without a change, as long as its default
    // element builds at the versions tried below.
    for (const qlnKindVersions& kind : qlnKinds)
    {
        const char* name = kind.m_type->GetName();
        SCOPED_TRACE(name);
        const sfTypeRegistry::Entry* entry = sfTypeRegistry::Instance().FindByName(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_currentVersion, kind.m_current);
        EXPECT_EQ(entry->m_minimumVersion, kind.m_minimum);
        EXPECT_EQ(entry->m_type, kind.m_type);

        // Commands belong in the timeline and resources in the character map, so this flag picks
        // both where the record is placed and which container is counted.
        const bool command = kind.m_type->IsDerivedFrom(&qlnTypeIdentity::Command);
        // Kinds that kept their own serialise function are written as elements under their own
        // name, since a raw u32 body would not match what they read.
        const bool tested = sfTypeRegistry::Instance().FindByName(name)->m_serialise == &SerialiseTestResource ||
                            sfTypeRegistry::Instance().FindByName(name)->m_serialise == &SerialiseTestCommand;
        auto record = [&](uint32_t version) {
            const std::string open = std::string("<") + name + " version=\"" + std::to_string(version) + "\"";
            // A script command needs its script.
            if (!tested && kind.m_type == &qlnTypeIdentity::PindrelCommand)
                return open + "><code/></" + name + ">";
            if (!tested)
                return open + "/>";
            return RawRecord(name, version, 9, version >= 2);
        };
        auto movie = [&](uint32_t version) {
            const std::string r = record(version);
            return command ? Movie("", r) : Movie("<character id=\"1\">" + r + "</character>", "");
        };
        // What one version of a kind must give: whether an object results, and how often each of
        // the two warnings is logged.
        struct Step
        {
            uint32_t version;
            bool read;
            int unsupported, outOfDate;
        };
        // The current version must load silently. For a row with current 2 and minimum 1 the steps
        // are 2 (read), 1 (read, out of date) and 0 (skipped, unsupported).
        std::vector<Step> steps = {{kind.m_current, true, 0, 0}};
        if (kind.m_current > kind.m_minimum)
            steps.push_back({kind.m_current - 1, true, 0, 1});
        // A minimum of 0 has no version below it, so such a row gets no unsupported step.
        if (kind.m_minimum > 0)
            steps.push_back({kind.m_minimum - 1, false, 1, 0});
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.version);
            // A new capture for each step starts with no lines, so the counts below belong to this
            // version alone.
            LogCapture log;
            qlnAnimation animation;
            // The read succeeds for the unsupported version as well: a skipped record costs its
            // object, not the movie.
            ASSERT_TRUE(Read(Build(movie(step.version)), animation)) << log.All();
            EXPECT_EQ((command ? animation.m_commands.size() : animation.m_resources.size()), step.read ? 1u : 0u);
            EXPECT_EQ(log.Count(k_unsupported), step.unsupported);
            EXPECT_EQ(log.Count(k_outOfDate), step.outOfDate);
            // Only objects made by the test kinds are TestResource, so the cast below needs this
            // condition.
            if (tested && step.read && !command)
            {
                const auto* resource = static_cast<const TestResource*>(animation.GetResource(1));
                EXPECT_EQ(resource->m_value, 9u);
                // A field added in version 2 keeps its default in an older record.
                EXPECT_EQ(resource->m_later, step.version >= 2 ? 5u : 77u);
            }
        }
    }
}

// A skipped record leaves the list one shorter and the next record read correctly behind it;
// in the character map too.
TEST_F(UIMovieReader, SkippedBlockShrinksTheList)
{
    LogCapture log;
    qlnAnimation animation;
    // The middle command is below its kind's minimum and still carries two u32, 8 bytes. If the
    // reader did not step over them, the command with depth 3 would be read from the wrong place.
    const std::string timeline = "<qlnRemoveShape depth=\"1\"/>" + RawRecord("qlnPindrelCommand", 2, 4, true) +
                                 "<qlnRemoveShape depth=\"3\"/>";
    const std::string characters = "<character id=\"1\">" + RawRecord("qlnRasterisedShape", 1, 10, false) +
                                   "</character><character id=\"2\"><qlnRasterisedShape colours=\"0 20\"/>" +
                                   "</character>";
    ASSERT_TRUE(Read(Build(Movie(characters, timeline)), animation)) << log.All();
    ASSERT_EQ(animation.m_commands.size(), 2u);
    EXPECT_EQ(static_cast<const qlnRemoveShape*>(animation.m_commands[0])->m_depth, 1u);
    EXPECT_EQ(static_cast<const qlnRemoveShape*>(animation.m_commands[1])->m_depth, 3u);
    ASSERT_EQ(animation.m_resources.size(), 1u);
    // The cast on the next line is unchecked, so the real type is established first.
    ASSERT_NE(dynamic_cast<const qlnRasterisedShape*>(animation.GetResource(2)), nullptr);
    EXPECT_EQ(static_cast<const qlnRasterisedShape*>(animation.GetResource(2))->GetColour(1), 20u);
    // One warning from the skipped command and one from the skipped character.
    EXPECT_EQ(log.Count(k_unsupported), 2);
    EXPECT_EQ(log.Count(k_outOfDate), 0);
}

TEST_F(UIMovieReader, SampleMovieFillsTheAnimation)
{
    qlnAnimation animation;
    ASSERT_TRUE(Read(DataMovie("test/sample"), animation));
    EXPECT_EQ(animation.m_header, 3u);
    EXPECT_EQ(animation.m_width, 800.0f);
    EXPECT_EQ(animation.m_height, 600.0f);
    ASSERT_EQ(animation.m_resources.size(), 2u);
    const auto* first = static_cast<const TestResource*>(animation.GetResource(10));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->m_text.c_str(), "first");
    // Only Link sets the owner, so this shows that it ran and was given the animation being read.
    EXPECT_EQ(first->m_owner, &animation);
    // Id 30 is an import: it is listed in m_imports but has no resource of its own.
    EXPECT_EQ(animation.GetResource(30), nullptr);
    ASSERT_EQ(animation.m_commands.size(), 5u);
    EXPECT_EQ(qlnCountFrames(animation.m_commands), 2u);
    ASSERT_EQ(animation.m_exports.size(), 1u);
    EXPECT_EQ(animation.m_exports.begin()->second, 10u);
    ASSERT_EQ(animation.m_imports.size(), 1u);
    EXPECT_STREQ(animation.m_imports.at(30).m_library.c_str(), "frontend/lib.qla");
    EXPECT_STREQ(animation.m_imports.at(30).m_symbol.c_str(), "button");
    // Linked after the whole file, in id order (the file lists 20 first).
    EXPECT_EQ(s_linked, (std::vector<uint32_t>{100, 200}));
}

// The same movie with swapped words and flag 1 (the trailer as stored) loads the same.
TEST_F(UIMovieReader, SwappedTwinLoadsTheSame)
{
    // A std::string must not be made from the null that getenv returns for an unset variable,
    // hence the empty fallback.
    std::string xml = twReadFile(std::string(getenv("TW_SOURCE_DIR") ? getenv("TW_SOURCE_DIR") : "") +
                                 "/data/movies/test/sample.qla.xml");
    ASSERT_FALSE(xml.empty());
    const std::vector<uint8_t> little = Build(xml);
    // Both texts are 8 characters long, so the replacement changes nothing else. The sample must
    // contain swap="0", because replace throws when given the position of a failed find.
    xml.replace(xml.find("swap=\"0\""), 8, "swap=\"1\"");
    const std::vector<uint8_t> big = Build(xml);
    ASSERT_EQ(big.size(), little.size());
    // The swap flag is the first byte of the file.
    EXPECT_EQ(big[0], 1);
    EXPECT_NE(big, little);
    // The block table at the end is the same bytes in both.
    EXPECT_TRUE(std::equal(big.end() - 4 * 8, big.end(), little.end() - 4 * 8));

    qlnAnimation a, b;
    ASSERT_TRUE(Read(little, a));
    // The first read has already recorded its links; without this the list would hold four values.
    s_linked.clear();
    ASSERT_TRUE(Read(big, b));
    EXPECT_EQ(s_linked, (std::vector<uint32_t>{100, 200}));
    EXPECT_EQ(a.m_header, b.m_header);
    EXPECT_EQ(a.m_width, b.m_width);
    EXPECT_EQ(a.m_height, b.m_height);
    ASSERT_EQ(a.m_commands.size(), b.m_commands.size());
    const auto* pa = static_cast<const qlnPlaceShape*>(a.m_commands[0]);
    const auto* pb = static_cast<const qlnPlaceShape*>(b.m_commands[0]);
    EXPECT_EQ(pa->m_placement, pb->m_placement);
    // Compared with a literal as well, since two equally wrong reads would still agree with each
    // other.
    EXPECT_EQ(pb->m_placement.m_translateX, 5.0f);
    EXPECT_STREQ(pb->m_name.c_str(), "one");
    EXPECT_STREQ(static_cast<const TestResource*>(b.GetResource(20))->m_text.c_str(), "second");
    EXPECT_EQ(b.m_imports.at(30).m_symbol, a.m_imports.at(30).m_symbol);
}

TEST_F(UIMovieReader, EdgeCasesOfTheContainer)
{
    // Zero counts: header and size only; the block table is never needed.
    {
        std::vector<uint8_t> movie = Build("<movie header=\"7\" width=\"1\" height=\"2\"/>");
        // One byte, then 16, 16 and 4 more make 37 bytes, the last four being the block count.
        EXPECT_EQ(movie.size(), 1u + 4 * 4 + 4 * 4 + 4);
        // In either byte order the count is now at least 255, so a reader that went for the table
        // here would run past the 37 bytes.
        movie.back() = 0xFF;  // a block count no table could hold
        qlnAnimation animation;
        ASSERT_TRUE(Read(movie, animation));
        EXPECT_EQ(animation.m_header, 7u);
        EXPECT_EQ(animation.m_width, 1.0f);
        EXPECT_EQ(animation.m_height, 2.0f);
        EXPECT_TRUE(animation.m_resources.empty() && animation.m_commands.empty() && animation.m_exports.empty() &&
                    animation.m_imports.empty());
    }
    // An empty counted string takes its 4-byte length alone.
    {
        const std::vector<uint8_t> named = Build(Movie("", "<qlnSetFrameLabel label=\"ab\"/>"));
        const std::vector<uint8_t> empty = Build(Movie("", "<qlnSetFrameLabel/>"));
        // Two characters add exactly two bytes, so the text is not padded to a multiple of four.
        EXPECT_EQ(named.size() - empty.size(), 2u);
        qlnAnimation animation;
        ASSERT_TRUE(Read(empty, animation));
        ASSERT_EQ(animation.m_commands.size(), 1u);
        EXPECT_TRUE(static_cast<const qlnSetFrameLabel*>(animation.m_commands[0])->m_label.empty());
    }
    // A repeated id keeps its first resource; repeated export names and import ids their first.
    {
        // The values 1, 2 and 3 tell the records apart: 1 and 2 compete for id 5, and 3 sits under
        // the largest 32-bit id, which would sort first if ids were compared as signed numbers.
        const std::string characters = "<character id=\"5\">" + RawRecord("tstResource", 1, 1, false) +
                                       "</character><character id=\"5\">" + RawRecord("tstResource", 1, 2, false) +
                                       "</character><character id=\"4294967295\">" +
                                       RawRecord("tstResource", 1, 3, false) + "</character>";
        const std::string rest =
            "<exports><export name=\"x\" id=\"1\"/><export name=\"x\" id=\"2\"/></exports>"
            "<imports><import id=\"9\" library=\"a\" symbol=\"s\"/><import id=\"9\" library=\"b\" symbol=\"t\"/></imports>";
        // tstResource's body is a value and a text: the raw records above give it an empty text.
        std::string xml = Movie(characters, "", rest);
        // The search text has 15 characters and its replacement 24. Moving on by 20 stays inside
        // the replacement, which no longer matches, so each record gets one empty string.
        for (size_t at = 0; (at = xml.find("</u32></record>", at)) != std::string::npos; at += 20)
            xml.replace(at, 15, "</u32><string/></record>");
        qlnAnimation animation;
        ASSERT_TRUE(Read(Build(xml), animation));
        // Three records give two resources. The one with value 2 is dropped, and it is missing
        // from the links below too.
        ASSERT_EQ(animation.m_resources.size(), 2u);
        EXPECT_EQ(static_cast<const TestResource*>(animation.GetResource(5))->m_value, 1u);
        EXPECT_EQ(animation.m_exports.size(), 1u);
        EXPECT_EQ(animation.m_exports.begin()->second, 1u);
        EXPECT_STREQ(animation.m_imports.at(9).m_library.c_str(), "a");
        // Links by unsigned id: the largest id last.
        EXPECT_EQ(s_linked, (std::vector<uint32_t>{1, 3}));
    }
}

// A read that fails leaves an animation empty, whatever it held before.
TEST_F(UIMovieReader, FailureGivesTheEmptyAnimation)
{
    qlnAnimation animation;
    // The animation is filled first, so that the empty containers below must come from the failed
    // read.
    ASSERT_TRUE(Read(DataMovie("test/sample"), animation));
    ASSERT_FALSE(animation.m_commands.empty());
    std::vector<uint8_t> damaged = DataMovie("test/sample");
    // One missing byte at the very end is enough to make the whole read fail.
    damaged.resize(damaged.size() - 1);
    // Capturing starts after the good read, so the message counted below belongs to the damaged
    // one.
    LogCapture log;
    EXPECT_FALSE(Read(damaged, animation, "frontend/broken.qla.w32"));
    EXPECT_TRUE(animation.m_resources.empty() && animation.m_commands.empty() && animation.m_exports.empty() &&
                animation.m_imports.empty());
    // The header of an empty animation, not the 3 that the sample had stored.
    EXPECT_EQ(animation.m_header, 0xFFFFFFFFu);
    EXPECT_EQ(log.Count("IO Error streaming frontend/broken.qla.w32"), 1) << log.All();
}
}  // namespace
