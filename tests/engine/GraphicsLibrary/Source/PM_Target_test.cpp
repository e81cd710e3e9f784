// Render targets: creation checks, clears, nesting, textures unbound before they are
// rendered to, supersampled sizes, read-back limits and the DDS save; on GL the pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_Target.h"
#include "PM_TestSupport.h"
#include "PM_TextureTestSupport.h"

namespace
{
constexpr pmTextureFormat k_argb = 11;  // A8R8G8B8 render target
constexpr pmTextureFormat k_d24s8 = 21;
constexpr pmTextureFormat k_none = pmTextureFormat_None;

// Puts the same colour format in all four slots whatever the count, so a test that wants mixed
// formats writes the struct out itself. In the tests below, mode 4 doubles both sides of the
// target, while modes 1 and 2 multisample it.
pmTargetParameters Params(uint32_t width, uint32_t height, uint32_t count, pmTextureFormat colour,
                          pmTextureFormat depth, uint32_t mode = 0)
{
    pmTargetParameters p = {width, height, count, {colour, colour, colour, colour}, depth, mode, 0};
    return p;
}

// Runs on the null back end, which draws no pixels to compare but logs device calls as text.
// GoogleTest builds a new fixture object for each test, so each one gets its own control.
class PmTarget : public ::testing::Test
{
protected:
    pmTestControl m_control{pmBackEnd_Null, 640, 480};
};
}  // namespace

