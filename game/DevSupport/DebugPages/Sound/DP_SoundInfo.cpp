/*
 * Draws a live picture of the sound module as debug text and world-space lines, one view at a
 * time. The view index is file-level state shared by every page object; the View button advances
 * it and shows or hides the music and engine controls to match. On each frame Render queries the
 * sound module afresh, and BuildLines turns the answers into positioned lines through static
 * helpers that keep nothing between calls. The page is offered to the debug menu through a factory
 * function, which has to be registered first.
 */
#include "DevSupport/DebugPages/Sound/DP_SoundInfo.h"

#include <algorithm>

#include "DevSupport/DebugPages/Game/DP_SoundInfoFactory.h"
#include "DevSupport/TW_DebugControls.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Mixer.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_SpeechManager.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr float kSoundTextScale = 0.5f;
constexpr uint32_t kSoundYellow = 0xFFFF00FFu;
constexpr uint32_t kSoundGreen = 0x00FF00FFu;
constexpr uint32_t kSoundRed = 0xFF0000FFu;
constexpr uint32_t kSoundOrange = 0xFF8000FFu;

// The current view survives the page being made again.
int32_t s_soundView = 0;

twDebugControlButton* dpSound_Button(const char* label, float y, twDebugControlButton::Callback callback, void* data)
{
    twDebugControlButton* button = new twDebugControlButton(label);
    button->SetPosition({64.0f, y});
    button->SetCallback(callback, data);
    return button;
}

twDebugControlFloat* dpSound_Slider(const char* name, float y, float maximum, float step, float value)
{
    twDebugControlFloat* slider = new twDebugControlFloat(name);
    slider->SetPosition({64.0f, y});
    slider->SetRange(0.0f, maximum, step);
    slider->SetValue(value);
    return slider;
}

// Both mixer types report names through a getter that fills a caller's buffer. The object travels
// as void*, so each lambda must cast back to the type that was handed over. A null object or a
// failing getter yields an empty string, which is why callers need not test first.
std::string dpSound_Name(bool (*get)(void* object, char* name, int32_t length), void* object)
{
    char name[256] = {};
    return object != nullptr && get(object, name, int32_t(sizeof(name))) ? std::string(name) : std::string();
}

twDebugPage* dpSoundInfo_New() { return new dpSoundInfo(); }
}  // namespace

// The buttons hold raw pointers to this page or to its m_music member, so the page must stay at
// one address for as long as its controls can be pressed.
dpSoundInfo::dpSoundInfo() : twDebugPage("Sound Information", "Tarnwing", twDebugPage::kInputFlag)
{
    m_view = dpSound_Button("View", 96.0f, [](void* page) { static_cast<dpSoundInfo*>(page)->NextView(); }, this);
    AddControl(m_view);
    m_track = dpSound_Button("Track: NULL", 480.0f, [](void* page) {
        dpSoundInfo* sound = static_cast<dpSoundInfo*>(page);
        sound->m_music.PressTrack();
        sound->m_track->SetLabel(sound->m_music.GetTrackLabel().c_str());
    }, this);
    // Music and engine controls share rows such as y 512 and 544, which works because
    // ShowViewControls never shows both groups at once.
    m_musicControls.push_back(m_track);
    m_musicControls.push_back(dpSound_Button("Play Track", 512.0f, [](void* music) { static_cast<soMusicDebugView*>(music)->PressPlay(); }, &m_music));
    m_musicControls.push_back(dpSound_Button("Queue Music", 544.0f, [](void* music) { static_cast<soMusicDebugView*>(music)->PressQueue(); }, &m_music));
    m_musicControls.push_back(dpSound_Button("Stop Music", 576.0f, [](void* music) { static_cast<soMusicDebugView*>(music)->PressStop(); }, &m_music));
    m_musicControls.push_back(dpSound_Button("Cycle Music", 608.0f, [](void* music) { static_cast<soMusicDebugView*>(music)->PressCycle(); }, &m_music));
    twDebugControlFloat* intensity = dpSound_Slider("Music Intensity", 640.0f, 1.0f, 0.05f, 0.0f);
    intensity->SetCallback([](twDebugControlFloat* control, void* music) {
        static_cast<soMusicDebugView*>(music)->SetIntensity(control->GetValue());
    }, &m_music);
    m_musicControls.push_back(intensity);
    // The engine-sound sliders carry no action.
    m_engineControls.push_back(dpSound_Slider("RPM Smooth", 512.0f, 1.0f, 0.0025f, 0.0f));
    m_engineControls.push_back(dpSound_Slider("Load Smooth", 544.0f, 1.0f, 0.0025f, 0.0f));
    m_engineControls.push_back(dpSound_Slider("Load Scale", 576.0f, 10.0f, 0.25f, 0.0f));
    for (twDebugControl* control : m_musicControls)
        AddControl(control);
    for (twDebugControl* control : m_engineControls)
        AddControl(control);
    twDebugControlFloat* targetRpm = dpSound_Slider("Target RPM", 608.0f, 1.0f, 0.01f, 0.5f);
    // Target RPM is in neither list, so ShowViewControls does not touch it and it stays hidden in
    // every view.
    targetRpm->SetHidden(true);
    AddControl(targetRpm);
    // The stored view may be other than 0 when the page is made again, so the controls have to be
    // matched to it before the first draw.
    ShowViewControls();
}

