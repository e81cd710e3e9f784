// The green screen's renderer on the OpenGL device (EGL surfaceless, llvmpipe): the test menu of
// data/greenscreen read through the object factory and driven by scripted input through the
// green-screen core; the layout and scrolling, the widget colours and the slider marker probed
// in the read-back frame (written as PNG for people); the texts caught at the text sink.
#include "StandardGame/UI/SG_GreenScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "GFX_TestDevice.h"
#include "GreenScreen/FW_GreenScreenItems.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "UTL_XmlElement.h"

namespace
{
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 360;

struct GreenScreenText
{
    std::string text;
    float x, y, height;
};
std::vector<GreenScreenText> g_greenScreenTexts;

void CatchGreenScreenText(const char* text, float x, float y, float height)
{
    g_greenScreenTexts.push_back({text, x, y, height});
}

std::string ReadSourceFile(const std::string& relative)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    std::ifstream file(std::string(root != nullptr ? root : ".") + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A fixed list of options.
class FixedOptions : public fwGreenScreenListSource
{
public:
    void Report(fwGreenScreenMenu&, uint32_t) override {}
    void Select(fwGreenScreenMenu&, uint32_t) override {}
    uint32_t GetCount() override { return 3; }
    crString GetItemText(uint32_t index) override { return crString(index == 0 ? "one" : index == 1 ? "two" : "three"); }
};

struct Rgb
{
    int r, g, b;
};

class SgGreenScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GFX_SKIP_WITHOUT_GL(m_gl);
        for (int i = 0; i < 3; ++i)
            m_gl.viewport.clearColour[i] = 0.0f;
        m_gl.viewport.clearColour[3] = 1.0f;
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        fwGreenScreen_RegisterTypes(m_factory);
        sgGreenScreen_RegisterType(m_factory);
        AddWidgetTextures();
        m_font = {};
        m_font.metrics.values[0] = 22.0f;
        m_font.settings.yScale = 1.0f;
        g_greenScreenTexts.clear();
        sgGreenScreen_SetTextSink(&CatchGreenScreenText);
        sgGreenScreen::InitialiseRenderer(&m_font);
    }
    void TearDown() override
    {
        sgGreenScreen::ReleaseRenderer();
        sgGreenScreen_SetTextSink(nullptr);
        m_screen.reset();
        sgGreenScreen_UnregisterType(m_factory);
        fwGreenScreen_UnregisterTypes(m_factory);
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        for (pmTexture* texture : m_widgetTextures)
            if (texture != nullptr)
                pmTexture_Destroy(texture);
        m_widgetTextures.clear();
    }

    // White widget images under the renderer's names.
    virtual void AddWidgetTextures()
    {
        for (const char* name : {"btnback", "slider", "slidermv", "arrow"})
            m_widgetTextures.push_back(pmTextureDefaults_AddDefault(name, 0xffffffffu));
    }
    std::vector<pmTexture*> m_widgetTextures;  // made by the test; destroyed at its end
    FixedOptions m_listOptions;

