// Samples and streams: stored settings, requests and the per-frame update of each kind.
#include "Sound/SNV_Sound.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "FileIO/FI_Stream.h"
#include "FileIO/FI_TableOfContents.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"

namespace SNV
{
namespace
{
// Turns stored settings and requests into calls on a mixer channel. The setters and Play, Stop,
// Load and Unload change fields and raise bits in m_requests; the Update of Sample or Stream acts
// on the bits and clears them. A start goes from playSound to BeginPlayback, then through
// FinishUpdate to ApplyChannelRequests and UpdateTail. A Sample plays a subsound its definition
// already holds, while a Stream loads its own in stages through StepLoad and feeds the mixer by
// file callbacks. Channel events come back through ChannelCallback. Update returns false once a
// destroy request has been carried out.
Mixer::Vector soundToMixer(const maVector3D& v)
{
    return {v.x, v.y, v.z};
}

float soundCategoryVolume(const SoundProperties* properties)
{
    return properties->m_soundCategory != nullptr ? properties->m_soundCategory->GetEffectiveVolume() : 1.0f;
}

uint32_t soundModeFlags(const SoundProperties* properties, uint32_t mode3D, uint32_t mode2D)
{
    if (properties->m_mode == SoundProperties::Mode_3D)
        return mode3D | (properties->m_rolloff == SoundProperties::Rolloff_Linear ? Mixer::Mode_3DLinearRolloff
                                                                                 : Mixer::Mode_3DLogRolloff);
    return mode2D;
}
}  // namespace

#define SNV_SOUND_TRACE(...)                 \
    do                                       \
    {                                        \
        if (IsWatched())                     \
            crLog_Trace("audio", __VA_ARGS__); \
    } while (0)

Sound::Sound(SoundProperties* properties, SoundKind kind)
    : m_properties(properties), m_localPriority(properties->Priority), m_kind(kind)
{
    for (int32_t i = 0; i < properties->Filters.GetSize(); ++i)
    {
        if (properties->Filters[size_t(i)] != nullptr)
            AddFilter(properties->Filters[size_t(i)]->GetUniqueId());
    }
    // The loop fields are set without a request, as BeginPlayback raises SoundRequest_Loop for a
    // new channel anyway. A count of -1 loops forever, and -1 for both points means the whole
    // sound.
    if (properties->Looped)
    {
        m_loopCount = -1;
        m_loopStart = -1;
        m_loopEnd = -1;
    }
}

Sound::~Sound() = default;

bool Sound::IsWatched() const
{
    return m_properties->Watch;
}

// An id is stored once, so a filter named by the properties and added again by the caller takes
// one place. Past MaxFilters the id is dropped with a warning.
void Sound::AddFilter(uint32_t id)
{
    for (int32_t i = 0; i < m_filterCount; ++i)
    {
        if (m_filterIds[i] == id)
            return;
    }
    if (m_filterCount >= MaxFilters)
    {
        crLog_Warning("Maximum filter count reached for sound.");
        return;
    }
    m_filterIds[m_filterCount++] = id;
}

void Sound::RemoveFilter(uint32_t id)
{
    for (int32_t i = 0; i < m_filterCount; ++i)
    {
        if (m_filterIds[i] == id)
        {
            // The last id fills the gap, so the order is not kept: removing 5 from 5, 7, 9 leaves
            // 9, 7.
            m_filterIds[i] = m_filterIds[--m_filterCount];
            return;
        }
    }
}

// Asks for destruction without doing it: the next Update of a Sample or Stream tests this bit
// first, lets go of the channel and returns false. The start, end and sync point callbacks are
// cleared at once, so they do not run in the meantime.
void Sound::Release()
{
    m_requests |= SoundRequest_Destroy;
    m_endCallback = nullptr;
    m_syncPointCallback = nullptr;
    m_startCallback = nullptr;
}

// Playing is set at once, before a channel exists, so the state already covers a start that still
// waits in Update. Play and Stop clear each other's bit, so the last call before the update wins.
void Sound::Play()
{
    m_state |= SoundState_Playing;
    m_requests = (m_requests | SoundRequest_Play) & ~uint32_t(SoundRequest_Stop);
}

void Sound::Stop()
{
    m_requests = (m_requests | SoundRequest_Stop) & ~uint32_t(SoundRequest_Play);
}

// Read by BeginPlayback, so it takes effect at the next start and does not move a running channel.
// The range is checked there too.
void Sound::SetStartPosition(int32_t milliseconds)
{
    m_startPosition = milliseconds;
}

// The request bit is flipped together with the state: muting and unmuting between two updates
// brings both back, and the channel is not touched. SetPaused works the same way.
void Sound::SetMute(bool mute)
{
    if (mute != HasState(SoundState_Muted))
    {
        m_state ^= SoundState_Muted;
        m_requests ^= SoundRequest_Mute;
    }
}

void Sound::SetPaused(bool paused)
{
    if (paused != HasState(SoundState_Paused))
    {
        m_state ^= SoundState_Paused;
        m_requests ^= SoundRequest_Pause;
    }
}

void Sound::SetLoopCount(int32_t count)
{
    if (count != m_loopCount)
    {
        m_loopCount = count;
        m_requests |= SoundRequest_Loop;
    }
}

// Points are in milliseconds. An end of -1 stands for the last millisecond and a negative start
// for 0; both are resolved in ApplyChannelRequests, since the length may not be known yet.
void Sound::SetLoopPoints(int32_t start, int32_t end)
{
    if (start != m_loopStart || end != m_loopEnd)
    {
        m_loopStart = start;
        m_loopEnd = end;
        m_requests |= SoundRequest_Loop;
    }
}

void Sound::SetVolume(float volume)
{
    // Clamping comes before the comparison, so SetVolume(1.5) on a sound already at 1.0 raises no
    // request.
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == m_localVolume)
        return;
    m_localVolume = volume;
    m_requests |= SoundRequest_Volume;
}