int32_t dpSoundInfo::GetView() { return s_soundView; }

void dpSoundInfo::NextView()
{
    s_soundView = (s_soundView + 1) % kViewCount;
    ShowViewControls();
    const auto shown = [](const std::vector<twDebugControl*>& controls) {
        return int(std::count_if(controls.begin(), controls.end(), [](const twDebugControl* c) { return !c->IsHidden(); }));
    };
    crLog_Info("dpSoundInfo - view %d: %d music and %d engine control(s) shown\n", int(s_soundView),
               shown(m_musicControls), shown(m_engineControls));
}

void dpSoundInfo::ShowViewControls()
{
    for (twDebugControl* control : m_musicControls)
        control->SetHidden(s_soundView != kMusicView);
    for (twDebugControl* control : m_engineControls)
        control->SetHidden(s_soundView != kEngineView);
}

// Walks every channel index the mixer allows and keeps those that answer as playing. A null system
// or a failed channel count gives an empty list, while one failing channel is skipped without
// ending the walk.
std::vector<dpSoundInfo::ChannelEntry> dpSoundInfo::CollectChannels(SNV::Mixer::System* system)
{
    std::vector<ChannelEntry> entries;
    int32_t count = 0;
    if (system == nullptr || system->getMaxChannels(&count) != SNV::Mixer::Result::Ok)
        return entries;
    for (int32_t index = 0; index < count; ++index)
    {
        SNV::Mixer::Channel* channel = nullptr;
        bool playing = false;
        if (system->getChannel(index, &channel) != SNV::Mixer::Result::Ok || channel == nullptr ||
            channel->isPlaying(&playing) != SNV::Mixer::Result::Ok || !playing)
            continue;
        ChannelEntry entry;
        channel->getPriority(&entry.priority);
        channel->getAudibility(&entry.audibility);
        channel->isVirtual(&entry.isVirtual);
        SNV::Mixer::Sound* sound = nullptr;
        channel->getCurrentSound(&sound);
        SNV::Mixer::SoundGroup* group = nullptr;
        if (sound != nullptr)
            sound->getSoundGroup(&group);
        entry.sound = dpSound_Name([](void* o, char* n, int32_t l) {
            return static_cast<SNV::Mixer::Sound*>(o)->getName(n, l) == SNV::Mixer::Result::Ok;
        }, sound);
        entry.group = dpSound_Name([](void* o, char* n, int32_t l) {
            return static_cast<SNV::Mixer::SoundGroup*>(o)->getName(n, l) == SNV::Mixer::Result::Ok;
        }, group);
        entries.push_back(entry);
    }
    // A lower priority number sorts earlier, and the stable sort keeps channels that tie on all
    // three keys in index order. For example, real 10 at 0.2, real 10 at 0.8 and virtual 0 at 1.0
    // come out as the 0.8 one, the 0.2 one, then the virtual one.
    std::stable_sort(entries.begin(), entries.end(), [](const ChannelEntry& a, const ChannelEntry& b) {
        if (a.isVirtual != b.isVirtual)
            return !a.isVirtual;
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.audibility > b.audibility;
    });
    return entries;
}

