// The demo's frame on the headless GL device as the driver's scenes ("frameFlushList"): what is
// drawn into the composed viewport after the water's copy of the scene (the water, the sun, the
// clouds, the trails and the particles) is one scene. A target drawn in between (the lit
// emitters' buffers drawn after the clouds did so) splits it, and the driver stores and loads
// the viewport's tiles again and wakes its rasteriser threads once more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
std::string ScenesLogTail(const std::string& log)
{
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

// The last frame's flush lines, from the list's heading on.
std::vector<std::string> LastFrameFlushes(const std::string& log)
{
    std::vector<std::string> lines;
    const size_t heading = log.rfind("frame flush list (the last frame");
    if (heading == std::string::npos)
        return lines;
    const std::string key = "frame flush ";
    for (size_t at = log.find(key, heading + 1); at != std::string::npos; at = log.find(key, at + 1))
    {
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return lines;
}

size_t FirstFlushWith(const std::vector<std::string>& lines, const std::string& a, const std::string& b, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(a) != std::string::npos && lines[i].find(b) != std::string::npos)
            return i;
    return lines.size();
}

TEST(DemoDogfightScenes, TheComposedViewportsDrawsAfterTheWatersCopyAreOneScene)
{
    const std::string build = twBinaryDir();
    // 330 frames: the lit emitters' buffers are drawn by then, and the sea is in view.
    const twGameRun run = twRunCommand("TW_GFX_DEVICE=headless " + twTimeoutPrefix(240) + build +
                                           "/tarnwing -trace -frameFlushList -bootlevel demo_dogfight -disablesound "
                                           "-renderAllFrames -dataroot " +
                                           build + "/data -width 640 -height 360 -jobWorkers 4 -frames 330",
                                       "scenes.txt");
    TW_SKIP_WITHOUT_HEADLESS_GL(run.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    const std::vector<std::string> lines = LastFrameFlushes(run.log);
    ASSERT_FALSE(lines.empty()) << ScenesLogTail(run.log);
    const size_t blit = FirstFlushWith(lines, "/ Water:", ": blit ");
    ASSERT_LT(blit, lines.size()) << "no scene copy for the water in the last frame";
    const size_t final = FirstFlushWith(lines, "Final Fullscreen Pass", "ends a scene", blit);
    ASSERT_LT(final, lines.size()) << "the full-screen passes end no scene";
    for (size_t i = blit + 1; i < final; ++i)
        EXPECT_EQ(lines[i].find("ends a scene"), std::string::npos) << "the viewport's scene split: " << lines[i];
    // The lit emitters' buffers still have their scene, ahead of the copy.
    EXPECT_LT(FirstFlushWith(lines, "/ Water:", "ends a scene"), blit);
}
} // namespace