    void BuildTestMenu()
    {
        const std::string text = ReadSourceFile("data/greenscreen/testmenu.xml");
        ASSERT_FALSE(text.empty());
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(text.c_str()));
        ASSERT_NE(document, nullptr);
        utlObject* object = m_factory.CreateFromElement(document->GetFirstChild());
        document->Destroy();
        delete document;
        ASSERT_NE(object, nullptr);
        ASSERT_NE(dynamic_cast<sgGreenScreen*>(object), nullptr);
        m_screen.reset(static_cast<sgGreenScreen*>(object));
    }

    // One frame: render, read back, then the inputs for the next frame.
    void Frame(std::initializer_list<fwGreenScreenInput> inputs = {})
    {
        m_gl.Device()->BeginScene();
        m_screen->Render();
        m_frame.assign(kScreenWidth * kScreenHeight * 4, 0);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kScreenWidth, kScreenHeight, m_frame.data()));
        m_gl.Device()->EndScene(1);
        for (fwGreenScreenInput input : inputs)
            m_screen->HandleInput(input);
    }
    Rgb Pixel(float x, float y) const
    {
        const uint8_t* p = &m_frame[(uint32_t(y) * kScreenWidth + uint32_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    void ExpectColour(float x, float y, uint32_t rgba, const char* what) const
    {
        const Rgb got = Pixel(x, y);
        const Rgb want = {int(rgba >> 24), int((rgba >> 16) & 0xff), int((rgba >> 8) & 0xff)};
        EXPECT_NEAR(got.r, want.r, 3) << what << " at " << x << ", " << y;
        EXPECT_NEAR(got.g, want.g, 3) << what << " at " << x << ", " << y;
        EXPECT_NEAR(got.b, want.b, 3) << what << " at " << x << ", " << y;
    }
    // The frame as PNG (and TGA) in the build's test folder, for people to look at.
    void WritePicture(const char* stem) const
    {
        const char* binary = std::getenv("TW_BINARY_DIR");
        const std::string folder = binary != nullptr ? std::string(binary) + "/test-work" : std::string(".");
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(pmScreenshot_WriteFiles((folder + "/" + stem).c_str(), m_frame.data(), kScreenWidth, kScreenHeight));
    }

    gfxTestGLDevice m_gl{kScreenWidth, kScreenHeight};
    utlObjectFactory_Base m_factory;
    std::unique_ptr<sgGreenScreen> m_screen;
    pmFont m_font;
    std::vector<uint8_t> m_frame;
};
}  // namespace

// The long page: the first selections leave it still, a middle one keeps its bottom at 4/9 of
// the height, the end brings the last element's bottom to 8/9; the selected panel is green and
// the others orange wherever they are drawn.
TEST_F(SgGreenScreen, LongMenuScrollsToKeepTheSelectionInView)
{
    BuildTestMenu();
    const float H = float(kScreenHeight);
    const struct
    {
        int downs;       // selection index
        float scroll;    // expected translation
    } cases[] = {
        {0, 0.0f},
        {2, 0.0f},                                 // bottom 149, below 4/9 H = 160
        {5, 50.0f + 6 * 33.0f - H * 4.0f / 9.0f},  // bottom 248 held at 160
        {6, 50.0f + 7 * 33.0f - H * 4.0f / 9.0f},
        {7, 50.0f + 12 * 33.0f - H * 8.0f / 9.0f},   // past the last half screen: the end
        {11, 50.0f + 12 * 33.0f - H * 8.0f / 9.0f},  // the last at 320
    };
    int selected = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.downs);
        while (selected < c.downs)
        {
            Frame({fwGreenScreenInput_Down});
            ++selected;
        }
        // The scroll follows the previous frame's layout: two frames settle it.
        Frame();
        Frame();
        EXPECT_FLOAT_EQ(sgGreenScreen_GetContentBottom(), 50.0f + 12 * 33.0f);
        EXPECT_FLOAT_EQ(sgGreenScreen_GetSelectedBottom(), 50.0f + float(selected + 1) * 33.0f);
        EXPECT_NEAR(sgGreenScreen_GetScroll(), c.scroll, 1e-3f);
        const float selectedTop = 50.0f + float(selected) * 33.0f - c.scroll;
        ExpectColour(240.0f, selectedTop + 15.0f, sgGreenScreen_SelectedColour, "selected button");
        if (selected > 0 && selectedTop - 33.0f > 0.0f)
            ExpectColour(240.0f, selectedTop - 33.0f + 15.0f, sgGreenScreen_UnselectedColour, "button above");
        // Left of the panels and between them the clear colour stays.
        const Rgb outside = Pixel(20.0f, selectedTop + 15.0f);
        EXPECT_LT(outside.r + outside.g + outside.b, 30);
        const Rgb gap = Pixel(240.0f, selectedTop + 31.5f);
        EXPECT_LT(gap.r + gap.g + gap.b, 30);
    }
    WritePicture("greenscreen_long_menu");
    // Every button's label went to the font at its panel: x + 6, y + 1.5 + 18, 18 pixels high.
    ASSERT_GE(g_greenScreenTexts.size(), 12u);
    const GreenScreenText& first = g_greenScreenTexts[g_greenScreenTexts.size() - 12];
    EXPECT_EQ(first.text, "Flight");
    EXPECT_FLOAT_EQ(first.x, 56.0f);
    EXPECT_FLOAT_EQ(first.y, 50.0f + 1.5f + 18.0f);
    EXPECT_FLOAT_EQ(first.height, 18.0f);
}