// The colour depends on the position in the list, so the channels must arrive in CollectChannels'
// order, real ones first; i is then the number of real channels ahead of a real one. With 32
// software channels, real entry 31 is green and real entry 32 is red.
std::vector<twDebugTextLine> dpSoundInfo::ChannelLines(const std::vector<ChannelEntry>& channels, int32_t softwareChannels)
{
    std::vector<twDebugTextLine> lines;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const ChannelEntry& entry = channels[i];
        const uint32_t colour = entry.isVirtual ? kSoundYellow : int32_t(i) < softwareChannels ? kSoundGreen : kSoundRed;
        // Entry 17 gives column 17 / 16 = 1 and row 17 % 16 = 1, so it lands at x 564, y 286.
        lines.push_back({64.0f + 500.0f * float(i / 16), 271.0f + 15.0f * float(i % 16), colour,
                         twDebug_Format("[%zu] [%i] [%1.2f] Name: %s, Group: %s", i, entry.priority, entry.audibility,
                                        entry.sound.c_str(), entry.group.c_str())});
    }
    return lines;
}

std::vector<twDebugTextLine> dpSoundInfo::EffectLabels(const std::vector<SNV::EffectListing>& effects,
                                                       Projection project)
{
    std::vector<twDebugTextLine> lines;
    for (size_t i = 0; i < effects.size(); ++i)
    {
        const SNV::EffectListing& effect = effects[i];
        const bool playing = (effect.state & SNV::Effect::State_Playing) != 0;
        const bool isVirtual = (effect.state & SNV::Effect::State_Virtual) != 0;
        float x = 0.0f, y = 0.0f;
        if (!playing || isVirtual || project == nullptr || !project(effect.position, &x, &y))
            continue;
        // Counts earlier effects at exactly this position, including ones that got no label of
        // their own. The third of three at one point has before = 2 and moves 80 pixels down,
        // which leaves room for the two lines each effect takes, 20 apart.
        int32_t before = 0;
        for (size_t j = 0; j < i; ++j)
        {
            const maVector3D& other = effects[j].position;
            before += other.x == effect.position.x && other.y == effect.position.y && other.z == effect.position.z;
        }
        y += 40.0f * float(before);
        lines.push_back({x + 20.0f, y, twDebugColour_White,
                         twDebug_Format("{%s %1.2f}", effect.name.c_str(), double(effect.volume))});
        std::string parameters;
        for (const auto& parameter : effect.parameters)
            parameters += twDebug_Format(" %s: %4.2f ", parameter.first.c_str(), double(parameter.second));
        if (parameters.size() > 255)
            parameters.resize(255);
        lines.push_back({x + 40.0f, y + 20.0f, twDebugColour_White, parameters});
    }
    return lines;
}

std::vector<twDebugTextLine> dpSoundInfo::PoolLines(const std::vector<SNV::EffectPoolListing>& pools)
{
    std::vector<twDebugTextLine> lines;
    float y = 286.0f;
    for (const SNV::EffectPoolListing& pool : pools)
    {
        const uint32_t colour = pool.dataState == SNV::EffectMonitor::Data_Unloaded      ? kSoundOrange
                                : pool.dataState == SNV::EffectMonitor::Data_OutOfMemory ? kSoundRed
                                                                                         : twDebugColour_White;
        lines.push_back({64.0f, y, colour, pool.line.c_str()});
        y += 15.0f;
    }
    return lines;
}

