/*
 * Damages movies in memory and checks that the reader refuses them, logs the expected reason and
 * leaves the animation empty. The fixture loads a good movie; the corruption tests work out
 * offsets from texts inside it and from the block table at its end, alter one spot in a fresh copy
 * and pass that to ExpectRejected. Those offsets stay right because the damage never changes the
 * copy's size. The remaining tests cut movies short at each length or build small ones with a
 * record in the wrong place.
 */
#include "QLN_MovieTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

namespace
{
using namespace qlnMovieTest;

class UIMovieDamage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterKinds();
        m_movie = DataMovie("test/sample");
        // A fatal failure in SetUp keeps the test body from running, so no offset is worked out
        // from an empty movie, where size() - 4 would wrap to a huge number.
        ASSERT_FALSE(m_movie.empty());
    }

    // Gives the first match, so the text must not occur earlier in the movie. A miss is reported
    // without stopping the test and returns the movie's size. The search is in m_movie, not in a
    // case's copy, so a test that needs another movie assigns m_movie first.
    size_t Find(const char* text) const
    {
        const auto it = std::search(m_movie.begin(), m_movie.end(), text, text + std::strlen(text));
        EXPECT_NE(it, m_movie.end()) << text;
        return size_t(it - m_movie.begin());
    }
    // Copies the bytes because words also lie at unaligned offsets, such as 17, where reading
    // through a uint32_t pointer would be undefined. Four bytes must remain from the offset on.
    static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    static void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        std::memcpy(bytes.data() + at, &value, 4);
    }

    // Fails with the file named and the reason, and the animation empty.
    void ExpectRejected(const std::vector<uint8_t>& movie, const std::string& reason)
    {
        LogCapture log;
        qlnAnimation animation;
        EXPECT_FALSE(Read(movie, animation, "frontend/damaged.qla.w32"));
        EXPECT_TRUE(animation.m_resources.empty() && animation.m_commands.empty() && animation.m_exports.empty() &&
                    animation.m_imports.empty());
        // Each count is exactly one, so a failure reported twice fails the test just as a silent
        // one does.
        EXPECT_EQ(log.Count("IO Error streaming frontend/damaged.qla.w32"), 1);
        EXPECT_EQ(log.Count("frontend/damaged.qla.w32: "), 1) << log.All();
        EXPECT_EQ(log.Count(reason), 1) << log.All();
    }

    std::vector<uint8_t> m_movie;
};

// Every shorter prefix of a real movie is refused: no block table fits, or a block runs past it.
// The movies: frame commands and test resources; sprites, buttons, clip actions and scripts.
TEST_F(UIMovieDamage, EveryTruncationIsRefused)
{
    for (const char* path : {"test/sample", "test/scripts"})
    {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> movie = DataMovie(path);
        // Stops one byte short of the whole movie, which is valid. Size 0 covers an empty file;
        // from size 4 on, whatever bytes end the prefix stand where the block count is expected.
        for (size_t size = 0; size < movie.size(); ++size)
        {
            SCOPED_TRACE(size);
            const std::vector<uint8_t> prefix(movie.begin(), movie.begin() + long(size));
            qlnAnimation animation;
            LogCapture log;
            EXPECT_FALSE(Read(prefix, animation));
            EXPECT_TRUE(animation.m_resources.empty() && animation.m_commands.empty());
            EXPECT_EQ(log.Count("IO Error streaming"), 1);
        }
    }
}