void Sound::SetFrequency(float factor)
{
    factor = std::clamp(factor, 0.0f, 2.0f);
    if (factor == m_localFrequency)
        return;
    m_localFrequency = factor;
    m_requests |= SoundRequest_Frequency;
}

void Sound::SetPriority(uint32_t priority)
{
    // Priorities run from 0, the most important, to 256, the least, so 300 becomes 256.
    priority = std::min(priority, 256u);
    if (priority == m_localPriority)
        return;
    m_localPriority = priority;
    m_requests |= SoundRequest_Priority;
}

void Sound::SetPosition(const maVector3D& position)
{
    if (m_properties->m_mode == SoundProperties::Mode_2D)
        return;
    m_position = position;
    m_requests |= SoundRequest_3DAttributes;
}

void Sound::SetVelocity(const maVector3D& velocity)
{
    if (m_properties->m_mode == SoundProperties::Mode_2D)
        return;
    m_velocity = velocity;
    m_requests |= SoundRequest_3DAttributes;
}

void Sound::Set3DAttributes(const maVector3D& position, const maVector3D& velocity)
{
    if (m_properties->m_mode == SoundProperties::Mode_2D)
        return;
    m_position = position;
    m_velocity = velocity;
    m_requests |= SoundRequest_3DAttributes;
}

void Sound::SetStartCallback(SoundCallback callback, void* userData)
{
    m_startCallback = callback;
    m_startUserData = userData;
}

void Sound::SetEndCallback(SoundCallback callback, void* userData)
{
    m_endCallback = callback;
    m_endUserData = userData;
}

void Sound::SetSyncPointCallback(SoundCallback callback, void* userData)
{
    m_syncPointCallback = callback;
    m_syncPointUserData = userData;
}

void Sound::SetOcclusionCallback(OcclusionCallback callback, void* userData)
{
    m_occlusionCallback = callback;
    m_occlusionUserData = userData;
}

// Takes over properties that changed while the sound lives: distances, Doppler level and priority
// go straight to the channel, while loop and volume go through requests and reach it at the next
// update.
void Sound::RealTimeUpdate()
{
    if (m_channel != nullptr)
    {
        if (m_properties->m_mode == SoundProperties::Mode_3D)
        {
            SNV_CHECK(m_channel->set3DDopplerLevel(m_properties->DopplerFactor));
            SNV_CHECK(m_channel->set3DMinMaxDistance(m_properties->MinDistance, m_properties->MaxDistance));
        }
        SNV_CHECK(m_channel->setPriority(int32_t(m_properties->Priority)));
    }
    if (m_properties->Looped)
    {
        SetLoopCount(-1);
        SetLoopPoints(-1, -1);
    }
    else
    {
        SetLoopCount(0);
    }
    // A stream's volume is left as it is.
    if (m_kind == SoundKind_Sample)
    {
        m_requests |= SoundRequest_Volume;
        SNV_SOUND_TRACE("%p: Sound received real time update.", static_cast<void*>(this));
    }
    else
    {
        SNV_SOUND_TRACE("%p: Stream received real time update.", static_cast<void*>(this));
    }
}

void Sound::OnStart()
{
    if (m_startCallback != nullptr)
        m_startCallback(this, m_startUserData);
}

// Runs when the channel has ended by itself, and when a start fails or a stop finds no channel.
// The mixer's callback is removed before the channel is forgotten, and Playing is cleared first,
// so the end callback sees the sound as stopped.
void Sound::OnEnd()
{
    if (m_channel != nullptr)
    {
        m_channel->setCallback(nullptr);
        m_channel = nullptr;
    }
    m_state &= ~uint32_t(SoundState_Playing);
    if (m_endCallback != nullptr)
        m_endCallback(this, m_endUserData);
}