// Every listed effect gets a marker, playing or not, since only the virtual flag is read here.
// Ends and corners are stored relative to the effect's position, which is why each is added to p
// before drawing. A kind other than line, box or sphere shows the marker alone.
void dpSoundInfo::AddEffectShapes(twDebugLineBatch& batch, const std::vector<SNV::EffectListing>& effects)
{
    const auto add = [](const maVector3D& a, const maVector3D& b) { return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z); };
    for (const SNV::EffectListing& effect : effects)
    {
        const uint32_t colour = (effect.state & SNV::Effect::State_Virtual) != 0 ? kSoundYellow : kSoundGreen;
        const maVector3D& p = effect.position;
        const float half = 0.1f;
        batch.Add(add(p, maVector3D(-half, 0.0f, 0.0f)), add(p, maVector3D(half, 0.0f, 0.0f)), colour, colour);
        batch.Add(add(p, maVector3D(0.0f, -half, 0.0f)), add(p, maVector3D(0.0f, half, 0.0f)), colour, colour);
        batch.Add(add(p, maVector3D(0.0f, 0.0f, -half)), add(p, maVector3D(0.0f, 0.0f, half)), colour, colour);
        if (effect.kind == SNV::Effect::Kind_Line)
            batch.Add(add(p, effect.first), add(p, effect.second), colour, colour);
        else if (effect.kind == SNV::Effect::Kind_Box)
            batch.AddBox(add(p, effect.first), add(p, effect.second), colour);
        else if (effect.kind == SNV::Effect::Kind_Sphere)
            batch.AddWireSphere(p, effect.radius, 6, 4, 16, colour);
    }
}