TEST_F(PmTarget, CreationRefusesWhatTheDeviceCannotDo)
{
    // Each row breaks one rule: five colour targets where the parameters have four slots, two
    // formats of unlike bit depth, and two colour targets in each of the multisampling modes 1 and
    // 2.
    const struct
    {
        pmTargetParameters params;
        const char* message;
    } cases[] = {
        {Params(64, 64, 5, k_argb, k_none), "more simultaneous color targets than is supported"},
        {{64, 64, 2, {k_argb, 12, k_none, k_none}, k_none, 0, 0}, "of differing bit depths"},
        {Params(64, 64, 2, k_argb, k_none, 1), "multiple color targets with multisampling enabled"},
        {Params(64, 64, 2, k_argb, k_none, 2), "multiple color targets with multisampling enabled"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row keeps the message of an earlier row from satisfying a later
        // one; rows 3 and 4 expect the same text.
        twLogCapture log;
        EXPECT_EQ(pmTarget_Create(&c.params, nullptr), nullptr) << c.message;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
    twLogCapture log;
    EXPECT_EQ(pmTarget_Create(nullptr, nullptr), nullptr);
    EXPECT_NE(log.Text().find("pmTarget_Create() has been passed a NULL targetParameters parameter. Returning NULL."),
              std::string::npos);
    // Two colour targets supersampled are fine.
    const pmTargetParameters ok = Params(64, 64, 2, k_argb, k_none, 4);
    pmTarget* target = pmTarget_Create(&ok, nullptr);
    ASSERT_NE(target, nullptr);
    // A count of exactly 1 also shows that the refused creations above left no live target behind.
    EXPECT_EQ(pmTarget_GetLiveCount(), 1);
    pmTarget_Destroy(target);
    EXPECT_EQ(pmTarget_GetLiveCount(), 0);
}

TEST_F(PmTarget, ANullRequestClearsEverythingToZeroAndFarDepth)
{
    const pmTargetParameters p = Params(64, 32, 1, k_argb, k_d24s8);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    pmTexture* colour = pmTarget_CreateMatchingColorTexture("colour", target, 0, 1);
    pmTexture* depth = pmTarget_CreateMatchingDepthStencilTexture("depth", target, 1);
    pmTarget_SetColorTexture(target, colour, 0);
    pmTarget_SetDepthStencilTexture(target, depth);
    // The log is emptied after the setup, so the count below covers just what the begin sends to
    // the device.
    pmNullDevice_ClearLog();
    pmTarget_Begin(target, nullptr);
    EXPECT_EQ(pmNullDevice_CountOf("Clear colour depth stencil 0x00000000 1 0"), 1) << pmNullDevice_GetLog();
    pmTarget_End(target);

    // Without depth, flags 128 clear colour alone; a depth format without stencil drops the stencil.
    const pmTargetParameters bare = Params(64, 32, 1, k_argb, k_none);
    pmTarget* colourOnly = pmTarget_Create(&bare, nullptr);
    pmTarget_SetColorTexture(colourOnly, colour, 0);
    // The clear colour is packed as ARGB: alpha 2.0 is clamped to FF, red 1.0 gives FF, green 0.5
    // * 255 = 127.5 is cut to 7F and blue gives 00, hence 0xFFFF7F00. Depth 0.25 and stencil 7 are
    // still passed along, though the target has no depth buffer for them.
    const pmTargetClear all = {128, 1.0f, 0.5f, 0.0f, 2.0f, 0.25f, 7};
    pmNullDevice_ClearLog();
    pmTarget_Begin(colourOnly, &all);
    EXPECT_EQ(pmNullDevice_CountOf("Clear colour 0xFFFF7F00 0.25 7"), 1) << pmNullDevice_GetLog();
    // Nothing left to clear: no clear at all.
    const pmTargetClear depthOnly = {0x06, 0, 0, 0, 0, 1.0f, 0};
    pmNullDevice_ClearLog();
    pmTarget_Clear(colourOnly, &depthOnly);
    EXPECT_EQ(pmNullDevice_CountOf("Clear"), 0);
    pmTarget_End(colourOnly);
    // A target that is not current is not cleared.
    twLogCapture log;
    pmTarget_Clear(colourOnly, &all);
    EXPECT_NE(log.Text().find("pmTarget_Clear() has been passed a target that is not current. Aborting function."),
              std::string::npos);
    pmTarget_Destroy(colourOnly);
    pmTarget_Destroy(target);
    // Both targets held a reference to this texture. With them destroyed, the count is back to the
    // one the test got at creation.
    EXPECT_EQ(pmTexture_GetReferenceCount(colour), 1);
    pmTexture_Destroy(colour);
    pmTexture_Destroy(depth);
}

TEST_F(PmTarget, EndingANestedTargetRestoresTheOuterOne)
{
    const pmTargetParameters p = Params(32, 32, 1, k_argb, k_none);
    pmTarget* a = pmTarget_Create(&p, nullptr);
    pmTarget* b = pmTarget_Create(&p, nullptr);
    pmTexture* ta = pmTarget_CreateMatchingColorTexture("a", a, 0, 1);
    pmTexture* tb = pmTarget_CreateMatchingColorTexture("b", b, 0, 1);
    pmTarget_SetColorTexture(a, ta, 0);
    pmTarget_SetColorTexture(b, tb, 0);
    // With flags of 0 the begin clears nothing, unlike a null request, which clears everything.
    const pmTargetClear none = {0, 0, 0, 0, 0, 1.0f, 0};
    EXPECT_EQ(pmTarget_GetCurrent(), nullptr);
    pmTarget_Begin(a, &none);
    pmTarget_Begin(b, &none);
    EXPECT_EQ(pmTarget_GetCurrent(), b);
    // Emptied between the begins and the end, so that the one SetRenderTarget counted below is the
    // outer target being bound again and not its first binding.
    pmNullDevice_ClearLog();
    pmTarget_End(b);
    EXPECT_EQ(pmTarget_GetCurrent(), a);
    const std::string rebind = std::string("SetRenderTarget 0 ") + pmTexture_GetName(ta);
    EXPECT_EQ(pmNullDevice_CountOf(rebind.c_str()), 1) << pmNullDevice_GetLog();
    // Textures cannot change while their target is current.
    twLogCapture log;
    // Passing null would detach the texture, but while the target is current even that is refused,
    // with a log message.
    pmTarget_SetColorTexture(a, nullptr, 0);
    EXPECT_NE(log.Text().find("pmTarget_SetColorTexture() can't be called when the target is active."),
              std::string::npos);
    // Targets end in the reverse order of their begins; after the outermost one, no target is
    // current.
    pmTarget_End(a);
    EXPECT_EQ(pmTarget_GetCurrent(), nullptr);
    pmTarget_Destroy(a);
    pmTarget_Destroy(b);
    pmTexture_Destroy(ta);
    pmTexture_Destroy(tb);
}

TEST_F(PmTarget, ASampledTextureIsUnboundBeforeItIsRenderedTo)
{
    const pmTargetParameters p = Params(16, 16, 1, k_argb, k_none);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    pmTexture* colour = pmTarget_CreateMatchingColorTexture("colour", target, 0, 1);
    pmTexture* other = pmTarget_CreateMatchingColorTexture("other", target, 0, 1);
    pmTarget_SetColorTexture(target, colour, 0);
    // The texture sits on two units, so stopping at the first match would leave unit 9 bound.
    // Sampling a texture while rendering into it gives undefined results, which is why the begin
    // has to clear both.
    pmTexture_BindToUnit(colour, 3);
    pmTexture_BindToUnit(colour, 9);
    pmTexture_BindToUnit(other, 4);
    ASSERT_NE(pmTexture_GetBoundOnUnit(3), 0u);
    pmTarget_Begin(target, nullptr);
    EXPECT_EQ(pmTexture_GetBoundOnUnit(3), 0u);
    EXPECT_EQ(pmTexture_GetBoundOnUnit(9), 0u);
    // The texture on unit 4 is not attached to the target, so the begin must leave it bound.
    EXPECT_NE(pmTexture_GetBoundOnUnit(4), 0u);
    pmTarget_End(target);
    // No begin removes this one, so the test unbinds it before the texture is destroyed.
    pmTexture_BindToUnit(nullptr, 4);
    pmTarget_Destroy(target);
    pmTexture_Destroy(colour);
    pmTexture_Destroy(other);
}

TEST_F(PmTarget, SupersampledTargetsTakeOnlyTexturesOfTheirRenderSize)
{
    // Mode 4 renders at twice the size on each side: 640x360 becomes 1280x720 for the viewport,
    // scissor and matching textures, while pmTarget_GetWidth keeps reporting the 640 asked for.
    const pmTargetParameters p = Params(640, 360, 1, k_argb, k_d24s8, 4);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    ASSERT_NE(target, nullptr);
    const pmViewportRect full = pmTarget_GetViewportRect(target);
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 720);
    EXPECT_EQ(pmTarget_GetScissorRect(target).width, 1280);
    EXPECT_EQ(pmTarget_GetWidth(target), 640u);
    pmTexture* matching = pmTarget_CreateMatchingColorTexture("big", target, 0, 1);
    EXPECT_EQ(pmTexture_GetWidth(matching), 1280u);
    EXPECT_EQ(pmTexture_GetHeight(matching), 720u);
    // One texture has the right format at the unscaled size, the other the right size in another
    // format, so each fails on one condition alone.
    pmTexture* small = pmTexture_Create2D("small", 640, 360, k_argb, 1);
    pmTexture* wrongFormat = pmTexture_Create2D("wrong", 1280, 720, 17, 1);
    twLogCapture log;
    pmTarget_SetColorTexture(target, small, 0);
    EXPECT_NE(log.Text().find("doesn't match the dimensions and format of the target. Treating texture as NULL."),
              std::string::npos);
    // A refused texture leaves the slot empty.
    EXPECT_EQ(pmTarget_GetColorTexture(target, 0), nullptr);
    pmTarget_SetColorTexture(target, wrongFormat, 0);
    EXPECT_EQ(pmTarget_GetColorTexture(target, 0), nullptr);
    pmTarget_SetColorTexture(target, matching, 0);
    // The getter adds a reference that the caller must give back. The 3 counted below are the
    // test's own, the target's and this one.
    pmTexture* attached = pmTarget_GetColorTexture(target, 0);
    EXPECT_EQ(attached, matching);
    EXPECT_EQ(pmTexture_GetReferenceCount(matching), 3);
    pmTexture_Destroy(attached);
    EXPECT_EQ(pmTarget_DoesTextureMatchColorTarget(target, 0, matching), 1);
    EXPECT_EQ(pmTarget_DoesTextureMatchColorTarget(target, 0, small), 0);
    // A viewport rectangle scales its size, not its corner; a scissor stays unscaled.
    const pmViewportRect rect = {10, 20, 100, 50, 0.0f, 1.0f};
    // The 100x50 asked for is doubled to 200x100, while x stays at 10.
    pmTarget_SetViewportRect(target, &rect);
    EXPECT_EQ(pmTarget_GetViewportRect(target).x, 10);
    EXPECT_EQ(pmTarget_GetViewportRect(target).width, 200);
    EXPECT_EQ(pmTarget_GetViewportRect(target).height, 100);
    const pmTargetScissorRect scissor = {5, 6, 7, 8};
    pmTarget_SetScissorRect(target, &scissor);
    EXPECT_EQ(pmTarget_GetScissorRect(target).width, 7);
    EXPECT_EQ(pmTarget_GetScissorRect(target).y, 6);
    // Index checks.
    pmTarget_SetColorTexture(target, matching, 4);
    EXPECT_NE(log.Text().find("out-of-range targetIndex parameter (4)"), std::string::npos);
    EXPECT_EQ(pmTarget_CreateMatchingColorTexture("x", target, 4, 1), nullptr);
    EXPECT_NE(log.Text().find("invalid color target index 4"), std::string::npos);
    pmTarget_Destroy(target);
    // Back to the test's own reference, so the refused call with index 4 did not take one either.
    EXPECT_EQ(pmTexture_GetReferenceCount(matching), 1);
    for (pmTexture* t : {matching, small, wrongFormat})
        pmTexture_Destroy(t);
}

TEST_F(PmTarget, ReadBackRefusesOddFormatsAndShortBuffers)
{
    // The buffer below is large enough for this target, which leaves the format as the reason for
    // the refusal.
    const pmTargetParameters p16 = Params(8, 8, 1, 12, k_none);
    pmTarget* target16 = pmTarget_Create(&p16, nullptr);
    pmTexture* t16 = pmTarget_CreateMatchingColorTexture("t16", target16, 0, 1);
    pmTarget_SetColorTexture(target16, t16, 0);
    // An 8x8 image of 4-byte pixels takes 256 bytes; the 16 extra ones and the 0xAB fill reveal
    // writes past the end or after a refusal.
    std::vector<uint8_t> buffer(8 * 8 * 4 + 16, 0xAB);
    twLogCapture log;
    EXPECT_EQ(pmTarget_GetPixels(target16, buffer.data(), buffer.size()), 0);
    EXPECT_NE(log.Text().find("pmTarget_GetPixels() - unsupported render target format. Only ARGB and XRGB formats are "
                              "supported at this time. Aborting function."),
              std::string::npos);

    const pmTargetParameters p = Params(8, 8, 1, k_argb, k_none);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    pmTexture* texture = pmTarget_CreateMatchingColorTexture("t", target, 0, 1);
    // Without a texture there is no surface to read.
    EXPECT_EQ(pmTarget_GetPixels(target, buffer.data(), buffer.size()), 0);
    EXPECT_NE(log.Text().find("failed calling pmTarget_GetTargetD3DSurface()"), std::string::npos);
    pmTarget_SetColorTexture(target, texture, 0);
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(pmTarget_GetPixelSize(target, &width, &height));
    EXPECT_EQ(width, 8u);
    // A buffer a pixel short is not written at all.
    EXPECT_EQ(pmTarget_GetPixels(target, buffer.data(), 8 * 8 * 4 - 4), 0);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(pmTarget_GetPixels(target, buffer.data(), 8 * 8 * 4), 1);
    // Byte 256 is the first one after the image, so a successful read must leave it alone.
    EXPECT_EQ(buffer[8 * 8 * 4], 0xAB);
    EXPECT_EQ(pmTarget_GetPixels(nullptr, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(pmTarget_GetPixels(target, nullptr, 0), 0);
    // The DDS save checks its arguments.
    EXPECT_EQ(pmTarget_SaveColorAsDDS(target, 0, ""), 0);
    EXPECT_NE(log.Text().find("pmTarget_SaveColorAsDDS() has been passed an invalid filename parameter."),
              std::string::npos);
    // The target was created with one colour target, so index 1 is already out of range.
    EXPECT_EQ(pmTarget_SaveColorAsDDS(target, 1, "x.dds"), 0);
    EXPECT_NE(log.Text().find("pmTarget_SaveColorAsDDS() has been passed an invalid targetIndex parameter."),
              std::string::npos);
    pmTarget_Destroy(target);
    pmTarget_Destroy(target16);
    pmTexture_Destroy(texture);
    pmTexture_Destroy(t16);
}

TEST_F(PmTarget, DeviceLossReleasesAndResetRebuildsSurfaces)
{
    // Mode 2 with a colour and a depth format gives the target two multisampled surfaces of its
    // own, without a texture being attached.
    const pmTargetParameters p = Params(32, 32, 1, k_argb, k_d24s8, 2);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    ASSERT_NE(target, nullptr);
    // The surfaces made at creation are dropped from the log here, so the 2 counted below, one for
    // colour and one for depth, come from the reset.
    pmNullDevice_ClearLog();
    ASSERT_GE(pmRenderControl_ResetDevice(m_control.Get()), 0);
    EXPECT_EQ(pmNullDevice_CountOf("CreateMultisampled 32x32 samples 4"), 2) << pmNullDevice_GetLog();
    pmTarget_Destroy(target);
}

// ---------------------------------------------------------------------------
// GL

namespace
{
// Rows are packed without padding, so in a 16-wide image pixel (7, 7) is element 7 * 16 + 7 = 119.
// The cast makes the multiplication run in size_t.
uint32_t PixelAt(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x, uint32_t y)
{
    return pixels[size_t(y) * width + x];
}
}  // namespace

TEST(PmTargetGL, ClearsNestAndReadBack)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    // The skip comes before the first target is made, so a machine without GL has nothing to
    // release.
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    const pmTargetParameters p = Params(16, 8, 1, k_argb, k_d24s8);
    pmTarget* a = pmTarget_Create(&p, nullptr);
    pmTarget* b = pmTarget_Create(&p, nullptr);
    pmTexture* ta = pmTarget_CreateMatchingColorTexture("a", a, 0, 1);
    pmTexture* tb = pmTarget_CreateMatchingColorTexture("b", b, 0, 1);
    pmTexture* depth = pmTarget_CreateMatchingDepthStencilTexture("depth", a, 1);
    pmTarget_SetColorTexture(a, ta, 0);
    pmTarget_SetDepthStencilTexture(a, depth);
    pmTarget_SetColorTexture(b, tb, 0);
    const pmTargetClear red = {128, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0};
    const pmTargetClear green = {0x08, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0};
    const pmTargetClear blue = {0x08, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f, 0};
    pmTarget_Begin(a, &red);
    // Target b begins and ends inside a, so what follows also shows that a's framebuffer is bound
    // again.
    pmTarget_Begin(b, &green);
    pmTarget_End(b);
    // Back in A: a clear of its left half lands in A only.
    const pmViewportRect left = {0, 0, 8, 8, 0.0f, 1.0f};
    // The clear is limited to the viewport: 8 of the 16 columns turn blue and the rest keep the
    // red of the begin.
    pmTarget_SetViewportRect(a, &left);
    pmTarget_Clear(a, &blue);
    pmTarget_End(a);
    std::vector<uint32_t> pixels(16 * 8);
    ASSERT_EQ(pmTarget_GetPixels(a, pixels.data(), pixels.size() * 4), 1);
    // Blue with alpha 0.5 reads back as 0x7F0000FF. The four samples are the outer corners of the
    // two halves and the columns on either side of their border, 7 and 8, so a shift by one column
    // would show.
    EXPECT_EQ(PixelAt(pixels, 16, 0, 0), 0x7F0000FFu);
    EXPECT_EQ(PixelAt(pixels, 16, 7, 7), 0x7F0000FFu);
    EXPECT_EQ(PixelAt(pixels, 16, 8, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(pixels, 16, 15, 7), 0xFFFF0000u);
    ASSERT_EQ(pmTarget_GetPixels(b, pixels.data(), pixels.size() * 4), 1);
    // Still green throughout, so the blue clear did not reach the inner target.
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFF00FF00u);
    EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    pmTarget_Destroy(a);
    pmTarget_Destroy(b);
    for (pmTexture* t : {ta, tb, depth})
        pmTexture_Destroy(t);
}

TEST(PmTargetGL, MultisampledTargetsResolveIntoTheirTexture)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    const pmTargetParameters p = Params(8, 8, 1, k_argb, k_d24s8, 1);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    pmTexture* colour = pmTarget_CreateMatchingColorTexture("colour", target, 0, 1);
    pmTarget_SetColorTexture(target, colour, 0);
    // One solid colour gives the samples of a pixel equal values, so the resolved pixel is exactly
    // yellow and needs no tolerance.
    const pmTargetClear yellow = {128, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0};
    pmTarget_Begin(target, &yellow);
    pmTarget_End(target);
    std::vector<uint32_t> pixels(64);
    ASSERT_EQ(pmTarget_GetPixels(target, pixels.data(), pixels.size() * 4), 1);
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFFFFFF00u);
    pmTarget_Destroy(target);
    pmTexture_Destroy(colour);
}