// Damaged counts and sizes of sprites, clip-action lists and script commands.
TEST_F(UIMovieDamage, ScriptCorruptionsNameTheRecord)
{
    m_movie = DataMovie("test/scripts");
    // The button's action: its count, its condition count and the pairs {17, 7}, {13, 14}.
    const uint8_t pairs[] = {17, 0, 0, 0, 7, 0, 0, 0, 13, 0, 0, 0, 14, 0, 0, 0};
    const auto pairsAt = std::search(m_movie.begin(), m_movie.end(), std::begin(pairs), std::end(pairs));
    ASSERT_NE(pairsAt, m_movie.end());
    // Steps back from the pairs word by word. The words run 1 (actions), 2 (conditions), 17, 7,
    // 13, 14, so the counts lie 8 and 4 bytes before the pairs.
    const size_t conditionCount = size_t(pairsAt - m_movie.begin()) - 4;
    const size_t actionCount = conditionCount - 4;
    // The text starts 2 bytes into the code, and the code's size is the four-byte word just before
    // the code.
    const size_t codeSize = Find("pressed") - 2 - 4;
    const size_t spriteName = Find("qlnSprite") - 4;
    // Skips the length word, the nine letters of the name, and 8 bytes for version and block
    // index, 21 in all. The command count is the body's second word, hence spriteBody + 4 below.
    const size_t spriteBody = spriteName + 4 + 9 + 8;
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string reason;
    };
    // Counts are damaged in hex but reported in decimal: 0x10000000 is 268435456. Adding 1 to the
    // code size makes it 13, one byte more than the block holds. The last case overwrites ten of
    // twelve letters, which keeps the length word right: qlnShowFrame becomes tstResourcme, a name
    // that is not registered.
    const Case cases[] = {
        {"clip action count", [&](auto& m) { SetWord(m, actionCount, 0x10000000); }, "a count of 268435456 items"},
        {"condition count", [&](auto& m) { SetWord(m, conditionCount, 0x10000000); }, "a count of 268435456 items"},
        {"code size", [&](auto& m) { SetWord(m, codeSize, 0x7FFFFFF0); }, "a count of 2147483632 items"},
        {"code size past its block", [&](auto& m) { SetWord(m, codeSize, Word(m, codeSize) + 1); },
         "record 'qlnPindrelCommand'"},
        {"sprite command count", [&](auto& m) { SetWord(m, spriteBody + 4, 0x10000000); }, "a count of 268435456 items"},
        {"sprite command of the wrong base", [&](auto& m) { std::memcpy(&m[Find("qlnShowFrame")], "tstResourc", 10); },
         "unregistered type"},
    };
    // Confirms the offsets on the undamaged movie. If its content changes, the test stops here
    // instead of damaging some other field.
    ASSERT_EQ(Word(m_movie, codeSize), 12u);
    ASSERT_EQ(Word(m_movie, actionCount), 1u);
    ASSERT_EQ(Word(m_movie, conditionCount), 2u);
    ASSERT_EQ(Word(m_movie, spriteBody), 0xFFFFFFFFu);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> movie = m_movie;
        c.damage(movie);
        ExpectRejected(movie, c.reason);
    }
}

