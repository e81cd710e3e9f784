// The built game on "test_mission", headless: its villagers' soldiers, traced every 20 updates of
// the infantry frame (phases, times, LODs, flags, parachutes, places in one digest per actor), come
// out the same with 1 and with 4 job workers.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
constexpr int kInfantryFrames = 240;

twGameRun PlayInfantry(int workers, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(120) + build +
                            "/tarnwing -trace -bootlevel test_mission -disablesound -renderAllFrames -dataroot " +
                            build + "/data -frames " + std::to_string(kInfantryFrames) +
                            " -traceInfantry 20 -jobWorkers " + std::to_string(workers),
                        logName);
}

// The "Infantry <update>: ..." lines as they stand.
std::vector<std::string> InfantryLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find("Infantry "); at != std::string::npos && line.find(": actor ", at) != std::string::npos)
            lines.push_back(line.substr(at));
    return lines;
}
}  // namespace

TEST(TestMissionInfantryRun, TheSoldiersComeOutTheSameOverOneAndFourWorkers)
{
    const twGameRun one = PlayInfantry(1, "infantry_one.txt");
    ASSERT_TRUE(twRunEndedAsAsked(one, 0, kInfantryFrames));
    const twGameRun four = PlayInfantry(4, "infantry_four.txt");
    ASSERT_TRUE(twRunEndedAsAsked(four, 0, kInfantryFrames));

    const std::vector<std::string> lines = InfantryLines(one.log);
    ASSERT_EQ(lines.size(), size_t(kInfantryFrames / 20)) << "one actor, a line every 20 updates";
    EXPECT_NE(lines.back().find("soldiers 6 "), std::string::npos) << lines.back() << ": the villagers are out";
    // The soldiers' phases advance: the digests of the later lines differ.
    std::set<std::string> digests;
    for (const std::string& line : lines)
        digests.insert(line.substr(line.find("digest ")));
    EXPECT_GE(digests.size(), lines.size() / 2);
    EXPECT_EQ(InfantryLines(four.log), lines);
    EXPECT_EQ(twStateHash(four.log), twStateHash(one.log));
}