// The short page never scrolls, whatever is selected; its slider puts the marker at
// x + 28 .. x + 58 at 0 and x + 141 .. x + 171 at 1, arrows white, the track in the panel colours.
TEST_F(SgGreenScreen, ShortMenuAndSliderMarker)
{
    BuildTestMenu();
    fwMetaValues::GetInstance()->SetMetaValue("gsSpeed", "0");
    Frame({fwGreenScreenInput_Activate});  // the first button pushes the short page
    const struct
    {
        const char* name;
        std::vector<fwGreenScreenInput> inputs;
        float markerLeft;
    } cases[] = {
        {"at 0", {}, 28.0f},
        {"at 1", {fwGreenScreenInput_Right, fwGreenScreenInput_Right, fwGreenScreenInput_Right,
                  fwGreenScreenInput_Right}, 141.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (fwGreenScreenInput input : c.inputs)
            Frame({input});
        Frame();
        Frame();
        EXPECT_EQ(sgGreenScreen_GetScroll(), 0.0f);
        EXPECT_FLOAT_EQ(sgGreenScreen_GetContentBottom(), 50.0f + 3 * 33.0f);
        const float x = 50.0f, y = 50.0f;
        ExpectColour(x + c.markerLeft + 2.0f, y + 15.0f, 0xffffffffu, "marker left edge");
        ExpectColour(x + c.markerLeft + 28.0f, y + 15.0f, 0xffffffffu, "marker right edge");
        // The track beside the marker (the arrows take the ends).
        ExpectColour(x + (c.markerLeft < 100.0f ? c.markerLeft + 33.0f : c.markerLeft - 3.0f), y + 15.0f,
                     sgGreenScreen_SelectedColour, "track beside the marker");
        ExpectColour(x + 10.0f, y + 15.0f, 0xffffffffu, "left arrow");
        ExpectColour(x + 190.0f, y + 15.0f, 0xffffffffu, "right arrow");
        ExpectColour(x + 190.0f, y + 33.0f + 15.0f, sgGreenScreen_UnselectedColour, "button below");
        WritePicture(c.markerLeft < 100.0f ? "greenscreen_slider_0" : "greenscreen_slider_1");
    }
    // Going down to the last element keeps the short page still.
    Frame({fwGreenScreenInput_Down});
    Frame({fwGreenScreenInput_Down});
    Frame();
    Frame();
    EXPECT_EQ(sgGreenScreen_GetScroll(), 0.0f);
    EXPECT_FLOAT_EQ(sgGreenScreen_GetSelectedBottom(), 50.0f + 3 * 33.0f);
}

// A list: closed, only its heading (grey, 33 high); open, the heading light grey and 19.8 high,
// its options below it moved right by 50, the current one green.
TEST_F(SgGreenScreen, ListHeadingAndOptions)
{
    m_screen = std::make_unique<sgGreenScreen>();
    fwGreenScreenMenu* menu = new fwGreenScreenMenu(crString("Lists"));
    menu->AddItem(new fwGreenScreenButton(crString("Top"), nullptr));
    menu->AddItem(new fwGreenScreenList(crString("Planes"), &m_listOptions));  // a list borrows its source
    m_screen->AddMenu(menu);
    m_screen->PushMenu(crString("Lists"));

    Frame();
    EXPECT_FLOAT_EQ(sgGreenScreen_GetContentBottom(), 50.0f + 33.0f + 33.0f);
    ExpectColour(240.0f, 50.0f + 33.0f + 15.0f, sgGreenScreen_LabelColour, "closed heading");
    ExpectColour(240.0f, 50.0f + 15.0f, sgGreenScreen_SelectedColour, "selected button");

    Frame({fwGreenScreenInput_Down});
    Frame();
    const float head = 50.0f + 33.0f;
    EXPECT_FLOAT_EQ(sgGreenScreen_GetContentBottom(), head + 19.8f + 3 * 33.0f);
    EXPECT_FLOAT_EQ(sgGreenScreen_GetSelectedBottom(), head + 19.8f + 33.0f);
    ExpectColour(100.0f, head + 9.0f, sgGreenScreen_FlaggedLabelColour, "open heading");
    ExpectColour(200.0f, head + 5.0f, 0x000000ffu, "right of the small heading");
    ExpectColour(290.0f, head + 19.8f + 15.0f, sgGreenScreen_SelectedColour, "current option");
    ExpectColour(290.0f, head + 19.8f + 33.0f + 15.0f, sgGreenScreen_UnselectedColour, "other option");
    ExpectColour(75.0f, head + 19.8f + 15.0f, 0x000000ffu, "left of the options");
    ExpectColour(240.0f, 50.0f + 15.0f, sgGreenScreen_UnselectedColour, "button now unselected");
    WritePicture("greenscreen_list");
}

// The message: lines ending in a newline at x 350, the last without one at 280, 0.8 h apart
// from y 40; a line over 1015 characters is cut there; the message does not scroll.
TEST_F(SgGreenScreen, MessageLines)
{
    const struct
    {
        const char* name;
        std::string message;
        std::vector<std::pair<std::string, float>> lines;  // text, x
    } cases[] = {
        {"two lines", "first\nsecond", {{"first", 350.0f}, {"second", 280.0f}}},
        {"all ended", "a\nb\n", {{"a", 350.0f}, {"b", 350.0f}}},
        {"long line", std::string(1500, 'x') + "\nend", {{std::string(1015, 'x'), 350.0f}, {"end", 280.0f}}},
        {"empty", "", {}},
    };
    const float h = 22.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_greenScreenTexts.clear();
        m_gl.Device()->BeginScene();
        sgGreenScreen_DrawMessage(crString(c.message.c_str()));
        m_gl.Device()->EndScene(1);
        ASSERT_EQ(g_greenScreenTexts.size(), c.lines.size());
        for (size_t k = 0; k < c.lines.size(); ++k)
        {
            EXPECT_EQ(g_greenScreenTexts[k].text, c.lines[k].first);
            EXPECT_EQ(g_greenScreenTexts[k].x, c.lines[k].second);
            EXPECT_FLOAT_EQ(g_greenScreenTexts[k].y, 40.0f + 0.8f * h * float(k));
            EXPECT_FLOAT_EQ(g_greenScreenTexts[k].height, 0.8f * h);
        }
    }
}

