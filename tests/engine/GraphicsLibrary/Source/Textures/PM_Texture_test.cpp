// Texture records: the dictionary's sharing and name folding, loading by extension list,
// suppressed loading, the default textures, device resets, malformed images; on GL the
// uploads of compressed, plain, cube and PNG images.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>

#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_TestSupport.h"
#include "PM_TextureTestSupport.h"

namespace
{
// Fills an image with a byte pattern and encodes it as PNG in memory. The byte at index i is i *
// 13 modulo 256, so index 20 holds 260 - 256 = 4; the read-back test works out its expected
// colours from the same formula, and both must change together.
std::string PngFile(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 13);
    std::string file;
    // The encoder hands its output to the callback, which appends to the string passed as context.
    // The last argument is the row stride in bytes, four per pixel with no padding.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size_t(size)); },
        &file, int(width), int(height), 4, rgba.data(), int(width * 4));
    return file;
}

// Fixture for the tests that run on the null device. Members are built in order and destroyed in
// reverse, so the files are there before the control is made and outlast it.
class PmTexture : public ::testing::Test
{
protected:
    // Runs after the test body and before the members are destroyed, so the control still exists
    // here. These settings belong to no single texture; a suppressed load or a size shift left on
    // would change the loads of later tests.
    void TearDown() override
    {
        pmTexture_SetLoadSuppressed(0);
        pmTexture_SetLoadHook(nullptr);
        pmTexture_SetNameRemapHook(nullptr);
        pmTexture_SetSizeShift(0);
    }
    pmTestFiles m_files;
    pmTestControl m_control{pmBackEnd_Null, 640, 480};
};

// A file-level counter, because the hook is a plain function pointer and its parameters have no
// room for a context. A test that reads it has to set it to zero first.
int s_texHookCalls = 0;
// Load hook that supplies no data: it counts the call and answers null with a size of zero.
void* CountingHook(const char*, pmTexture*, size_t* size)
{
    ++s_texHookCalls;
    *size = 0;
    return nullptr;
}
}  // namespace

TEST_F(PmTexture, OneNameIsOneSharedRecord)
{
    ASSERT_NE(m_control.Get(), nullptr);
    // Four levels for an 8 x 8 image are the full chain: 8, 4, 2, 1.
    m_files.Write("textures/sky.dds", pmTestDds(pmD3DFormat_A8R8G8B8, 8, 8, 4));
    pmTexture* first = pmTexture_Load("textures/sky");
    // Differs from the first name in case and in the direction of the slash. Both fold to one
    // dictionary key, so this load adds a reference to the existing record instead of making a
    // second one.
    pmTexture* second = pmTexture_Load("Textures\\SKY");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(pmTexture_GetReferenceCount(first), 2);
    EXPECT_EQ(pmTexture_IsGood(first), 1);
    EXPECT_EQ(pmTexture_GetWidth(first), 8u);
    EXPECT_EQ(pmTexture_GetLevelCount(first), 4u);
    // A texture loaded from a file reports no engine format, while a created one reports the
    // format it was asked for.
    EXPECT_EQ(pmTexture_GetFormat(first), pmTextureFormat_None);
    // Destroy gives back one reference. The count goes from 2 to 1 and the record stays findable;
    // the second destroy takes it to 0 and removes it from the dictionary. After that the pointer
    // may only be compared, not used.
    pmTexture_Destroy(first);
    EXPECT_EQ(pmTextureDictionary_Find("textures/sky"), first);
    EXPECT_EQ(pmTexture_GetReferenceCount(first), 1);
    pmTexture_Destroy(first);
    EXPECT_EQ(pmTextureDictionary_Find("textures/sky"), nullptr);

    // Names keep '/' for '\' and compare without case.
    pmTexture* named = pmTexture_CreateNamed("textures\\sky.dds");
    EXPECT_STREQ(pmTexture_GetName(named), "textures/sky.dds");
    EXPECT_EQ(pmTextureDictionary_Find("Textures\\Sky.DDS"), named);
    // Naming a record loads nothing, so it is registered but not good until an image is put into
    // it.
    EXPECT_EQ(pmTexture_IsGood(named), 0);
    pmTexture_Destroy(named);
}