void Sound::OnSyncPoint()
{
    if (m_syncPointCallback != nullptr)
        m_syncPointCallback(this, m_syncPointUserData);
}

void Sound::SetVirtual(bool isVirtual)
{
    if (isVirtual)
        m_state |= SoundState_Virtual;
    else
        m_state &= ~uint32_t(SoundState_Virtual);
}

void Sound::DebugPrint() const
{
    const void* self = this;
    crLog_Info("%p: Sound created with sound properties <%s>.", self, m_properties->GetName());
    crLog_Info("%p: Sound using FMOD sound <%p>.", self, static_cast<void*>(m_playable));
    crLog_Info("%p: Sound using FMOD channel <%p>.", self, static_cast<void*>(m_channel));
    crLog_Info("%p: Sound using file <%s>.", self, m_fileName);
    crLog_Info("%p: Sound has state flags <%i>.", self, int32_t(m_state));
    crLog_Info("%p: Sound has update flags <%i>.", self, int32_t(m_requests));
    crLog_Info("%p: Sound has local priority <%i>.", self, int32_t(m_localPriority));
    crLog_Info("%p: Sound has loop count <%i> with loop points <%i> and <%i>.", self, m_loopCount, m_loopStart,
               m_loopEnd);
    crLog_Info("%p: Sound has local volume <%f>.", self, double(m_localVolume));
    crLog_Info("%p: Sound has local frequency <%f>.", self, double(m_localFrequency));
}

// Static, since the mixer calls a plain function; the Sound is found through the user data that
// BeginPlayback stored on the channel.
Mixer::Result Sound::ChannelCallback(Mixer::Channel* channel, Mixer::ChannelCallbackType type, void* data1, void*)
{
    void* user = nullptr;
    if (channel != nullptr)
        channel->getUserData(&user);
    Sound* sound = static_cast<Sound*>(user);
    if (sound == nullptr)
    {
        crLog_Fatal("Sonvari sound synchronization failure: Sound pointer equal to NULL!");
        return Mixer::Result::Ok;
    }
    switch (type)
    {
    case Mixer::ChannelCallbackType::End:
        sound->OnEnd();
        break;
    case Mixer::ChannelCallbackType::VirtualVoice:
        sound->SetVirtual(reinterpret_cast<intptr_t>(data1) == 1);
        break;
    case Mixer::ChannelCallbackType::SyncPoint:
        sound->OnSyncPoint();
        break;
    }
    return Mixer::Result::Ok;
}

// The callback is removed before the stop, because stopping would otherwise report an End and run
// OnEnd. A restart that passes through here therefore does not call the end callback.
void Sound::StopChannel()
{
    if (m_channel == nullptr)
        return;
    m_channel->setCallback(nullptr);
    m_channel->stop();
    m_channel = nullptr;
}

// Expects a channel just made by playSound and still paused. Sets it up and raises the requests
// that bring it in line with the stored settings.
void Sound::BeginPlayback(const char* kindName)
{
    // User data goes first: ChannelCallback reads it and treats null as a fatal error.
    SNV_CHECK(m_channel->setUserData(this));
    SNV_CHECK(m_channel->setCallback(&Sound::ChannelCallback));
    // The rate before the local factor is applied. ApplyChannelRequests multiplies it by
    // m_localFrequency, so repeated changes do not pile up: 48000 with a factor of 0.5 gives 24000
    // each time.
    SNV_CHECK(m_channel->getFrequency(&m_baseFrequency));
    if (m_properties->m_mode == SoundProperties::Mode_3D)
    {
        SNV_CHECK(m_channel->set3DDopplerLevel(m_properties->DopplerFactor));
        SNV_CHECK(m_channel->set3DMinMaxDistance(m_properties->MinDistance, m_properties->MaxDistance));
        m_requests |= SoundRequest_3DAttributes;
    }
    // A delay counts for one start; Sample::Update has passed it to the channel by now.
    if (HasState(SoundState_DelayPending))
        m_state &= ~uint32_t(SoundState_DelayPending);
    int32_t start = std::max(m_startPosition, 0);
    // Keeps the start inside the sound: with a length of 1000 ms, 1500 becomes 999. A length of 0
    // counts as unknown and sets no upper limit.
    if (m_length > 0)
        start = std::min(start, m_length - 1);
    if (start != 0)
        SNV_CHECK(m_channel->setPosition(uint32_t(start), Mixer::TimeUnit::Ms));
    SNV_SOUND_TRACE("%p: %s has begun playback at position <%i>.", static_cast<void*>(this), kindName, start);
    // "-traceSoundStarts": every start with the mixer's clock, to tell two runs' mixes apart.
    uint32_t high = 0, low = 0;
    if (Mixer::System* system = System::GetSystem())
        system->getDSPClock(&high, &low);
    // The two clock halves make one 64-bit count: high 1 and low 5 give 4294967301.
    crLog_Trace("traceSoundStarts", "traceSoundStarts - <%s> (%s) starts at mix frame %llu from %i ms\n",
                m_properties->GetName(), m_fileName, static_cast<unsigned long long>((uint64_t(high) << 32) | low),
                start);
    // A new channel has none of the stored settings, so their requests are raised again. The pause
    // bit matters for a sound that is not paused too: its channel starts paused, and UpdateTail
    // releases it.
    m_requests |= SoundRequest_Pause | SoundRequest_Mute | SoundRequest_Volume | SoundRequest_Loop |
                  SoundRequest_Priority;
    // Comes before FinishUpdate in the same update, so a volume set in the start callback is
    // applied before the channel is released from pause.
    OnStart();
}

