// The HUD's image records, input-symbol replacement, screen space and the write-back of edited
// definitions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "FileIO/FI_FileSystem.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "TW_TestSupport.h"

namespace
{
// Fixture giving each test an empty object database and its own debug message collector. The
// managers, key list, hooks and source root are process-wide, so state set in one test would reach
// the next without the resets in SetUp and TearDown.
class HUDDatabase : public ::testing::Test
{
protected:
    // Clear drops objects that earlier code in this process left in the shared manager, so lookups
    // by name find just what the test itself reads.
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        dsDebugMessage::CreateInstance();
    }
    // Hooks and key list go before the database is cleared, so nothing registered by a test can
    // still answer once its records are gone.
    void TearDown() override
    {
        gfxHUD_ClearKeyList();
        gfxHUD_SetInputSymbolHooks(nullptr, nullptr);
        gfxHUDElement_SetDesignSourceRoot("");
        dsDebugMessage::DestroyInstance();
        dbObjectManager::Instance()->Clear();
    }
    // Being a member, it is constructed before SetUp and destroyed after TearDown, so it covers
    // both.
    twScopedEnvironment m_environment{{"tests", "-serve"}};
    // Parses the XML into the named folder, which later calls with the same path add to. The
    // assertion returns from this helper alone: a failed parse is recorded as a failure, but the
    // calling test runs on.
    void Read(const char* folder, const std::string& xml)
    {
        dbFolder* target = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder);
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), target, xml.c_str())) << xml;
    }
    // Copies the collected messages into plain strings, so the result stays valid when the test
    // clears the collector afterwards.
    static std::vector<std::string> Reports()
    {
        std::vector<std::string> lines;
        for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
            lines.emplace_back(line.c_str());
        return lines;
    }
};

// Signals and the key names of their bindings, as the input side answers.
std::map<std::string, std::vector<std::string>> g_signals;
// Kept at namespace scope so that the captureless lambda passed as the second hook can read it;
// each case sets it before replacing.
bool g_invertPitch = false;

// False means the symbol is unknown. A known symbol returns true even if none of its keys has a
// text, and that difference decides whether a report is expected. Keys are appended in binding
// order, without clearing the list.
bool Signals(const char* symbol, std::vector<crString>* keys)
{
    const auto found = g_signals.find(symbol);
    if (found == g_signals.end())
        return false;
    for (const std::string& key : found->second)
        keys->push_back(crString(key.c_str()));
    return true;
}