// Two creations with the same label must give two records. The label is only the tail of a
// generated name, and that generated name is the dictionary key.
TEST_F(PmTexture, CreatedTexturesAreNeverShared)
{
    pmTexture* a = pmTexture_Create2D("scratch", 64, 32, 11, 1);
    pmTexture* b = pmTexture_Create2D("scratch", 64, 32, 11, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_STRNE(pmTexture_GetName(a), pmTexture_GetName(b));
    // Twelve is the length of the prefix, so the comparison stops before the part that differs
    // between the two textures.
    EXPECT_EQ(std::strncmp(pmTexture_GetName(a), "<created> 0x", 12), 0);
    EXPECT_NE(std::strstr(pmTexture_GetName(a), " - scratch"), nullptr);
    EXPECT_EQ(pmTextureDictionary_Find(pmTexture_GetName(a)), a);
    EXPECT_EQ(pmTexture_IsRenderTarget(a), 1);
    EXPECT_EQ(pmTexture_GetFormat(a), 11);
    // A full chain when asked for levels 0.
    pmTexture* chain = pmTexture_Create2D("chain", 640, 480, 1, 0);
    // Each level halves the sides, rounding down to no less than 1: widths 640, 320, 160, 80, 40,
    // 20, 10, 5, 2, 1 make ten levels.
    EXPECT_EQ(pmTexture_GetLevelCount(chain), 10u);
    EXPECT_EQ(pmTexture_IsRenderTarget(chain), 0);
    // The front buffer's depth format is no texture: a surface alone. Its colour format
    // is neither texture nor target.
    EXPECT_EQ(pmTexture_Create2D("front", 32, 16, pmTextureFormat_FrontBufferColour, 1), nullptr);
    pmTexture* surface = pmTexture_Create2D("front", 32, 16, pmTextureFormat_FrontBufferDepth, 1);
    ASSERT_NE(surface, nullptr);
    // Good means that there is a device texture. A record that holds a surface alone is not good,
    // yet it still counts as a render target and knows its size.
    EXPECT_EQ(pmTexture_IsGood(surface), 0);
    EXPECT_EQ(pmTexture_IsRenderTarget(surface), 1);
    EXPECT_EQ(pmTexture_GetWidth(surface), 32u);
    EXPECT_EQ(pmTexture_GetLevelCount(surface), 1u);
    for (pmTexture* t : {a, b, chain, surface})
        pmTexture_Destroy(t);
}

TEST_F(PmTexture, ExtensionListsTryEachInTurn)
{
    // Only the PNG is written, so the search for a .dds has to fail before the second extension is
    // tried.
    m_files.Write("art/badge.png", PngFile(16, 8));
    pmTexture* png = pmTexture_LoadDdsOrPng("art/badge");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(pmTexture_IsGood(png), 1);
    EXPECT_EQ(pmTexture_GetWidth(png), 16u);
    EXPECT_EQ(pmTexture_GetHeight(png), 8u);
    // The PNG brings one image and the rest of the chain is made at loading: 16, 8, 4, 2, 1 on the
    // longer side.
    EXPECT_EQ(pmTexture_GetLevelCount(png), 5u);
    // The record must be gone before the next load. The dictionary key has no extension, so a
    // surviving record would be shared and the .dds-only search would not take place.
    pmTexture_Destroy(png);

    // The default list knows no PNG.
    twLogCapture log;
    pmTexture* ddsOnly = pmTexture_Load("art/badge");
    EXPECT_EQ(pmTexture_IsGood(ddsOnly), 0);
    EXPECT_NE(log.Text().find("using extensions {.dds}"), std::string::npos) << log.Text();
    pmTexture_Destroy(ddsOnly);

    pmTexture* neither = pmTexture_LoadDdsOrPng("art/absent");
    // A failed load still returns a registered record. Callers therefore have to ask
    // pmTexture_IsGood() rather than test for null, and they still owe the record a destroy.
    ASSERT_NE(neither, nullptr);
    EXPECT_EQ(pmTexture_IsGood(neither), 0);
    EXPECT_NE(log.Text().find("pmTexture_Load() was unable to load texture \"art/absent\" using extensions {.dds, .png}"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(pmTextureDictionary_Find("art/absent"), neither);
    pmTexture_Destroy(neither);

    // With no list there is nothing to try; the call logs that and gives back a pointer that is
    // destroyed like the others.
    pmTexture* none = pmTexture_LoadWithExtensions("art/badge", nullptr, 0);
    EXPECT_NE(log.Text().find("was not provided an extension list"), std::string::npos);
    pmTexture_Destroy(none);
}

// Suppression has to act before the load hook and before the device. The file exists and a hook is
// set, so a count of zero for both shows that neither was reached.
TEST_F(PmTexture, SuppressedLoadingRegistersARecordAndReadsNothing)
{
    m_files.Write("textures/sky.dds", pmTestDds(pmD3DFormat_A8R8G8B8, 8, 8, 1));
    s_texHookCalls = 0;
    pmTexture_SetLoadHook(CountingHook);
    pmTexture_SetLoadSuppressed(1);
    // Drops the calls logged so far, so the count below covers this load alone.
    pmNullDevice_ClearLog();
    pmTexture* texture = pmTexture_Load("textures/sky");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(pmTexture_IsGood(texture), 0);
    EXPECT_EQ(pmTextureDictionary_Find("textures/sky"), texture);
    EXPECT_EQ(s_texHookCalls, 0);
    EXPECT_EQ(pmNullDevice_CountOf("CreateTextureFromFileInMemory"), 0);
    // A reload once loading is allowed fills the same record.
    pmTexture_SetLoadSuppressed(0);
    // The hook supplies no data, so it is taken out as well and the reload gets its image from the
    // file.
    pmTexture_SetLoadHook(nullptr);
    pmTexture_Reload(texture);
    EXPECT_EQ(pmTexture_IsGood(texture), 1);
    // The name is folded as in a load, so this finds the record already registered and returns the
    // same pointer.
    EXPECT_EQ(pmTexture_ReloadByName("Textures/Sky"), texture);
    pmTexture_Destroy(texture);
}

// The shift is applied while an image loads, so it is set before the three loads. Each image takes
// a different way to the smaller size: dropping stored levels, halving the pixels, or building a
// chain from the reduced picture.
TEST_F(PmTexture, SizeShiftDropsTopLevels)
{
    m_files.Write("textures/big.dds", pmTestDds(pmD3DFormat_DXT1, 64, 32, 4));
    m_files.Write("textures/flat.dds", pmTestDds(pmD3DFormat_A8R8G8B8, 64, 32, 1));
    m_files.Write("textures/pic.png", PngFile(16, 8));
    pmTexture_SetSizeShift(2);
    pmTexture* big = pmTexture_Load("textures/big");
    pmTexture* flat = pmTexture_Load("textures/flat");
    pmTexture* pic = pmTexture_LoadDdsOrPng("textures/pic");
    // Two of the four stored levels are dropped: 64 x 32 and 32 x 16 go, 16 x 8 becomes the top
    // and 8 x 4 stays below it.
    EXPECT_EQ(pmTexture_GetWidth(big), 16u);
    EXPECT_EQ(pmTexture_GetHeight(big), 8u);
    EXPECT_EQ(pmTexture_GetLevelCount(big), 2u);
    // Beyond its chain a 32-bit image is halved for the rest: the file's sides shifted by 2.
    EXPECT_EQ(pmTexture_GetWidth(flat), 16u);
    EXPECT_EQ(pmTexture_GetHeight(flat), 8u);
    EXPECT_EQ(pmTexture_GetLevelCount(flat), 1u);
    // 16 x 8 shifted by 2 is 4 x 2, and the chain built from that has widths 4, 2, 1.
    EXPECT_EQ(pmTexture_GetWidth(pic), 4u);
    EXPECT_EQ(pmTexture_GetLevelCount(pic), 3u);
    for (pmTexture* t : {big, flat, pic})
        pmTexture_Destroy(t);
}

// Each broken image must be refused while its header and sizes are checked, before a device
// texture is asked for. The caller still gets a registered record of width 0.
TEST_F(PmTexture, MalformedImagesLeaveARecordWithoutDeviceTexture)
{
    const std::string good = pmTestDds(pmD3DFormat_DXT5, 16, 16, 3);
    std::string zero = good;
    // In a DDS file the magic word, header size, flags and height take the first 16 bytes, and the
    // width follows in bytes 16 to 19. Clearing those gives a width of 0 and leaves the rest
    // intact.
    zero[16] = zero[17] = zero[18] = zero[19] = 0;
    // An uncompressed TGA's header declaring 16384 x 12068 pixels, and no pixels.
    const std::string hugeTga("D\0\2\0\0\0\0\n\x10\0\x80\x10\0\x40\x24\x2f\x20\x62\0\0\0\0\0\0\x10\0\0\0\xff\xff\xff\xff", 32);
    // The DDS header ends at byte 128, so 60 bytes cut it short. The whole file is 128 + 256 + 64
    // + 16 = 464 bytes for levels of 16, 4 and 1 blocks; taking off 8 leaves half of the last
    // 16-byte block, so only the smallest level runs past the end.
    const struct
    {
        const char* name;
        std::string data;
    } cases[] = {{"truncated", good.substr(0, 60)},
                 {"mips past the end", good.substr(0, good.size() - 8)},
                 {"zero size", zero},
                 {"not an image", "plain text, no picture"},
                 {"picture too large", hugeTga}};
    for (const auto& c : cases)
    {
        // A new capture per case, so that a message logged for an earlier image cannot satisfy the
        // check for this one.
        twLogCapture log;
        pmNullDevice_ClearLog();
        pmTexture* texture = pmTexture_CreateFromMemory(c.name, c.data.data(), c.data.size());
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(pmTexture_IsGood(texture), 0) << c.name;
        EXPECT_EQ(pmTexture_GetWidth(texture), 0u) << c.name;
        EXPECT_EQ(pmTextureDictionary_Find(c.name), texture) << c.name;
        EXPECT_NE(log.Text().find("pmTexture_LoadFromMemory() has failed in a call to D3DXGetImageInfoFromFileInMemory. "
                                  "Returning missing texture."),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(pmNullDevice_CountOf("CreateTextureFromFileInMemory"), 0) << c.name;
        // The oversized picture must be refused for its declared sides, not merely for its missing
        // pixels, so the more exact message is required too.
        if (c.data == hugeTga)
        {
            EXPECT_NE(log.Text().find("sides are out of range"), std::string::npos);
        }
        pmTexture_Destroy(texture);
    }
    // A good image after a bad one fills the record.
    pmTexture* texture = pmTexture_CreateNamed("later");
    // Loads into an existing record instead of making one, and reports success through its return
    // value.
    EXPECT_EQ(pmTexture_LoadFromMemory(texture, good.data(), good.size()), 1);
    EXPECT_EQ(pmTexture_IsGood(texture), 1);
    EXPECT_EQ(pmTexture_GetD3DFormat(texture), uint32_t(pmD3DFormat_DXT5));
    pmTexture_Destroy(texture);
}

// The default textures exist here because the fixture made a render control. They are ordinary
// dictionary entries under names in angle brackets, and asking twice returns the same record.
TEST_F(PmTexture, DefaultTexturesAndTheAlternatingMissingTexture)
{
    const struct
    {
        pmTexture* (*get)();
        const char* name;
    } defaults[] = {{pmTextureDefaults_GetWhite, "<pmWhite>"},
                    {pmTextureDefaults_GetBlack, "<pmBlack>"},
                    {pmTextureDefaults_GetGrey, "<pmGrey>"},
                    {pmTextureDefaults_GetUnitNormalZ, "<pmUnitNormalZ>"},
                    {pmTextureDefaults_GetBlackTransparent, "<pmBlackTransparent>"}};
    for (const auto& d : defaults)
    {
        ASSERT_NE(d.get(), nullptr) << d.name;
        EXPECT_STREQ(pmTexture_GetName(d.get()), d.name);
        EXPECT_EQ(pmTexture_IsGood(d.get()), 1) << d.name;
        EXPECT_EQ(pmTextureDictionary_Find(d.name), d.get());
    }
    // Frames 0..31 show the second missing texture, 32..63 the first, 64.. the second again.
    for (uint32_t frame = 0; frame < 96; ++frame)
    {
        // The expected name is worked out from the frame number, so the control's begin count has
        // to agree with the loop first.
        ASSERT_EQ(pmRenderControl_GetBeginCount(), frame);
        // Bit 0x20 changes every 32 frames: it is clear in 31 (0x1F), set in 32 (0x20) and clear
        // again in 64 (0x40). 96 frames cover three such runs.
        const char* expected = (frame & 0x20) != 0 ? "<pmMissing1>" : "<pmMissing2>";
        EXPECT_STREQ(pmTexture_GetName(pmTextureDefaults_GetMissing()), expected) << frame;
        pmRenderControl_BeginRender();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
    }
}

// Textures outside the managed pool lose their contents in a reset, and a flag tells their owner
// to draw them again. Format 11 is a colour target, 21 a depth format, and the texture of format 1
// keeps its image.
TEST_F(PmTexture, ResetMarksDefaultPoolTexturesUntilRead)
{
    pmTexture* target = pmTexture_Create2D("target", 64, 64, 11, 1);
    pmTexture* depth = pmTexture_Create2D("depth", 64, 64, 21, 1);
    pmTexture* managed = pmTexture_Create2D("managed", 64, 64, 1, 1);
    EXPECT_EQ(pmTexture_TakeResetFlag(target), 0);
    ASSERT_GE(pmRenderControl_ResetDevice(m_control.Get()), 0);
    EXPECT_EQ(pmTexture_IsGood(target), 1);
    // Reading the flag also clears it, so one reset is reported once: the first call answers 1,
    // the next 0.
    EXPECT_EQ(pmTexture_TakeResetFlag(target), 1);
    EXPECT_EQ(pmTexture_TakeResetFlag(target), 0);
    EXPECT_EQ(pmTexture_TakeResetFlag(depth), 1);
    EXPECT_EQ(pmTexture_TakeResetFlag(managed), 0);
    EXPECT_EQ(pmTexture_IsGood(managed), 1);
    // The loss alone releases the default-pool textures.
    pmTexture_OnDeviceLost();
    EXPECT_EQ(pmTexture_IsGood(target), 0);
    EXPECT_EQ(pmTexture_IsGood(managed), 1);
    pmTexture_OnDeviceReset();
    EXPECT_EQ(pmTexture_IsGood(target), 1);
    for (pmTexture* t : {target, depth, managed})
        pmTexture_Destroy(t);
}

// Each refused call has its own reason, and the log must name it. The calls must also return null
// or 0 without touching the texture, since the plain one is used successfully afterwards.
TEST_F(PmTexture, PixelAccessRefusesWhatItCannotFill)
{
    twLogCapture log;
    uint32_t pitch = 0;
    pmTexture* target = pmTexture_Create2D("target", 4, 4, 11, 1);
    pmTexture* plain = pmTexture_Create2D("plain", 4, 4, 1, 1);
    const uint32_t pixels[16] = {};
    EXPECT_EQ(pmTexture_LockPixelBuffer(nullptr, &pitch), nullptr);
    EXPECT_EQ(pmTexture_LockPixelBuffer(target, &pitch), nullptr);
    EXPECT_EQ(pmTexture_LockPixelBuffer(plain, nullptr), nullptr);
    pmTexture_FillRaw(target, pixels);
    pmTexture_FillRaw(plain, nullptr);
    EXPECT_EQ(pmTexture_FillFromRGBA(target, pixels), 0);
    const std::string text = log.Text();
    for (const char* message : {"pmTexture_LockPixelBuffer() was called with a NULL texture!",
                                "pmTexture_LockPixelBuffer() was called on a render target.",
                                "pmTexture_LockPixelBuffer() was called without a stride pointer.",
                                "pmTexture_FillRaw() was called on a render target.",
                                "pmTexture_FillRaw() was called with NULL data!"})
        EXPECT_NE(text.find(message), std::string::npos) << message;
    void* bits = pmTexture_LockPixelBuffer(plain, &pitch);
    EXPECT_NE(bits, nullptr);
    // Four pixels of four bytes each give a row of 16 bytes.
    EXPECT_EQ(pitch, 16u);
    // The lock is given back first, so that the fill does not meet a locked texture.
    pmTexture_UnlockPixelBuffer(plain);
    EXPECT_EQ(pmTexture_FillFromRGBA(plain, pixels), 1);
    pmTexture_Destroy(target);
    pmTexture_Destroy(plain);
}

// Converting writes a DDS file and returns a texture registered under the new file's name. The
// file is read back and parsed on its own, so the check does not rest on the record alone.
TEST_F(PmTexture, ConvertedImagesLoadAsDdsAndTheDictionaryDumps)
{
    m_files.Write("art/card.png", PngFile(4, 2));
    pmTexture* converted = pmTexture_ConvertToDds("art/card.png", "art/card.dds");
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(pmTexture_IsGood(converted), 1);
    EXPECT_EQ(pmTexture_GetD3DFormat(converted), uint32_t(pmD3DFormat_A8R8G8B8));
    const std::string file = twReadFile("art/card.dds");
    pmDdsImage image;
    ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, nullptr));
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    twLogCapture log;
    // Unlike a load, a conversion whose source is absent returns null, so there is no record to
    // destroy.
    EXPECT_EQ(pmTexture_ConvertToDds("art/absent.png", "art/absent.dds"), nullptr);
    pmTextureDictionary_Dump();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Dumping texture dictionary"), std::string::npos);
    EXPECT_NE(text.find(" - Standard deviation '"), std::string::npos);
    EXPECT_NE(text.find("'art/card.dds'"), std::string::npos) << text;
    // The engine's own default textures are listed along with the loaded ones.
    EXPECT_NE(text.find("'<pmWhite>'"), std::string::npos);
    pmTexture_Destroy(converted);
}

// Lookups in tables that need no device, so no fixture is used. Indices outside the table must be
// answered too: format -1 gives 0.
TEST(PmTextureFormats, TableAndSamplerUnits)
{
    EXPECT_EQ(pmTextureFormat_GetD3DFormat(21), uint32_t(pmD3DFormat_D24S8));
    EXPECT_TRUE(pmTextureFormat_HasStencil(21));
    EXPECT_FALSE(pmTextureFormat_HasStencil(22));
    EXPECT_TRUE(pmTextureFormat_IsFrontBuffer(23));
    EXPECT_TRUE(pmTextureFormat_IsFrontBuffer(25));
    EXPECT_TRUE(pmTextureFormat_IsManaged(26));
    EXPECT_FALSE(pmTextureFormat_IsManaged(11));
    EXPECT_EQ(pmTextureFormat_GetUsage(11), uint32_t(pmUsage_RenderTarget | pmUsage_AutoGenMipMap));
    EXPECT_EQ(pmTextureFormat_GetUsage(22), uint32_t(pmUsage_DepthStencil));
    EXPECT_EQ(pmTextureFormat_GetBytesPerPixel(9), 16u);
    EXPECT_EQ(pmTextureFormat_GetBytesPerPixel(27), 0u);
    EXPECT_EQ(pmTextureFormat_GetD3DFormat(-1), 0u);
    const struct
    {
        // Two ranges of samplers have units: 0 to 15 map to themselves, and 256 to 259 lose 240 to
        // become 16 to 19. The neighbours 16, 255, 260 and -1 test the edges and give -1.
        int32_t sampler, unit;
    } units[] = {{0, 0}, {15, 15}, {16, -1}, {255, -1}, {256, 16}, {259, 19}, {260, -1}, {-1, -1}};
    for (const auto& u : units)
        EXPECT_EQ(pmTexture_SamplerToUnit(u.sampler), u.unit) << u.sampler;
}

// Runs without a fixture on purpose: with no render control the default textures have not been
// started, so asking for the white one gives null and a message.
TEST(PmTextureNulls, NullArgumentsAreReported)
{
    twLogCapture log;
    EXPECT_EQ(pmTexture_AddReference(nullptr), nullptr);
    pmTexture_Destroy(nullptr);
    EXPECT_EQ(pmTexture_IsGood(nullptr), 0);
    EXPECT_EQ(pmTexture_GetFormat(nullptr), pmTextureFormat_None);
    EXPECT_EQ(pmTextureDefaults_GetWhite(), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("pmTexture_AddReference() has been passed a NULL texture parameter."), std::string::npos);
    EXPECT_NE(text.find("pmTexture_Destroy() Attempted to destroy a texture which is NULL"), std::string::npos);
    EXPECT_NE(text.find("pmTexture_IsGood() has been passed a NULL texture parameter. Returning 0."), std::string::npos);
    EXPECT_NE(text.find("pmTextureDefaults_GetWhite() has been called before pmTextureDefaults_Startup()."),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// GL uploads

namespace
{
// Fixture for tests that read pixels back through real GL calls. Tests skip themselves where no GL
// context can be had.
class PmTextureGL : public ::testing::Test
{
protected:
    pmTestFiles m_files;
    pmTestControl m_control{pmBackEnd_Headless, 64, 64};

    // Reads one level back as bytes in B, G, R, A order, the order in which A8R8G8B8 words lie in
    // a little-endian file. The caller must pass the exact byte count, because GL writes a whole
    // level without knowing the vector's size. For a cube, target names a face while the binding
    // uses the cube target.
    std::vector<uint8_t> ReadLevel(const pmTexture* texture, GLenum target, int32_t level, uint32_t bytes)
    {
        std::vector<uint8_t> pixels(bytes);
        // Unit 20 lies just past the units 0 to 19 that samplers map to, so this direct bind does
        // not disturb what the engine believes those units hold.
        pmGL.ActiveTexture(PM_GL_TEXTURE0 + 20);
        pmGL.BindTexture(pmTexture_GetGLTarget(texture), pmTexture_GetGLTexture(texture));
        pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
        pmGL.GetTexImage(target, level, PM_GL_BGRA, PM_GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};
}  // namespace

TEST_F(PmTextureGL, CompressedImagesUploadCompressed)
{
    PM_SKIP_WITHOUT_GL(m_control.Get() != nullptr && pmGL_IsAvailable());
    // Pure red in R5G6B5: every block of every level decodes to opaque red.
    const std::string dxt5 = pmTestDxt5Solid(16, 16, 5, 0xF800);
    pmTexture* texture = pmTexture_CreateFromMemory("solid", dxt5.data(), dxt5.size());
    ASSERT_EQ(pmTexture_IsGood(texture), 1);
    EXPECT_EQ(pmTexture_GetLevelCount(texture), 5u);
    EXPECT_EQ(pmTexture_GetD3DFormat(texture), uint32_t(pmD3DFormat_DXT5));
    // The sizes are 16, 4 and 1. The last is smaller than a 4 x 4 block but is still stored as a
    // whole one, which is where a wrongly computed upload size would show.
    for (int32_t level : {0, 2, 4})
    {
        const uint32_t size = 16u >> level;
        const std::vector<uint8_t> pixels = ReadLevel(texture, PM_GL_TEXTURE_2D, level, size * size * 4);
        // GL keeps an error until it is asked for, so this also catches one left by the upload.
        EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
        for (uint32_t p = 0; p < size * size; ++p)
        {
            ASSERT_EQ(pixels[4 * p + 2], 255) << "level " << level << " pixel " << p;  // red
            ASSERT_EQ(pixels[4 * p + 1], 0);
            ASSERT_EQ(pixels[4 * p + 3], 255);  // alpha
        }
    }
    pmTexture_Destroy(texture);
    // Widths 8, 4, 2, 1: the last two levels are smaller than a block. DXT1 blocks have 8 bytes
    // instead of 16, so the size calculation differs from the case above.
    const std::string dxt1 = pmTestDds(pmD3DFormat_DXT1, 8, 8, 4);
    pmTexture* other = pmTexture_CreateFromMemory("dxt1", dxt1.data(), dxt1.size());
    EXPECT_EQ(pmTexture_IsGood(other), 1);
    EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    pmTexture_Destroy(other);
}

TEST_F(PmTextureGL, PlainCubeAndPngImagesReadBack)
{
    PM_SKIP_WITHOUT_GL(m_control.Get() != nullptr && pmGL_IsAvailable());
    const std::string plain = pmTestDds(pmD3DFormat_A8R8G8B8, 4, 2, 2);
    pmTexture* texture = pmTexture_CreateFromMemory("plain", plain.data(), plain.size());
    ASSERT_EQ(pmTexture_IsGood(texture), 1);
    // Level 0 is 4 x 2 pixels of 4 bytes, 32 in all, and starts after the 128-byte header, hence
    // bytes 128 to 160. The bytes must come back unchanged.
    EXPECT_EQ(ReadLevel(texture, PM_GL_TEXTURE_2D, 0, 32), std::vector<uint8_t>(plain.begin() + 128, plain.begin() + 160));
    pmTexture_Destroy(texture);

    const std::string cube = pmTestDds(pmD3DFormat_A8R8G8B8, 2, 2, 1, true);
    pmTexture* cubeTexture = pmTexture_CreateFromMemory("cube", cube.data(), cube.size());
    ASSERT_EQ(pmTexture_IsGood(cubeTexture), 1);
    EXPECT_EQ(pmTexture_GetKind(cubeTexture), pmTextureKind_Cube);
    // A face has 2 x 2 x 4 = 16 bytes and a single level, so the faces lie back to back: face 3
    // takes bytes 176 to 192. DDS stores them in the order of GL's face targets. With more levels
    // the step would have to cover a face's whole chain.
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(ReadLevel(cubeTexture, PM_GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 16),
                  std::vector<uint8_t>(cube.begin() + 128 + 16 * face, cube.begin() + 144 + 16 * face))
            << face;
    pmTexture_Destroy(cubeTexture);

    const std::string png = PngFile(4, 4);
    pmTexture* picture = pmTexture_CreateFromMemory("picture", png.data(), png.size());
    ASSERT_EQ(pmTexture_IsGood(picture), 1);
    EXPECT_EQ(pmTexture_GetLevelCount(picture), 3u);
    const std::vector<uint8_t> pixels = ReadLevel(picture, PM_GL_TEXTURE_2D, 0, 64);
    // The PNG holds R, G, B, A and the read gives B, G, R, A, so red and blue change places. For
    // the second pixel i is 4: red is 4 * 13 = 52 at index 6, blue is 6 * 13 = 78 at index 4.
    for (size_t i = 0; i < 64; i += 4)
    {
        EXPECT_EQ(pixels[i + 2], uint8_t(i * 13)) << i;  // red
        EXPECT_EQ(pixels[i], uint8_t((i + 2) * 13)) << i;  // blue
    }
    pmTexture_Destroy(picture);

    // RGBA words fill as A8R8G8B8.
    pmTexture* filled = pmTexture_Create2D("filled", 2, 1, 1, 1);
    // Red sits in the top byte and alpha in the lowest. 0x11223344 is therefore red 11, green 22,
    // blue 33, alpha 44, and reads back as 33 22 11 44.
    const uint32_t rgba[2] = {0x11223344u, 0xAABBCCDDu};
    EXPECT_EQ(pmTexture_FillFromRGBA(filled, rgba), 1);
    const std::vector<uint8_t> bgra = ReadLevel(filled, PM_GL_TEXTURE_2D, 0, 8);
    EXPECT_EQ(bgra, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44, 0xCC, 0xBB, 0xAA, 0xDD}));
    pmTexture_Destroy(filled);
}

// Loads the real texture files from the build's data folder, one at a time, in whatever order the
// directory gives them.
TEST_F(PmTextureGL, EveryBuiltTextureOfTheDataLoads)
{
    PM_SKIP_WITHOUT_GL(m_control.Get() != nullptr && pmGL_IsAvailable());
    const std::string folder = twBinaryDir() + "/data/textures";
    // Must stop the test here, since the directory iterator below throws when the folder is
    // absent.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int loaded = 0;
    bool compressed = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string data = twReadFile(entry.path().string());
        // The name also decides who is excused from having several levels: "splatlas" may stand
        // anywhere in it, "sellscreen_" only at its start, and the notice must match whole.
        const std::string name = entry.path().filename().string();
        pmTexture* texture = pmTexture_CreateFromMemory(name.c_str(), data.data(), data.size());
        EXPECT_EQ(pmTexture_IsGood(texture), 1) << name;
        // Splat atlases keep one level: their cells are sampled exactly, never filtered together;
        // so do the fixed-image page and the sell-screen pictures, drawn over the whole frame.
        if (name.find("splatlas") == std::string::npos && name != "legal_notice.dds" &&
            name.rfind("sellscreen_", 0) != 0)
        {
            EXPECT_GT(pmTexture_GetLevelCount(texture), 1u) << name;
        }
        EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR) << name;
        compressed |= pmTexture_GetD3DFormat(texture) == pmD3DFormat_DXT5 ||
                      pmTexture_GetD3DFormat(texture) == pmD3DFormat_DXT1;
        pmTexture_Destroy(texture);
        ++loaded;
    }
    // Without a least number of files, an empty folder would pass with nothing checked; the next
    // line likewise asks for at least one DXT image.
    EXPECT_GE(loaded, 2);
    EXPECT_TRUE(compressed);
}

// GL names belong to their context. Once the context is replaced, a record that kept its old
// number could delete or bind a stranger's texture, so the old record has to forget it.
TEST_F(PmTextureGL, ANewContextDropsTheOldContextsTextures)
{
    PM_SKIP_WITHOUT_GL(m_control.Get() != nullptr && pmGL_IsAvailable());
    const std::string plain = pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1);
    pmTexture* old = pmTexture_CreateFromMemory("old", plain.data(), plain.size());
    ASSERT_EQ(pmTexture_IsGood(old), 1);
    // A copy, so that the settings handed to the change are not the control's own object.
    pmDeviceSettings settings = *pmRenderControl_GetSettings(m_control.Get());
    ASSERT_GE(pmRenderControl_ChangeDevice(m_control.Get(), &settings, true, false), 0);
    ASSERT_TRUE(pmGL_IsAvailable());
    // The old record has no texture now; the defaults were made again.
    EXPECT_EQ(pmTexture_IsGood(old), 0);
    EXPECT_EQ(pmTexture_IsGood(pmTextureDefaults_GetWhite()), 1);
    // A texture of the new context survives the old record's destruction, whatever its name.
    pmTexture* fresh = pmTexture_CreateFromMemory("fresh", plain.data(), plain.size());
    // The new context may have given the fresh texture the same number as the old one had.
    // Destroying the old record must not delete by that number, which the read below confirms.
    pmTexture_Destroy(old);
    EXPECT_EQ(ReadLevel(fresh, PM_GL_TEXTURE_2D, 0, 64), std::vector<uint8_t>(plain.begin() + 128, plain.end()));
    EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    pmTexture_Destroy(fresh);
}

// A unit that holds the texture already is not sent it again, nor the active unit when it is
// active already; an upload (which binds on a unit of its own), a deleted texture whose name a
// new one may get again and a frame's begin all leave the units holding what was asked last.
TEST_F(PmTextureGL, BindsAUnitHoldsAlreadyAreNotSentAgain)
{
    PM_SKIP_WITHOUT_GL(m_control.Get() != nullptr && pmGL_IsAvailable());
    pmTexture* t = pmTexture_Create2D("t", 4, 4, 11, 1);
    pmTexture* u = pmTexture_Create2D("u", 4, 4, 11, 1);
    ASSERT_EQ(pmTexture_IsGood(t), 1);
    ASSERT_EQ(pmTexture_IsGood(u), 1);
    // The counters are set up after t and u are made, so the calls of their creation are not
    // counted.
    pmTestGLCalls<&pmGLFunctions::ActiveTexture> actives;
    pmTestGLCalls<&pmGLFunctions::BindTexture> binds;
    pmTexture* v = nullptr;
    pmTexture* w = nullptr;
    enum Action
    {
        Bind,
        MakeV,         // an upload: binds on the upload unit
        RemoveTMakeW,  // w may get t's name
        BeginFrame,
    };
    const struct
    {
        const char* step;
        Action action;
        // A pointer to the variable, not to the texture: v and w are still null when the table is
        // built and are filled in by later steps.
        pmTexture** texture;
        uint32_t unit;
        // Expected numbers of GL calls, compared for Bind steps only. "u on 3" needs no
        // ActiveTexture, as unit 3 is active already, but one BindTexture. After "make v" the
        // upload unit is active, so binding on 5 sends both.
        int actives;
        int binds;
    } k_steps[] = {
        {"t on 3", Bind, &t, 3, 1, 1},
        {"t on 3 again", Bind, &t, 3, 0, 0},
        {"u on 3", Bind, &u, 3, 0, 1},
        {"t on 5", Bind, &t, 5, 1, 1},
        {"t on 5 again", Bind, &t, 5, 0, 0},
        {"make v", MakeV, nullptr, 0, 0, 0},
        {"v on 5", Bind, &v, 5, 1, 1},
        {"t on 3", Bind, &t, 3, 1, 1},
        {"remove t, make w", RemoveTMakeW, nullptr, 0, 0, 0},
        {"w on 3", Bind, &w, 3, 1, 1},
        {"a frame's begin", BeginFrame, nullptr, 0, 0, 0},
        {"w on 3 in the frame", Bind, &w, 3, 1, 1},
        {"w on 3 again", Bind, &w, 3, 0, 0},
    };
    for (const auto& step : k_steps)
    {
        if (step.action != Bind)
        {
            if (step.action == MakeV)
                v = pmTexture_Create2D("v", 4, 4, 11, 1);
            else if (step.action == RemoveTMakeW)
            {
                pmTexture_Destroy(t);
                t = nullptr;
                w = pmTexture_Create2D("w", 4, 4, 11, 1);
            }
            else
                ASSERT_EQ(pmRenderControl_BeginRender(), 1);
            // The GL calls made by the step itself are thrown away, so that the next bind is
            // counted from zero.
            actives.Take();
            binds.Take();
            continue;
        }
        pmTexture_BindToUnit(*step.texture, step.unit);
        EXPECT_EQ(actives.Take(), step.actives) << step.step;
        EXPECT_EQ(binds.Take(), step.binds) << step.step;
        // Holds for skipped binds too: the unit's record must name the texture whether or not
        // anything was sent.
        EXPECT_EQ(pmTexture_GetBoundOnUnit(step.unit), pmTexture_GetGLTexture(*step.texture)) << step.step;
    }
    pmRenderControl_EndRender();
    constexpr GLenum kTextureBinding2D = 0x8069;
    // Asks GL itself instead of the engine's record, to show that the skipped calls were really
    // not needed. Unit 3 was last given w and unit 5 was last given v.
    for (const auto& [unit, texture] : {std::pair{3u, w}, std::pair{5u, v}})
    {
        pmGL.ActiveTexture(PM_GL_TEXTURE0 + unit);
        GLint name = -1;
        pmGL.GetIntegerv(kTextureBinding2D, &name);
        EXPECT_EQ(GLuint(name), pmTexture_GetGLTexture(texture)) << "unit " << unit;
    }
    // t is absent because a step of the table destroyed it.
    for (pmTexture* texture : {u, v, w})
        pmTexture_Destroy(texture);
}
