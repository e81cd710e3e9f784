/*
 * Tests the file manager through its global functions: a path with a device prefix goes to that
 * device, and a path without one goes to the default device. The fixture installs the manager,
 * registers a folder device, the basic device and a search list over both, and uninstalls after
 * each test. This state is global, so a test that leaves the manager installed would leak into the
 * next. The last two tests cover the filename archive, which hands out path slots and composed
 * names as indices that the caller gives back.
 */
#include "SF_FileFunctionTable.h"
#include "SF_FilenameArchive.h"
#include "SF_TestSupport.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
std::string ReadAll(const char* path)
{
    sfFile* f = sfFile_Open(path, "rb");
    if (f == nullptr)
        return "<none>";
    std::string text(size_t(sfFile_Size(f)), '\0');
    // With an item size of 1 the result is a byte count, and the resize below trims the text if
    // the read falls short.
    const size_t got = sfFile_Read(text.data(), 1, text.size(), f);
    text.resize(got);
    sfFile_Close(f);
    return text;
}

// The game's set-up: "host" (a folder), "basic", and "gameroot" searching both, the default.
class FileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder has to exist before a file can be written into it.
        mkdir(m_files.Path("hostroot").c_str(), 0755);
        m_files.Write("hostroot/only.txt", {'h', 'o', 's', 't'});
        sfFileManager_InstallBasic(10);
        ASSERT_TRUE(sfFileManager_RegisterDevice(sfDevice_Prefix((m_files.Path("hostroot") + "/").c_str()), "host"));
        ASSERT_TRUE(sfFileManager_RegisterDevice(sfFileManager_GetBasicDevice(), "basic"));
        // The basic device does not find only.txt by its bare name, so a hit through this list
        // shows that the search went on to host.
        ASSERT_TRUE(sfFileManager_RegisterDevice(sfDevice_SearchList("basic, host"), "gameroot"));
        ASSERT_TRUE(sfFileManager_SetDefaultDevice("gameroot"));
    }
    void TearDown() override { sfFileManager_Uninstall(); }

    sfTestFiles m_files;
};
}  // namespace

TEST_F(FileManagerTest, SearchListFindsAFileOnlyTheHostHas)
{
    EXPECT_EQ(ReadAll("only.txt"), "host");
    EXPECT_EQ(sfFile_Exists("only.txt"), 1);
    EXPECT_EQ(ReadAll("host:only.txt"), "host");
    EXPECT_EQ(ReadAll("basic:only.txt"), "<none>");
    EXPECT_EQ(ReadAll("g:only.txt"), "host");  // the prefix rule: first name starting with "g"
    // "GAME" matches the start of "gameroot" with case ignored, unlike the exact lookup below.
    EXPECT_EQ(sfFileManager_FindDevicePrefix(nullptr, "GAME:x"), sfFileManager_FindDevice("gameroot"));
    EXPECT_EQ(sfFileManager_FindDevice("GAMEROOT"), nullptr);  // exact lookups keep case
    EXPECT_EQ(ReadAll("nothing.txt"), "<none>");
}

