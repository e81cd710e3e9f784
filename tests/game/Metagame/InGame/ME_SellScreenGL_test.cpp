// The demo's sell screens on the headless GL device (320 x 180): the collection "frontend" of the
// demo database with the pictures the texture tool drew from text, over a moved clock. The first
// frame of each fade in is black, a shown picture is its gradient at full brightness, the title
// carries "press START", and the end posts the collection's exit towards the front end's start
// screen. The frames are kept as PNGs in the test work folder ("sellscreen_<frame>.png").
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/InGame/ME_SellScreen.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"
#include "Utility/CR_Time.h"

namespace
{
constexpr uint32_t kSellWidth = 320;
constexpr uint32_t kSellHeight = 180;

uint64_t s_sellGLTicks = 0;
uint64_t SellGLClock()
{
    return s_sellGLTicks;
}

class SellGLRecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.emplace_back(signal.c_str(), parameter.c_str());
    }
    std::vector<std::pair<std::string, std::string>> received;
};

struct SellFrame
{
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kSellWidth) * kSellHeight * 4);

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * kSellWidth + x) * 4]; }
    // Whether the pixel is the colour (0xRRGGBB) within the tolerance on each channel.
    bool Near(uint32_t x, uint32_t y, uint32_t colour, int tolerance) const
    {
        const uint8_t* p = At(x, y);
        const int want[3] = {int(colour >> 16) & 0xff, int(colour >> 8) & 0xff, int(colour) & 0xff};
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(int(p[channel]) - want[channel]) > tolerance)
                return false;
        return true;
    }
    int Max(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const
    {
        int highest = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    highest = std::max(highest, int(At(x, y)[channel]));
        return highest;
    }
    std::string Describe(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = At(x, y);
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }
};
} // namespace

TEST(meSellScreenGL, TheDemoCollectionFadesItsPicturesInAndOutAndLeavesForTheStartScreen)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    gfxTestGLDevice gl(kSellWidth, kSellHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    for (const char* name : {"sellscreen_publisher", "sellscreen_title"})
    {
        const std::string picture = twReadFile(twBinaryDir() + "/data/textures/" + name + ".dds");
        ASSERT_FALSE(picture.empty()) << name;
        gl.Files().Write(std::string("textures/") + name + ".dds", picture);
    }
    const std::string font = twReadFile(twBinaryDir() + "/data/stage/startup/gdata/fonts/Futura.font.w32");
    ASSERT_FALSE(font.empty());
    gl.Files().Write("fonts/futura.font.w32", font);
    pmFont_StartupManagedFonts();
    pmFont* loaded = pmFont_LoadFile("fonts/Futura.font");
    ASSERT_NE(loaded, nullptr);
    pmFont_ManageFont(loaded, "Futura");

    // The collection as the demo database holds it.
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();
    objects->Clear();
    dbFolder* folder = objects->GetRootFolder()->CreateFolderPath("global/sellscreens");
    const std::string text = twReadFile(std::string(source) + "/data/databases/global/sellscreens/frontend.db.xml");
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, folder, text.c_str()));
    const meSellScreenCollection* collection = meSellScreenCollection::Find("frontend");
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->Screens.size(), 2u);
    const float transition = collection->TransitionTime;

    s_sellGLTicks = 1000;
    crTime_SetCounterSource(&SellGLClock);
    crTime_Init();
    fwFlowNode_CreateSignalQueue();
    SellGLRecordingNode node;
    // The developer option writes each picture's first whole frame.
    twScopedTempDir shots;
    std::vector<std::string> written;
    {
        twScopedEnvironment environment({"tarnwing", "-screenshotscreens", "-screenshotdir", shots.Path()});
        twLogCapture log;
        meSellScreenFocusObject focus(crString("frontend"), &node, crString("SellScreen"));
        focus.SetInputEnabled(false);
        ASSERT_EQ(focus.GetCollection(), collection);
        int frameNumber = 0;
        const auto frame = [&](float seconds, SellFrame& out) {
            s_sellGLTicks += uint64_t(double(seconds) * 1e9);
            EXPECT_TRUE(focus.UpdateInput());
            fwFlowNode_DispatchSignals();
            gl.Device()->BeginScene();
            focus.Render();
            gl.Device()->EndScene(1);
            ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSellWidth, kSellHeight, out.rgba.data()));
            stbi_write_png((twBinaryDir() + "/test-work/sellscreen_" + std::to_string(frameNumber++) + ".png").c_str(),
                           int(kSellWidth), int(kSellHeight), 4, out.rgba.data(), int(kSellWidth) * 4);
        };
        // Each picture: its top and bottom rows (the gradient's ends, as its text describes them).
        struct Picture
        {
            uint32_t top, bottom;
            bool title;
        };
        const Picture pictures[] = {{0xE0A040, 0x603010, false}, {0x102050, 0x8090C0, true}};
        for (size_t index = 0; index < 2; ++index)
        {
            SCOPED_TRACE(collection->Screens[index].TextureFile.c_str());
            const Picture& picture = pictures[index];
            SellFrame first;
            frame(0.0f, first);
            ASSERT_EQ(focus.GetState(), meSellScreenState_FadeIn);
            EXPECT_EQ(focus.GetIndex(), int32_t(index));
            EXPECT_EQ(focus.IsTitleImage(), picture.title);
            // The fade in starts from black.
            EXPECT_LE(first.Max(0, 0, kSellWidth, kSellHeight), 8);
            SellFrame half;
            frame(0.5f * transition, half);
            EXPECT_EQ(focus.GetState(), meSellScreenState_FadeIn);
            EXPECT_TRUE(half.Near(kSellWidth / 2, 1, ((picture.top >> 1) & 0x7f7f7f), 12)) << half.Describe(kSellWidth / 2, 1);
            SellFrame shown;
            frame(0.5f * transition + 0.01f, shown);
            ASSERT_EQ(focus.GetState(), meSellScreenState_Shown);
            EXPECT_TRUE(shown.Near(kSellWidth / 2, 1, picture.top, 12)) << shown.Describe(kSellWidth / 2, 1);
            EXPECT_TRUE(shown.Near(kSellWidth / 2, kSellHeight - 2, picture.bottom, 12))
                << shown.Describe(kSellWidth / 2, kSellHeight - 2);
            // "press START" at 80 % of the height, brighter than the picture around it.
            const int prompt = shown.Max(0, kSellHeight * 8 / 10 - 12, kSellWidth / 2, kSellHeight * 8 / 10 + 12);
            if (picture.title)
                EXPECT_GT(prompt, 0xE0);
            else
                EXPECT_LT(prompt, 0xC0);
            // Held for its time, then faded out to black.
            SellFrame out;
            frame(collection->Screens[index].TimeoutTime + 0.01f, out);
            EXPECT_EQ(focus.GetState(), meSellScreenState_FadeOut);
            frame(transition + 0.01f, out);
            EXPECT_EQ(focus.GetState(), meSellScreenState_Choose);
            EXPECT_TRUE(node.received.empty());
        }
        SellFrame done;
        frame(0.0f, done);
        EXPECT_EQ(focus.GetState(), meSellScreenState_Done);
        EXPECT_EQ(focus.GetImage(), nullptr);
        EXPECT_LE(done.Max(0, 0, kSellWidth, kSellHeight), 8);
        for (const std::string& line : log.Take())
            if (line.find("meSellScreenFocusObject - first frame of ") != std::string::npos)
                written.push_back(line);
    }
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NE(written[0].find("textures/sellscreen_publisher written to"), std::string::npos) << written[0];
    EXPECT_NE(written[1].find("textures/sellscreen_title written to"), std::string::npos) << written[1];
    EXPECT_FALSE(std::filesystem::is_empty(shots.Path()));
    // The demo's collection leaves for the front end's start screen (the root's "StartScreenSP").
    ASSERT_EQ(node.received.size(), 1u);
    EXPECT_EQ(node.received[0].first, "ExitGame");
    EXPECT_EQ(node.received[0].second, "StartScreenSP");
    fwFlowNode_DestroySignalQueue();
    crTime_SetCounterSource(nullptr);
    crTime_Init();
    objects->Clear();
    pmFont_UnmanageFont("Futura");
    pmFont_ShutdownManagedFonts();
}