// Needs a live channel, which FinishUpdate checks. A bit is cleared once its value has been handed
// over, so unchanged settings cost no mixer calls.
void Sound::ApplyChannelRequests(const char* kindName, float minimumVolume)
{
    void* self = this;
    if (m_requests & SoundRequest_Mute)
    {
        SNV_CHECK(m_channel->setMute(HasState(SoundState_Muted)));
        SNV_SOUND_TRACE("%p: %s mute state set to <%i>.", self, kindName, int32_t(HasState(SoundState_Muted)));
        m_requests &= ~uint32_t(SoundRequest_Mute);
    }
    if (m_requests & SoundRequest_Frequency)
    {
        SNV_CHECK(m_channel->setFrequency(m_localFrequency * m_baseFrequency));
        SNV_SOUND_TRACE("%p: %s frequency set to <%f>.", self, kindName, double(m_localFrequency * m_baseFrequency));
        m_requests &= ~uint32_t(SoundRequest_Frequency);
    }
    if (m_requests & SoundRequest_Volume)
    {
        const float category = soundCategoryVolume(m_properties);
        // A category at 0.5 and a local volume of 0.8 give 0.4. The lower limit is 0 for samples
        // and 0.001 for streams, so a category at 0 leaves a stream at 0.001.
        SNV_CHECK(m_channel->setVolume(std::clamp(category * m_localVolume, minimumVolume, 1.0f)));
        SNV_SOUND_TRACE("%p: %s volume set to (instance) <%1.3f> (category) <%1.3f> (properties) <%1.3f>.", self,
                        kindName, double(m_localVolume), double(category), double(m_properties->Volume));
        m_requests &= ~uint32_t(SoundRequest_Volume);
    }
    if (m_requests & SoundRequest_Priority)
    {
        SNV_CHECK(m_channel->setPriority(int32_t(m_localPriority)));
        SNV_SOUND_TRACE("%p: %s priority set to <%i>.", self, kindName, int32_t(m_localPriority));
        m_requests &= ~uint32_t(SoundRequest_Priority);
    }
    if (m_requests & SoundRequest_Loop)
    {
        if (m_loopCount < 0)
            m_state |= SoundState_LoopForever;
        else
            m_state &= ~uint32_t(SoundState_LoopForever);
        // Loop points are resolved against the length: with 1000 ms, the defaults of -1 become 0
        // and 999, and an end of 5000 also becomes 999. With a length of 0 both points become 0.
        const int32_t last = std::max(m_length - 1, 0);
        const int32_t end = m_loopEnd == -1 ? last : (m_loopEnd < 0 ? 0 : std::min(m_loopEnd, last));
        const int32_t start = m_loopStart < 0 ? 0 : std::min(m_loopStart, last);
        SNV_CHECK(m_channel->setMode(m_loopCount != 0 ? Mixer::Mode_LoopNormal : Mixer::Mode_LoopOff));
        SNV_CHECK(m_channel->setLoopPoints(uint32_t(start), Mixer::TimeUnit::Ms, uint32_t(end), Mixer::TimeUnit::Ms));
        SNV_CHECK(m_channel->setLoopCount(m_loopCount));
        SNV_SOUND_TRACE("%p: %s set to loop between points <%i> and <%i>, <%i> times.", self, kindName, start, end,
                        m_loopCount);
        m_requests &= ~uint32_t(SoundRequest_Loop);
    }
}

void Sound::FinishUpdate(const char* kindName, float minimumVolume)
{
    if (m_requests & SoundRequest_Stop)
    {
        if (m_channel != nullptr)
            StopChannel();
        else
            OnEnd();
        m_state &= ~uint32_t(SoundState_Playing);
        SNV_SOUND_TRACE("%p: %s stopped.", static_cast<void*>(this), kindName);
        m_requests &= ~uint32_t(SoundRequest_Stop);
    }
    // Settings requested while there is no channel keep their bits and wait for the next start.
    if (m_channel == nullptr)
        return;
    ApplyChannelRequests(kindName, minimumVolume);
    UpdateTail();
}