TEST_F(FileManagerTest, WritesGoThroughTheDeviceOfTheFile)
{
    sfFile* f = sfFile_Open("host:new.bin", "wb");
    ASSERT_NE(f, nullptr);
    const uint32_t words[3] = {1, 2, 3};
    EXPECT_EQ(sfFile_Write(words, 4, 3, f), 3u);  // whole items
    EXPECT_EQ(sfFile_Tell(f), 12);
    sfFile_Close(f);
    f = sfFile_Open("host:new.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sfFile_Size(f), 12);
    // From offset 4 the file has 12 - 4 = 8 bytes left, which are the words 2 and 3.
    EXPECT_EQ(sfFile_Seek(f, 4, 0), 0);
    uint32_t back[2] = {};
    EXPECT_EQ(sfFile_Read(back, 4, 3, f), 2u);  // only two whole items remain
    EXPECT_EQ(back[1], 3u);
    sfFile_Close(f);
}

TEST_F(FileManagerTest, AliasesResolveAndDoNotRecurse)
{
    ASSERT_TRUE(sfFileManager_RegisterDevice(sfDevice_Alias("host:"), "docs"));
    // This alias leads back to itself. Opening through it must end in a plain failure instead of
    // endless recursion.
    ASSERT_TRUE(sfFileManager_RegisterDevice(sfDevice_Alias("self:"), "self"));
    EXPECT_EQ(ReadAll("docs:only.txt"), "host");
    EXPECT_EQ(sfFile_Open("self:only.txt", "rb"), nullptr);
    EXPECT_EQ(sfFile_Exists("self:only.txt"), 0);

    char out[512];
    // Resolving passes through both devices: docs becomes host, and host puts its folder in front
    // of the name.
    sfFileManager_ResolvePath("docs:only.txt", out, sizeof(out));
    EXPECT_EQ(std::string(out), m_files.Path("hostroot") + "/only.txt");
    sfFileManager_ResolvePath("self:x", out, sizeof(out));  // a loop of aliases ends
    // Without a prefix the default search list decides, so the result is the path in the folder
    // that holds the file.
    sfFileManager_ResolvePath("only.txt", out, sizeof(out));
    EXPECT_EQ(std::string(out), m_files.Path("hostroot") + "/only.txt");
}

TEST_F(FileManagerTest, CdRomRefusesWriting)
{
    ASSERT_TRUE(sfFileManager_RegisterDevice(sfDevice_CdRom(), "cdrom"));
    const std::string path = "cdrom:" + m_files.Path("hostroot/only.txt");
    EXPECT_EQ(ReadAll(path.c_str()), "host");
    EXPECT_EQ(sfFile_Open(("cdrom:" + m_files.Path("x.bin")).c_str(), "wb"), nullptr);
}

TEST_F(FileManagerTest, UnregisteringTheDefaultFallsBackToTheForwardDevice)
{
    // The removed device is also the default, so bare names now reach the basic device and no
    // longer search host.
    sfFileManager_UnregisterDevice("gameroot");
    EXPECT_EQ(sfFileManager_GetDefaultDevice(), sfFileManager_GetBasicDevice());
    EXPECT_EQ(sfFileManager_FindDevice("gameroot"), nullptr);
    EXPECT_EQ(ReadAll("only.txt"), "<none>");
}

TEST(FileManager, RegistryCapacityAndUninstall)
{
    sfFileManager_InstallBasic(3);
    EXPECT_TRUE(sfFileManager_IsInstalled());
    EXPECT_STREQ(sfFileManager_GetName(), "sfMan_Basic");
    EXPECT_FALSE(sfFileManager_RegisterDevice(nullptr, "null"));
    EXPECT_TRUE(sfFileManager_RegisterDevice(sfDevice_Prefix("a/"), "a"));
    EXPECT_TRUE(sfFileManager_RegisterDevice(sfDevice_Prefix("b/"), "b"));
    // Kept in a variable because a refused device still belongs to the caller, who has to delete
    // it.
    sfFileDevice* third = sfDevice_Prefix("c/");
    EXPECT_FALSE(sfFileManager_RegisterDevice(third, "c"));  // at most R - 1
    delete third;
    // The capture has to start before the uninstall, since the uninstall writes the reports
    // checked below.
    twLogCapture log;
    sfFileManager_Uninstall();
    EXPECT_FALSE(sfFileManager_IsInstalled());
    // Uninstalling puts the base functions back into the global function table.
    EXPECT_EQ(sfFileFunctions().m_open, sfFileFunctions_Base().m_open);
    EXPECT_NE(log.Text().find("Open file report - Start"), std::string::npos);
    EXPECT_NE(log.Text().find("File tracking disabled"), std::string::npos);
}

TEST(FilenameArchive, PathsAreCountedAndComposed)
{
    sfFileManager_InitFilenameArchive(10, 5);
    EXPECT_STREQ(sfFileManager_GetPath(0), ".\\");
    EXPECT_STREQ(sfFileManager_GetPath(3), "");
    EXPECT_STREQ(sfFileManager_GetExtension(1), ".xml");

    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "data/models");
    ASSERT_GE(slot, 4);
    EXPECT_STREQ(sfFileManager_GetPath(slot), "data/models\\");
    // The same path in another case returns the existing slot and raises its use count, so the
    // free slot passed in stays unused.
    EXPECT_EQ(sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "DATA/MODELS"), slot);
    EXPECT_EQ(sfFileManager_GetPathUseCount(slot), 2);
    EXPECT_EQ(sfFileManager_AddPath(-1, "nowhere"), -1);

    const int32_t a = sfFileManager_ComposeName(slot, "Plane", 1);
    const int32_t b = sfFileManager_ComposeName(slot, "plane", 1);
    // The path part comes back in the spelling stored in its slot, while PLANE.XML comes back as
    // plane.xml.
    const int32_t c = sfFileManager_ComposeText("DATA/MODELS\\PLANE.XML");
    EXPECT_STREQ(sfFileManager_GetComposedName(a), "data/models\\Plane.xml");
    EXPECT_STREQ(sfFileManager_GetComposedName(c), "data/models\\plane.xml");
    EXPECT_TRUE(sfFileManager_CompareComposedNames(a, b));
    EXPECT_TRUE(sfFileManager_CompareComposedNames(a, c));
    // Equal names are not shared: a, b and c each hold an entry until freed.
    EXPECT_EQ(sfFileManager_CountComposedNames(), 3);
    for (int32_t i : {a, b, c})
        sfFileManager_FreeComposedName(i);
    EXPECT_EQ(sfFileManager_CountComposedNames(), 0);

    sfFileManager_ReleasePath(slot);
    EXPECT_STREQ(sfFileManager_GetPath(slot), "data/models\\");
    // The second release matches the second AddPath. With the count at 0 the slot reads as null,
    // not as an empty string like slot 3.
    sfFileManager_ReleasePath(slot);
    EXPECT_EQ(sfFileManager_GetPath(slot), nullptr);
    sfFileManager_FreeFilenameArchive();
}

TEST(FilenameArchiveDeathTest, RunningOutOfComposedNamesIsFatal)
{
    sfFileManager_InitFilenameArchive(4, 4);
    // The block runs in a child process, so the fatal exit does not end the test run. Nothing is
    // freed in the loop, and equal texts take separate entries, so 33 of them exceed the buffer.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 33; ++i)
                sfFileManager_ComposeText("x");
        },
        "sfFilename archive ran out of buffer space for filenames");
    for (int i = 0; i < 32; ++i)
        sfFileManager_FreeComposedName(i);
    sfFileManager_FreeFilenameArchive();
}
