// The game plays a generated furball of 256 aircraft headless to its frame limit: both runs exit
// 0 with every mission pool empty at shutdown, on one worker and on four with the same final
// state hash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
struct FurballRun
{
    int status = -1;
    std::string log;
};

int RunShell(const std::string& command)
{
    const int result = std::system(command.c_str());
    return result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
}

std::string HashOf(const std::string& log)
{
    const std::string key = "State hash: ";
    const size_t at = log.rfind(key);
    return at == std::string::npos ? "" : log.substr(at + key.size(), 16);
}

class FurballPlay : public ::testing::Test
{
protected:
    // A data root of the built demo data with the furball's wad beside its missions.
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path built = twBinaryDir() + "/data";
        fs::create_directories("data/wads/missions");
        for (const fs::directory_entry& entry : fs::directory_iterator(built))
            if (entry.path().filename() != "wads")
                fs::create_directory_symlink(entry.path(), "data" / entry.path().filename());
        for (const fs::directory_entry& entry : fs::directory_iterator(built / "wads"))
            if (entry.path().filename() != "missions")
                fs::create_symlink(entry.path(), "data/wads" / entry.path().filename());
        const std::string tools = twBinaryDir() + "/tools/";
        const std::string build = "mkdir -p generated stage && " + tools + "twmission furball 256 generated && "
                                  "cp generated/furball_256/furball_256.xml stage/ && " + tools +
                                  "twdb xml2db /missionData generated/furball_256/database "
                                  "stage/missiondata.db.w32 && " + tools +
                                  "twpack wad stage data/wads/missions/furball_256.wad.w32";
        ASSERT_EQ(RunShell("(" + build + ") > make.log 2>&1"), 0) << twReadFile("make.log");
    }

    FurballRun Play(int workers)
    {
        const std::string log = "play" + std::to_string(workers) + ".txt";
        FurballRun run;
        run.status = RunShell(twTimeoutPrefix(240) + twBinaryDir() +
                              "/tarnwing -trace -bootlevel furball_256 -disablesound -renderAllFrames -dataroot " +
                              std::filesystem::current_path().string() + "/data -frames 900 -jobWorkers " + std::to_string(workers) + " > " + log + " 2>&1");
        run.log = twReadFile(log);
        return run;
    }

    twScopedTempDir m_directory;
};

TEST_F(FurballPlay, TwoHundredAndFiftySixAircraftPlayToTheEndAndExitCleanly)
{
    const FurballRun one = Play(1);
    const FurballRun four = Play(4);
    for (const FurballRun* run : {&one, &four})
    {
        const std::string tail = run->log.substr(run->log.size() > 3000 ? run->log.size() - 3000 : 0);
        ASSERT_TRUE(twRunEndedAsAsked(run->status, run->log, 0, 900));
        EXPECT_EQ(run->log.find("non-empty pool"), std::string::npos) << tail;
        EXPECT_EQ(run->log.find("FATAL"), std::string::npos) << tail;
    }
    ASSERT_EQ(HashOf(one.log).size(), 16u);
    EXPECT_EQ(HashOf(four.log), HashOf(one.log));
}
} // namespace