// The pause step is last, so a newly started channel is released after its volume, loop, group,
// occlusion and position are in place.
void Sound::UpdateTail()
{
    if (m_channel == nullptr)
        return;
    void* self = this;
    // 1. Filters, through the filter system when one is plugged in.
    SoundSystem::FilterChainLookup lookup = SoundSystem::GetFilterChainLookup();
    if (lookup != nullptr)
    {
        float audibility = 0.0f;
        m_channel->getAudibility(&audibility);
        // An inaudible channel keeps its present group; the lookup is made again once it can be
        // heard.
        if (audibility > 0.0f)
        {
            Mixer::ChannelGroup* group = lookup(m_position, m_filterIds, m_filterCount);
            char name[64] = {};
            // m_filterGroup remembers the group in force, so the channel is moved on a change and
            // not in each frame.
            if (group != nullptr && group != m_filterGroup)
            {
                SNV_CHECK(m_channel->setChannelGroup(group));
                group->getName(name, int32_t(sizeof(name)));
                SNV_SOUND_TRACE("%p: Sound is now filtered by <%s>.", self, name);
                m_filterGroup = group;
            }
            else if (group == nullptr && m_filterGroup != nullptr)
            {
                SNV_CHECK(m_channel->setChannelGroup(System::GetMasterChannelGroup()));
                m_filterGroup->getName(name, int32_t(sizeof(name)));
                SNV_SOUND_TRACE("%p: Sound is no longer filtered by <%s>.", self, name);
                m_filterGroup = nullptr;
            }
        }
    }
    // 2. Occlusion.
    if (m_properties->m_mode == SoundProperties::Mode_3D)
    {
        // A callback replaces the built-in occlusion. It receives the sound and has to apply its
        // own result, as nothing is set on the channel here.
        if (m_occlusionCallback != nullptr)
        {
            m_occlusionCallback(this, m_occlusionUserData);
        }
        else
        {
            const float occlusion = SoundSystem::OcclusionAt(m_properties, m_position);
            SNV_CHECK(m_channel->set3DOcclusion(occlusion, 0.0f));
        }
    }
    // 3. 3-D attributes.
    if (m_requests & SoundRequest_3DAttributes)
    {
        const Mixer::Vector position = soundToMixer(m_position);
        const Mixer::Vector velocity = soundToMixer(m_velocity);
        SNV_CHECK(m_channel->set3DAttributes(&position, &velocity));
        m_requests &= ~uint32_t(SoundRequest_3DAttributes);
    }
    // 4. Pause.
    if (m_requests & SoundRequest_Pause)
    {
        bool paused = false;
        m_channel->getPaused(&paused);
        if (paused != HasState(SoundState_Paused))
            SNV_CHECK(m_channel->setPaused(HasState(SoundState_Paused)));
        SNV_SOUND_TRACE("%p: Sound pause state set to <%i>.", self, int32_t(HasState(SoundState_Paused)));
        m_requests &= ~uint32_t(SoundRequest_Pause);
    }
}

bool Sound::Update()
{
    UpdateTail();
    return true;
}

// --- samples ---------------------------------------------------------------------------------

Sample::Sample(SoundProperties* properties) : Sound(properties, SoundKind_Sample)
{
    SNV_SOUND_TRACE("%p: Sample created with sound properties <%s>.", static_cast<void*>(this), properties->GetName());
}

Sample::~Sample() = default;

// Keeps the two halves until the next start in Update, which uses them once; a channel that is
// already running is not delayed.
void Sample::SetDelay(uint32_t high, uint32_t low)
{
    m_delayHigh = high;
    m_delayLow = low;
    m_state |= SoundState_DelayPending;
}

void Sound::SetFileName(const char* fileName)
{
    std::snprintf(m_fileName, sizeof(m_fileName), "%s", fileName);
}

bool Sample::Update()
{
    void* self = this;
    // 1.
    if (m_requests & SoundRequest_Destroy)
    {
        // Just the channel is given up: the sound and subsound come from the definition, and
        // Sample does not release them.
        StopChannel();
        SNV_SOUND_TRACE("%p: Sample destroyed.", self);
        return false;
    }
    // 2.
    if (m_requests & SoundRequest_Play)
    {
        SoundProperties::Definition* definition = m_properties->ChooseDefinition(0);
        if (definition != nullptr && definition->subSound != nullptr)
        {
            m_length = int32_t(definition->length);
            m_sound = definition->sound;
            m_playable = definition->subSound;
            SetFileName(definition->fileName);
            // A Play on a running sample restarts it; without this the old channel would play on
            // with nothing left to control it.
            StopChannel();
            Mixer::System* system = System::GetSystem();
            // The true argument starts the channel paused, so it can be set up before it is heard.
            const Mixer::Result played = system != nullptr
                                             ? system->playSound(Mixer::ChannelFree, m_playable, true, &m_channel)
                                             : Mixer::Result::Uninitialized;
            if (played != Mixer::Result::Ok)
            {
                SNV_CHECK(played);
                m_channel = nullptr;
                OnEnd();
                crLog_Error("%p: Sample failed to play.", self);
                DebugPrint();
                m_requests &= ~uint32_t(SoundRequest_Play);
            }
            else
            {
                m_requests &= ~uint32_t(SoundRequest_Play);
                if (HasState(SoundState_DelayPending))
                    SNV_CHECK(m_channel->setDelay(1, m_delayHigh, m_delayLow));
                BeginPlayback("Sample");
            }
        }
        else if (SoundSystem::GetPendingLoadCount() == 0)
        {
            // No load is pending that could still bring the definition, so the start is given up.
            // While loads are pending, the Play request stays set and is tried again in the next
            // update.
            OnEnd();
            crLog_Error("%p: Sample failed to find a valid definition using properties <%s>.", self,
                        m_properties->GetName());
            DebugPrint();
            m_requests &= ~uint32_t(SoundRequest_Play);
        }
    }
    // 3. to 10.
    FinishUpdate("Sample", 0.0f);
    return true;
}

