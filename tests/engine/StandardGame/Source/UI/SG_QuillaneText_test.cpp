// Text drawing: what a text field shows (masking, backslashes, caret and scroll), a field without
// a font resource, and static text whose records continue at the pen (glyph shapes on GL).
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "SG_QuillaneTestFixture.h"

#include <gtest/gtest.h>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"

#include <stb_image_write.h>
#include "Scripting/PDR_ScriptObject.h"
#include "TW_TestSupport.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"

namespace sgQuillaneTextTest
{
using SgQuillaneText = sgQuillaneTest::UIHostNull;

TEST_F(SgQuillaneText, FieldsShowMaskedOrEscapedTextWithAClampedCaret)
{
    pdrOperand holder;
    ASSERT_TRUE(pdrScriptObject::CreateInHeap(sgQuillane::Core::GetInstance()->GetScriptHeap(), holder));
    // Borrowed from holder, which therefore stays in scope for the whole table.
    pdrScriptObject* object = holder.GetScriptObject();
    struct Property
    {
        const char* name;
        pdrOperand value;
    };
    // Each row pairs the field's own flag with script properties, and a password property
    // overrules the flag both ways. Masking works per byte, so one e acute gives two stars, while
    // the caret counts characters: 3 on two e acutes, four bytes, is clamped to 2.
    const struct
    {
        const char* name;
        const char* text;
        uint8_t passwordFlag;
        std::vector<Property> properties;
        const char* display;
        bool caretActive;
        // The scroll is limited twice: it does not pass the caret (3 with the caret at 2 becomes
        // 2) and stays on the last character at most (9 on four characters becomes 3).
        uint32_t caret, scroll;
    } cases[] = {
        {"a password field", "abc", 1, {}, "***", false, 0, 0},
        {"password 0 shows the letters", "abc", 1, {{"password", pdrOperand(int32_t(0))}}, "abc", false, 0, 0},
        {"password 1 masks a plain field", "\xC3\xA9", 0, {{"password", pdrOperand(int32_t(1))}}, "**", false, 0, 0},
        {"a backslash is doubled", "a\\b", 0, {}, "a\\\\b", false, 0, 0},
        {"caret 10 on 4 characters", "abcd", 0,
         {{"CaretActive", pdrOperand(true)}, {"CaretPosition", pdrOperand(int32_t(10))}}, "abcd", true, 4, 0},
        {"scroll 3 with the caret at 2", "abcd", 0,
         {{"CaretActive", pdrOperand(true)}, {"CaretPosition", pdrOperand(int32_t(2))},
          {"ScrollPosition", pdrOperand(int32_t(3))}},
         "abcd", true, 2, 2},
        {"scroll past the text", "abcd", 0,
         {{"CaretActive", pdrOperand(true)}, {"CaretPosition", pdrOperand(int32_t(4))},
          {"ScrollPosition", pdrOperand(int32_t(9))}},
         "abcd", true, 4, 3},
        {"without CaretActive nothing is read", "abcd", 0,
         {{"CaretActive", pdrOperand(false)}, {"CaretPosition", pdrOperand(int32_t(2))},
          {"ScrollPosition", pdrOperand(int32_t(1))}},
         "abcd", false, 0, 0},
        {"characters, not bytes", "\xC3\xA9\xC3\xA9", 0,
         {{"CaretActive", pdrOperand(true)}, {"CaretPosition", pdrOperand(int32_t(3))}}, "\xC3\xA9\xC3\xA9", true, 2,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The object is reused, so properties left from the previous row would otherwise change
        // this one.
        object->Clear();
        for (const Property& property : c.properties)
            object->SetProperty(property.name, property.value);
        qlnDynamicText field;
        field.m_password = c.passwordFlag;
        sgQuillane::FieldText shown;
        sgQuillane::PrepareFieldText(&field, c.text, object, shown);
        EXPECT_EQ(shown.display, c.display);
        EXPECT_EQ(shown.caretActive, c.caretActive);
        EXPECT_EQ(shown.caret, c.caret);
        EXPECT_EQ(shown.scroll, c.scroll);
    }
}

// A field without a font resource is reported with its text and skipped (it stopped the program);
// drawn again, it is not reported again.
TEST_F(SgQuillaneText, AFieldWithoutAFontIsReportedOnceAndSkipped)
{
    // Forgets what earlier tests have reported; a message already given once would not appear
    // again here.
    crLog_ResetFirstReports();
    qlnDynamicText field;
    twLogCapture log;
    for (int frame = 0; frame < 2; ++frame)
    {
        // Starts the buffer afresh for each frame, which then needs its header again before the
        // command.
        m_buffer.Reset();
        Header();
        const qlnDynamicTextCommand command = {&field, "hello there", nullptr};
        Command(qlnRenderCommand_DynamicText, command);
        Draw();
        // A skipped field still has its command read to the end, so commands behind it would stay
        // in step.
        EXPECT_EQ(m_buffer.GetUnread(), 0u);
    }
    // The count has run since SetUp, so zero covers both frames.
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    EXPECT_EQ(twCountOf(log.Text(), "Font not found. The message that was trying to display was: 'hello there'."), 1)
        << log.Text();
}

// A field whose font is not loaded is not drawn; the font is named once however many fields and
// frames use it.
TEST_F(SgQuillaneText, AFontThatIsNotLoadedIsNamedOnce)
{
    crLog_ResetFirstReports();
    qlnAnimation movie;
    qlnFont* font = new qlnFont();
    // A name under which no font has been loaded, so the resource is found but cannot be drawn
    // with.
    font->m_name = crString("NotLoaded22");
    movie.m_resources[1] = font;
    qlnDynamicText first;
    qlnDynamicText second;
    for (qlnDynamicText* field : {&first, &second})
    {
        // The id is set before Link, which is given the movie whose resource 1 is the font.
        field->m_fontId = 1;
        field->Link(&movie);
    }
    twLogCapture log;
    // Three frames with two fields make six attempts to draw, against one expected log line.
    for (int frame = 0; frame < 3; ++frame)
    {
        m_buffer.Reset();
        Header();
        const qlnDynamicTextCommand a = {&first, "one", nullptr};
        const qlnDynamicTextCommand b = {&second, "two", nullptr};
        Command(qlnRenderCommand_DynamicText, a);
        Command(qlnRenderCommand_DynamicText, b);
        Draw();
    }
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    EXPECT_EQ(twCountOf(log.Text(), "Font <NotLoaded22> is not loaded"), 1) << log.Text();
}

// Static text drawn with the movie's glyph shapes: a record without x continues where the pen
// stopped. Two glyphs of the first record from x 10 (advances 20), one of the second at x 50.
TEST(SgQuillaneTextGL, AStaticRecordWithoutXContinuesAtThePen)
{
    constexpr uint32_t kSize = 96;
    gfxTestGLDevice gl(kSize, 54);
    // Skips before the hook is set and the core created, so nothing is left to undo.
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    sgQuillane::Core::CreateInstance();
    {
        // The inner scope ends the movie and the text before the core and the GL device are
        // destroyed below.
        qlnAnimation movie;
        qlnFont* font = new qlnFont();
        // No engine font goes by this name, so the text is drawn with the movie's glyph shapes.
        font->m_name = crString("no such engine font");
        font->m_glyphCodes = {'A'};
        qlnRasterisedShape* square = new qlnRasterisedShape();
        // The edges refer to these by index: 0 is no colour, 1 is opaque white, and the run's own
        // colour shows in the result.
        square->m_colours = {0, 0xFFFFFFFFu};
        // Glyph outlines have their fill on the other side: they are drawn with the sides swapped.
        square->m_edges = {{0, 0, 0, 1, 0, 0, 0, 0x01, 0}, {1, 0, 1, 1, 0, 0, 0, 0x10, 0}};
        square->UpdateBounds();
        font->m_glyphShapes = {square};
        movie.m_resources[1] = font;
        qlnStaticText text;
        qlnStaticText::Run first;
        first.m_fontId = 1;
        first.m_colour = 0xFF0000FFu;
        // Only this record sets the pen's x. It starts at 10 and two advances of 20 take it over
        // 30 to 50.
        first.m_hasX = first.m_hasY = 1;
        first.m_x = 10.0f;
        first.m_y = 10.0f;
        first.m_height = 10.0f;
        first.m_glyphs = {{0, 20.0f}, {0, 20.0f}};
        // The copy keeps m_x at 10, but with m_hasX at 0 that value must be ignored and the pen
        // stays at 50. m_hasY remains 1, so y moves to 30.
        qlnStaticText::Run second = first;
        second.m_hasX = 0;
        second.m_y = 30.0f;
        second.m_colour = 0x00FF00FFu;
        second.m_glyphs = {{0, 20.0f}};
        text.m_runs = {first, second};
        text.Link(&movie);
        font->Link(&movie);

        std::vector<uint8_t> frame(size_t(kSize) * 54 * 4);
        gl.Device()->BeginScene();
        // DrawStaticText is called directly instead of through a command buffer, so the test sets
        // the shader itself and takes it off afterwards.
        pmImmediate2D_SetShader(sgQuillane::Core::GetInstance()->GetDefaultShader());
        sgQuillane::DrawStaticText(&text, qlnRenderParameters(1.0f));
        pmImmediate2D_SetShader(nullptr);
        // Read while the scene is still open, before EndScene.
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSize, 54, frame.data()));
        gl.Device()->EndScene(1);
        // Written for looking at only; the checks below use the pixels in memory.
        stbi_write_png((twBinaryDir() + "/test-work/uihost_statictext.png").c_str(), int(kSize), 54, 4, frame.data(),
                       int(kSize) * 4);
        const auto pixel = [&](uint32_t x, uint32_t y) {
            const uint8_t* p = &frame[(size_t(y) * kSize + x) * 4];
            return std::vector<uint8_t>{p[0], p[1], p[2]};
        };
        const std::vector<uint8_t> red = {255, 0, 0}, green = {0, 255, 0};
        // The unit square at height 10 covers ten pixels, so 15, 35 and 55 are the middles of
        // squares starting at 10, 30 and 50.
        EXPECT_EQ(pixel(15, 15), red);
        EXPECT_EQ(pixel(35, 15), red);
        // The first record has two glyphs, so no red may appear at the third place.
        EXPECT_NE(pixel(55, 15), red);
        EXPECT_EQ(pixel(55, 35), green);
        // Green here would mean that the second record had started at its copied x of 10.
        EXPECT_NE(pixel(15, 35), green);
    }
    // The core goes while the GL device still exists.
    sgQuillane::Core::DestroyInstance();
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
}  // namespace sgQuillaneTextTest