// Released, the core has no drawers: nothing advances and nothing is drawn.
TEST_F(SgGreenScreen, ReleasedRendererDrawsNothing)
{
    BuildTestMenu();
    sgGreenScreen::ReleaseRenderer();
    pmDrawStats_Reset();
    Frame();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    EXPECT_TRUE(g_greenScreenTexts.empty());
    const Rgb corner = Pixel(240.0f, 65.0f);
    EXPECT_LT(corner.r + corner.g + corner.b, 30);
    sgGreenScreen::InitialiseRenderer(&m_font);
}

// The data's own widget images: the texture pack built from data/texpacks/images/greenscreen*.
namespace
{
std::vector<uint8_t> ReadBinary(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class SgGreenScreenPack : public SgGreenScreen
{
protected:
    void AddWidgetTextures() override
    {
        const char* binary = std::getenv("TW_BINARY_DIR");
        ASSERT_NE(binary, nullptr);
        const std::string chunk = std::string(binary) + "/data/stage/texpacks/images/greenscreen.texpack.w32.chunk";
        m_header = ReadBinary(chunk);
        m_images = ReadBinary(chunk + ".vram");
        ASSERT_FALSE(m_header.empty()) << "build the data (tw_data) first: " << chunk;
        ASSERT_FALSE(m_images.empty());
        if (!pmTexturePack_IsStarted())
        {
            pmTexturePack_Startup(4, 16);
            m_startedPacks = true;
        }
        m_pack = pmTexturePack_CreateFromMemorySized(m_header.data(), uint32_t(m_header.size()), m_images.data(),
                                                     uint32_t(m_images.size()));
        ASSERT_NE(m_pack, nullptr);
        EXPECT_EQ(pmTexturePack_GetTextureCount(m_pack), 5);
    }
    void TearDown() override
    {
        SgGreenScreen::TearDown();
        if (m_pack != nullptr)
            pmTexturePack_Destroy(m_pack);
        if (m_startedPacks)
            pmTexturePack_Shutdown();
    }

    std::vector<uint8_t> m_header;
    std::vector<uint8_t> m_images;
    pmTexturePack* m_pack = nullptr;
    bool m_startedPacks = false;
};
}  // namespace

// With the pack's images: the five names resolve, the panels keep the table's colours in their
// white upper part, the slider's arrows show on the track's ends and their corners stay clear.
TEST_F(SgGreenScreenPack, DataImagesDrawTheWidgets)
{
    for (const char* name : {"btnback", "slider", "slidermv", "arrow", "cursorarrow"})
    {
        pmTexture* texture = pmTextureDictionary_Find(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_TRUE(pmTexture_IsGood(texture)) << name;
    }
    BuildTestMenu();
    Frame({fwGreenScreenInput_Down});
    Frame();
    ExpectColour(240.0f, 50.0f + 33.0f + 10.0f, sgGreenScreen_SelectedColour, "selected button");
    ExpectColour(240.0f, 50.0f + 10.0f, sgGreenScreen_UnselectedColour, "button");
    // The lower edge of a panel is shaded darker than its middle.
    const Rgb middle = Pixel(240.0f, 50.0f + 10.0f), edge = Pixel(240.0f, 50.0f + 29.0f);
    EXPECT_LT(edge.r + edge.g + edge.b, middle.r + middle.g + middle.b);
    WritePicture("greenscreen_pack_menu");

    fwMetaValues::GetInstance()->SetMetaValue("gsSpeed", "0.5");
    Frame({fwGreenScreenInput_Up, fwGreenScreenInput_Activate});
    Frame();
    Frame();
    // The right arrow: white in its middle, the track's colour behind its clear corner.
    ExpectColour(50.0f + 180.0f, 50.0f + 15.0f, 0xffffffffu, "right arrow");
    const Rgb corner = Pixel(50.0f + 198.0f, 50.0f + 1.0f);
    EXPECT_LT(corner.r + corner.g + corner.b, 30) << "the arrow's clear corner, outside the track";
    // The marker at 0.5 (centre x + 99.5): near white in its middle, over the green track.
    const Rgb marker = Pixel(50.0f + 99.5f, 50.0f + 15.0f);
    EXPECT_GE(std::min({marker.r, marker.g, marker.b}), 240);
    const Rgb track = Pixel(50.0f + 99.5f + 20.0f, 50.0f + 15.0f);
    EXPECT_GT(track.g, track.r + 40) << "the track beside it is green";
    WritePicture("greenscreen_pack_slider");
}

// With the baked "TNR22" font of the data: the labels are white text inside their panels, left
// of the panel's middle; the message's first line starts at x 350 and its unended last line at 280.
TEST_F(SgGreenScreen, Tnr22TextInsideThePanels)
{
    const char* binary = std::getenv("TW_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::vector<uint8_t> file =
        [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }(std::string(binary) + "/data/stage/startup/gdata/fonts/TNR22.font.w32");
    ASSERT_FALSE(file.empty()) << "build the data (tw_data) first";
    // Engine paths are looked up lower-cased.
    m_gl.Files().Write("gdata/fonts/tnr22.font.w32", std::string(file.begin(), file.end()));
    pmFont* font = pmFont_LoadFile("gdata/fonts/TNR22.font");
    ASSERT_NE(font, nullptr);
    sgGreenScreen::ReleaseRenderer();
    sgGreenScreen_SetTextSink(nullptr);
    sgGreenScreen::InitialiseRenderer(font);

    BuildTestMenu();
    Frame();
    const auto whiteIn = [this](float x0, float y0, float x1, float y1) {
        int count = 0;
        for (float y = y0; y < y1; y += 1.0f)
            for (float x = x0; x < x1; x += 1.0f)
            {
                const Rgb p = Pixel(x, y);
                count += p.r > 230 && p.g > 230 && p.b > 230 ? 1 : 0;
            }
        return count;
    };
    WritePicture("greenscreen_tnr22");
    // "Flight" on the first panel (50, 50) .. (250, 80), "Weapons" on the second.
    EXPECT_GT(whiteIn(50, 50, 150, 83), 20);
    EXPECT_GT(whiteIn(50, 83, 150, 116), 20);
    EXPECT_EQ(whiteIn(150, 50, 250, 116), 0);
    EXPECT_EQ(whiteIn(0, 0, 49, 360), 0);

    // The message of the next frame.
    fwGreenScreenMenu* menu = m_screen->GetCurrentMenu();
    menu->ClearOutput();
    menu->AppendOutputLine("first");
    menu->AppendOutputLine("second");
    Frame();
    WritePicture("greenscreen_tnr22_message");
    const std::string output = menu->GetOutput().c_str();
    ASSERT_EQ(output, "first\nsecond\n");
    // Both lines end in a newline: both start at x 350, one line height (0.8 h) apart.
    EXPECT_GT(whiteIn(350, 20, 420, 70), 10);
    EXPECT_EQ(whiteIn(270, 20, 345, 90), 0);
    sgGreenScreen::ReleaseRenderer();
    pmFont_Destroy(font);
    sgGreenScreen::InitialiseRenderer(&m_font);
    sgGreenScreen_SetTextSink(&CatchGreenScreenText);
}