// --- streams ---------------------------------------------------------------------------------

Stream::Stream(SoundProperties* properties) : Sound(properties, SoundKind_Stream)
{
    // With the configured size as the default, StepLoad takes a stream from the pool;
    // SetBufferSizes can change that.
    const Configuration* configuration = System::GetConfiguration();
    m_streamBufferSize = configuration != nullptr ? configuration->StreamBufferSize : 0;
    // The mixer knows the stream by the sound's full address.
    std::snprintf(m_streamName, sizeof(m_streamName), "%p", static_cast<void*>(this));
    SNV_SOUND_TRACE("%p: Stream created with sound properties <%s>.", static_cast<void*>(this), properties->GetName());
}

// Covers a stream deleted without a destroy update. After one, the pointers are null and this does
// nothing.
Stream::~Stream()
{
    ReleaseResources();
}

void Stream::Load()
{
    m_requests |= SoundRequest_StreamLoad;
}

void Stream::Unload()
{
    m_requests |= SoundRequest_StreamUnload;
}

// The sizes are read while loading, so a stream that is already loaded keeps its buffers until it
// is unloaded and loaded again.
void Stream::SetBufferSizes(uint32_t streamBuffer, uint32_t decodeBuffer)
{
    m_streamBufferSize = streamBuffer;
    m_decodeBufferSize = decodeBuffer;
}

void Stream::SetVirtual(bool isVirtual)
{
    if (isVirtual)
    {
        crLog_Error("%p: Stream has been virtualised!", static_cast<void*>(this));
        DebugPrint();
    }
    Sound::SetVirtual(isVirtual);
}

void Stream::DebugPrint() const
{
    Sound::DebugPrint();
    const void* self = this;
    crLog_Info("%p: Stream file size <%i>", self, m_fileSize);
    crLog_Info("%p: Stream fiAsyncStream pointer <%p>", self, static_cast<void*>(m_asyncStream));
    crLog_Info("%p: Stream buffer size <%i>", self, int32_t(m_streamBufferSize));
}

// Goes from user to source: channel, then sound, then file stream, because the mixer may read
// through FileRead until the sound is released. The subsound belongs to the sound, so its pointer
// is just dropped. The pointers end as null, which makes a second call do nothing.
void Stream::ReleaseResources()
{
    StopChannel();
    m_playable = nullptr;
    if (m_sound != nullptr)
    {
        AdjustResourceCount(ResourceType_StreamSound, -1);
        SNV_CHECK(m_sound->release());
        m_sound = nullptr;
    }
    if (m_asyncStream != nullptr)
    {
        fiAsyncStream_Close(m_asyncStream);
        m_asyncStream = nullptr;
    }
}

// Trades the load request for an unload, so the next Update frees what was built so far. A Play
// request waiting in the present Update then finds no load pending and ends through OnEnd.
void Stream::FailLoad()
{
    DebugPrint();
    m_requests = (m_requests & ~uint32_t(SoundRequest_StreamLoad)) | SoundRequest_StreamUnload;
}

// The stream's file as the mixer reads it, through the asynchronous stream: the name carries the
// sound's address.
Mixer::Result Stream::FileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData)
{
    void* address = nullptr;
    // The name is the constructor's %p text, turned back into a pointer. The Stream must therefore
    // stay at its address as long as the mixer can open it.
    if (name == nullptr || std::sscanf(name, "%p", &address) != 1 || address == nullptr)
        return Mixer::Result::FileNotFound;
    auto* stream = static_cast<Stream*>(address);
    // Opens nothing itself, as StepLoad has already opened the asynchronous stream. The Stream
    // becomes the handle for the other three file callbacks.
    ++stream->m_fileCalls.open;
    *fileSize = uint32_t(std::max(stream->m_fileSize, 0));
    *handle = stream;
    *userData = nullptr;
    return Mixer::Result::Ok;
}