TEST_F(UIMovieDamage, CorruptionsNameTheRecord)
{
    // The file ends with the block count, preceded by one size word for each block. With 100 bytes
    // and 3 blocks, the count is at 96 and the table at 84.
    const size_t tableCount = m_movie.size() - 4;
    const uint32_t blocks = Word(m_movie, tableCount);
    const size_t table = tableCount - 4 * blocks;
    // The first resource record: its type name's length word, version and block index follow.
    const size_t firstName = Find("tstResource") - 4;
    // Length word, eleven letters and version: the index lies 19 bytes past firstName.
    const size_t firstIndex = firstName + 4 + 11 + 4;
    const size_t placeName = Find("qlnPlaceShape") - 4;
    const size_t placeIndex = placeName + 4 + 13 + 4;
    // Picks the table entry to damage: for block 2, the size word is at table + 8.
    const uint32_t placeBlock = Word(m_movie, placeIndex);
    const size_t labelText = Find("go") - 4;

    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string reason;
    };
    // Blocks count from 0, so an index equal to their number is the first one outside. 0x40000000
    // entries of 4 bytes make 2^32, which is 0 in 32-bit arithmetic and would seem to fit. The
    // table over the header is sized to fill nearly the whole file: 102 bytes give 24 entries, so
    // it would start at byte 2. A name length of 0x1000 passes the limit on texts, so the end of
    // the data has to stop it.
    const Case cases[] = {
        {"block index past the table", [&](auto& m) { SetWord(m, firstIndex, blocks); },
         "block index " + std::to_string(blocks) + " is outside the table"},
        {"block table larger than the file", [&](auto& m) { SetWord(m, tableCount, 0x40000000); },
         "block table at the end of the file does not fit"},
        {"block table over the header", [&](auto& m) { SetWord(m, tableCount, uint32_t(m.size() / 4 - 1)); },
         "block table at the end of the file does not fit"},
        {"empty block table", [&](auto& m) { SetWord(m, tableCount, 0); }, "is outside the table of 0 blocks"},
        {"block longer than the file", [&](auto& m) { SetWord(m, table + 4 * placeBlock, 0x00FFFFFF); },
         "record 'qlnPlaceShape'"},
        {"body longer than its block", [&](auto& m) { SetWord(m, table + 4 * placeBlock, 20); },
         "runs past the end of its block"},
        {"resource count", [&](auto& m) { SetWord(m, 17, 0x10000000); }, "a count of 268435456 items"},
        {"type name length", [&](auto& m) { SetWord(m, firstName, 0x7FFFFFF0); }, "longer than a text may be"},
        {"type name past the file", [&](auto& m) { SetWord(m, firstName, 0x1000); }, "runs past the end"},
        {"unregistered type", [&](auto& m) { m[firstName + 4] = 'X'; }, "unregistered type 'XstResource'"},
        {"text past its block", [&](auto& m) { SetWord(m, labelText, 200); }, "record 'qlnSetFrameLabel'"},
        {"swap flag of a little-endian file", [&](auto& m) { m[0] = 1; }, "count of"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up and hide which change was
        // refused.
        std::vector<uint8_t> movie = m_movie;
        c.damage(movie);
        ExpectRejected(movie, c.reason);
    }
}

// A record of the wrong base: a command among the characters, a resource in the timeline.
TEST_F(UIMovieDamage, WrongBaseRejectsTheFile)
{
    // (The tool refuses a frame command as a character: a raw record writes one.)
    ExpectRejected(Build("<movie><characters><character id=\"1\"><record type=\"qlnShowFrame\"/></character>"
                         "</characters></movie>"),
                   "names the type 'qlnShowFrame', which is not a qlnResource");
    // The lookup by name succeeds here, unlike for an unregistered type, so the check of the base
    // class has to refuse the record.
    ExpectRejected(Build("<movie><timeline><record type=\"tstResource\"><u32>1</u32><string>a</string></record>"
                         "</timeline></movie>"),
                   "names the type 'tstResource', which is not a qlnCommand");
    // A has-clip-actions byte set on the body's last byte: the list's count runs past the block.
    std::vector<uint8_t> movie = Build("<movie><timeline><qlnPlaceShape depth=\"1\" character=\"2\"/></timeline></movie>");
    const size_t tableCount = movie.size() - 4;
    // With 100 bytes and 2 blocks, tableCount is 96 and tableStart 88, so the byte set below is
    // number 79.
    const size_t tableStart = tableCount - 4 * Word(movie, tableCount);
    movie[tableStart - 8 - 1] = 1;  // the has-clip-actions byte: the body's last, before the two table counts
    ExpectRejected(movie, "runs past the end of its block");
    // A clip action's command must be a command.
    ExpectRejected(Build("<movie><timeline><qlnPlaceShape depth=\"1\" character=\"2\"><clipAction>"
                         "<record type=\"tstResource\"><u32>1</u32><string>a</string></record></clipAction>"
                         "</qlnPlaceShape></timeline></movie>"),
                   "names the type 'tstResource', which is not a qlnCommand");
}
}  // namespace