// One pass over the sounds fills two things: counts per definition and labels for the sounds in
// view. The labels wait in their own list because the heading above them needs the definition
// count, known only at the end. Entries in sounds must not be null, as each is dereferenced at
// once. Definitions are matched by pointer, so two with equal contents count apart, and sounds
// with no properties share one row.
std::vector<twDebugTextLine> dpSoundInfo::PooledSoundLines(const std::vector<SNV::Sound*>& sounds, Projection project)
{
    struct Definition
    {
        const SNV::SoundProperties* properties;
        int32_t playing, audible, isVirtual, pooled;
    };
    std::vector<Definition> definitions;
    std::vector<twDebugTextLine> labels;
    for (SNV::Sound* sound : sounds)
    {
        const SNV::SoundProperties* properties = sound->GetProperties();
        auto found = std::find_if(definitions.begin(), definitions.end(),
                                  [properties](const Definition& d) { return d.properties == properties; });
        // The insert may move the vector's storage, so found is taken from its return value; it
        // stays valid for the rest of this iteration because nothing else is inserted.
        if (found == definitions.end())
            found = definitions.insert(definitions.end(), Definition{properties, 0, 0, 0, 0});
        ++found->pooled;
        if (!sound->HasState(SNV::SoundState_Playing))
            continue;
        SNV::Mixer::Channel* channel = sound->GetChannel();
        bool isVirtual = false;
        float audibility = 0.0f, volume = 0.0f;
        // A playing sound without a channel keeps the defaults above, so it counts as real but not
        // as audible, and any label shows zero channel volume.
        if (channel != nullptr)
        {
            channel->isVirtual(&isVirtual);
            channel->getAudibility(&audibility);
            channel->getVolume(&volume);
        }
        ++(isVirtual ? found->isVirtual : found->playing);
        found->audible += audibility > 0.0f ? 1 : 0;
        float x = 0.0f, y = 0.0f;
        // Only the label depends on these tests; the counts are already made. The null test on
        // properties comes first because m_mode is read through it, and it also covers the uses
        // further down.
        if (properties == nullptr || properties->m_mode != SNV::SoundProperties::Mode_3D || project == nullptr ||
            !project(sound->GetPosition(), &x, &y))
            continue;
        const float category =
            properties->m_soundCategory != nullptr ? properties->m_soundCategory->GetEffectiveVolume() : 1.0f;
        const float occlusion = std::clamp(SNV::SoundSystem::OcclusionAt(properties, sound->GetPosition()), 0.0f, 1.0f);
        labels.push_back({x, y, isVirtual ? kSoundOrange : kSoundGreen,
                          twDebug_Format("[%s][Vi:%1.2f][Vp:%1.2f][Vc:%1.2f][O:%1.2f][A:%1.2f]", properties->GetName(),
                                         double(properties->Volume), double(category), double(volume),
                                         double(occlusion), double(audibility))});
    }
    std::vector<twDebugTextLine> lines;
    lines.push_back({64.0f, 271.0f, twDebugColour_White,
                     twDebug_Format("Sound Pool Count: %i", int32_t(definitions.size()))});
    lines.push_back({64.0f, 286.0f, twDebugColour_White, "Sound Pool Memory Usage: 0 Kilobytes"});
    lines.insert(lines.end(), labels.begin(), labels.end());
    float y = 316.0f;
    for (size_t i = 0; i < definitions.size(); ++i)
    {
        const Definition& d = definitions[i];
        lines.push_back({64.0f, y, twDebugColour_White,
                         twDebug_Format("%i: %s [Playing: %i][Audible: %i][Virtual: %i][Max Audible: %i][Pool: %i]",
                                        int32_t(i), d.properties != nullptr ? d.properties->GetName() : "", d.playing,
                                        d.audible, d.isVirtual,
                                        d.properties != nullptr ? int32_t(d.properties->MaxAudible) : 0, d.pooled)});
        y += 15.0f;
    }
    // After the loop y is already one row past the last definition, so 15 more leaves a blank row.
    // With three definitions the last is at 346, y stands at 361 and this text goes to 376.
    lines.push_back({64.0f, y + 15.0f, twDebugColour_White, "Sound Channel Usage: 0"});
    return lines;
}

std::vector<twDebugTextLine> dpSoundInfo::SampleLines(const std::vector<SNV::SampleListing>& samples, int32_t total)
{
    std::vector<twDebugTextLine> lines;
    lines.push_back({64.0f, 271.0f, twDebugColour_White, twDebug_Format("Total: <%i>", total)});
    // The heading is already in lines, so size() is 1 for the first sample and puts it at 271 + 15
    // = 286; no separate row counter is needed.
    for (const SNV::SampleListing& sample : samples)
        lines.push_back({64.0f, 271.0f + 15.0f * float(lines.size()), twDebugColour_White,
                         twDebug_Format("Count: <%i> Name: <%s>", sample.count, sample.name.c_str())});
    return lines;
}