TEST(PmTargetGL, ATargetSavedAsDdsReadsBackEqual)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    pmTestFiles files;  // the working folder and the file system's root
    const pmTargetParameters p = Params(12, 6, 1, k_argb, k_none);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    pmTexture* colour = pmTarget_CreateMatchingColorTexture("colour", target, 0, 1);
    pmTarget_SetColorTexture(target, colour, 0);
    const pmTargetClear cyan = {128, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0};
    const pmTargetClear grey = {0x08, 0.5f, 0.5f, 0.5f, 0.25f, 1.0f, 0};
    pmTarget_Begin(target, &cyan);
    // The grey block covers columns 2 to 6 and rows 1 to 3. Being off centre both ways, it makes a
    // flipped or shifted image in the file differ from the pixels read back.
    const pmViewportRect corner = {2, 1, 5, 3, 0.0f, 1.0f};
    pmTarget_SetViewportRect(target, &corner);
    pmTarget_Clear(target, &grey);
    pmTarget_End(target);
    std::vector<uint32_t> pixels(12 * 6);
    ASSERT_EQ(pmTarget_GetPixels(target, pixels.data(), pixels.size() * 4), 1);
    // The test makes no shots/deep folder itself before saving.
    const std::string path = "shots/deep/target.dds";
    ASSERT_EQ(pmTarget_SaveColorAsDDS(target, 0, path.c_str()), 1);
    const std::string file = twReadFile(path);
    pmDdsImage image;
    ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, nullptr));
    EXPECT_EQ(image.width, 12u);
    EXPECT_EQ(image.height, 6u);
    EXPECT_EQ(image.format, uint32_t(pmD3DFormat_A8R8G8B8));
    // 12 * 6 * 4 = 288 bytes. This is an assertion that stops the test, because the comparison
    // below would otherwise run past the end of a shorter buffer.
    ASSERT_EQ(image.dataSize, pixels.size() * 4);
    EXPECT_EQ(std::memcmp(image.data, pixels.data(), image.dataSize), 0);
    // The file loads as a texture again.
    pmTexture* loaded = pmTexture_LoadFile(path.c_str());
    EXPECT_EQ(pmTexture_IsGood(loaded), 1);
    EXPECT_EQ(pmTexture_GetWidth(loaded), 12u);
    pmTexture_Destroy(loaded);
    pmTarget_Destroy(target);
    pmTexture_Destroy(colour);
}

