#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TW_TestSupport.h"
#include "UI_Movie.h"

namespace
{
std::string SourceDir()
{
    const char* dir = getenv("TW_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

std::vector<uint8_t> Build(const std::string& xml)
{
    std::vector<uint8_t> movie;
    std::string error;
    EXPECT_TRUE(twuiMovie_Build(xml, movie, error)) << error;
    return movie;
}

std::string Dump(const std::vector<uint8_t>& movie)
{
    std::string xml, error;
    EXPECT_TRUE(twuiMovie_Dump(movie, xml, error)) << error;
    return xml;
}

// XML to movie to XML: the data's movies in both byte orders. The dump builds the same bytes
// again, and the sources written as the dump writes come back unchanged.
TEST(UIMovieTool, RoundTrips)
{
    struct Case
    {
        const char* path;
        bool canonical;
    };
    const Case cases[] = {{"demo", true}, {"test/commands", true}, {"test/sample", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string xml = twReadFile(SourceDir() + "/data/movies/" + c.path + ".qla.xml");
        ASSERT_FALSE(xml.empty());
        for (int swap = 0; swap < 2; ++swap)
        {
            SCOPED_TRACE(swap);
            if (swap == 1)
                xml.replace(xml.find("swap=\"0\""), 8, "swap=\"1\"");
            const std::vector<uint8_t> movie = Build(xml);
            EXPECT_EQ(movie[0], swap);
            const std::string dumped = Dump(movie);
            if (c.canonical)
            {
                EXPECT_EQ(dumped, xml);
            }
            EXPECT_EQ(Build(dumped), movie);
            EXPECT_EQ(Dump(Build(dumped)), dumped);
        }
    }
}

// Raw records keep unknown kinds byte for byte, nested records included.
TEST(UIMovieTool, RawRecordsKeepTheirBytes)
{
    const std::string xml = "<movie><characters><character id=\"4\"><record type=\"qlnSprite\" version=\"1\">"
                            "<u32>2</u32><i32>-1</i32><f32>0.5</f32><byte>255</byte><string>ab</string>"
                            "<bytes>0a0B</bytes><qlnShowFrame/><record type=\"x\"/></record></character></characters>"
                            "</movie>";
    const std::vector<uint8_t> movie = Build(xml);
    const std::string dumped = Dump(movie);
    // Blocks: the sprite, its show-frame and the nested "x" (both bodies empty); the sprite's body
    // holds them after its items.
    EXPECT_NE(dumped.find("<record type=\"qlnSprite\" version=\"1\" inner=\"0 0\"><bytes>02000000ffffffff0000003fff02000000616"
                          "20a0b0c000000716c6e53686f774672616d650100000001000000010000007801000000020000"
                          "00"
                          "</bytes></record>"),
              std::string::npos)
        << dumped;
    EXPECT_EQ(Build(dumped), movie);
}

TEST(UIMovieTool, BadDescriptionsNameTheLine)
{
    struct Case
    {
        const char* xml;
        const char* error;
    };
    const Case cases[] = {
        {"<movie><timeline>", "line 1: no element found"},
        {"<film/>", "the root element must be <movie>"},
        {"<movie>\n<timeline><qlnSprite/></timeline></movie>", "line 2: <qlnSprite>: not a record the tool writes"},
        {"<movie><timeline><qlnPindrelCommand/></timeline></movie>", "not a record the tool writes"},
        {"<movie><timeline><qlnRemoveShape depth=\"x\"/></timeline></movie>", "'x' is not a 32-bit number"},
        {"<movie><timeline><qlnRemoveShape depth=\"4294967296\"/></timeline></movie>", "is not a 32-bit number"},
        {"<movie width=\"wide\"/>", "'wide' is not a number"},
        {"<movie><timeline><record/></timeline></movie>", "a record needs a type"},
        {"<movie><timeline><record type=\"a\"><bytes>abc</bytes></record></timeline></movie>", "odd number"},
        {"<movie><timeline><record type=\"a\"><bytes>zz</bytes></record></timeline></movie>", "not a hex byte"},
        {"<movie><timeline><record type=\"a\"><byte>256</byte></record></timeline></movie>", "a byte above 255"},
        {"<movie><characters><character id=\"1\"/></characters></movie>", "a character holds one record"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> movie;
        std::string error;
        EXPECT_FALSE(twuiMovie_Build(c.xml, movie, error)) << c.xml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.xml << " gave " << error;
    }
    // A damaged movie is no dump.
    std::vector<uint8_t> movie = Build("<movie><timeline><qlnEnd/></timeline></movie>");
    movie.resize(movie.size() - 2);
    std::string xml, error;
    EXPECT_FALSE(twuiMovie_Dump(movie, xml, error));
    EXPECT_NE(error.find("block table"), std::string::npos) << error;
}
}  // namespace
