/*
 * Builds movies from XML with twuiMovie_Build, turns them back into XML with twuiMovie_Dump, and
 * checks the two against each other. The tests rest on one rule: a dump, built again, must give
 * the bytes it was taken from, whether a script was listed as text or a record was kept as raw
 * bytes. The Build and Dump helpers wrap the tool's calls and report its error text when a call
 * fails. The last test goes the other way and checks that faulty descriptions, and a movie cut
 * short, are refused with a message that tells what is wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TW_TestSupport.h"
#include "UI_Movie.h"

namespace
{
// The folder that holds data/movies. With TW_SOURCE_DIR unset this is the working directory, so
// the test then has to be started from the top of the source tree.
std::string SourceDir()
{
    const char* dir = getenv("TW_SOURCE_DIR");
    // getenv gives null for an unset variable, and a std::string must not be made from null.
    return dir != nullptr ? dir : ".";
}

// A refused build is recorded as a failure with the tool's own message, but the caller goes on
// with whatever the vector holds. EXPECT is used because the ASSERT macros return without a value
// and do not compile in a function that returns one.
std::vector<uint8_t> Build(const std::string& xml)
{
    std::vector<uint8_t> movie;
    std::string error;
    EXPECT_TRUE(twuiMovie_Build(xml, movie, error)) << error;
    return movie;
}

// The counterpart of Build, with the same handling of failures: the error is printed and the text
// is returned as it stands.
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
        // True where the source file is laid out exactly as the dump writes it, so that the texts
        // can be compared as well as the bytes. Editing such a file by hand in another layout
        // breaks the test.
        bool canonical;
    };
    const Case cases[] = {{"demo", true},          {"test/commands", true}, {"test/sample", false},
                          {"test/scripts", false}, {"test/scene", false},   {"frontend/mp_shared_library", false},
                          {"frontend/autosave_animation", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string xml = twReadFile(SourceDir() + "/data/movies/" + c.path + ".qla.xml");
        // An unreadable or empty file ends the whole test here, not just this case, since the
        // later steps need its text.
        ASSERT_FALSE(xml.empty());
        // Pass 0 builds the file as it is on disk, pass 1 the same movie in the other byte order.
        for (int swap = 0; swap < 2; ++swap)
        {
            SCOPED_TRACE(swap);
            // The sources must spell the attribute exactly as swap="0", which is the 8 characters
            // replaced. Without it find gives npos and replace throws. The changed text stays in
            // xml, so the comparison below expects the dump to say swap="1" in this pass.
            if (swap == 1)
                xml.replace(xml.find("swap=\"0\""), 8, "swap=\"1\"");
            const std::vector<uint8_t> movie = Build(xml);
            // The movie's first byte is the byte order flag, so it reads the same in both orders.
            EXPECT_EQ(movie[0], swap);
            const std::string dumped = Dump(movie);
            if (c.canonical)
            {
                // Here the dump has to match the source character for character, swap attribute
                // included.
                EXPECT_EQ(dumped, xml);
            }
            // This holds for the sources in a free layout too: their text may change in the dump,
            // but not the movie it describes.
            EXPECT_EQ(Build(dumped), movie);
            // A second trip changes nothing more, so the dump's layout is a fixed point.
            EXPECT_EQ(Dump(Build(dumped)), dumped);
        }
    }
}

// One test button's script written as assembler text and as Flash action records builds the same
// movie; the dump writes it as assembler text.
TEST(UIMovieTool, ScriptsAsTextOrActionRecords)
{
    // The script sits in a button's clip action, so the dump also has to carry it through nested
    // records. Only the part between head and tail differs between the builds below.
    const std::string head = "<movie><characters><character id=\"3\"><qlnButton><clipAction>"
                             "<condition event=\"Release\" key=\"None\"/><qlnPindrelCommand>";
    const std::string tail = "</qlnPindrelCommand></clipAction><qlnShowFrame/></qlnButton></character></characters></movie>";
    // The pool's texts are pushed last one first, then their count, so that hook becomes constant
    // 0 and goto:options constant 1. The call further down pushes its argument, the argument count
    // 1 and then the function's name, constant 0.
    const std::string text = "<asm>\n"
                             "  CLEARCONSTANTPOOL\n"
                             "  PUSH STRING goto:options\n"
                             "  PUSH STRING hook\n"
                             "  PUSH INTEGER 2\n"
                             "  ADDTOCONSTANTPOOL\n"
                             "  LOADCONSTANT 0\n"
                             "  PUSH SINTEGER 2\n"
                             "  COMPARE\n"
                             "  JUMPIFNOT 69\n"
                             "  PUSH CONSTANT 1\n"
                             "  PUSH SINTEGER 1\n"
                             "  PUSH CONSTANT 0\n"
                             "  CALLFUNCTION\n"
                             "  POP\n"
                             "  PUSH DOUBLE 0.500000\n"
                             "  GOTOFRAME 3\n"
                             "  STOP\n"
                             "  END\n"
                             "</asm>";
    // The same script as Flash records, where the pool lists its texts in index order. The whole
    // number 2 is stored as a double here and becomes SINTEGER 2, while 0.5 stays a DOUBLE. Frame
    // 2, counted from 0, becomes GOTOFRAME 3. The branch distance counts record bytes after the
    // branch: 12 for the push, 1 for the call, 1 for the pop, 12 for the double and 5 for the
    // frame jump make 31, which lands on the stop. Changing a record in between means changing
    // that number.
    const std::string actions = "<actions>"
                                "<action code=\"0x88\"><u16>2</u16><text>hook</text><text>goto:options</text></action>"
                                "<action code=\"0x96\"><byte>8</byte><byte>0</byte></action>"
                                "<action code=\"0x1C\"/>"
                                "<action code=\"0x96\"><byte>6</byte><f64>2</f64></action>"
                                "<action code=\"0x49\"/>"
                                "<action code=\"0x9D\"><i16>31</i16></action>"
                                "<action code=\"0x96\"><byte>8</byte><byte>1</byte><byte>7</byte><u32>1</u32>"
                                "<byte>8</byte><byte>0</byte></action>"
                                "<action code=\"0x3D\"/>"
                                "<action code=\"0x17\"/>"
                                "<action code=\"0x96\"><byte>6</byte><f64>0.5</f64></action>"
                                "<action code=\"0x81\"><u16>2</u16></action>"
                                "<action code=\"0x07\"/>"
                                "</actions>";
    const std::vector<uint8_t> fromText = Build(head + text + tail);
    const std::vector<uint8_t> fromActions = Build(head + actions + tail);
    // Equal bytes mean that the branch distance 31 was translated to the listing's jump operand
    // 69, and that END was added without a record for it.
    EXPECT_EQ(fromText, fromActions);
    const std::string dumped = Dump(fromText);
    // The dump indents by nesting depth, with the instructions two spaces further in than their
    // tag. A change in the depth of the surrounding records moves these spaces.
    EXPECT_NE(dumped.find("            <asm>\n              CLEARCONSTANTPOOL\n              PUSH STRING goto:options\n"),
              std::string::npos)
        << dumped;
    // The indented listing assembles to the same bytes as the unindented one above, so leading
    // spaces carry no meaning.
    EXPECT_EQ(Build(dumped), fromText);
    // Code the listing cannot give back (a push kind without a name) is dumped as bytes.
    const std::vector<uint8_t> raw = Build(head + "<code>02010100</code>" + tail);
    const std::string rawDump = Dump(raw);
    EXPECT_NE(rawDump.find("<code>02010100</code>"), std::string::npos) << rawDump;
    // Kept as bytes, the code survives the trip although no listing can express it.
    EXPECT_EQ(Build(rawDump), raw);
}

// Raw records keep unknown kinds byte for byte, nested records included.
TEST(UIMovieTool, RawRecordsKeepTheirBytes)
{
    // One item of each kind, then two nested records. In the expected dump the numbers are
    // little-endian: 2 gives 02000000, -1 gives ffffffff, 0.5 gives 0000003f and 255 gives ff. The
    // string is its length and its characters, 02000000 6162. The hex digits may be in either case
    // and come back in lower case. A nested record is its name as such a string, then its version
    // 1 and its block number, 1 for the show-frame and 2 for "x".
    const std::string xml = "<movie><characters><character id=\"4\"><record type=\"tstKind\" version=\"1\">"
                            "<u32>2</u32><i32>-1</i32><f32>0.5</f32><byte>255</byte><string>ab</string>"
                            "<bytes>0a0B</bytes><qlnShowFrame/><record type=\"x\"/></record></character></characters>"
                            "</movie>";
    const std::vector<uint8_t> movie = Build(xml);
    const std::string dumped = Dump(movie);
    // Blocks: the sprite, its show-frame and the nested "x" (both bodies empty); the sprite's body
    // holds them after its items.
    EXPECT_NE(dumped.find("<record type=\"tstKind\" version=\"1\" inner=\"0 0\"><bytes>02000000ffffffff0000003fff02000000616"
                          "20a0b0c000000716c6e53686f774672616d650100000001000000010000007801000000020000"
                          "00"
                          "</bytes></record>"),
              std::string::npos)
        << dumped;
    // The item kinds are gone from the dump, which has one run of bytes and the inner sizes, yet
    // this is enough to build the same movie.
    EXPECT_EQ(Build(dumped), movie);
}

// Each description has one fault, and the build must return false with a message that contains the
// expected words.
TEST(UIMovieTool, BadDescriptionsNameTheLine)
{
    struct Case
    {
        const char* xml;
        // A part of the message, not the whole, so the tool may put a line or a record name in
        // front of it.
        const char* error;
    };
    const Case cases[] = {
        {"<movie><timeline>", "line 1: no element found"},
        {"<film/>", "the root element must be <movie>"},
        {"<movie>\n<timeline><qlnBitmap/></timeline></movie>", "line 2: <qlnBitmap>: a timeline holds frame commands"},
        {"<movie><characters><character><qlnEnd/></character></characters></movie>", "a character is no frame command"},
        {"<movie><timeline><qlnFilm/></timeline></movie>", "<qlnFilm>: not a record the tool writes"},
        {"<movie><timeline><qlnPindrelCommand/></timeline></movie>", "a script command holds one script"},
        {"<movie><timeline><qlnPindrelCommand><asm/><asm/></qlnPindrelCommand></timeline></movie>",
         "a script command holds one script"},
        {"<movie><timeline><qlnPindrelCommand><lua/></qlnPindrelCommand></timeline></movie>",
         "a script is <script>, <asm>, <actions> or <code>"},
        {"<movie><timeline><qlnPindrelCommand>\n<asm>\nSTOP\nJUMPTO 3\n</asm></qlnPindrelCommand></timeline></movie>",
         "line 2: <asm>: line 3: unknown instruction 'JUMPTO'"},
        {"<movie><timeline><qlnPindrelCommand><code>1</code></qlnPindrelCommand></timeline></movie>", "odd number"},
        {"<movie><timeline><qlnPindrelCommand><actions><action code=\"0x51\"/></actions></qlnPindrelCommand>"
         "</timeline></movie>",
         "the actions do not translate: ERROR : Action code '0x51' (Decrement) not supported by Quillane."},
        {"<movie><timeline><qlnPindrelCommand><actions><action code=\"0x99\"><i16>40</i16></action></actions>"
         "</qlnPindrelCommand></timeline></movie>",
         "a branch or function end leads to a record that never comes"},
        {"<movie><timeline><qlnPindrelCommand><actions><action code=\"0x07\"><byte>1</byte></action></actions>"
         "</qlnPindrelCommand></timeline></movie>",
         "an action code below 0x80 has no data"},
        {"<movie><timeline><qlnPindrelCommand><actions><action code=\"0\"/></actions></qlnPindrelCommand>"
         "</timeline></movie>",
         "an action code is 1 to 255"},
        {"<movie><timeline><qlnPindrelCommand><actions><action code=\"0x99\"><i16>40000</i16></action></actions>"
         "</qlnPindrelCommand></timeline></movie>",
         "'40000' does not fit the item"},
        {"<movie><timeline><qlnPindrelCommand><actions><action code=\"0x96\"><word>1</word></action></actions>"
         "</qlnPindrelCommand></timeline></movie>",
         "not an item of an action record"},
        {"<movie><timeline><qlnPlaceShape><clipAction><condition event=\"Tap\" key=\"None\"/><qlnEnd/></clipAction>"
         "</qlnPlaceShape></timeline></movie>",
         "'Tap' is not a 32-bit number"},
        {"<movie><timeline><qlnPlaceShape><clipAction><condition key=\"None\"/><qlnEnd/></clipAction>"
         "</qlnPlaceShape></timeline></movie>",
         "a condition needs its event"},
        {"<movie><timeline><qlnPlaceShape><clipAction><condition event=\"1\" key=\"2\"/></clipAction>"
         "</qlnPlaceShape></timeline></movie>",
         "a clip action holds one command record"},
        {"<movie><timeline><qlnPlaceShape><clipAction><qlnEnd/><qlnEnd/></clipAction>"
         "</qlnPlaceShape></timeline></movie>",
         "a clip action holds one command record"},
        {"<movie><timeline><qlnRemoveShape depth=\"x\"/></timeline></movie>", "'x' is not a 32-bit number"},
        {"<movie><timeline><qlnRemoveShape depth=\"4294967296\"/></timeline></movie>", "is not a 32-bit number"},
        {"<movie width=\"wide\"/>", "'wide' is not a number"},
        {"<movie><timeline><record/></timeline></movie>", "a record needs a type"},
        {"<movie><timeline><record type=\"a\"><bytes>abc</bytes></record></timeline></movie>", "odd number"},
        {"<movie><timeline><record type=\"a\"><bytes>zz</bytes></record></timeline></movie>", "not a hex byte"},
        {"<movie><timeline><record type=\"a\"><byte>256</byte></record></timeline></movie>", "a byte above 255"},
        {"<movie><characters><character id=\"1\"/></characters></movie>", "a character holds one record"},
        // Shapes, bitmaps, texts, fonts and imports.
        {"<movie><imports><import id=\"1\" library=\"frontend/a_shared_library_name_too_long.qla\" symbol=\"s\"/>"
         "</imports></movie>",
         "a library name has 1 to 32 characters"},
        {"<movie><imports><import id=\"1\" symbol=\"s\"/></imports></movie>", "a library name has 1 to 32 characters"},
        {"<movie><characters><character><qlnRasterisedShape colours=\"0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\"/>"
         "</character></characters></movie>",
         "a rasterised shape has 1 to 16 colours"},
        {"<movie><characters><character><qlnRasterisedShape><rect box=\"0 0 1 1\" fill=\"16\"/></qlnRasterisedShape>"
         "</character></characters></movie>",
         "a fill index is below 16"},
        {"<movie><characters><character><qlnRasterisedShape><edge/></qlnRasterisedShape></character></characters>"
         "</movie>",
         "an edge needs its ends"},
        {"<movie><characters><character><qlnRasterisedShape><circle/></qlnRasterisedShape></character></characters>"
         "</movie>",
         "a rasterised shape holds <edge>, <polygon> and <rect>"},
        {"<movie><characters><character><qlnRasterisedShape bounds=\"1 2 3\"/></character></characters></movie>",
         "bounds takes 4 numbers"},
        {"<movie><characters><character><qlnRasterisedShape lineStyles=\"1 0xFF 2\"/></character></characters>"
         "</movie>",
         "line styles are pairs of width and colour"},
        {"<movie><characters><character><qlnBitmapShape><path points=\"1 2 3\"/></qlnBitmapShape></character>"
         "</characters></movie>",
         "points come in pairs"},
        {"<movie><characters><character><qlnBitmap width=\"65536\" height=\"65536\"/></character></characters>"
         "</movie>",
         "a bitmap of more than 64 MB"},
        {"<movie><characters><character><qlnDynamicText margins=\"1 2\"/></character></characters></movie>",
         "margins takes 4 numbers"},
        {"<movie><characters><character><qlnStaticText><run font=\"2\">Hi</run></qlnStaticText></character>"
         "</characters></movie>",
         "the text of a run needs a font made from a face in this movie"},
        {"<movie><characters><character id=\"2\"><qlnFont face=\"DejaVuSans.ttf\" characters=\"AB\"/></character>"
         "<character><qlnStaticText><run font=\"2\">ABC</run></qlnStaticText></character></characters></movie>",
         "the font has no glyph for the character 67"},
        {"<movie><characters><character><qlnFont face=\"../DejaVuSans.ttf\"/></character></characters></movie>",
         "a face is a file name of the font folder"},
        {"<movie><characters><character><qlnFont face=\"NoSuchFace.ttf\"/></character></characters></movie>",
         "cannot read the face"},
        {"<movie><characters><character><qlnFont values=\"1 2\"/></character></characters></movie>",
         "values takes 3 numbers"},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so that a message left by the case before cannot satisfy this one.
        std::vector<uint8_t> movie;
        std::string error;
        EXPECT_FALSE(twuiMovie_Build(c.xml, movie, error)) << c.xml;
        // On a mismatch the description is printed with the message it really gave.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.xml << " gave " << error;
    }
    // A damaged movie is no dump.
    std::vector<uint8_t> movie = Build("<movie><timeline><qlnEnd/></timeline></movie>");
    // Two bytes off the end are enough: the dump has to notice the missing tail instead of reading
    // past it.
    movie.resize(movie.size() - 2);
    std::string xml, error;
    EXPECT_FALSE(twuiMovie_Dump(movie, xml, error));
    // The message must name the block table, which shows that the damage was found there and not
    // in some later step.
    EXPECT_NE(error.find("block table"), std::string::npos) << error;
}
}  // namespace