Mixer::Result Stream::FileClose(void* handle, void*)
{
    // Just counted here; ReleaseResources closes the asynchronous stream.
    ++static_cast<Stream*>(handle)->m_fileCalls.close;
    return Mixer::Result::Ok;
}

Mixer::Result Stream::FileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void*)
{
    auto* stream = static_cast<Stream*>(handle);
    ++stream->m_fileCalls.read;
    const uint32_t got = stream->m_asyncStream != nullptr ? fiAsyncStream_Read(stream->m_asyncStream, buffer, sizeBytes) : 0;
    stream->m_fileCalls.bytes += got;
    *bytesRead = got;
    // Fewer bytes than asked count as the end of the file: 4096 asked and 1000 read give bytesRead
    // 1000 and FileEof.
    return got == sizeBytes ? Mixer::Result::Ok : Mixer::Result::FileEof;
}

Mixer::Result Stream::FileSeek(void* handle, uint32_t position, void*)
{
    auto* stream = static_cast<Stream*>(handle);
    ++stream->m_fileCalls.seek;
    if (stream->m_asyncStream != nullptr)
        fiAsyncStream_Seek(stream->m_asyncStream, position);
    return Mixer::Result::Ok;
}

// Does one stage of the load per update and leaves the request set until the last: open the file
// stream, create the sound, fetch its subsound, then set the subsound up. Which of m_asyncStream,
// m_sound and m_playable is still null tells the stage.
void Stream::StepLoad()
{
    void* self = this;
    if (m_asyncStream == nullptr)
    {
        // Without a definition the request stays set, and the next update asks again.
        SoundProperties::Definition* definition = m_properties->ChooseDefinition(0);
        if (definition == nullptr)
            return;
        SetFileName(definition->fileName);
        m_fileSize = int32_t(fiAsync_GetChunkSize(m_fileName));
        if (m_fileSize < 1)
        {
            crLog_Error("%p: Stream failed to find file <%s>.", self, m_fileName);
            FailLoad();
            return;
        }
        const Configuration* configuration = System::GetConfiguration();
        // The configured size is served from the pool; another size needs a stream allocated for
        // it.
        if (configuration != nullptr && m_streamBufferSize == configuration->StreamBufferSize)
        {
            SNV_SOUND_TRACE("%p: Stream buffer using <%i> bytes from pre-allocated pool.", self,
                            int32_t(m_streamBufferSize));
            m_asyncStream = fiAsyncStreamManager_FindStream(System::GetStreamPoolId());
        }
        else
        {
            SNV_SOUND_TRACE("%p: Stream buffer using <%i> bytes from custom memory allocation.", self,
                            int32_t(m_streamBufferSize));
            m_asyncStream = fiAsyncStreamManager_CreateStream(m_streamBufferSize);
        }
        if (m_asyncStream == nullptr)
        {
            crLog_Error("%p: Failed to allocate stream from pool <%i>.", self, System::GetStreamPoolId());
            FailLoad();
            return;
        }
        fiAsyncStream_Open(m_asyncStream, m_fileName);
        return;
    }
    if (m_sound == nullptr)
    {
        if (fiAsyncStream_GetSegmentStatus(m_asyncStream) == fiAsyncSegment_Error)
        {
            crLog_Error("%p: Stream failed to create FMOD::Sound.", self);
            FailLoad();
            return;
        }
        // The mixer reads the file as it plays: the first segments of the read-ahead are enough
        // to open it (at once, when the system waits for its loads).
        auto ready = [](void* stream) {
            // Reaching the end counts as ready, since a small file may not fill the read-ahead; an
            // error also ends the wait.
            fiAsyncStream* async = static_cast<Stream*>(stream)->m_asyncStream;
            return fiAsyncStream_IsReady(async) || fiAsyncStream_IsAtEnd(async) ||
                   fiAsyncStream_GetSegmentStatus(async) == fiAsyncSegment_Error;
        };
        if (!System::WaitsForLoads())
        {
            if (!ready(this))
                return;
        }
        else if (!System::WaitUntil(ready, this))
        {
            crLog_Warning("%p: Stream <%s> still loading after 60 s.", self, m_fileName);
            return;
        }
        // Counted before the creation and taken back on failure. m_sound is set to null there, so
        // ReleaseResources does not lower the count a second time.
        AdjustResourceCount(ResourceType_StreamSound, 1);
        Mixer::CreateSoundExInfo info = {};
        info.cbSize = int32_t(sizeof(info));
        info.length = uint32_t(m_fileSize);
        info.decodeBufferSize = m_decodeBufferSize;
        info.suggestedSoundType = Mixer::SoundType_Bank;
        info.fileUserOpen = &Stream::FileOpen;
        info.fileUserClose = &Stream::FileClose;
        info.fileUserRead = &Stream::FileRead;
        info.fileUserSeek = &Stream::FileSeek;
        const uint32_t mode = soundModeFlags(m_properties, 0x020100D2u, 0x020100CAu);
        Mixer::System* system = System::GetSystem();
        const Mixer::Result made = system != nullptr ? system->createSound(m_streamName, mode, &info, &m_sound)
                                                     : Mixer::Result::Uninitialized;
        if (made != Mixer::Result::Ok)
        {
            SNV_CHECK(made);
            AdjustResourceCount(ResourceType_StreamSound, -1);
            m_sound = nullptr;
            crLog_Error("%p: Stream failed to create FMOD::Sound.", self);
            FailLoad();
        }
        return;
    }
    Mixer::OpenState state = Mixer::OpenState::Loading;
    if (m_playable == nullptr)
    {
        m_sound->getOpenState(&state);
        if (state == Mixer::OpenState::Ready)
        {
            SNV_CHECK(m_sound->getSubSound(0, &m_playable));
        }
        else if (state == Mixer::OpenState::Error)
        {
            crLog_Error("%p: Stream returned FMOD_OPENSTATE_ERROR from sound getOpenState().", self);
            FailLoad();
        }
        return;
    }
    m_playable->getOpenState(&state);
    if (state == Mixer::OpenState::Ready)
    {
        uint32_t length = 0;
        SNV_CHECK(m_playable->getLength(&length, Mixer::TimeUnit::Ms));
        m_length = int32_t(length);
        if (m_properties->GetSoundGroup() != nullptr)
            SNV_CHECK(m_playable->setSoundGroup(m_properties->GetSoundGroup()));
        float frequency = 0.0f;
        float volume = 1.0f;
        float pan = 0.0f;
        int32_t priority = 0;
        SNV_CHECK(m_playable->getDefaults(&frequency, &volume, &pan, &priority));
        // The file's rate is scaled by the properties: 48000 with a Frequency of 1.5 becomes
        // 72000. The default volume is held at 0.001 or more.
        SNV_CHECK(m_playable->setDefaults(frequency * m_properties->Frequency, std::clamp(volume, 0.001f, 1.0f), pan,
                                          priority));
        // The frequency variation is a fraction of the file's own rate, turned into Hz: 0.1 of
        // 48000 is 4800.
        SNV_CHECK(m_playable->setVariations(m_properties->FrequencyVariation * frequency, m_properties->VolumeVariation,
                                            0.0f));
        m_state |= SoundState_StreamLoaded;
        SNV_SOUND_TRACE("%p: Stream loaded file <%s>.", self, m_fileName);
        m_requests &= ~uint32_t(SoundRequest_StreamLoad);
    }
    else if (state == Mixer::OpenState::Error)
    {
        crLog_Error("%p: Stream returned FMOD_OPENSTATE_ERROR from subsound getOpenState().", self);
        FailLoad();
    }
}

