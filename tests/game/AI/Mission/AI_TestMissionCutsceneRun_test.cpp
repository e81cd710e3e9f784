// The built game on "test_mission", headless: its starting script triggers the "test_intro"
// cutscene: a camera keyframe puts the view on cutscene slot 12, a script keyframe flies the spline
// camera (slot 18) along a line for a second, a second camera keyframe puts it on slot 13; each
// looks at one fixed point; at the end the player's camera takes the view back.
// The logged camera path is the same over two runs and with 4 workers and a jumping wall clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
struct CutsceneCameraSample
{
    unsigned frame = 0;
    int slot = -1;
    float eye[3] = {};
    float forward[3] = {};
};

// Long enough for the three keyframes (0 s, 1 s and 2 s), the end at 3 s and a few frames of the
// player's view.
constexpr int kCutsceneFrames = 105;

twGameRun PlayTestMission(int workers, const std::string& logName, const std::string& extra = "")
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(120) + build +
                            "/tarnwing -trace -bootlevel test_mission -disablesound -renderAllFrames -dataroot " +
                            build + "/data -frames " + std::to_string(kCutsceneFrames) + " -traceCamera 1 -jobWorkers " +
                            std::to_string(workers) + extra,
                        logName);
}

// The "Camera <frame>: ..." lines, as they stand and parsed.
std::vector<CutsceneCameraSample> CameraPath(const std::string& log, std::string* lines)
{
    std::vector<CutsceneCameraSample> path;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        const size_t at = line.find("Camera ");
        if (at == std::string::npos)
            continue;
        CutsceneCameraSample s;
        if (std::sscanf(line.c_str() + at, "Camera %u: slot %d eye (%f, %f, %f) forward (%f, %f, %f)", &s.frame, &s.slot,
                        &s.eye[0], &s.eye[1], &s.eye[2], &s.forward[0], &s.forward[1], &s.forward[2]) != 8)
            continue;
        path.push_back(s);
        lines->append(line.substr(at)).append("\n");
    }
    return path;
}

std::string Tail(const std::string& log)
{
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

TEST(TestMissionCutsceneRun, TheCutsceneCamerasDriveTheViewAndTheirPathRepeats)
{
    twScopedTempDir directory;
    const twGameRun first = PlayTestMission(1, "first.txt");
    ASSERT_TRUE(twRunEndedAsAsked(first, 0));
    EXPECT_EQ(first.log.find("sequence not found"), std::string::npos);
    // The mission ends within the run and its pools (SwarmsPlanes and SwarmsOthers among them) are
    // left empty when they go.
    EXPECT_NE(first.log.find("gfxCamera_OnMissionEnd"), std::string::npos) << Tail(first.log);
    EXPECT_EQ(first.log.find("non-empty pool"), std::string::npos) << Tail(first.log);
    EXPECT_EQ(first.log.find("is not empty"), std::string::npos) << Tail(first.log);
    // The villagers find render records for all their soldiers.
    EXPECT_EQ(first.log.find("Not enough instances"), std::string::npos) << Tail(first.log);
    std::string firstLines;
    const std::vector<CutsceneCameraSample> path = CameraPath(first.log, &firstLines);
    ASSERT_GE(path.size(), size_t(kCutsceneFrames - 5)) << Tail(first.log);

    // Each shot's eye (the spline's from its first point to its third, along x) and the point it
    // looks at.
    struct Shot
    {
        int slot;
        float eye[3];
        float eyeEndX;
        float target[3];
    };
    const Shot shots[] = {{12, {0.0f, 400.0f, -1200.0f}, 0.0f, {0.0f, 300.0f, 0.0f}},
                          {18, {-400.0f, 350.0f, -800.0f}, 400.0f, {0.0f, 300.0f, 0.0f}},
                          {13, {200.0f, 350.0f, 600.0f}, 200.0f, {0.0f, 300.0f, 0.0f}}};
    size_t index = 0;
    for (const Shot& shot : shots)
    {
        SCOPED_TRACE(shot.slot);
        while (index < path.size() && path[index].slot != shot.slot)
            ++index;
        ASSERT_LT(index, path.size()) << "the view never reached the slot";
        const size_t first = index;
        float lastX = -1e9f;
        int frames = 0;
        for (; index < path.size() && path[index].slot == shot.slot; ++index, ++frames)
        {
            const CutsceneCameraSample& sample = path[index];
            float eye[3] = {shot.eye[0], shot.eye[1], shot.eye[2]};
            if (shot.eyeEndX != shot.eye[0])
            {
                // The spline: it moves on along x, from its start to its end, never off the line (the
                // sway aside).
                EXPECT_GE(sample.eye[0], lastX - 0.1f) << "frame " << sample.frame;
                EXPECT_GE(sample.eye[0], shot.eye[0] - 0.1f) << "frame " << sample.frame;
                EXPECT_LE(sample.eye[0], shot.eyeEndX + 0.1f) << "frame " << sample.frame;
                lastX = sample.eye[0];
                eye[0] = sample.eye[0];
            }
            float look[3] = {shot.target[0] - eye[0], shot.target[1] - eye[1], shot.target[2] - eye[2]};
            const float length = std::sqrt(look[0] * look[0] + look[1] * look[1] + look[2] * look[2]);
            for (int axis = 0; axis < 3; ++axis)
            {
                // The hand-held camera's sway moves the view a little about the shot.
                EXPECT_NEAR(sample.eye[axis], eye[axis], 0.1f) << "frame " << sample.frame;
                EXPECT_NEAR(sample.forward[axis], look[axis] / length, 0.02f) << "frame " << sample.frame;
            }
        }
        // About a second of frames at 30 a second.
        EXPECT_GE(frames, 20);
        if (shot.eyeEndX != shot.eye[0])
        {
            EXPECT_NEAR(path[first].eye[0], shot.eye[0], 30.0f) << "the spline starts at its first point";
            EXPECT_NEAR(lastX, shot.eyeEndX, 30.0f) << "and ends at its third";
        }
    }
    // The cutscene over, the player's camera holds the view again, away from both shots.
    ASSERT_LT(index, path.size());
    EXPECT_NE(path.back().slot, 12);
    EXPECT_NE(path.back().slot, 13);
    EXPECT_NE(path.back().slot, 18);
    EXPECT_GT(std::fabs(path.back().eye[2] - shots[2].eye[2]), 100.0f);

    std::string again;
    CameraPath(PlayTestMission(1, "second.txt").log, &again);
    EXPECT_EQ(again, firstLines);
    std::string jumping;
    CameraPath(PlayTestMission(4, "four.txt", " -jumpingClock").log, &jumping);
    EXPECT_EQ(jumping, firstLines);
}
}  // namespace
