// Event projects: reading the project format, paths to slots and ids, event data of groups,
// events by id, the event layer's callbacks, and malformed project files.
#include <cstdlib>
#include <string>
#include <vector>

#include "BK_Tool.h"
#include "SNV_EventTestSupport.h"
#include "Sound/SNV_Diagnostics.h"

namespace snvEventTests
{
using SNV::EffectMonitor;
using SNV::EffectSystem;

// Three events with ids 0 to 2: gun in "weapons", shell in the nested "weapons/sub", piston alone
// in "engines". The tests below count on this layout and on these numbers: two playbacks for gun,
// a nested group that loads with its parent, and a second top-level group that can stay unloaded.
const char* const k_project = R"(<project name="P" id="5">
  <bank name="tones" file="tones"/>
  <category name="fx"/>
  <group name="weapons">
    <event name="gun" id="0" category="fx" maxplaybacks="2" behaviour="1" oneshot="1">
      <layer bank="tones" subsound="1"/>
    </event>
    <group name="sub">
      <event name="shell" id="1" maxplaybacks="1">
        <layer bank="tones" subsound="1"/>
      </event>
    </group>
  </group>
  <group name="engines">
    <event name="piston" id="2" mode="3d" mindistance="20" maxdistance="2000" priority="64" behaviour="4">
      <parameter name="rpm" min="0" max="1">
        <curve target="pitch"><point x="0" y="1"/><point x="1" y="2"/></curve>
      </parameter>
      <parameter name="load" min="0" max="10" velocity="2"/>
      <layer bank="tones" subsound="0" loop="1"/>
    </event>
  </group>
</project>)";

// Holds the two-sound bank and the P project ready under the names "tones" and "proj", but loads
// no project. Each test does its own LoadProject, so it can pick the slot and look at the state
// before any load.
class ProjectTest : public EventTest
{
protected:
    // The files are registered before Start. The layers of k_project name subsounds 0 and 1, so
    // the bank needs both entries. A failed ASSERT here also keeps the test's body from running.
    void SetUp() override
    {
        File("tones", BankOf({{"hum", Tone(500.0, 0.5)}, {"click", Tone(2000.0, 0.05)}}));
        File("proj", std::string(k_project));
        ASSERT_TRUE(Start());
    }

    // Reads slot 0 only and uses the monitor without a null check. GetMonitor returns null for an
    // empty slot or an id past the last event, so call this only while slot 0 holds a project with
    // that id.
    static uint32_t State(int32_t id) { return EffectSystem::GetMonitor(0, id)->GetDataState(); }
};

TEST_F(ProjectTest, PathsGiveTheSlotAndTheEventId)
{
    SNV::System::LoadProject(0, "proj");
    ASSERT_NE(SNV::System::GetProject(0), nullptr);
    EXPECT_EQ(SNV::System::GetProjectEventCount(0), 3u);
    // Empties the log, so that text from loading the project cannot be taken for a warning of the
    // first lookup.
    m_log.Take();
    struct Case
    {
        const char* path;
        int32_t slot;
        int32_t id;
        const char* warning;   // "" for none
    };
    // A path with no event part ("P" or "") gives -1 twice and no warning. A known project with an
    // unknown event still gives its slot: "P/weapons/cannon" yields 0 and -1. An unknown project
    // yields -1 for both and warns about the project. "P/sub/shell" fails because the full chain
    // of groups is needed, "weapons" included.
    const Case cases[] = {
        {"P/weapons/gun", 0, 0, ""},
        {"P/weapons/sub/shell", 0, 1, ""},
        {"P/engines/piston", 0, 2, ""},
        {"P", -1, -1, ""},
        {"", -1, -1, ""},
        {"P/weapons/cannon", 0, -1, "Failed to find event ID for event P/weapons/cannon."},
        {"P/sub/shell", 0, -1, "Failed to find event ID for event P/sub/shell."},
        {"Q/weapons/gun", -1, -1, "Failed to find project ID for project Q."},
    };
    for (const Case& c : cases)
    {
        // Reset for each case, so that no expected warning depends on what the cases before it
        // have reported.
        SNV::ResetReportCounts();
        EXPECT_EQ(SNV::System::GetProjectIndex(c.path), c.slot) << c.path;
        EXPECT_EQ(SNV::System::GetEventID(c.path), c.id) << c.path;
        const std::string text = m_log.Text();
        m_log.Take();
        // The quiet cases look for any "Failed" in the log, not for one certain text, so a new
        // failure message from either lookup is noticed too.
        if (c.warning[0] == '\0')
        {
            EXPECT_EQ(text.find("Failed"), std::string::npos) << c.path << ": " << text;
        }
        else
        {
            EXPECT_NE(text.find(c.warning), std::string::npos) << c.path << ": " << text;
        }
    }
}