TEST_F(HUDDatabase, InputSymbolsBecomeTheirBoundKeysTexts)
{
    // Space is left out of this list on purpose for the cases below: a signal bound to Space alone
    // is known but has no text to show. The Loop entry's text is itself a symbol, written with
    // escaped angle brackets.
    Read("global/training", R"(<dbNamedObject name="Win32Mapping" type="gfxTrainingButtonData">
      <dbVector name="KeyList" size="4">
        <dbVectorElement><dbAttribute name="name" value="F" /><dbAttribute name="keyChar" value="70" />
          <dbAttribute name="win32Replacement" value="F key" /></dbVectorElement>
        <dbVectorElement><dbAttribute name="name" value="W" /><dbAttribute name="win32Replacement" value="W key" /></dbVectorElement>
        <dbVectorElement><dbAttribute name="name" value="S" /><dbAttribute name="win32Replacement" value="S key" /></dbVectorElement>
        <dbVectorElement><dbAttribute name="name" value="Loop" /><dbAttribute name="win32Replacement" value="&lt;PlayerControl_FocusCamera&gt;" /></dbVectorElement>
      </dbVector></dbNamedObject>)");
    // Has to follow the Read, because the list is taken from the record just loaded.
    gfxHUD_FetchKeyList();
    g_signals = {{"PlayerControl_FocusCamera", {"F", "Space"}},
                 {"PlayerControl_Throttle_Keyboard", {"W", "S"}},
                 {"PlayerControl_Pitch_Keyboard", {"W", "S"}},
                 {"PlayerControl_Unbound", {"Space"}},
                 {"PlayerControl_Loop", {"Loop"}}};
    // The same two keys serve Throttle and Pitch, so a different result for them comes from the
    // symbol and the invert flag, not from the bindings.
    gfxHUD_SetInputSymbolHooks(&Signals, [] { return g_invertPitch; });
    struct Case
    {
        const char* text;
        bool invert;
        const char* result;
        size_t reports;
    };
    // With W and S bound, Throttle shows the second key's text, while Pitch shows W, or S when
    // inverted. FocusCamera is bound to F and Space and shows F, the one with an entry. An unknown
    // but closed symbol stays and is reported once; a known one without a key text stays silently,
    // as does a "<" that is never closed.
    const Case cases[] = {
        {"Press <PlayerControl_FocusCamera> now", false, "Press F key now", 0},
        {"<PlayerControl_Throttle_Keyboard>", false, "S key", 0},
        {"<PlayerControl_Pitch_Keyboard>", false, "W key", 0},
        {"<PlayerControl_Pitch_Keyboard>", true, "S key", 0},
        {"<PlayerControl_Unbound> stays", false, "<PlayerControl_Unbound> stays", 0},
        {"a <script> b", false, "a <script> b", 1},
        {"<", false, "<", 0},
        {"x < y", false, "x < y", 0},
        // "<PlayerControl_FocusCamera" names nothing; the inner symbol is replaced.
        {"<<PlayerControl_FocusCamera>>", false, "<F key>", 1},
        {"<PlayerControl_FocusCamera><PlayerControl_Throttle_Keyboard>", false, "F keyS key", 0},
        // A key text that holds a symbol is not read again.
        {"<PlayerControl_Loop>!", false, "<PlayerControl_FocusCamera>!", 0},
    };
    for (const Case& c : cases)
    {
        g_invertPitch = c.invert;
        // Emptied per case, so the number of reports belongs to this text alone.
        dsDebugMessage::GetInstance()->Clear();
        // Replacement edits the string in place, so each case works on a fresh copy of the table's
        // text.
        crString text(c.text);
        gfxHUD_ReplaceInputSymbols(text);
        EXPECT_STREQ(text.c_str(), c.result) << c.text;
        const std::vector<std::string> reports = Reports();
        // Stops the test on a wrong count, which also protects the access to reports[0] below.
        ASSERT_EQ(reports.size(), c.reports) << c.text;
        if (c.reports != 0)
        {
            EXPECT_NE(reports[0].find("symbol <"), std::string::npos) << reports[0];
        }
    }
    dsDebugMessage::GetInstance()->Clear();
    crString script("<script>");
    gfxHUD_ReplaceInputSymbols(script);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find("symbol <script> does not exist"), std::string::npos) << Reports()[0];

    // By binding: the key's own name.
    struct Binding
    {
        int32_t binding;
        const char* result;
    };
    // The index picks from the signal's bound keys W and S: 0 gives W and 1 gives S, without the "
    // key" of the replacement text. Index 2 is past the last key and leaves the symbol standing.
    for (const Binding& b : {Binding{0, "W"}, Binding{1, "S"}, Binding{2, "<PlayerControl_Throttle_Keyboard>"}})
    {
        crString text("<PlayerControl_Throttle_Keyboard>");
        gfxHUD_ReplaceInputSymbolsByBinding(text, b.binding);
        EXPECT_STREQ(text.c_str(), b.result) << b.binding;
    }
    // Without a key list known symbols stay.
    gfxHUD_ClearKeyList();
    // The signal hook is still set here, so the symbol is known and only the missing key list
    // keeps it from being replaced.
    crString text("<PlayerControl_FocusCamera>");
    gfxHUD_ReplaceInputSymbols(text);
    EXPECT_STREQ(text.c_str(), "<PlayerControl_FocusCamera>");
}

