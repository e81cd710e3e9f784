/*
 * Checks how gfxSimpleShaderManager fills its typed slots and its untyped list. A case writes
 * small shader files, puts definitions into the object database, runs the start-up load, the
 * global load or both, then looks at the slots, the log and the shaders found by name. Where both
 * loads run, the start-up load comes first, since global definitions replace what it put in the
 * slots. The database, the log's fatal test, the load hook and the loaded shaders are shared by
 * the whole process, so the fixture undoes them after each case.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "GFX_SimpleShaderManager.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"

namespace
{
// Ignores its argument, so a load that logs a fatal text still returns and the case can check what
// was left behind.
bool NeverFatal(int32_t)
{
    return false;
}

// Shader files in a data folder, shader definitions in "global/shaders", and a fatal
// level that only logs, so that the fatal texts can be read.
class GfxSimpleShaderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log instance outlives the fixture, so the test it had before is kept for TearDown to
        // put back.
        m_previousFatalTest = crLog_SetFatalTest(crLog_GetInstance(), NeverFatal);
        // "ember" exists in two folders and "other" has a file but gets no definition, so a case
        // that finds them unloaded knows that the file was not simply missing.
        for (const char* name : {"startup/shaders/default", "startup/shaders/pm_im2dpct", "gdata/shaders/sky",
                                 "gdata/shaders/global_default", "gdata/shaders/kept", "gdata/shaders/fx/smoke",
                                 "gdata/shaders/fx/deep/ember", "gdata/shaders/ember", "gdata/shaders/other"})
            m_files.Write(std::string(name) + ".shader.w32", pmTestShaderText(name));
        dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
        m_global = dbObjectManager::Instance()->CreateFolder("global");
        root->AddSubFolder(m_global);
        m_shaders = dbObjectManager::Instance()->CreateFolder("shaders");
        m_global->AddSubFolder(m_shaders);
    }
    void TearDown() override
    {
        // m_manager is a member and is destroyed after TearDown, too late for the count below, so
        // its references are given back by hand.
        m_manager.ReleaseShaders();
        pmShader_SetLoadHook(nullptr);
        pmShader_SetLoadRoot(2);
        dbObjectManager::Instance()->Clear();
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatalTest);
        // Catches a leaked reference in the case that caused it. A case that calls pmShader_Load
        // itself must destroy what it got.
        EXPECT_EQ(pmShader_GetLoadedCount(), 0);
    }

    // The name serves twice: it names the database object, and it is the file name without
    // ".shader.w32" that the global load looks for.
    gfxShaderDefinition* Define(dbFolder* folder, const char* name, gfxSimpleShaderType type)
    {
        gfxShaderDefinition* definition = new gfxShaderDefinition();
        definition->SetName(name);
        definition->ShaderType = type;
        folder->AddObject(definition, true);
        return definition;
    }

    // A folder made here stands for a folder of the same name under gdata/shaders: definitions put
    // in "fx" are read from gdata/shaders/fx.
    dbFolder* SubFolder(dbFolder* parent, const char* name)
    {
        dbFolder* folder = dbObjectManager::Instance()->CreateFolder(name);
        parent->AddSubFolder(folder);
        return folder;
    }

    // Declared before m_manager, so the files are still there while the manager is destroyed.
    pmTestFiles m_files;
    crLogFatalTest m_previousFatalTest = nullptr;
    dbFolder* m_global = nullptr;
    dbFolder* m_shaders = nullptr;
    gfxSimpleShaderManager m_manager;
};
}  // namespace

TEST_F(GfxSimpleShaderManagerTest, StartUpLoadsTheTwoStartUpShaders)
{
    m_manager.LoadStartupShaders();
    EXPECT_STREQ(pmShader_GetName(m_manager.GetShader(gfxSimpleShader_Default)), "default");
    EXPECT_STREQ(pmShader_GetName(m_manager.GetShader(gfxSimpleShader_Im2D_PCT)), "PM_Im2DPCT");
    // Starts at 1 to leave out Default, checked above. The end is inclusive, so asking for
    // Undefined has to answer null too.
    for (int32_t type = 1; type <= gfxSimpleShader_Undefined; ++type)
    {
        if (type != gfxSimpleShader_Im2D_PCT)
        {
            EXPECT_EQ(m_manager.GetShader(gfxSimpleShaderType(type)), nullptr) << type;
        }
    }
    // The start-up path slot is given back.
    EXPECT_EQ(sfFileManager_AddPath(-1, "startup/shaders"), -1);
}

TEST_F(GfxSimpleShaderManagerTest, AGlobalDefaultReplacesTheStartUpOneAndReleasesIt)
{
    m_manager.LoadStartupShaders();
    // Used for the null check and nothing more: the global load releases this object, so the later
    // checks go by name.
    pmShader* startupDefault = m_manager.GetShader(gfxSimpleShader_Default);
    ASSERT_NE(startupDefault, nullptr);
    Define(m_shaders, "global_default", gfxSimpleShader_Default);
    Define(m_shaders, "sky", gfxSimpleShader_Im3D_PC);
    m_manager.LoadGlobalShaders();
    EXPECT_STREQ(pmShader_GetName(m_manager.GetShader(gfxSimpleShader_Default)), "global_default");
    EXPECT_STREQ(pmShader_GetName(m_manager.GetShader(gfxSimpleShader_Im3D_PC)), "sky");
    // The replaced start-up shader held only the manager's reference: it is gone.
    EXPECT_EQ(pmShader_Find("default"), nullptr);
    // The two global shaders were held by the manager alone as well, so releasing them leaves
    // nothing loaded.
    m_manager.ReleaseShaders();
    EXPECT_EQ(pmShader_GetLoadedCount(), 0);
}

TEST_F(GfxSimpleShaderManagerTest, ADefinitionOfTheSameShaderKeepsOneReference)
{
    m_manager.LoadStartupShaders();
    // This file shares the name "default" with the start-up shader, which is already loaded and in
    // the slot when the definition asks for it. If the manager kept both the old and the new
    // reference to the one object, the count below would be 2.
    m_files.Write("gdata/shaders/default.shader.w32", pmTestShaderText("gdefault"));
    Define(m_shaders, "default", gfxSimpleShader_Default);
    m_manager.LoadGlobalShaders();
    EXPECT_EQ(pmShader_GetReferenceCount(m_manager.GetShader(gfxSimpleShader_Default)), 1);
}

TEST_F(GfxSimpleShaderManagerTest, UndefinedShadersAreHeldButNotTyped)
{
    // With no slot to go to, the shader is kept alive by the untyped list, which is why
    // pmShader_Find still sees it after the load.
    Define(m_shaders, "kept", gfxSimpleShader_Undefined);
    m_manager.LoadGlobalShaders();
    pmShader* kept = pmShader_Find("kept");
    ASSERT_NE(kept, nullptr);
    // Stops the case on a wrong count, because the next line reads entry 0.
    ASSERT_EQ(m_manager.GetUntypedCount(), 1u);
    EXPECT_EQ(m_manager.GetUntyped(0), kept);
    for (int32_t type = 0; type <= gfxSimpleShader_Undefined; ++type)
        EXPECT_NE(m_manager.GetShader(gfxSimpleShaderType(type)), kept) << type;
}

TEST_F(GfxSimpleShaderManagerTest, SubFoldersAreReadFromTheirOwnFolderOneLevelDeep)
{
    dbFolder* fx = SubFolder(m_shaders, "fx");
    // Read from gdata/shaders/fx/smoke.shader.w32, the folder that matches the definition's own.
    Define(fx, "smoke", gfxSimpleShader_Im3D_PCT);
    dbFolder* deep = SubFolder(fx, "deep");
    Define(deep, "ember", gfxSimpleShader_Im3D_PT);
    m_manager.LoadGlobalShaders();
    EXPECT_STREQ(pmShader_GetName(m_manager.GetShader(gfxSimpleShader_Im3D_PCT)), "smoke");
    // Neither from gdata/shaders/fx/deep nor from gdata/shaders.
    EXPECT_EQ(pmShader_Find("ember"), nullptr);
    EXPECT_EQ(m_manager.GetShader(gfxSimpleShader_Im3D_PT), nullptr);
}

TEST_F(GfxSimpleShaderManagerTest, AMissingGlobalShaderIsFatal)
{
    // Made before the load, so that the message falls within the capture.
    twLogCapture log;
    Define(m_shaders, "absent", gfxSimpleShader_Im3D_PC);
    m_manager.LoadGlobalShaders();
    EXPECT_NE(log.Text().find("Failed to load global shader absent"), std::string::npos);
    // A failed load leaves the slot null, so callers of GetShader have to expect that.
    EXPECT_EQ(m_manager.GetShader(gfxSimpleShader_Im3D_PC), nullptr);
}

TEST_F(GfxSimpleShaderManagerTest, AfterTheGlobalShadersOnlyLoadedShadersMayBeAskedFor)
{
    Define(m_shaders, "sky", gfxSimpleShader_Im3D_PC);
    m_manager.LoadGlobalShaders();
    twLogCapture log;
    // "other" exists as a file but is not global: it is refused without being read.
    EXPECT_EQ(pmShader_Load("other"), nullptr);
    EXPECT_NE(log.Text().find("Tried to load a non-global shader ( other )"), std::string::npos);
    EXPECT_EQ(pmShader_Find("other"), nullptr);
    // Asking for a loaded shader gives the same object with one more reference, which the case
    // returns below. Without that, the count in TearDown would not reach 0.
    pmShader* sky = pmShader_Load("sky");
    EXPECT_EQ(sky, m_manager.GetShader(gfxSimpleShader_Im3D_PC));
    pmShader_Destroy(sky);
}

// A game that starts again (a second display) loads its start-up shaders anew: releasing
// the shaders takes the guard away with them.
TEST_F(GfxSimpleShaderManagerTest, ReleasingTheShadersLiftsTheGuard)
{
    Define(m_shaders, "sky", gfxSimpleShader_Im3D_PC);
    m_manager.LoadStartupShaders();
    m_manager.LoadGlobalShaders();
    // Shows that the global load did install the guard, so the null after the release means that
    // it was removed.
    EXPECT_NE(pmShader_GetLoadHook(), nullptr);
    m_manager.ReleaseShaders();
    EXPECT_EQ(pmShader_GetLoadHook(), nullptr);
    twLogCapture log;
    // Neither start-up shader is defined as global here and both were released, so a guard still
    // in place would refuse them and log it.
    m_manager.LoadStartupShaders();
    EXPECT_EQ(log.Text().find("Tried to load a non-global shader"), std::string::npos);
    EXPECT_NE(m_manager.GetShader(gfxSimpleShader_Default), nullptr);
}

TEST_F(GfxSimpleShaderManagerTest, ObjectsThatAreNotDefinitionsAreSkipped)
{
    twLogCapture log;
    // A plain dbNamedObject added ahead of "sky": that "sky" still loads shows that the stray
    // object does not end the loop.
    m_shaders->AddObject(new dbNamedObject("stray"), true);
    Define(m_shaders, "sky", gfxSimpleShader_Im3D_PC);
    m_manager.LoadGlobalShaders();
    EXPECT_NE(log.Text().find("\"stray\" is not a shader definition"), std::string::npos);
    EXPECT_NE(m_manager.GetShader(gfxSimpleShader_Im3D_PC), nullptr);
}

// Every shader file of the data is listed under "global/shaders" and every listed shader
// has a file: the start-up WAD's startup/shaders or its gdata/shaders.
TEST_F(GfxSimpleShaderManagerTest, TheDataListsEveryShaderItShipsAndLoadsThem)
{
    // Without TW_SOURCE_DIR the data is looked for under the working directory, so the test then
    // has to run from the source root.
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::filesystem::path data = std::filesystem::path(source != nullptr ? source : ".") / "data";
    const auto lower = [](std::string text) {
        // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char first.
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::set<std::string> files;
    for (const char* folder : {"startup/shaders", "gdata/shaders"})
        for (const auto& entry : std::filesystem::directory_iterator(data / "wads/startup" / folder))
        {
            const std::string file = entry.path().filename().string();
            // 11 is the length of ".shader.w32", and a longer name is required so that the stem is
            // not empty. "sky.shader.w32" has 14 characters, which leaves the first 3, "sky".
            if (file.size() > 11 && file.compare(file.size() - 11, 11, ".shader.w32") == 0)
                files.insert(file.substr(0, file.size() - 11));
            // Included files go along.
            m_files.Write(std::string(folder) + "/" + file, twReadFile(entry.path().string()));
        }
    std::set<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(data / "databases/global/shaders"))
    {
        const std::string text = twReadFile(entry.path().string());
        const size_t at = text.find("<dbNamedObject name=\"");
        if (at == std::string::npos)
            continue;
        // 21 is the length of the text searched for, so begin is the first character of the name.
        // With the element at 0 and the name "sky", begin is 21, the closing quote is at 24 and 3
        // characters are taken.
        const size_t begin = at + 21;
        const std::string name = text.substr(begin, text.find('"', begin) - begin);
        EXPECT_NE(text.find("type=\"gfxShaderDefinition\""), std::string::npos) << name;
        // Only the listed names are lowered, so a shipped shader file with a capital letter in its
        // name makes the comparison of the sets fail.
        listed.insert(lower(name));
        // Given Undefined whatever type the record has: typed shaders would go to slots, while
        // this way each one adds to the untyped count compared at the end.
        Define(m_shaders, name.c_str(), gfxSimpleShader_Undefined);
    }
    // Two empty sets would be equal, so a wrong data folder has to be caught here.
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(listed, files);

    // Step 9 of the game data against the data's own files (no shader is fatal).
    twLogCapture log;
    m_manager.LoadStartupShaders();
    m_manager.LoadGlobalShaders();
    EXPECT_EQ(log.Text().find("Failed to load global shader"), std::string::npos) << log.Text();
    EXPECT_EQ(m_manager.GetUntypedCount(), listed.size());
}

TEST(GfxShaderDefinition, RegistersItsTypeAndEnumerations)
{
    gfxShaderDefinition definition;
    EXPECT_EQ(definition.ShaderType, gfxSimpleShader_Undefined);
    EXPECT_EQ(definition.ShaderUsage, gfxSimpleShaderUsage_AllPlatforms);
    ASSERT_NE(gfxShaderDefinition::GetStaticObjectType(), nullptr);
    // Each text differs from the value held before it, beginning with Default after the initial
    // Undefined, so a call that changed nothing would be noticed.
    const struct
    {
        const char* text;
        gfxSimpleShaderType type;
    } cases[] = {{"Default", gfxSimpleShader_Default},
                 {"Im2D_PCT", gfxSimpleShader_Im2D_PCT},
                 {"NormalBufferPointLight", gfxSimpleShader_NormalBufferPointLight},
                 {"Im2D_PCT_CopyColor", gfxSimpleShader_Im2D_PCT_CopyColor},
                 {"Undefined", gfxSimpleShader_Undefined}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(definition.SetAttributeText("ShaderType", c.text)) << c.text;
        EXPECT_EQ(definition.ShaderType, c.type) << c.text;
    }
    EXPECT_TRUE(definition.SetAttributeText("ShaderUsage", "Unknown"));
    EXPECT_EQ(definition.ShaderUsage, gfxSimpleShaderUsage_Unknown);
}
