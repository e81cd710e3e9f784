// The texture-pack tool: descriptions and their errors, the parts it writes (read back by the
// library's header check), the plain-file form and asynchronous-model images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PM_TexturePack.h"
#include "TP_Tool.h"
#include "TW_TestSupport.h"

namespace
{
// The temporary stream closes at the end of the statement, so the text is on disk before a tool
// reads it. Binary mode keeps each "\n" a single byte.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One 16 x 8 level, shared by the tests as the text of each texture description.
const char* const k_tpTexture = "size 16 8\nformat argb\nmips 1\npattern checker 2 0x000000FF 0xFFFFFFFF\n";

// The caller must make sure that at + 4 lies within bytes, as nothing here checks it.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
}  // namespace

TEST(TpTool, DescriptionsAndTheirErrors)
{
    twScopedTempDir dir;
    WriteText("a.dds.txt", k_tpTexture);
    WriteText("b.png.txt", k_tpTexture);
    // Exists and can be read, so the case that names it fails on its contents and not on a missing
    // file.
    WriteText("not_an_image.bin", "hello");
    std::vector<pmTexturePackSource> textures;
    std::string error;
    // Covers a comment on a line of its own, a comment after an entry, and an entry with and
    // without info1.
    ASSERT_TRUE(tpTool_Parse("# two\ntexture hud/a a.dds.txt\ntexture hud/b b.png.txt info1 7  # png\n", ".", &textures,
                             &error))
        << error;
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].name, "hud/a");
    // No info was given for this texture; the 16 matches the width in k_tpTexture.
    EXPECT_EQ(textures[0].info[0], 16u);
    EXPECT_EQ(textures[1].info[1], 7u);
    // A PNG file starts with one non-text byte and then the letters "PNG", hence bytes 1 to 3.
    // Both descriptions hold the same text, so it is the .png in the file's name that selects the
    // format.
    EXPECT_EQ(std::string(textures[1].image.begin() + 1, textures[1].image.begin() + 4), "PNG");
    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"picture x a.dds.txt\n", "line 1: unknown key"},
        {"texture x\n", "line 1: texture takes a name"},
        {"texture x a.dds.txt info2 3\n", "line 1: only \"info1"},
        {"texture x a.dds.txt\ntexture x a.dds.txt\n", "line 2: the texture \"x\" is named twice"},
        {"texture x missing.dds.txt\n", "line 1: cannot read"},
        {"texture x not_an_image.bin\n", "line 1: not_an_image.bin is neither a DDS nor a PNG"},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(tpTool_Parse(c.text, ".", &textures, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(TpTool, BuildWritesBothPartsThePlainFileAndModelImages)
{
    twScopedTempDir dir;
    WriteText("a.dds.txt", k_tpTexture);
    WriteText("pack.texpack.txt", "texture one a.dds.txt\ntexture two a.dds.txt info1 3\n");
    // The arguments are arrays because tpTool_Main takes char* entries, which string literals do
    // not convert to. The count passed with them includes the tool's name.
    char tool[] = "twtexpack";
    char build[] = "build", file[] = "file", model[] = "model", info[] = "info";
    char source[] = "pack.texpack.txt", chunk[] = "out.texpack.w32.chunk", plain[] = "out.texpack";
    char* buildArgs[] = {tool, build, source, chunk};
    ASSERT_EQ(tpTool_Main(4, buildArgs), 0);
    const std::string header = twReadFile("out.texpack.w32.chunk");
    const std::string images = twReadFile("out.texpack.w32.chunk.vram");
    // A null result means the header is accepted for images of this size.
    EXPECT_EQ(pmTexturePack_CheckHeader(header.data(), header.size(), images.size()), nullptr);
    std::vector<uint8_t> headerBytes(header.begin(), header.end());
    // Word 0 is 2 for the two textures described, and the word at 12 is the size of the images
    // part.
    EXPECT_EQ(Word(headerBytes, 0), 2u);
    EXPECT_EQ(Word(headerBytes, 12), uint32_t(images.size()));
    char* infoArgs[] = {tool, info, chunk};
    EXPECT_EQ(tpTool_Main(3, infoArgs), 0);

    char* fileArgs[] = {tool, file, source, plain};
    ASSERT_EQ(tpTool_Main(4, fileArgs), 0);
    const std::string joined = twReadFile("out.texpack");
    // Keeps the substr below in range, which would throw on a file shorter than its 4-byte length.
    ASSERT_GT(joined.size(), 4u);
    // The plain file is the header's size in 4 bytes, then the header, then the images, the same
    // bytes as the two separate parts.
    EXPECT_EQ(joined.substr(4), header + images);
    EXPECT_EQ(Word(std::vector<uint8_t>(joined.begin(), joined.end()), 0), uint32_t(header.size()));

    // A model image: the hunk aligned, the pack behind it in the plain-file form.
    WriteText("m.msf", std::string(100, 'm'));
    char msf[] = "m.msf", image[] = "m.model.w32.chunk", none[] = "-";
    char* modelArgs[] = {tool, model, msf, source, image};
    ASSERT_EQ(tpTool_Main(5, modelArgs), 0);
    const std::string modelImage = twReadFile("m.model.w32.chunk");
    std::vector<uint8_t> words(modelImage.begin(), modelImage.end());
    // Words 4 and 8 are the hunk's offset and size, 12 and 16 the pack's. The hunk's 100 bytes are
    // no multiple of 64, so padding must follow: a hunk at 64 would end at 164 and the pack could
    // start no earlier than 192.
    EXPECT_EQ(Word(words, 4) % 64, 0u);
    EXPECT_EQ(Word(words, 8), 100u);
    EXPECT_EQ(Word(words, 12) % 64, 0u);
    EXPECT_EQ(modelImage.substr(Word(words, 12), Word(words, 16)), joined);
    // A "-" in place of the description asks for no pack, which gives a pack size of 0. This run
    // writes to the same image name, so the first image has to be read before it.
    char* bareArgs[] = {tool, model, msf, none, image};
    ASSERT_EQ(tpTool_Main(5, bareArgs), 0);
    const std::string bare = twReadFile("m.model.w32.chunk");
    EXPECT_EQ(Word(std::vector<uint8_t>(bare.begin(), bare.end()), 16), 0u);

    // Failures write nothing.
    WriteText("bad.texpack.txt", "texture x missing.dds.txt\n");
    // The description itself is well formed; the build fails with 1 because the texture it names
    // does not exist. Running without a command gives 2.
    char badSource[] = "bad.texpack.txt", badOut[] = "bad.chunk";
    char* badArgs[] = {tool, build, badSource, badOut};
    EXPECT_EQ(tpTool_Main(4, badArgs), 1);
    EXPECT_FALSE(std::filesystem::exists("bad.chunk"));
    char* usage[] = {tool};
    EXPECT_EQ(tpTool_Main(1, usage), 2);
}

// The data build's legal-screen pack is what the tool makes of its description.
TEST(TpTool, TheDataBuildsLegalScreenPackIsAFreshBuild)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    // Must stop the test here, since building a std::string from a null pointer is undefined.
    ASSERT_NE(root, nullptr);
    const std::string built =
        twReadFile(twBinaryDir() + "/data/stage/texpacks/images/legalscreen_english.texpack.w32.chunk");
    ASSERT_FALSE(built.empty());
    twScopedTempDir dir;
    // Not const, so that data() yields the writable char* the argument array needs.
    std::string source = std::string(root) + "/data/texpacks/images/legalscreen_english.texpack.txt";
    char tool[] = "twtexpack", build[] = "build", out[] = "fresh.chunk";
    char* args[] = {tool, build, source.data(), out};
    ASSERT_EQ(tpTool_Main(4, args), 0);
    // Compares byte for byte, so the tool's output must depend on its inputs alone. After a change
    // to the tool or the description, the data build has to run again before this can pass.
    EXPECT_EQ(twReadFile("fresh.chunk"), built);
    const std::string images = twReadFile("fresh.chunk.vram");
    // Checks the staged header against the size of the freshly built images.
    EXPECT_EQ(pmTexturePack_CheckHeader(built.data(), built.size(), images.size()), nullptr);
}
