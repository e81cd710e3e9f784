// The test movie data/movies/test/bindings.qla, played headless over the test table
// data/movies/test/planes.table.xml: its frame script runs every UI operation and binding and
// leaves the meta values, the table rows, its clip object and its timeline as expected.
#include "../../../Metagame/Source/Database/FW_TestTables.h"
#include "../Stage/QLN_StageTestWorld.h"
#include "Database/FW_MetaValues.h"
#include "TW_TestSupport.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "UI/Objects/QLN_GlobalObjects.h"

#include <cstdlib>

using namespace qlnStageTest;

namespace
{
std::vector<std::string> g_movieHooks;
int32_t RecordMovieHook(const char* text, void*, int32_t)
{
    // The vector stores its own std::string copy of the text, so the record can be checked after
    // the script has finished with it.
    g_movieHooks.push_back(text);
    return 0;
}

std::string SourceFile(const char* path)
{
    // Without TW_SOURCE_DIR the path is taken from the current directory: "data/a.xml" is opened
    // as "./data/a.xml".
    const char* root = std::getenv("TW_SOURCE_DIR");
    return twReadFile(std::string(root != nullptr ? root : ".") + "/" + path);
}

TEST(QlnBindingsMovie, TheMovieRunsEveryOperationAndBindingHeadless)
{
    // The three database singletons are created outside the inner block, so they outlive the world
    // and everything built on it. They are destroyed below in the reverse of this order.
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    {
        World world;
        qlnGlobalObjects::CreateInstance();
        // The executor is given the world's script heap, so it comes after the world and is
        // destroyed before the block ends and the world goes.
        qlnExecutor::CreateInstance(world.script.heap.get());
        qlnSetScriptAssertMode(qlnAssertMode_Continue);
        qlnInstallMethodInvokers();
        qlnSetHookFunctionCallback(&RecordMovieHook, nullptr, 0);
        g_movieHooks.clear();
        // Set before the movie is loaded: the Name of the table's third row is expected to read
        // "english" afterwards.
        fwMetaValues::GetInstance()->SetMetaValue("feLanguage", "english");
        const std::string table = SourceFile("data/movies/test/planes.table.xml");
        ASSERT_FALSE(table.empty());
        fwDatabaseSet::GetInstance()->LoadIntoGameFromText(table.c_str(), "UITest");
        fwTable* planes = fwDatabaseSet::GetInstance()->FindTable("Planes");
        ASSERT_NE(planes, nullptr);
        ASSERT_EQ(planes->GetRecordCount(), 3u);

        qlnRegisterResourceTypes();
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/test/bindings.qla.w32");
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "bindings.qla.w32", world.movie));
        qlnStage* root = world.Root();
        ASSERT_NE(root, nullptr);
        // This is the only Update, so the expectations below describe the state after one pass.
        root->Update();

        // Nothing failed: no assertion and no error on the UI output.
        for (const std::string& line : s_log)
            EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        fwMetaValues& meta = *fwMetaValues::GetInstance();
        // Meta values are read back as text, so the numbers are compared as "3" and "4".
        EXPECT_STREQ(meta.GetMetaValue("uiCount"), "3");
        EXPECT_STREQ(meta.GetMetaValue("uiCallsign"), "mosquito");
        EXPECT_STREQ(meta.GetMetaValue("uiFields"), "4");
        EXPECT_STREQ(meta.GetMetaValue("uiField2"), "Ceiling");
        EXPECT_EQ(planes->GetRecordAt(0).GetInt("Speed"), 360);
        EXPECT_EQ(planes->GetRecordAt(1).GetInt("Speed"), 340);
        EXPECT_STREQ(planes->GetRecordAt(2).GetText("Name"), "english");
        // The first call gives the stage's operand, the second the object held in it.
        pdrScriptObject* clip = root->GetScriptObject().GetScriptObject();
        ASSERT_NE(clip, nullptr);
        EXPECT_STREQ(clip->GetProperty("marked").GetString(), "yes");
        EXPECT_STREQ(clip->GetProperty("flag").GetString(), "flag");
        pdrScriptObject* pilot = clip->GetProperty("pilot").GetScriptObject();
        ASSERT_NE(pilot, nullptr);
        EXPECT_STREQ(pilot->GetProperty("callsign").GetString(), "mosquito");
        // The timeline went 2, 3, 2, the label's 3, then stopped on 2 and played again.
        EXPECT_EQ(root->GetCurrentFrame(), 2u);
        EXPECT_TRUE(root->IsPlaying());
        // The whole vector is compared, so a second hook call fails as surely as a missing one.
        EXPECT_EQ(g_movieHooks, std::vector<std::string>{"bindings:done"});

        root->Release();
        qlnSetHookFunctionCallback(nullptr, nullptr, 0);
        qlnSetScriptAssertMode(qlnAssertMode_Abort);
        // These two operands are globals that outlast the test. They are emptied while the world
        // still exists, so neither carries a value of this run into the next test.
        qlnLastLoadName = pdrOperand();
        qlnLastMemberName = pdrOperand();
        qlnExecutor::DestroyInstance();
        qlnGlobalObjects::DestroyInstance();
    }
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
}
}  // namespace