TEST_F(ProjectTest, MonitorsReadTheEventsProperties)
{
    SNV::System::LoadProject(0, "proj");
    const EffectMonitor* gun = EffectSystem::GetMonitor(0, 0);
    const EffectMonitor* piston = EffectSystem::GetMonitor(0, 2);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(piston, nullptr);
    // Null is the answer to each kind of bad index: id 3 is one past the last event, slot 4 is one
    // past the last slot, and id 32 is one past the highest id a full slot of 32 events can have.
    EXPECT_EQ(EffectSystem::GetMonitor(0, 3), nullptr);
    EXPECT_EQ(EffectSystem::GetMonitor(4, 0), nullptr);
    EXPECT_EQ(EffectSystem::GetMonitor(0, 32), nullptr);

    // The monitor's path leaves out the project's name: the event looked up as "P/weapons/gun" is
    // "weapons/gun" here.
    EXPECT_STREQ(gun->GetPath().c_str(), "weapons/gun");
    EXPECT_STREQ(EffectSystem::GetMonitor(0, 1)->GetPath().c_str(), "weapons/sub/shell");
    EXPECT_STREQ(gun->GetCategory().c_str(), "fx");
    EXPECT_TRUE(gun->IsOneShot());
    EXPECT_FALSE(gun->Is3D());
    EXPECT_EQ(gun->m_maxPlaybacks, 2);
    // The stored behaviour is one less than the number in the file: behaviour="1" of gun is kept
    // as 0, and behaviour="4" of piston as 3.
    EXPECT_EQ(gun->m_behaviour, 0u);
    // An event that is not 3D has no distance at which it fades out, and its range stays 0.
    EXPECT_EQ(gun->m_audibleRange, 0.0f);

    EXPECT_TRUE(piston->Is3D());
    EXPECT_FALSE(piston->IsOneShot());
    EXPECT_EQ(piston->m_priority, 64);
    EXPECT_EQ(piston->m_behaviour, 3u);
    EXPECT_EQ(piston->m_parameterCount, 2);
    // Parameter names are matched without regard to case: "RPM" finds "rpm". The result is the
    // index in file order, or -1 when there is no such parameter.
    EXPECT_EQ(piston->FindParameter("RPM"), 0);
    EXPECT_EQ(piston->FindParameter("load"), 1);
    EXPECT_EQ(piston->FindParameter("speed"), -1);
    EXPECT_EQ(piston->m_parameters[1].maximum, 10.0f);
    EXPECT_EQ(piston->m_parameters[1].velocity, 2.0f);
    // Logarithmic rolloff from 20 m with a threshold of 0.1: the level halves every 20 m, and
    // at 100 m (1/16) it is below the threshold.
    EXPECT_EQ(piston->m_audibleRange, 100.0f);
}

TEST_F(ProjectTest, ASecondProjectIntoAnOccupiedSlotIsIgnored)
{
    // One event against the three of "proj", so the event count alone would show if this project
    // had replaced the first.
    File("other", std::string(R"(<project name="O" id="9"><group name="g"><event name="e" id="0"/></group></project>)"));
    SNV::System::LoadProject(0, "proj");
    // The pointer is kept to prove that the slot still holds the same object. Loading "proj" again
    // must not rebuild it either, which a check of the event count could not tell.
    Mixer::EventProject* first = SNV::System::GetProject(0);
    SNV::System::LoadProject(0, "other");
    SNV::System::LoadProject(0, "proj");
    EXPECT_EQ(SNV::System::GetProject(0), first);
    EXPECT_EQ(SNV::System::GetProjectEventCount(0), 3u);
    // Other slots take it; slot 4 is no slot.
    SNV::System::LoadProject(4, "other");
    SNV::System::LoadProject(1, "other");
    // The index is the slot, not the id attribute in the file: this project has id="9" and is
    // found at 1.
    EXPECT_EQ(SNV::System::GetProjectIndex("O/g/e"), 1);
    EXPECT_EQ(SNV::System::GetEventID("O/g/e"), 0);
    SNV::System::UnloadProject(1);
    // Unloading clears both sides, the project in the slot and the monitors of its events.
    EXPECT_EQ(SNV::System::GetProject(1), nullptr);
    EXPECT_EQ(EffectSystem::GetMonitor(1, 0), nullptr);
}