// A copy of what a target holds while it is current: into a texture of its size, and stretched into
// a smaller one; the target stays current and keeps drawing into its own texture. No texture, no
// colour target or a bad index is refused.
TEST(PmTargetGL, ColourCopiesIntoTexturesOfAnySize)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    const pmTargetParameters p = Params(16, 8, 1, k_argb, k_none);
    const pmTargetParameters half = Params(8, 4, 1, k_argb, k_none);
    pmTarget* scene = pmTarget_Create(&p, nullptr);
    pmTarget* copy = pmTarget_Create(&p, nullptr);
    // Half the size on each side, so the copy into its texture has to shrink the image. The source
    // is one solid colour, so the way it is filtered does not affect the result.
    pmTarget* small = pmTarget_Create(&half, nullptr);
    pmTexture* sceneTexture = pmTarget_CreateMatchingColorTexture("scene", scene, 0, 1);
    pmTexture* copyTexture = pmTarget_CreateMatchingColorTexture("copy", copy, 0, 1);
    pmTexture* smallTexture = pmTarget_CreateMatchingColorTexture("small", small, 0, 1);
    pmTarget_SetColorTexture(scene, sceneTexture, 0);
    const pmTargetClear red = {128, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0};
    const pmTargetClear blue = {0x08, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0};
    pmTarget_Begin(scene, &red);
    EXPECT_TRUE(pmTarget_CopyColorToTexture(scene, 0, copyTexture));
    EXPECT_TRUE(pmTarget_CopyColorToTexture(scene, 0, smallTexture));
    EXPECT_FALSE(pmTarget_CopyColorToTexture(scene, 0, nullptr));
    // Index 1 is a valid slot that this target does not use, while 4 lies beyond the four slots;
    // both are refused.
    EXPECT_FALSE(pmTarget_CopyColorToTexture(scene, 1, copyTexture)) << "no colour target 1";
    EXPECT_FALSE(pmTarget_CopyColorToTexture(scene, 4, copyTexture));
    // Copying must leave the scene bound, or the blue clear that follows would be refused or land
    // elsewhere.
    EXPECT_EQ(pmTarget_GetCurrent(), scene);
    pmTarget_Clear(scene, &blue);
    pmTarget_End(scene);
    // The copies keep the red of the moment; the scene went on to blue.
    pmTarget_SetColorTexture(copy, copyTexture, 0);
    pmTarget_SetColorTexture(small, smallTexture, 0);
    std::vector<uint32_t> pixels(16 * 8);
    ASSERT_EQ(pmTarget_GetPixels(copy, pixels.data(), pixels.size() * 4), 1);
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFFFF0000u);
    std::vector<uint32_t> smallPixels(8 * 4);
    ASSERT_EQ(pmTarget_GetPixels(small, smallPixels.data(), smallPixels.size() * 4), 1);
    for (uint32_t pixel : smallPixels)
        ASSERT_EQ(pixel, 0xFFFF0000u);
    ASSERT_EQ(pmTarget_GetPixels(scene, pixels.data(), pixels.size() * 4), 1);
    EXPECT_EQ(PixelAt(pixels, 16, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    for (pmTarget* t : {scene, copy, small})
        pmTarget_Destroy(t);
    for (pmTexture* t : {sceneTexture, copyTexture, smallTexture})
        pmTexture_Destroy(t);
}

// A target keeps its framebuffer's attachments between begins and sets again only those that
// changed: a texture swapped in, swapped back, and a texture made under the name of a deleted one
// each take the next begin's clear; the texture swapped out keeps what it had.
TEST(PmTargetGL, EachBeginDrawsIntoTheTexturesSetSinceTheLast)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    const pmTargetParameters p = Params(8, 4, 2, k_argb, k_d24s8);
    pmTarget* target = pmTarget_Create(&p, nullptr);
    pmTexture* a = pmTarget_CreateMatchingColorTexture("a", target, 0, 1);
    pmTexture* b = pmTarget_CreateMatchingColorTexture("b", target, 0, 1);
    pmTexture* second = pmTarget_CreateMatchingColorTexture("second", target, 1, 1);
    pmTexture* depth = pmTarget_CreateMatchingDepthStencilTexture("depth", target, 1);
    pmTarget_SetDepthStencilTexture(target, depth);
    std::vector<uint32_t> pixels(8 * 4);
    // Both textures are set before the begin, since a current target refuses changes. The target
    // is not emptied afterwards, so the next call starts from the attachments this one left.
    const auto clearInto = [&](pmTexture* colour0, pmTexture* colour1, float red) {
        pmTarget_SetColorTexture(target, colour0, 0);
        pmTarget_SetColorTexture(target, colour1, 1);
        const pmTargetClear clear = {128, red, 0.0f, 0.0f, 1.0f, 1.0f, 0};
        pmTarget_Begin(target, &clear);
        pmTarget_End(target);
    };
    // Reads a texture through a temporary target, leaving the attachments of the target under test
    // as they are. Pixels are ARGB, so 0xFF800000 >> 16 & 0xFF gives 0x80. A failed read returns
    // 0x100, which no colour byte can equal, so it cannot pass for a result.
    const auto redOf = [&](pmTexture* texture) {
        pmTarget* reader = pmTarget_Create(&p, nullptr);
        pmTarget_SetColorTexture(reader, texture, 0);
        const bool read = pmTarget_GetPixels(reader, pixels.data(), pixels.size() * 4) == 1;
        pmTarget_Destroy(reader);
        return read ? (pixels[0] >> 16) & 0xFFu : 0x100u;
    };
    clearInto(a, second, 1.0f);
    EXPECT_EQ(redOf(a), 0xFFu);
    EXPECT_EQ(redOf(second), 0xFFu);
    // Slot 0 changes while slot 1 stays, so this begin has to clear a new attachment and an
    // unchanged one alike.
    clearInto(b, second, 0.5f);
    EXPECT_EQ(redOf(a), 0xFFu) << "a was swapped out";
    // 0.5 * 255 = 127.5 may end up as 0x7F or 0x80 depending on rounding, hence the tolerance of
    // 1.
    EXPECT_NEAR(int(redOf(b)), 0x80, 1);
    EXPECT_NEAR(int(redOf(second)), 0x80, 1);
    // Going back to a must attach it again: if b were still in place, a would keep its 0xFF and b
    // would turn 0.
    clearInto(a, second, 0.0f);
    EXPECT_EQ(redOf(a), 0x00u);
    EXPECT_NEAR(int(redOf(b)), 0x80, 1);
    // A texture made after one is deleted (a driver may give it the deleted one's name; a new
    // texture reads 0).
    pmTexture_Destroy(a);
    pmTexture* again = pmTarget_CreateMatchingColorTexture("again", target, 0, 1);
    // Full red differs both from the 0 a new texture reads and from the 0 last cleared into the
    // second one, so a stale attachment would show in either check.
    clearInto(again, second, 1.0f);
    EXPECT_EQ(redOf(again), 0xFFu);
    EXPECT_EQ(redOf(second), 0xFFu);
    EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    pmTarget_Destroy(target);
    // The first texture is missing from this list because the test gave up its reference to it
    // above.
    for (pmTexture* t : {b, second, depth, again})
        pmTexture_Destroy(t);
}