TEST_F(HUDDatabase, TheRegistryIsTheDatabasesSingletonAndFindsImagesByExactName)
{
    Read("global/hud", R"(<dbNamedObject name="HUDImages" type="gfxHUDImageRegistry">
      <dbVector name="Images" size="2">
        <dbVectorElement><dbAttribute name="Name" value="Ring" /><dbAttribute name="TextureName" value="hud_rings" />
          <dbAttribute name="UV"><dbAttribute name="x" value="0" /><dbAttribute name="y" value="0" /><dbAttribute name="z" value="64" /><dbAttribute name="w" value="32" /></dbAttribute></dbVectorElement>
        <dbVectorElement><dbAttribute name="Name" value="Arrow" /><dbAttribute name="TextureName" value="hud_arrows" />
          <dbAttribute name="UV"><dbAttribute name="x" value="64" /><dbAttribute name="y" value="32" /><dbAttribute name="z" value="32" /><dbAttribute name="w" value="96" /></dbAttribute></dbVectorElement>
      </dbVector></dbNamedObject>)");
    // No code here creates the registry: reading its record from the XML is what makes the
    // instance available.
    gfxHUDImageRegistry* registry = gfxHUDImageRegistry::GetInstance();
    ASSERT_NE(registry, nullptr);
    ASSERT_NE(registry->FindImage(crString("Ring")), nullptr);
    // Lookup is case-sensitive, so "ring" does not find "Ring".
    EXPECT_EQ(registry->FindImage(crString("ring")), nullptr);
    EXPECT_EQ(registry->FindImage(crString("")), nullptr);
    struct Case
    {
        const char* name;
        uint32_t width, height;
        float uL, vT, uR, vB;
    };
    // UV holds x, y, width and height in texels, and Resolve divides by the texture size. For
    // Arrow on 128 by 128: left 64/128 = 0.5, top 32/128 = 0.25, right (64+32)/128 = 0.75, bottom
    // (32+96)/128 = 1. Ring uses a texture that is not square, so swapped divisors would show.
    const Case cases[] = {{"Ring", 256, 128, 0.0f, 0.0f, 0.25f, 0.25f}, {"Arrow", 128, 128, 0.5f, 0.25f, 0.75f, 1.0f}};
    for (const Case& c : cases)
    {
        gfxHUDImage* image = registry->FindImage(crString(c.name));
        // The edges depend on the given width and height alone, so null will do for the first
        // argument.
        image->Resolve(nullptr, c.width, c.height);
        EXPECT_FLOAT_EQ(image->uL, c.uL) << c.name;
        EXPECT_FLOAT_EQ(image->vT, c.vT) << c.name;
        EXPECT_FLOAT_EQ(image->uR, c.uR) << c.name;
        EXPECT_FLOAT_EQ(image->vB, c.vB) << c.name;
    }
    // An element's images come from the registry by name, null where it has none.
    Read("global/hud", R"(<dbNamedObject name="Pictures" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="ImageBox" />
      <dbVector name="Images" size="2"><dbVectorElement value="Arrow" /><dbVectorElement value="Nothing" /></dbVector>
      </dbNamedObject>)");
    gfxHUDElement element("Pictures");
    // Comparing pointers shows that the element refers to the registry's own record and not to a
    // copy.
    EXPECT_EQ(element.GetImage(0), registry->FindImage(crString("Arrow")));
    EXPECT_EQ(element.GetImage(1), nullptr);
    // Freeing the database frees the singleton.
    dbObjectManager::Instance()->Clear();
    // The registry pointer fetched earlier is dead after Clear, so the check asks GetInstance
    // again.
    EXPECT_EQ(gfxHUDImageRegistry::GetInstance(), nullptr);
}

TEST_F(HUDDatabase, AMissingTexturePackEndsTheProgram)
{
    Read("global/hud", R"(<dbNamedObject name="HUDImages" type="gfxHUDImageRegistry" />)");
    gfxHUDImageRegistry* registry = gfxHUDImageRegistry::GetInstance();
    ASSERT_NE(registry, nullptr);
    // The death test runs the load in a child process. The registry in this process is untouched
    // by it, which is why the release below really starts with no pack held. The expected text is
    // matched as a regular expression against the child's error output.
    EXPECT_DEATH(registry->LoadTexturePack(), "Couldn't find HUD texturepack 'hud/hud.texpack.w32.chunk'");
    // Nothing held: releasing changes nothing.
    registry->ReleaseTexturePack();
    EXPECT_EQ(registry->GetTexturePack(), nullptr);
}