TEST_F(ProjectTest, EventsNeedTheirGroupData)
{
    SNV::System::LoadProject(0, "proj");
    m_log.Take();
    // Loading a project brings in the descriptions of its events, not their sound data. Until the
    // group is loaded GetEvent gives null and a warning, while GetEventInfo already works.
    EXPECT_EQ(SNV::System::GetEvent(0, 0), nullptr);
    EXPECT_NE(m_log.Text().find("WARNING : event id [0] was not cached."), std::string::npos) << m_log.Text();
    EXPECT_NE(SNV::System::GetEventInfo(0, 0), nullptr);
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_EQ(State(id), EffectMonitor::Data_Unloaded);

    // Nested groups load with their parent; the rest stays unloaded.
    SNV::System::LoadGroupData(0, "weapons");
    EXPECT_EQ(State(0), EffectMonitor::Data_Loaded);
    EXPECT_EQ(State(1), EffectMonitor::Data_Loaded);
    EXPECT_EQ(State(2), EffectMonitor::Data_Unloaded);
    Mixer::Event* event = SNV::System::GetEvent(0, 0);
    ASSERT_NE(event, nullptr);
    uint32_t state = 0;
    event->getState(&state);
    // The instance must be a playable one, not the kind that only carries information.
    EXPECT_EQ(state & Mixer::EventState_InfoOnly, 0u);
    // Two playbacks: two instances, then none free.
    EXPECT_NE(SNV::System::GetEvent(0, 0), nullptr);
    EXPECT_EQ(SNV::System::GetEvent(0, 0), nullptr);
    event->stop(true);
    // The second instance is still taken, so the one just stopped is the only free one, and the
    // same pointer has to come back.
    EXPECT_EQ(SNV::System::GetEvent(0, 0), event);
    event->stop(true);

    // Freeing a nested group leaves its parent loaded: shell goes, gun stays.
    SNV::System::FreeGroupData(0, "weapons/sub");
    EXPECT_EQ(State(0), EffectMonitor::Data_Loaded);
    EXPECT_EQ(State(1), EffectMonitor::Data_Unloaded);
    // Starts from a mixed state, with gun loaded and the other two not, and must end with all
    // three loaded.
    SNV::System::LoadProjectData(0);
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_EQ(State(id), EffectMonitor::Data_Loaded);
    SNV::System::FreeProjectData(0);
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_EQ(State(id), EffectMonitor::Data_Unloaded);
    // Two different reasons for null: event 2 exists but its data has just been freed, and slot 1
    // holds no project.
    EXPECT_EQ(SNV::System::GetEvent(0, 2), nullptr);
    EXPECT_EQ(SNV::System::GetEvent(1, 0), nullptr);
}

TEST_F(ProjectTest, MisspelledGroupsWarnAndChangeNothing)
{
    SNV::System::LoadProject(0, "proj");
    // With "engines" loaded and "weapons" not, damage shows in both directions: a wrong free would
    // unload event 2, and a wrong load would bring in event 0 or 1.
    SNV::System::LoadGroupData(0, "engines");
    // The paths go wrong at different places: the last name, the first name, one level too deep,
    // an empty name in the middle, and nothing at all. "weapons/sbu" must not fall back to its
    // valid parent "weapons", and an empty path does not stand for the whole project.
    const char* const paths[] = {"weapons/sbu", "wepons", "weapons/sub/deeper", "weapons//sub", ""};
    for (const char* path : paths)
    {
        for (bool load : {true, false})
        {
            m_log.Take();
            SNV::ResetReportCounts();
            if (load)
                SNV::System::LoadGroupData(0, path);
            else
                SNV::System::FreeGroupData(0, path);
            EXPECT_NE(m_log.Text().find(std::string("Failed to find FMOD group for caching: ") + path),
                      std::string::npos)
                << path << ": " << m_log.Text();
            EXPECT_EQ(State(0), EffectMonitor::Data_Unloaded) << path;
            EXPECT_EQ(State(1), EffectMonitor::Data_Unloaded) << path;
            EXPECT_EQ(State(2), EffectMonitor::Data_Loaded) << path;
        }
    }
}