// The simple text screen: its node's focus object loads "images\\<name>" (the backslash a folder
// separator) and draws it over the whole viewport at full brightness; the node's deactivation
// releases it.
TEST(meSellScreenGL, TheSimpleTextScreenDrawsItsImageOverTheWholeViewport)
{
    gfxTestGLDevice gl(kSellWidth, kSellHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    const std::string picture = twReadFile(twBinaryDir() + "/data/textures/sellscreen_publisher.dds");
    ASSERT_FALSE(picture.empty());
    gl.Files().Write("images/notice.dds", picture);
    meSimpleTextFlowNode node(crString("notice"), crString("unused"));
    node.Activate();
    node.Start();
    ASSERT_NE(node.GetFocusObject(), nullptr);
    ASSERT_NE(node.GetFocusObject()->GetImage(), nullptr);
    SellFrame frame;
    gl.Device()->BeginScene();
    node.GetFocusObject()->Render();
    gl.Device()->EndScene(1);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSellWidth, kSellHeight, frame.rgba.data()));
    stbi_write_png((twBinaryDir() + "/test-work/simpletext.png").c_str(), int(kSellWidth), int(kSellHeight), 4,
                   frame.rgba.data(), int(kSellWidth) * 4);
    // The picture's gradient from edge to edge: its top colour in the first row, its bottom colour
    // in the last, at both sides.
    for (uint32_t x : {1u, kSellWidth / 2, kSellWidth - 2})
    {
        EXPECT_TRUE(frame.Near(x, 1, 0xE0A040, 12)) << x << ": " << frame.Describe(x, 1);
        EXPECT_TRUE(frame.Near(x, kSellHeight - 2, 0x603010, 12)) << x << ": " << frame.Describe(x, kSellHeight - 2);
    }
    node.Stop();
    node.Deactivate();
    EXPECT_EQ(node.GetFocusObject(), nullptr);
}