// Requests run in a fixed order: destroy, unload, load, play, then stop and the channel settings.
// Load and Unload asked for together thus make a reload, and a stream whose last load stage
// finishes in this update can also start in it.
bool Stream::Update()
{
    void* self = this;
    // 1.
    if (m_requests & SoundRequest_Destroy)
    {
        ReleaseResources();
        SNV_SOUND_TRACE("%p: Stream destroyed.", self);
        return false;
    }
    // 2.
    if (m_requests & SoundRequest_StreamUnload)
    {
        ReleaseResources();
        m_state &= ~uint32_t(SoundState_StreamLoaded);
        // With the length back at 0, the old file's length no longer limits start positions or
        // loop points.
        m_length = 0;
        m_requests &= ~uint32_t(SoundRequest_StreamUnload);
        SNV_SOUND_TRACE("%p: Stream unloaded.", self);
    }
    // 3.
    if (m_requests & SoundRequest_StreamLoad)
        StepLoad();
    // 4.
    if (m_requests & SoundRequest_Play)
    {
        if (HasState(SoundState_StreamLoaded))
        {
            StopChannel();
            Mixer::System* system = System::GetSystem();
            const Mixer::Result played = system != nullptr
                                             ? system->playSound(Mixer::ChannelFree, m_playable, true, &m_channel)
                                             : Mixer::Result::Uninitialized;
            m_requests &= ~uint32_t(SoundRequest_Play);
            if (played == Mixer::Result::Ok)
            {
                // Set again, since the end of the previous channel may have cleared it after Play
                // was called.
                m_state |= SoundState_Playing;
                BeginPlayback("Stream");
            }
            else
            {
                SNV_CHECK(played);
                m_channel = nullptr;
                OnEnd();
            }
        }
        else if (!(m_requests & SoundRequest_StreamLoad))
        {
            // Neither loaded nor loading, so the start cannot happen and the sound ends at once.
            // While a load is pending, the Play request waits for it instead.
            OnEnd();
            m_requests &= ~uint32_t(SoundRequest_Play);
        }
    }
    // 5. to 11.
    FinishUpdate("Stream", 0.001f);
    return true;
}
}  // namespace SNV