TEST_F(ProjectTest, AMissingProjectIsFatal)
{
    m_log.Take();
    SNV::System::LoadProject(0, "nothing");
    // The load reports an error but still returns, so the test can go on to see that the slot and
    // its monitors are empty.
    EXPECT_NE(m_log.Text().find("ERROR: Failed to load project: nothing"), std::string::npos) << m_log.Text();
    EXPECT_EQ(SNV::System::GetProject(0), nullptr);
    EXPECT_EQ(EffectSystem::GetMonitor(0, 0), nullptr);
}

TEST_F(ProjectTest, AShortMemoryBlockMarksTheGroup)
{
    // A bank bigger than the whole block.
    File("big", BankOf({{"long", Constant(1000, 3u << 20)}}));
    // The outer group's event e needs the big bank. The nested group "light" has an event with no
    // layer, so it needs no bank data and can load without it.
    File("heavy", std::string(R"(<project name="H" id="2"><bank name="big" file="big"/>
        <group name="g"><event name="e" id="0"><layer bank="big" subsound="0"/></event>
          <group name="light"><event name="f" id="1"/></group></group></project>)"));
    SNV::System::LoadProject(1, "heavy");
    SNV::System::LoadGroupData(1, "g");
    // The failure marks everything under the requested group: f is out of memory too, although
    // nothing of its own was too big.
    EXPECT_EQ(EffectSystem::GetMonitor(1, 0)->GetDataState(), EffectMonitor::Data_OutOfMemory);
    EXPECT_EQ(EffectSystem::GetMonitor(1, 1)->GetDataState(), EffectMonitor::Data_OutOfMemory);
    // An event marked out of memory is refused in the same way as one that was never loaded, so
    // callers get null in both cases.
    EXPECT_EQ(SNV::System::GetEvent(1, 0), nullptr);
    EXPECT_EQ(SNV::System::GetEvent(1, 1), nullptr);
    // The part that fits loads alone.
    SNV::System::LoadGroupData(1, "g/light");
    // The mark is not final: a later load that succeeds replaces it.
    EXPECT_EQ(EffectSystem::GetMonitor(1, 1)->GetDataState(), EffectMonitor::Data_Loaded);
}

TEST_F(ProjectTest, UnloadingWarnsAboutLiveEffects)
{
    SNV::System::LoadProject(0, "proj");
    // No group data is loaded here, yet the effect gets a handle. A handle of 0 would mean that
    // creation failed.
    ASSERT_NE(EffectSystem::Create(0, 0, 2, true), 0u);
    m_log.Take();
    SNV::System::UnloadProject(0);
    // The project id in this text is the slot, 0, and not the 5 from the file.
    EXPECT_NE(m_log.Text().find("Warning: Events [id:2] dependent on project [id:0] have not been released!"),
              std::string::npos)
        << m_log.Text();
    // The warning does not hold back the unload: the live effect is dropped along with the
    // project.
    EXPECT_EQ(EffectSystem::GetCount(), 0);
    EXPECT_EQ(SNV::System::GetProject(0), nullptr);
}

// Malformed project files: refused with the reason, or the monitors' fatal texts.
TEST_F(ProjectTest, MalformedProjectsAreRefusedWithTheirReason)
{
    // 33 events with ids 0 to 32, one more than a slot holds. The ids are unique and without gaps,
    // so the limit is the only thing wrong with the file.
    std::string many = R"(<project name="M" id="1"><group name="g">)";
    for (int i = 0; i < 33; ++i)
        many += "<event name=\"e" + std::to_string(i) + "\" id=\"" + std::to_string(i) + "\"/>";
    many += "</group></project>";
    // Nine parameters, one past the format's limit of eight, so the reader itself refuses the
    // file.
    std::string params = R"(<project name="M" id="1"><group name="g"><event name="e" id="0">)";
    for (int i = 0; i < 9; ++i)
        params += "<parameter name=\"p" + std::to_string(i) + "\"/>";
    params += "</event></group></project>";
    // Six parameters pass the format's limit of eight but exceed the five a monitor takes. The
    // project therefore loads, and only its event is broken.
    std::string six = R"(<project name="M" id="1"><group name="g"><event name="e" id="0">)";
    for (int i = 0; i < 6; ++i)
        six += "<parameter name=\"p" + std::to_string(i) + "\"/>";
    six += "</event></group></project>";

    struct Case
    {
        const char* name;
        std::string text;
        // Every text listed must be somewhere in the log; their order is not checked.
        std::vector<std::string> logged;
        bool loaded;
    };
    const std::string refused = "ERROR: Failed to load project: bad";
    // Two outcomes are covered. Most files are refused and leave the slot empty; the last two
    // load, but with an event that cannot be used. Ids must run from 0 to the event count minus
    // one, so a single event with id 3 is reported as out of 0..0. Attributes of <dsp> depend on
    // its type, which is why "decay" is unknown on a low-pass.
    const Case cases[] = {
        {"not XML", "<project", {"not an XML file", refused}, false},
        {"other root", "<sounds/>", {"the root element is not <project>", refused}, false},
        {"unknown element", R"(<project name="M" id="1"><sample/></project>)",
         {"unknown element <sample> in the project", refused}, false},
        {"unknown element in an event",
         R"(<project name="M" id="1"><group name="g"><event name="e" id="0"><echo/></event></group></project>)",
         {"unknown element <echo> in event \"e\"", refused}, false},
        {"unknown attribute", R"(<project name="M" id="1" colour="red"/>)",
         {"unknown attribute \"colour\" of <project>", refused}, false},
        {"missing event id", R"(<project name="M" id="1"><group name="g"><event name="e"/></group></project>)",
         {"<event> without \"id\"", refused}, false},
        {"missing project id", R"(<project name="M"/>)", {"<project> without \"id\"", refused}, false},
        {"duplicate id",
         R"(<project name="M" id="1"><group name="g"><event name="a" id="0"/><event name="b" id="0"/></group></project>)",
         {"id 0 is taken by \"a\"", refused}, false},
        {"id out of range", R"(<project name="M" id="1"><group name="g"><event name="a" id="3"/></group></project>)",
         {"id 3 out of 0..0", refused}, false},
        {"bad number", R"(<project name="M" id="1"><group name="g"><event name="a" id="0" priority="high"/></group></project>)",
         {"bad number \"high\" for \"priority\" of <event>", refused}, false},
        {"unknown bank",
         R"(<project name="M" id="1"><group name="g"><event name="a" id="0"><layer bank="x" subsound="0"/></event></group></project>)",
         {"a layer names no known bank", refused}, false},
        {"unknown mode", R"(<project name="M" id="1"><group name="g"><event name="a" id="0" mode="4d"/></group></project>)",
         {"unknown mode \"4d\"", refused}, false},
        {"too many parameters for the format", params, {"more than 8 parameters", refused}, false},
        {"unknown DSP", R"(<project name="M" id="1"><group name="g"><event name="a" id="0"><dsp type="echo"/></event></group></project>)",
         {"event \"a\": unknown DSP type", refused}, false},
        {"a reverb's key on a low-pass",
         R"(<project name="M" id="1"><group name="g"><event name="a" id="0"><dsp type="lowpass" decay="2"/></event></group></project>)",
         {"unknown attribute \"decay\" of <dsp>", refused}, false},
        {"a bad reverb number",
         R"(<project name="M" id="1"><group name="g"><event name="a" id="0"><dsp type="sfxreverb" room="loud"/></event></group></project>)",
         {"bad number \"loud\" for \"room\" of <dsp>", refused}, false},
        {"two DSPs",
         R"(<project name="M" id="1"><group name="g"><event name="a" id="0"><dsp type="sfxreverb"/><dsp type="lowpass"/></event></group></project>)",
         {"event \"a\" has more than one DSP", refused}, false},
        {"a curve past the DSP's parameters",
         R"(<project name="M" id="1"><group name="g"><event name="a" id="0"><parameter name="p"><curve target="dsp" param="14"/></parameter></event></group></project>)",
         {"bad DSP parameter 14 of a curve", refused}, false},
        {"more events than a slot holds", many, {"has <33> events; a project holds at most <32>."}, false},
        {"more than five parameters", six, {"Parameter count exceeds parameter limit! Project [0], Event [0]."}, true},
        {"unknown behaviour",
         R"(<project name="M" id="1"><group name="g"><event name="a" id="0" behaviour="6"/></group></project>)",
         {"Unrecognised playback type found inside an event."}, true},
    };
    for (const Case& c : cases)
    {
        // The same name is filled with new text for each case, so the error line in "refused" fits
        // them all.
        File("bad", c.text);
        m_log.Take();
        SNV::System::LoadProject(0, "bad");
        // Copied before the unload below, so that only messages of the load are compared.
        const std::string text = m_log.Text();
        for (const std::string& line : c.logged)
            EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(SNV::System::GetProject(0) != nullptr, c.loaded) << c.name;
        if (c.loaded)
        {
            // The project stays in its slot, but creating an effect of its broken event gives 0.
            EXPECT_EQ(EffectSystem::Create(0, 0, 0, true), 0u) << c.name << ": a broken event makes no effects";
        }
        // Needed between cases: a load into an occupied slot is ignored, so the next file would
        // never be read. It also runs after a refused load, when the slot is already empty.
        SNV::System::UnloadProject(0);
    }
}

// The event layer on its own: an event's callbacks in order, sync points included.
TEST_F(ProjectTest, EventCallbacksFollowTheLayers)
{
    // The entry is filled in by hand because this test needs a sync point in the bank.
    std::vector<SNV::BankWriterEntry> entries(1);
    entries[0].name = "shot";
    entries[0].interleaved = Tone(1000.0, 0.1);
    // Counted in frames at 48 kHz, 2400 is 0.05 s, the middle of the 0.1 s tone, so the point
    // falls between the sound's start and its end.
    entries[0].syncPoints.push_back({"flash", 2400});
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(SNV::WriteBank(entries, &image, &error)) << error;
    File("shots", image);
    File("cb", std::string(R"(<project name="C" id="3"><bank name="s" file="shots"/><group name="g">
        <event name="e" id="0" oneshot="1"><layer bank="s" subsound="0"/></event></group></project>)"));
    SNV::System::LoadProject(0, "cb");
    SNV::System::LoadProjectData(0);
    Mixer::Event* event = SNV::System::GetEvent(0, 0);
    ASSERT_NE(event, nullptr);
    // Static, because the callback captures nothing and can reach only objects of static lifetime.
    // It outlives the test, so it is cleared before use in case the test runs again in the same
    // process.
    static std::vector<std::string> s_seen;
    s_seen.clear();
    auto callback = [](Mixer::Event*, Mixer::EventCallbackType type, void* data1, void*, void*) {
        std::string entry = std::to_string(int32_t(type));
        // Only for a sync point is data1 read as text, here the point's name; for other types it
        // must not be treated as a string.
        if (type == Mixer::EventCallbackType::SyncPoint)
            entry += std::string(":") + static_cast<const char*>(data1);
        s_seen.push_back(entry);
        return Result::Ok;
    };
    ASSERT_EQ(event->setCallback(callback, nullptr), Result::Ok);
    ASSERT_EQ(event->start(), Result::Ok);
    uint32_t state = 0;
    event->getState(&state);
    // Both bits have to be set right after start, before anything is rendered.
    EXPECT_EQ(state & (Mixer::EventState_Playing | Mixer::EventState_ChannelsActive),
              Mixer::EventState_Playing | Mixer::EventState_ChannelsActive);
    // 12000 frames are 0.25 s at 48 kHz, well past the 0.1 s tone, so the one-shot comes to its
    // end inside this call.
    Render(48000 / 4);
    // Each entry is the number of the callback type, with the name added for a sync point. The
    // whole list is compared, so a missing, extra or reordered callback fails the test.
    const std::vector<std::string> expected = {"6", "1", "0:flash", "2", "7", "4"};
    EXPECT_EQ(s_seen, expected);
    event->getState(&state);
    // The event has ended by itself: the playing bit is clear before stop is called.
    EXPECT_EQ(state & Mixer::EventState_Playing, 0u);
    event->stop(true);
}

// The demo project over the demo banks: every event path the game names is there, with the
// parameters the game drives, and all of its data loads.
TEST_F(EventTest, TheDemoProjectHoldsTheGamesEvents)
{
    const char* sourceDir = std::getenv("TW_SOURCE_DIR");
    // Stops the test here, since the pointer is used to build strings below and must not be null.
    ASSERT_NE(sourceDir, nullptr) << "TW_SOURCE_DIR is not set (run the suite through ctest)";
    // The banks are built from their text descriptions at run time, so the test follows the
    // current data and not stored images. All files are registered before Start, which this test
    // calls itself because it uses the plain EventTest fixture.
    for (const char* bank : {"engines", "ambience", "weapons", "rain"})
    {
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(bkTool_Build(twReadFile(std::string(sourceDir) + "/data/sound/" + bank + ".txt"), &image, &error))
            << bank << ": " << error;
        File(std::string(bank) + ".fsb", image);
    }
    File("trwsounds", twReadFile(std::string(sourceDir) + "/data/sound/projects/trwsounds.xml"));
    ASSERT_TRUE(Start());
    // Empties the log after the start, so that the last check covers the load, the lookups and the
    // playing.
    m_log.Take();
    SNV::System::LoadProject(0, "trwsounds");
    ASSERT_NE(SNV::System::GetProject(0), nullptr) << m_log.Text();
    SNV::System::LoadProjectData(0);
    struct Case
    {
        const char* path;
        // Names are spelled in differing case, "speed normalised" and "Speed Normalised", which
        // FindParameter accepts. An empty list means that only the path, the flag and the data
        // state are checked.
        std::vector<const char*> parameters;
    };
    const Case cases[] = {
        {"TrwSounds/Plane/Engine/Piston", {"rpm", "load", "crossfade", "speed normalised"}},
        {"TrwSounds/Plane/Engine/PistonAI", {"rpm", "load", "crossfade", "speed normalised"}},
        {"TrwSounds/Plane/Engine/Radial", {"rpm", "load", "crossfade", "speed normalised"}},
        {"TrwSounds/Plane/Behavior/Dive", {"speed normalised"}},
        {"TrwSounds/Plane/Behavior/PlayerDive", {"speed normalised"}},
        {"TrwSounds/Weather/Rain", {"Speed Normalised", "ground distance"}},
        {"TrwSounds/Weather/Snow", {"Speed Normalised", "ground distance"}},
        {"TrwSounds/Weather/Wind", {"Speed Normalised", "ground distance"}},
        {"TrwSounds/Weapons/Gun", {}},
        {"TrwSounds/Filters/Cockpit", {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(SNV::System::GetProjectIndex(c.path), 0) << c.path;
        const int32_t id = SNV::System::GetEventID(c.path);
        const SNV::EffectMonitor* monitor = EffectSystem::GetMonitor(0, id);
        ASSERT_NE(monitor, nullptr) << c.path;
        EXPECT_TRUE(monitor->m_flags & SNV::EffectMonitor::Flag_Initialised) << c.path;
        EXPECT_EQ(monitor->GetDataState(), SNV::EffectMonitor::Data_Loaded) << c.path;
        for (const char* parameter : c.parameters)
            EXPECT_GE(monitor->FindParameter(parameter), 0) << c.path << " " << parameter;
    }
    // The engine plays: an effect of it is real and heard.
    Listener(0, 0, 0);
    const uint32_t engine = EffectSystem::CreateFromPath(0, "TrwSounds/Plane/Engine/Piston", true);
    ASSERT_NE(engine, 0u);
    const std::vector<float> out = Render(9600);
    // Asked only after rendering 9600 frames, 0.2 s at 48 kHz, so the effect has had time to
    // start.
    EXPECT_FALSE(EffectSystem::Get(engine)->IsVirtual());
    EXPECT_GT(Rms(ChannelOf(out, 0, 4800)), 0.01);
    EXPECT_EQ(m_log.Text().find("rror"), std::string::npos) << m_log.Text();
}
}  // namespace snvEventTests