std::vector<twDebugTextLine> dpSoundInfo::BuildLines() const
{
    std::vector<twDebugTextLine> lines;
    const crString summary[] = {SNV::GetVersionStatistics(),      SNV::GetMemoryStatistics(),
                                SNV::GetCPUStatistics(),          SNV::GetChannelStatistics(),
                                SNV::GetSpeakerModeStatistics(), SNV::GetNetworkStatistics()};
    // Six rows from 143 in steps of 15 end at 218, and the effect memory line sits at 233 as the
    // seventh row. One more summary text would land on top of that line.
    float y = 143.0f;
    for (const crString& text : summary)
    {
        lines.push_back({64.0f, y, twDebugColour_White, text.c_str()});
        y += 15.0f;
    }
    lines.push_back({64.0f, 233.0f, twDebugColour_White,
                     twDebug_Format("MemUsage (Effect): %u KB.", SNV::GetEffectMemoryEstimate() / 1024u)});
    switch (s_soundView)
    {
    case 0:
    {
        const std::vector<twDebugTextLine> labels = EffectLabels(SNV::ListEffects(), &twDebugPage_WorldToScreen);
        lines.insert(lines.end(), labels.begin(), labels.end());
        lines.push_back({64.0f, 271.0f, twDebugColour_White, SNV::GetEffectPoolStatistics().c_str()});
        const std::vector<twDebugTextLine> pools = PoolLines(SNV::ListEffectPools());
        lines.insert(lines.end(), pools.begin(), pools.end());
        break;
    }
    case 1:
    {
        const soSoundManager* manager = soSoundManager::GetInstance();
        const std::vector<twDebugTextLine> pooled = PooledSoundLines(
            manager != nullptr ? manager->GetPooledSounds() : std::vector<SNV::Sound*>(), &twDebugPage_WorldToScreen);
        lines.insert(lines.end(), pooled.begin(), pooled.end());
        break;
    }
    case 2:
    {
        SNV::Mixer::System* system = SNV::System::GetSystem();
        int32_t software = 0;
        if (system != nullptr)
            system->getSoftwareChannels(&software);
        const std::vector<twDebugTextLine> channels = ChannelLines(CollectChannels(system), software);
        lines.insert(lines.end(), channels.begin(), channels.end());
        break;
    }
    case 3:
    {
        const soSpeechManager* speech = soSpeechManager::GetInstance();
        const char* current = speech != nullptr ? speech->GetCurrentName(soSpeech_VoiceOver) : nullptr;
        lines.push_back({64.0f, 271.0f, twDebugColour_White, "VO Information:"});
        lines.push_back({64.0f, 286.0f, twDebugColour_White,
                         twDebug_Format("Current Speech: %s", current != nullptr ? current : "")});
        // Every queue slot gets a row whether or not it is filled, numbered from 1. A null or
        // empty name shows as None, and without a speech manager the delay shows as -1.
        for (int32_t i = 0; i < soSpeechManager::QueueLength; ++i)
        {
            const char* name = speech != nullptr ? speech->GetVOName(i) : nullptr;
            lines.push_back({64.0f, 301.0f + 15.0f * float(i), twDebugColour_White,
                             twDebug_Format("%i: %s (%f)", i + 1, name != nullptr && name[0] != '\0' ? name : "None",
                                            speech != nullptr ? double(speech->GetVODelay(i)) : -1.0)});
        }
        break;
    }
    case kEngineView:
    {
        int32_t total = 0;
        // The listing is fetched into its own variable first because the call also fills total;
        // nesting it in the SampleLines call would leave open whether total is read before or
        // after that.
        const std::vector<SNV::SampleListing> listing = SNV::ListSamples(&total);
        const std::vector<twDebugTextLine> samples = SampleLines(listing, total);
        lines.insert(lines.end(), samples.begin(), samples.end());
        break;
    }
    case kMusicView:
        for (const soMusicDebugView::Line& line : soMusicDebugView::Lines())
            lines.push_back({line.x, line.y, line.colour, line.text});
        break;
    default:
        break;
    }
    return lines;
}

void dpSoundInfo::Render()
{
    twDebugPage::Render();
    if (s_soundView == 0)
    {
        // The shapes are rebuilt on each frame of view 0; clearing first keeps the previous
        // frame's lines from piling up in m_shapes. Shapes and labels come from two separate
        // ListEffects calls.
        m_shapes.lines.clear();
        AddEffectShapes(m_shapes, SNV::ListEffects());
        m_shapes.Draw();
    }
    twDebug_PrintLines(BuildLines(), kSoundTextScale);
}

// Registering hands over a function that makes the page, not a page, so nothing is built until the
// factory is called. Unregistering puts null in its place.
void dpSoundInfo_RegisterPage() { dpSoundInfo_SetFactory(&dpSoundInfo_New); }

void dpSoundInfo_UnregisterPage() { dpSoundInfo_SetFactory(nullptr); }