TEST(HUDScreen, ScaleKeepsTheVirtualScreenInside)
{
    struct Case
    {
        float width, height, scale;
    };
    // The scale is the smaller of width/1280 and height/720. For 2560 by 1080 that is min(2, 1.5)
    // = 1.5, and for 1024 by 768 min(0.8, 1.07) = 0.8. Taking the larger would push part of the
    // virtual screen off the display.
    const Case cases[] = {{1920, 1080, 1.5f}, {1280, 1024, 1.0f}, {2560, 1080, 1.5f},
                          {1280, 720, 1.0f},  {640, 360, 0.5f},   {1024, 768, 0.8f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(gfxHUD_ScaleFor(c.width, c.height), c.scale) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(gfxHUD_GetSafeAreaMargin(), 0.075f);
    // An item 0.2 wide must end at the right margin, so its left edge is 1 - 0.075 - 0.2 = 0.725;
    // y is the margin itself.
    const maVector2D anchor = gfxHUD_GetTopRightAnchor(0.2f);
    EXPECT_FLOAT_EQ(anchor.x, 0.725f);
    EXPECT_FLOAT_EQ(anchor.y, 0.075f);
    EXPECT_FLOAT_EQ(gfxHUD_GetVirtualScreenSize().x, 1280.0f);
    // The lowest byte moves to the top and the other three shift down by one: 0x11223344 becomes
    // 0x44112233.
    EXPECT_EQ(gfxHUD_ToVertexColour(0x11223344u), 0x44112233u);
}

TEST_F(HUDDatabase, SavingToTheSourceStaysInsideItsRoot)
{
    const std::filesystem::path root = std::filesystem::path(twBinaryDir()) / "test-work" / "hud_design_source";
    // Files left by an interrupted run would spoil the file count at the end, so the tree is
    // rebuilt from nothing.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "database" / "global" / "hud");
    // Remembered so that the test shuts the file system down only if it started it.
    const bool started = fiSystem_IsStarted();
    if (!started)
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
    }
    // The object name becomes the file name, so three of these names carry "..", a slash or a
    // backslash, which could lead a path elsewhere. Each definition has one colour and one float,
    // making index 0 valid for the setters.
    for (const char* name : {"Edited", "a..b", "sub/dir", "back\\slash"})
    {
        std::string xml = std::string("<dbNamedObject name=\"") + name +
                          R"(" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="ImageBox" />
          <dbAttribute name="Position_Widescreen"><dbAttribute name="x" value="1" /><dbAttribute name="y" value="2" /></dbAttribute>
          <dbVector name="Colors" size="1"><dbVectorElement value="0x000000FF" /></dbVector>
          <dbVector name="Floats" size="1"><dbVectorElement value="1" /></dbVector></dbNamedObject>)";
        Read("global/hud", xml);
    }
    struct Case
    {
        const char* name;
        bool rootSet;
        bool written;
    };
    // The refused cases come first and the one permitted save last, so a single file may exist
    // when the loop ends.
    const Case cases[] = {{"Edited", false, false},
                          {"a..b", true, false},
                          {"sub/dir", true, false},
                          {"back\\slash", true, false},
                          {"Edited", true, true}};
    for (const Case& c : cases)
    {
        gfxHUDElementDef* definition = static_cast<gfxHUDElementDef*>(
            dbObjectManager::Instance()->GetRootFolder()->FindFolder("global/hud")->FindObject(c.name));
        ASSERT_NE(definition, nullptr) << c.name;
        gfxHUDElement element(c.name);
        // The element works on the database's definition itself, which lets the checks below read
        // saved values through this pointer.
        ASSERT_EQ(element.GetDefinition(), definition) << c.name;
        gfxHUDElement_SetDesignSourceRoot(c.rootSet ? root.c_str() : "");
        // Layout 1 sends the position to Position_Widescreen, the field given in the XML above.
        element.SetLayoutMode(1);
        element.SetPosition(maVector2D(0.25f, 0.5f));
        element.SetColor(0, 0x00FF00FFu);
        element.SetFloat(0, 3.5f);
        EXPECT_EQ(element.SaveToSource(), c.written) << c.name;
        if (!c.written)
            continue;
        // The colour goes back as lower-case hexadecimal without leading zeros: 0x00FF00FF becomes
        // "0xff00ff", which has the same value.
        EXPECT_STREQ(definition->Colors[0].c_str(), "0xff00ff");
        EXPECT_FLOAT_EQ(definition->Floats[0], 3.5f);
        std::ifstream file(root / "database" / "global" / "hud" / "Edited.db.xml");
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_NE(text.str().find("0xff00ff"), std::string::npos) << text.str();
        // Positions are stored as percentages, so x = 0.25 appears in the file as 25.
        EXPECT_NE(text.str().find("25"), std::string::npos) << text.str();
    }
    // Nothing was written outside the folder.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(root);
    if (!started)
        fiSystem_Shutdown();
}
} // namespace
