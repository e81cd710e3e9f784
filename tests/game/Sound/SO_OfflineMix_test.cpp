// Entity sounds heard in the mixed output of the offline device, written as WAV files and
// measured: the local player's engine rises in pitch with every step of a throttle sweep, and a
// ship at full speed runs its engine at twice the pitch of one at rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileIO/FI_MemoryFile.h"
#include "SO_ModuleTestSupport.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/Records/SO_ShipType.h"
#include "Sound/SO_SoundManager.h"

namespace
{
constexpr double k_omToneHz = 400.0;

// An engine event over one looped tone whose "rpm" (0..1) takes the pitch from 0.6 to 1.6.
const char* const k_omProject = R"(<project name="E" id="5">
  <bank name="t" file="omtone"/>
  <group name="Engine">
    <event name="Tone" id="0" maxplaybacks="2" behaviour="2">
      <parameter name="rpm" min="0" max="1">
        <curve target="pitch"><point x="0" y="0.6"/><point x="1" y="1.6"/></curve>
      </parameter>
      <layer bank="t" subsound="0" loop="1"/>
    </event>
  </group>
</project>)";

class OfflineMixTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        StartModule({{"sounds/engine.fsb.w32.chunk", soModuleTest_ToneBank("engine", k_omToneHz, 1.0, 0.5)}}, 4);
        soSoundManager::GetInstance()->SetPoolLocked(soSoundPool_InGame, false);
        m_bank = soModuleTest_ToneBank("tone", k_omToneHz, 1.0, 0.5);
        fiMemoryFile_Register("sound/omtone.w32", m_bank.data(), uint32_t(m_bank.size()));
        m_project = k_omProject;
        fiMemoryFile_Register("sound/omproject.w32", m_project.data(), uint32_t(m_project.size()));
        info.active = true;
        info.volume = 1.0f;
        info.frequency = 1.0f;
        info.timeStep = FrameTime;
    }

    void TearDown() override
    {
        StopModule([] {
            SNV::System::Update();
            SNV::System::UnloadProject(0);
            SNV::System::ClearProjects();
        });
        fiMemoryFile_Unregister("sound/omproject.w32");
        fiMemoryFile_Unregister("sound/omtone.w32");
    }

    // Renders a frame into the recording and gives its left channel's pitch.
    double RecordFrame()
    {
        const std::vector<float> frame = RenderFrame();
        m_recording.insert(m_recording.end(), frame.begin(), frame.end());
        return snvTest::Frequency(snvTest::ChannelOf(frame, 0));
    }

    void WriteRecording(const char* name)
    {
        const std::string path = m_dir.Path() + "/" + name;
        ASSERT_TRUE(snvTest::WriteWav(path, m_recording));
        m_recording.clear();
    }

    std::vector<uint8_t> m_bank;
    std::string m_project;
    std::vector<float> m_recording;
    soComponentUpdateInfo info;
};
} // namespace

TEST_F(OfflineMixTest, ThePlayersEngineRisesInPitchOverAThrottleSweep)
{
    SNV::System::LoadProject(0, "omproject");
    SNV::System::LoadProjectData(0);
    soPlaneEngineType engine;
    engine.RPMFractionMinimumInAir = 0.2f;
    engine.RPMSmooth = 1.0f;
    engine.LoadSmooth = 1.0f;
    engine.ThrottleMaxRPM = 0.1f;
    engine.EngineEventPath = "E/Engine/Tone";
    soPlaneType type;
    type.PlaneEngineType = &engine;
    {
        soEngineComponent component(soComponentSetup(), &type, true);
        soEngineInput input;
        input.localPlayer = true;
        input.altitude = 1000.0f;
        component.UpdateWith(info, input);
        ASSERT_NE(SNV::EffectSystem::Get(component.m_effect), nullptr);
        // Settle at the lowest RPM, then push the throttle up a little more each frame.
        for (int32_t i = 0; i < 3; ++i)
        {
            component.UpdateWith(info, input);
            RecordFrame();
        }
        std::vector<double> pitches;
        for (int32_t i = 0; i < 20; ++i)
        {
            input.throttle = 0.1f + 0.045f * float(i);
            component.UpdateWith(info, input);
            pitches.push_back(RecordFrame());
        }
        WriteRecording("engine_sweep.wav");
        ASSERT_GT(pitches.front(), 0.0);
        for (size_t i = 1; i < pitches.size(); ++i)
            EXPECT_GE(pitches[i], pitches[i - 1] * 0.995) << "frame " << i;
        // From the lowest fraction (0.2: pitch 0.8) to full (1.6): twice the pitch.
        EXPECT_NEAR(pitches.back() / (k_omToneHz * 0.8), 2.0, 0.1);
        EXPECT_EQ(component.m_rpm, 1.0f);
    }
    SNV::System::Update();
}

TEST_F(OfflineMixTest, AShipAtFullSpeedRunsItsEngineAtTwiceThePitchOfOneAtRest)
{
    SNV::SoundProperties* engine = Properties("global/sound/ships", "engine", {"engine"}, true);
    soShipType type;
    type.Engine_Properties = engine;
    double pitch[2] = {};
    for (int32_t full = 0; full < 2; ++full)
    {
        soShipEffectsHandler ship;
        ship.Build(soComponentSetup(), &type, nullptr);
        ASSERT_TRUE(ModuleUntil([] { return !soSoundManager::IsLoadingSounds(); }));
        EXPECT_FLOAT_EQ(ship.m_cullDistanceSquared, engine->MaxDistance * engine->MaxDistance);
        // The engine starts paused for one frame, then follows the record.
        for (int32_t i = 0; i < 4; ++i)
        {
            ship.UpdateSounds(info, 1.0f, false, float(full));
            pitch[full] = RecordFrame();
        }
        ship.StopSounds();
        Frame();
    }
    WriteRecording("ship_engine.wav");
    EXPECT_NEAR(pitch[0], k_omToneHz, 0.02 * k_omToneHz);
    EXPECT_NEAR(pitch[1] / pitch[0], 2.0, 0.04);
}
