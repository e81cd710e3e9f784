// Event effects, their monitors and the effect system with its pool and handle table.
#include "Sound/SNV_Effect.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_MemoryPool.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace SNV
{
namespace
{
// Plays sound events through effects, which callers hold by handle and which can exist without a
// mixer event. Most setters on an effect store a value and raise a request bit.
// EffectSystem::Update first lets every monitor decide which of its effects own an event, then has
// every live effect carry out its requests. An effect whose Update returns false is destroyed and
// its handle freed. Pool, live list, handle table and monitors sit in one shared state, so Startup
// and CreateMonitors must both have run before Create can succeed.
struct EffectHandleSlot
{
    uint32_t handle = 0;
    uint32_t dense = 0;
    Effect* effect = nullptr;
};

// The whole state of the effect system. The live list, the handle table and the pool are sized by
// the same capacity, and an effect takes one place in each, so liveCount cannot outgrow the live
// array.
struct EffectSystemState
{
    MemoryPool* pool = nullptr;
    // Packed without gaps: entries 0 to liveCount - 1 are valid. Removal moves the last entry, so
    // an index is not a lasting name for an effect; the handle is.
    Effect** live = nullptr;
    int32_t liveCount = 0;
    uint32_t capacity = 0;
    // Number of low handle bits that hold the slot; the serial fills the bits above.
    uint32_t shift = 0;
    uint32_t serial = 0;
    EffectHandleSlot* slots = nullptr;
    // A permutation of all slot numbers: the first `used` entries are taken, the rest are free.
    // Each slot's own `dense` field holds its place in this list, which makes taking and freeing
    // constant in time.
    uint32_t* dense = nullptr;
    uint32_t used = 0;
    EffectMonitor* monitors[MaxProjects][MaxProjectEvents] = {};
};

EffectSystemState s_effects;
ReportCounter s_effectFilterFullCount;
ReportCounter s_effectFilterMissingCount;

maVector3D effectAdd(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z);
}

maVector3D effectSub(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

maVector3D effectScale(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

Mixer::Vector effectToMixer(const maVector3D& v)
{
    return {v.x, v.y, v.z};
}

// GetPosition gives the nearest point for lines, boxes and spheres, so a large shape is ranked by
// its closest part and not by its origin.
float effectDistanceToListener(const Effect* effect)
{
    return maVector3D::Distance(effect->GetPosition(), System::GetListenerPosition(0));
}

// Takes the first free slot and joins it with a fresh serial. With 256 effects the shift is 9, so
// slot 3 with serial 1 gives 3 | 512 = 515. Answers 0 when the table is full or absent; a real
// handle is never 0 because the serial is at least 1.
uint32_t effectTakeHandle(Effect* effect)
{
    EffectSystemState& s = s_effects;
    if (s.slots == nullptr || s.used >= s.capacity)
        return 0;
    const uint32_t slot = s.dense[s.used];
    EffectHandleSlot& record = s.slots[slot];
    // The serial has 32 - shift bits. On reaching that limit it restarts at 1, since larger values
    // would lose their top bits in the shift and 0 could produce the handle 0.
    if (++s.serial >= (1u << (32 - s.shift)))
        s.serial = 1;
    record.handle = slot | (s.serial << s.shift);
    record.dense = s.used++;
    record.effect = effect;
    return record.handle;
}

// Frees a slot by swapping it behind the used part of the dense list. With dense = 0 1 2 3 and
// three used, freeing slot 0 gives 2 1 0 3 and two used. A handle that no longer matches its slot
// is ignored.
void effectFreeHandle(uint32_t handle)
{
    EffectSystemState& s = s_effects;
    if (s.slots == nullptr)
        return;
    const uint32_t slot = handle & ((1u << s.shift) - 1u);
    if (slot >= s.capacity || s.slots[slot].handle != handle)
        return;
    // The last used entry of the dense list takes the freed place.
    EffectHandleSlot& record = s.slots[slot];
    const uint32_t place = record.dense;
    const uint32_t last = s.dense[s.used - 1];
    s.dense[place] = last;
    // Both back references must follow the swap, or a later free would move the wrong entry. If
    // the freed slot is itself the last used one, the writes simply put the same values back.
    s.slots[last].dense = place;
    s.dense[s.used - 1] = slot;
    record.dense = s.used - 1;
    record.handle = 0;
    record.effect = nullptr;
    --s.used;
}

// The handle goes first, while the effect can still be asked for it. The destructor is called by
// hand because the object was built with placement new in a pool block, and the block returns to
// the pool last.
void effectDestroy(Effect* effect)
{
    effectFreeHandle(effect->GetHandle());
    effect->~Effect();
    s_effects.pool->Free(effect);
}

// Takes the effect at index i out of the live list (the last one takes its place).
void effectDropLive(int32_t i)
{
    EffectSystemState& s = s_effects;
    Effect* effect = s.live[i];
    s.live[i] = s.live[--s.liveCount];
    s.live[s.liveCount] = nullptr;
    effectDestroy(effect);
}

// One block size fits every shape, so a freed block can be reused for an effect of another kind.
size_t effectBlockSize()
{
    return std::max({sizeof(Effect), sizeof(EffectLine), sizeof(EffectBox), sizeof(EffectSphere)});
}
}  // namespace

// --- Parameter ------------------------------------------------------------------------------
void Parameter::Bind(Mixer::EventParameter* bound)
{
    parameter = bound;
    if (parameter == nullptr)
        return;
    SNV_CHECK_EVENT(parameter->setValue(value));
    SNV_CHECK_EVENT(parameter->setVelocity(velocity));
}

// Clamps to the event's range before storing: with a range of 0 to 1, a value of 1.5 is kept as 1.
// The value is stored even when unbound and sent by the next Bind.
void Parameter::SetValue(float newValue)
{
    value = std::clamp(newValue, minimum, maximum);
    if (parameter != nullptr)
        SNV_CHECK_EVENT(parameter->setValue(value));
}

// Refreshes the stored value from the mixer while bound, so it is also what a later Bind restores.
// Unbound, the last stored value is the answer.
float Parameter::GetValue()
{
    if (parameter != nullptr)
        SNV_CHECK_EVENT(parameter->getValue(&value));
    return value;
}

void Parameter::SetVelocity(float newVelocity)
{
    velocity = newVelocity;
    if (parameter != nullptr)
        SNV_CHECK_EVENT(parameter->setVelocity(velocity));
}

float Parameter::GetVelocity()
{
    if (parameter != nullptr)
        SNV_CHECK_EVENT(parameter->getVelocity(&velocity));
    return velocity;
}

// Nothing is remembered here: a key-off on an unbound parameter has no later effect.
void Parameter::KeyOff()
{
    if (parameter != nullptr)
        SNV_CHECK_EVENT(parameter->keyOff());
}

// --- EffectMonitor --------------------------------------------------------------------------
EffectMonitor::EffectMonitor(int32_t slot, int32_t eventId) : m_eventId(eventId), m_slot(slot)
{
    m_effects.reserve(256);
}

EffectMonitor::~EffectMonitor() = default;

// Reads the event's description once, so that creating effects needs no further queries for it.
// Flag_Initialised is set at the very end; after an early return it stays clear and
// EffectSystem::Create refuses this event.
bool EffectMonitor::Initialise()
{
    Mixer::Event* event = System::GetEventInfo(m_slot, m_eventId);
    if (event == nullptr)
    {
        crLog_Fatal("Failed to retrieve event information");
        return false;
    }
    int32_t count = 0;
    SNV_CHECK_EVENT(event->getNumParameters(&count));
    // The parameter table has a fixed size, so an event with more parameters is rejected before
    // anything is written to it.
    if (count > MaxEffectParameters)
    {
        crLog_Fatal("Parameter count exceeds parameter limit! Project [%i], Event [%i].", m_slot, m_eventId);
        return false;
    }
    m_parameterCount = count;
    for (int32_t i = 0; i < count; ++i)
    {
        Mixer::EventParameter* parameter = nullptr;
        const char* name = "";
        SNV_CHECK_EVENT(event->getParameterByIndex(i, &parameter));
        // A parameter that cannot be fetched keeps its default entry. The index is still used up,
        // so the others stay at the mixer's own indices.
        if (parameter == nullptr)
            continue;
        SNV_CHECK_EVENT(parameter->getInfo(nullptr, &name));
        SNV_CHECK_EVENT(parameter->getRange(&m_parameters[i].minimum, &m_parameters[i].maximum));
        SNV_CHECK_EVENT(parameter->getVelocity(&m_parameters[i].velocity));
        m_parameters[i].name = name;
    }
    int32_t oneShot = 0;
    int32_t mode = 0;
    SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_MaxPlaybacks, &m_maxPlaybacks, false));
    SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_OneShot, &oneShot, false));
    if (oneShot == 1)
        m_flags |= Flag_OneShot;
    SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_Mode, &mode, false));
    if (mode == int32_t(Mixer::Mode_3D))
    {
        m_flags |= Flag_3D;
        float minimum = 0.0f;
        float maximum = 0.0f;
        int32_t rolloff = 0;
        SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_MinDistance, &minimum, false));
        SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_MaxDistance, &maximum, false));
        SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_Rolloff, &rolloff, false));
        // The range depends on the rolloff: computed for the logarithmic one, the maximum distance
        // itself for the linear one. With another rolloff it keeps its initial value.
        if (uint32_t(rolloff) == Mixer::Mode_3DLogRolloff)
            m_audibleRange = SoundProperties::LogarithmicAudibleRange(minimum, maximum);
        else if (uint32_t(rolloff) == Mixer::Mode_3DLinearRolloff)
            m_audibleRange = maximum;
    }
    else
    {
        m_flags |= Flag_2D;
    }
    int32_t behaviour = 0;
    SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_Priority, &m_priority, false));
    SNV_CHECK_EVENT(event->getPropertyByIndex(Mixer::EventProperty_MaxPlaybacksBehavior, &behaviour, false));
    // The mixer's values 1 to 5 are stored as 0 to 4, so the 3 and 4 tested in AllowsNewEffect are
    // the mixer's 4 and 5.
    if (behaviour < 1 || behaviour > 5)
    {
        crLog_Fatal("Unrecognised playback type found inside an event.");
        return false;
    }
    m_behaviour = uint32_t(behaviour - 1);

    Mixer::EventInfo info = {};
    const char* name = "";
    SNV_CHECK_EVENT(event->getInfo(nullptr, &name, &info));
    m_systemId = info.systemId;
    char path[256] = {};
    crCStr_Copy(path, name, sizeof(path));
    Mixer::EventGroup* group = nullptr;
    SNV_CHECK_EVENT(event->getParentGroup(&group));
    // Builds the path from the inside out by putting each parent group in front. An event "shot"
    // in group "guns" below "sfx" becomes "guns/shot", then "sfx/guns/shot". The second buffer is
    // needed because the old path is an input of the format call and must not be overwritten
    // during it.
    while (group != nullptr)
    {
        const char* groupName = "";
        group->getName(&groupName);
        char joined[256] = {};
        crCStr_Format(joined, sizeof(joined), "%s/%s", groupName, path);
        crCStr_Copy(path, joined, sizeof(path));
        Mixer::EventGroup* parent = nullptr;
        group->getParentGroup(&parent);
        group = parent;
    }
    m_path = path;
    Mixer::EventCategory* category = nullptr;
    SNV_CHECK_EVENT(event->getCategory(&category));
    if (category != nullptr)
    {
        const char* categoryName = "";
        category->getInfo(nullptr, &categoryName);
        m_category = categoryName;
    }
    m_flags |= Flag_Initialised;
    return true;
}

// Shares out the permitted playbacks among this event's effects. With a maximum of 2 and three
// playing effects at distances 5, 20 and 10, those at 5 and 10 are real and the one at 20 is
// virtual. The choice is made anew at each call, so an effect can regain an event later.
void EffectMonitor::Update()
{
    if (int32_t(m_effects.size()) > m_maxPlaybacks)
    {
        // Playing effects first, the nearer first among equals.
        std::stable_sort(m_effects.begin(), m_effects.end(), [](const Effect* a, const Effect* b) {
            if (a->IsPlaying() != b->IsPlaying())
                return a->IsPlaying();
            return effectDistanceToListener(a) < effectDistanceToListener(b);
        });
        // The surplus lets go of its events before the first ones take them.
        for (size_t i = size_t(m_maxPlaybacks); i < m_effects.size(); ++i)
            m_effects[i]->MakeVirtual();
        for (int32_t i = 0; i < m_maxPlaybacks; ++i)
            m_effects[size_t(i)]->MakeReal();
    }
    else
    {
        // Within the limit everyone may have an event. MakeReal returns at once for effects that
        // have one, and tries again for those whose last attempt got none.
        for (Effect* effect : m_effects)
            effect->MakeReal();
    }
}

int32_t EffectMonitor::FindParameter(const char* name) const
{
    for (int32_t i = 0; i < m_parameterCount; ++i)
    {
        if (crCStr_EqualNoCase(m_parameters[i].name.c_str(), name))
            return i;
    }
    return -1;
}

// Asks the mixer for each real effect's state, so an effect that was started but has no active
// channels is not counted. A failed state query counts as not playing.
int32_t EffectMonitor::CountPlaying() const
{
    int32_t count = 0;
    for (const Effect* effect : m_effects)
    {
        uint32_t state = 0;
        if (effect->GetEvent() != nullptr && effect->GetEvent()->getState(&state) == Mixer::Result::Ok &&
            (state & Mixer::EventState_ChannelsActive))
            ++count;
    }
    return count;
}

// Refuses a new effect only when the limit is reached and the behaviour is 3 or 4. With a maximum
// of 4, a fifth effect is accepted under behaviours 0 to 2, and Update then makes the surplus
// virtual.
bool EffectMonitor::AllowsNewEffect() const
{
    return !(int32_t(m_effects.size()) >= m_maxPlaybacks && (m_behaviour == 3 || m_behaviour == 4));
}

void EffectMonitor::AddEffect(Effect* effect)
{
    m_effects.push_back(effect);
}

// Erasing keeps the order of the rest, and an effect that is not in the list is ignored.
void EffectMonitor::RemoveEffect(Effect* effect)
{
    auto found = std::find(m_effects.begin(), m_effects.end(), effect);
    if (found != m_effects.end())
        m_effects.erase(found);
}

// --- Effect ---------------------------------------------------------------------------------
Effect::Effect(EffectMonitor* monitor, uint32_t handle, int32_t kind)
    : m_eventId(monitor->m_eventId),
      m_slot(monitor->m_slot),
      m_kind(kind),
      m_handle(handle),
      m_priority(monitor->m_priority),
      m_path(monitor->GetPath()),
      m_monitor(monitor),
      m_parameterCount(monitor->m_parameterCount)
{
    for (int32_t i = 0; i < m_parameterCount; ++i)
    {
        const EffectMonitor::ParameterInfo& info = monitor->m_parameters[i];
        m_parameters[i].name = info.name;
        m_parameters[i].minimum = info.minimum;
        m_parameters[i].maximum = info.maximum;
        m_parameters[i].value = info.minimum;
        m_parameters[i].velocity = info.velocity;
    }
    monitor->AddEffect(this);
}

// Gives the event back before leaving the monitor. MakeVirtual also takes away the mixer callback,
// which carries a pointer to this object and must not outlive it.
Effect::~Effect()
{
    MakeVirtual();
    if (m_monitor != nullptr)
        m_monitor->RemoveEffect(this);
}

void Effect::SetPosition(const maVector3D& position)
{
    m_position = position;
    m_requests |= Request_Position;
}

void Effect::SetVelocity(const maVector3D& velocity)
{
    m_velocity = velocity;
    m_requests |= Request_Velocity;
}

// Marks the effect as playing at once, so the monitor already ranks it as such, while the sound
// itself starts in a later Update once an event is there.
void Effect::Start()
{
    m_state |= State_Playing;
    m_requests |= Request_Start;
}

void Effect::Stop(bool immediately)
{
    m_requests |= Request_Stop;
    if (immediately)
        m_requests |= Request_StopImmediately;
}

// Leaves the monitor now, so the effect no longer counts towards the playback limit, but is
// destroyed only in the next EffectSystem::Update. Until then its handle still resolves and its
// monitor is null, which is why other methods test for that.
void Effect::Release()
{
    if (m_monitor != nullptr)
        m_monitor->RemoveEffect(this);
    m_monitor = nullptr;
    m_requests |= Request_Release;
}

namespace
{
// Stores a changed value and raises its request.
template <class T>
void effectChange(T& field, T value, bool force, uint32_t& requests, uint32_t request)
{
    if (force || value != field)
    {
        field = value;
        requests |= request;
    }
}
}  // namespace

void Effect::SetVolume(float volume)
{
    effectChange(m_volume, volume, false, m_requests, Request_Volume);
}

void Effect::SetPitch(float pitch)
{
    // The first call is forced through even if the value equals the stored one. From then on
    // m_pitchSet tells MakeReal to send the pitch to each new event; before that the event's own
    // pitch is left alone.
    effectChange(m_pitch, pitch, !m_pitchSet, m_requests, Request_Pitch);
    m_pitchSet = true;
}

void Effect::SetPriority(int32_t priority)
{
    effectChange(m_priority, priority, false, m_requests, Request_Priority);
}

void Effect::SetMute(bool mute)
{
    // Raises a toggle, not a target state: Update flips State_Muted when it handles the bit.
    // SetPaused works the same way.
    if (mute != IsMuted())
        m_requests |= Request_MuteToggle;
}

void Effect::SetPaused(bool paused)
{
    if (paused != IsPaused())
        m_requests |= Request_PauseToggle;
}

Parameter* Effect::GetParameter(int32_t index)
{
    return index >= 0 && index < m_parameterCount ? &m_parameters[index] : nullptr;
}

const Parameter* Effect::GetParameter(int32_t index) const
{
    return index >= 0 && index < m_parameterCount ? &m_parameters[index] : nullptr;
}

Parameter* Effect::FindParameter(const char* name)
{
    return GetParameter(FindParameterIndex(name));
}

int32_t Effect::FindParameterIndex(const char* name) const
{
    // A null name ends the loop before its first pass and gives -1, which GetParameter turns into
    // null.
    for (int32_t i = 0; name != nullptr && i < m_parameterCount; ++i)
    {
        if (crCStr_EqualNoCase(m_parameters[i].name.c_str(), name))
            return i;
    }
    return -1;
}

// Gives the index of the filter; an id already present is not added twice but answers its existing
// index. A full list gives -1.
int32_t Effect::AddFilter(int32_t id)
{
    for (int32_t i = 0; i < m_filterCount; ++i)
    {
        if (m_filterIds[i] == id)
            return i;
    }
    if (m_filterCount >= MaxEffectFilters)
    {
        crLog_WarningRepeated(s_effectFilterFullCount.Next(), "Maximum filter count reached.");
        return -1;
    }
    m_filterIds[m_filterCount] = id;
    return m_filterCount++;
}

void Effect::RemoveFilter(int32_t id)
{
    for (int32_t i = 0; i < m_filterCount; ++i)
    {
        if (m_filterIds[i] == id)
        {
            // The last id fills the gap: removing 5 from 5, 7, 9 leaves 9, 7. The order of the
            // chain and indices given out by AddFilter can therefore change. Vacated places hold
            // -1.
            m_filterIds[i] = m_filterIds[m_filterCount - 1];
            m_filterIds[--m_filterCount] = -1;
            return;
        }
    }
    crLog_WarningRepeated(s_effectFilterMissingCount.Next(), "Filter ID <%i> not found.", id);
}

void Effect::SetUserCallback(UserCallback callback, void* userData)
{
    m_userCallback = callback;
    m_userData = userData;
}

// Fetches a mixer event for a virtual effect and schedules everything the event must be told. If
// none is to be had the effect stays virtual with its requests untouched, and the monitor's next
// Update tries again.
void Effect::MakeReal()
{
    if (!IsVirtual())
        return;
    Mixer::Event* event = System::GetEvent(m_slot, m_eventId);
    if (event == nullptr)
        return;
    SNV_CHECK_EVENT(event->setCallback(&Effect::EventCallback, this));
    for (int32_t i = 0; i < m_parameterCount; ++i)
    {
        Mixer::EventParameter* parameter = nullptr;
        event->getParameter(m_parameters[i].name.c_str(), &parameter);
        m_parameters[i].Bind(parameter);
    }
    // The new event knows nothing of this effect's settings, so they are raised again whether or
    // not they changed.
    m_requests |= Request_Position | Request_Velocity | Request_Volume | Request_Priority;
    if (m_pitchSet)
        m_requests |= Request_Pitch;
    if (IsPlaying())
        m_requests |= Request_Start;
    // The new event takes over the pause and mute states through the toggles.
    if (IsPaused())
    {
        // The flip keeps a pending toggle right. Paused with none pending: the toggle is raised
        // and the state cleared, so Update pauses the new event. Paused with an unpause pending:
        // the two cancel, and the new event plays unpaused. Mute follows the same scheme.
        m_requests ^= Request_PauseToggle;
        m_state &= ~State_Paused;
    }
    if (IsMuted())
    {
        m_requests ^= Request_MuteToggle;
        m_state &= ~State_Muted;
    }
    m_state &= ~State_Virtual;
    m_event = event;
    // The new event is not yet under a filter chain. Clearing the old group makes Update route it
    // even if the chain is the same as before.
    m_channelGroup = nullptr;
}

namespace
{
// The event's own channel group goes back under the master group.
void effectUnroute(Mixer::Event* event, Mixer::ChannelGroup*& current)
{
    if (current == nullptr)
        return;
    Mixer::ChannelGroup* group = nullptr;
    Mixer::ChannelGroup* master = System::GetMasterChannelGroup();
    if (master != nullptr && event->getChannelGroup(&group) == Mixer::Result::Ok && group != nullptr)
        SNV_CHECK_EVENT(master->addGroup(group));
    current = nullptr;
}
}  // namespace

// Gives up the event but keeps the effect with its stored settings, so that MakeReal can resume it
// later. Parameters are unbound because they point into the event that is being let go.
void Effect::MakeVirtual()
{
    // The second test covers a one-shot effect stopped in Update: its event is already gone
    // although State_Virtual was never set.
    if (IsVirtual() || m_event == nullptr)
    {
        m_state |= State_Virtual;
        return;
    }
    SNV_CHECK_EVENT(m_event->stop(false));
    // A one-shot does not come back after losing its event: the stop makes the next Update clear
    // State_Playing and answer false. A released effect has no monitor and needs no such request.
    if (!(m_requests & Request_Stop) && m_monitor != nullptr && m_monitor->IsOneShot())
        m_requests |= Request_Stop;
    effectUnroute(m_event, m_channelGroup);
    m_event->setCallback(nullptr, nullptr);
    m_event = nullptr;
    for (int32_t i = 0; i < m_parameterCount; ++i)
        m_parameters[i].Unbind();
    m_state |= State_Virtual;
    m_activeSounds = 0;
}

// Carries out the requests gathered since the last call. False tells EffectSystem::Update to
// destroy the effect. Without any request it returns early, so the filter chain further down is
// looked up only when something was pending.
bool Effect::Update()
{
    // Raised anew at each update, since such an effect's position can change through the
    // listener's movement alone.
    if (FollowsListener())
        m_requests |= Request_Position;
    if (m_requests == 0)
        return true;
    const bool oneShot = m_monitor != nullptr && m_monitor->IsOneShot();
    // Without an event just the state bits can be settled here. Requests for position, volume and
    // the like stay raised until an event exists to receive them.
    if (IsVirtual())
    {
        if (m_requests & Request_Release)
            return false;
        if (m_requests & Request_MuteToggle)
            m_state ^= State_Muted;
        if (m_requests & Request_PauseToggle)
            m_state ^= State_Paused;
        if (m_requests & (Request_Stop | Request_StopImmediately))
            m_state &= ~State_Playing;
        if (m_requests & Request_Start)
            m_state |= State_Playing;
        m_requests &= ~(Request_MuteToggle | Request_PauseToggle | Request_Stop | Request_StopImmediately |
                        Request_Start);
        // A one-shot that no longer plays has nothing left to do and is given up.
        return !(oneShot && !IsPlaying());
    }

    if (m_requests & Request_Release)
    {
        SNV_CHECK_EVENT(m_event->stop(true));
        return false;
    }
    // Handled before the other settings, because the event is gone afterwards. Callback and
    // parameter bindings are cut before the pointer is dropped, as in MakeVirtual.
    if (m_requests & (Request_Stop | Request_StopImmediately))
    {
        SNV_CHECK_EVENT(m_event->stop((m_requests & Request_StopImmediately) != 0));
        effectUnroute(m_event, m_channelGroup);
        m_event->setCallback(nullptr, nullptr);
        m_event = nullptr;
        for (int32_t i = 0; i < m_parameterCount; ++i)
            m_parameters[i].Unbind();
        m_activeSounds = 0;
        // A start pending beside the stop goes with it. Other requests, such as a pause toggle,
        // stay raised for the time when the effect is virtual or real again.
        m_requests &= ~(Request_Stop | Request_StopImmediately | Request_Start);
        if (oneShot)
            return false;
        // A looping effect survives its stop as a virtual one. The monitor may give it a new
        // event, which stays silent until Start because State_Playing is cleared.
        m_state = (m_state | State_Virtual) & ~State_Playing;
        return true;
    }
    if (m_requests & Request_Volume)
        SNV_CHECK_EVENT(m_event->setVolume(m_volume));
    if (m_requests & Request_Pitch)
    {
        Mixer::ChannelGroup* group = nullptr;
        // Pitch is set on the event's channel group, not on the event, so it needs a group that
        // can be fetched.
        if (SNV_CHECK_EVENT(m_event->getChannelGroup(&group)) == Mixer::Result::Ok && group != nullptr)
            SNV_CHECK_EVENT(group->setPitch(m_pitch));
    }
    if (m_requests & Request_MuteToggle)
    {
        SNV_CHECK_EVENT(m_event->setMute(!IsMuted()));
        m_state ^= State_Muted;
    }
    if (m_requests & Request_PauseToggle)
    {
        SNV_CHECK_EVENT(m_event->setPaused(!IsPaused()));
        m_state ^= State_Paused;
    }
    if (m_requests & (Request_Position | Request_Velocity))
    {
        // For the shapes this is the point nearest to the listener, computed at this moment.
        const Mixer::Vector position = effectToMixer(GetPosition());
        const Mixer::Vector velocity = effectToMixer(GetVelocity());
        SNV_CHECK_EVENT(m_event->set3DAttributes(&position, &velocity, nullptr));
    }
    if (m_requests & Request_Priority)
        SNV_CHECK_EVENT(m_event->setPropertyByIndex(Mixer::EventProperty_Priority, &m_priority, true));
    // Comes after volume, pause and position, so the event has them when it begins. Stopping first
    // makes a start on a running event begin again from the front. The routing is undone here and
    // set up again just below.
    if (m_requests & Request_Start)
    {
        SNV_CHECK_EVENT(m_event->stop(true));
        effectUnroute(m_event, m_channelGroup);
        SNV_CHECK_EVENT(m_event->start());
        m_state |= State_Playing;
    }
    // Last, the filter chain at the effect's position.
    uint32_t ids[MaxEffectFilters];
    for (int32_t i = 0; i < MaxEffectFilters; ++i)
        ids[i] = uint32_t(m_filterIds[i]);
    Mixer::ChannelGroup* chain = FilterSystem::GetChainGroup(GetPosition(), ids, m_filterCount);
    // The comparison with the current group avoids adding the event to the same chain at every
    // update. With no chain at this position the event goes back under the master group.
    if (chain != nullptr && chain != m_channelGroup)
    {
        Mixer::ChannelGroup* group = nullptr;
        if (SNV_CHECK_EVENT(m_event->getChannelGroup(&group)) == Mixer::Result::Ok && group != nullptr)
            SNV_CHECK_EVENT(chain->addGroup(group));
        m_channelGroup = chain;
    }
    else if (chain == nullptr)
    {
        effectUnroute(m_event, m_channelGroup);
    }
    m_requests = 0;
    return true;
}

// Called by the mixer with the effect that MakeReal registered as user data. It changes just
// counters and request bits; stopping and destroying are left to Update, so the effect is not
// deleted inside its own callback.
Mixer::Result Effect::EventCallback(Mixer::Event* event, Mixer::EventCallbackType type, void* data1, void* data2,
                                    void* userData)
{
    Effect* effect = static_cast<Effect*>(userData);
    if (effect == nullptr)
        return Mixer::Result::Ok;
    bool forward = false;
    switch (type)
    {
    case Mixer::EventCallbackType::LayerStart: ++effect->m_activeSounds; break;
    case Mixer::EventCallbackType::LayerEnd: --effect->m_activeSounds; break;
    case Mixer::EventCallbackType::Finished:
        effect->m_activeSounds = 0;
        // The finished one-shot asks to be stopped, which makes its next Update answer false.
        // Other effects keep their event.
        if (effect->m_monitor != nullptr && effect->m_monitor->IsOneShot())
            effect->m_requests |= Request_Stop;
        forward = true;
        break;
    case Mixer::EventCallbackType::SyncPoint:
    case Mixer::EventCallbackType::LayerCreate:
    case Mixer::EventCallbackType::LayerRelease: forward = true; break;
    default: break;
    }
    // Layer starts and ends are not passed on. The user callback also needs non-null user data;
    // with null it is not called.
    if (forward && effect->m_userCallback != nullptr && effect->m_userData != nullptr)
        effect->m_userCallback(event, type, data1, data2, effect->m_userData);
    return Mixer::Result::Ok;
}

// --- shapes ---------------------------------------------------------------------------------
void EffectLine::SetEnds(const maVector3D& firstEnd, const maVector3D& secondEnd)
{
    m_firstEnd = firstEnd;
    m_secondEnd = secondEnd;
}

// Projects the listener onto the line and keeps the result between the ends. For ends at x = 0 and
// x = 10 and a listener at (4, 3, 0), t is 4 and the point (4, 0, 0); a listener at x = -2 gives t
// = 0, the first end.
maVector3D EffectLine::GetPosition() const
{
    const maVector3D a = effectAdd(m_position, m_firstEnd);
    const maVector3D b = effectAdd(m_position, m_secondEnd);
    const float length = maVector3D::Distance(a, b);
    // Guards the division by the length below; written this way round, the test also catches a
    // length that is not a number.
    if (!(length > 0.0f))
    {
        // No direction: the effect's own position.
        m_nearest = m_position;
        return m_nearest;
    }
    const maVector3D u = effectScale(effectSub(b, a), 1.0f / length);
    const float t = std::clamp(maVector3D::Dot(effectSub(System::GetListenerPosition(0), a), u), 0.0f, length);
    m_nearest = effectAdd(a, effectScale(u, t));
    return m_nearest;
}

void EffectBox::SetCorners(const maVector3D& lower, const maVector3D& upper)
{
    m_lower = lower;
    m_upper = upper;
}

// Clamps the listener to the box on each axis, so a listener inside gets its own position back.
// The inner min and max allow the corners in either order: with 5 and -5 on an axis, a listener at
// 8 gives 5.
maVector3D EffectBox::GetPosition() const
{
    const maVector3D& l = System::GetListenerPosition(0);
    const maVector3D low = effectAdd(m_position, m_lower);
    const maVector3D high = effectAdd(m_position, m_upper);
    m_nearest = maVector3D(std::clamp(l.x, std::min(low.x, high.x), std::max(low.x, high.x)),
                           std::clamp(l.y, std::min(low.y, high.y), std::max(low.y, high.y)),
                           std::clamp(l.z, std::min(low.z, high.z), std::max(low.z, high.z)));
    return m_nearest;
}

maVector3D EffectSphere::GetPosition() const
{
    const maVector3D offset = effectSub(System::GetListenerPosition(0), m_position);
    const float distance = maVector3D::Length(offset);
    if (!(distance > 0.0f))
    {
        // The listener at the centre: the centre.
        m_nearest = m_position;
        return m_nearest;
    }
    // Limits the step from the centre to the radius. With radius 4 and the listener 10 away the
    // factor is 0.4, a point on the surface; inside the sphere the factor is 1, the listener's own
    // position.
    const float r = std::min(m_radius, distance);
    m_nearest = effectAdd(m_position, effectScale(offset, r / distance));
    return m_nearest;
}

// --- EffectSystem ---------------------------------------------------------------------------
bool EffectSystem::Startup(uint32_t maxEffects)
{
    EffectSystemState& s = s_effects;
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4. Zero would
    // pass that test and is excluded separately.
    if (maxEffects == 0 || (maxEffects & (maxEffects - 1)) != 0)
    {
        crLog_Error("MaxEffects <%u> is not a power of two: event effects are off.", maxEffects);
        return false;
    }
    if (s.slots != nullptr)
        return true;
    s.pool = new MemoryPool(uint32_t(effectBlockSize()), maxEffects);
    if (!s.pool->IsValid())
    {
        crLog_Error("Failed to allocate the effect pool of <%u> effects.", maxEffects);
        delete s.pool;
        s.pool = nullptr;
        return false;
    }
    s.live = new Effect*[maxEffects]();
    s.liveCount = 0;
    s.capacity = maxEffects;
    uint32_t log2 = 0;
    while ((1u << log2) < maxEffects)
        ++log2;
    // One bit more than the slot numbers need: 256 effects give log2 = 8 and shift 9. The slot
    // mask thus reaches 511, which is why handle lookups also compare the slot with the capacity.
    s.shift = log2 + 1;
    s.serial = 0;
    s.slots = new EffectHandleSlot[maxEffects];
    s.dense = new uint32_t[maxEffects];
    for (uint32_t i = 0; i < maxEffects; ++i)
    {
        s.dense[i] = i;
        s.slots[i].dense = i;
    }
    s.used = 0;
    return true;
}

// Destroys the remaining effects before the tables and the pool, since their removal writes to all
// of these. The monitors are left in place; DeleteMonitors removes them. The pointers are cleared
// so that later calls find the system off and Startup can run again.
void EffectSystem::Shutdown()
{
    EffectSystemState& s = s_effects;
    while (s.liveCount > 0)
    {
        s.live[s.liveCount - 1]->Release();
        effectDropLive(s.liveCount - 1);
    }
    delete[] s.live;
    delete[] s.slots;
    delete[] s.dense;
    delete s.pool;
    s.live = nullptr;
    s.slots = nullptr;
    s.dense = nullptr;
    s.pool = nullptr;
    s.capacity = 0;
    s.used = 0;
}

// The monitors come first, so an effect that gains an event here has its settings and start
// applied in the same call.
void EffectSystem::Update()
{
    EffectSystemState& s = s_effects;
    for (auto& slot : s.monitors)
    {
        for (EffectMonitor* monitor : slot)
        {
            if (monitor != nullptr)
                monitor->Update();
        }
    }
    // Runs downwards because dropping an entry moves the last one into its place, and that one has
    // already been updated.
    for (int32_t i = s.liveCount - 1; i >= 0; --i)
    {
        if (!s.live[i]->Update())
            effectDropLive(i);
    }
}

// Answers the new effect's handle, or 0 when the system is off, the event has no initialised
// monitor, its limit refuses another, the kind is unknown or the pool is full. The sound does not
// start here but in a later Update.
uint32_t EffectSystem::Create(int32_t kind, int32_t slot, int32_t eventId, bool start)
{
    EffectSystemState& s = s_effects;
    if (s.pool == nullptr || slot < 0 || eventId < 0)
        return 0;
    EffectMonitor* monitor = GetMonitor(slot, eventId);
    if (monitor == nullptr || !(monitor->m_flags & EffectMonitor::Flag_Initialised) || !monitor->AllowsNewEffect())
        return 0;
    if (kind < Effect::Kind_Point || kind > Effect::Kind_Sphere)
    {
        crLog_Fatal("Unsupported effect type");
        return 0;
    }
    void* block = s.pool->Allocate();
    if (block == nullptr)
        return 0;
    // Taken before construction because the effect stores its handle. The slot holds a null effect
    // until the object exists, and is filled in below.
    const uint32_t handle = effectTakeHandle(nullptr);
    if (handle == 0)
    {
        // The block must go back, or each refusal would cost the pool one place for good.
        s.pool->Free(block);
        return 0;
    }
    Effect* effect = nullptr;
    switch (kind)
    {
    case Effect::Kind_Line: effect = ::new (block) EffectLine(monitor, handle); break;
    case Effect::Kind_Box: effect = ::new (block) EffectBox(monitor, handle); break;
    case Effect::Kind_Sphere: effect = ::new (block) EffectSphere(monitor, handle); break;
    default: effect = ::new (block) Effect(monitor, handle, Effect::Kind_Point); break;
    }
    s.slots[handle & ((1u << s.shift) - 1u)].effect = effect;
    if (start)
        effect->Start();
    s.live[s.liveCount++] = effect;
    return handle;
}

uint32_t EffectSystem::CreateFromPath(int32_t kind, const char* path, bool start)
{
    const int32_t slot = System::GetProjectIndex(path);
    const int32_t eventId = System::GetEventID(path);
    return Create(kind, slot, eventId, start);
}

// Setting the position after a start is early enough: the start is just a request until Update,
// which sends the position first. On failure Get(0) gives null and 0 is returned.
uint32_t EffectSystem::CreatePointEffect(int32_t slot, int32_t eventId, bool start, const maVector3D& position,
                                         const maVector3D& velocity, Effect::UserCallback callback, void* userData)
{
    const uint32_t handle = Create(Effect::Kind_Point, slot, eventId, start);
    if (Effect* effect = Get(handle))
    {
        effect->SetUserCallback(callback, userData);
        effect->SetPosition(position);
        effect->SetVelocity(velocity);
    }
    return handle;
}

uint32_t EffectSystem::CreatePointEffect(const char* path, bool start, const maVector3D& position,
                                         const maVector3D& velocity, Effect::UserCallback callback, void* userData)
{
    return CreatePointEffect(System::GetProjectIndex(path), System::GetEventID(path), start, position, velocity,
                             callback, userData);
}

// Resolves a handle, or answers null for one whose effect is gone. A reused slot carries a new
// serial: after 515 is freed, slot 3 may return as 1027 with serial 2, and 515 no longer matches.
// The pointer must not be kept past an Update, which may destroy the effect.
Effect* EffectSystem::Get(uint32_t handle)
{
    const EffectSystemState& s = s_effects;
    if (handle == 0 || s.slots == nullptr)
        return nullptr;
    const uint32_t slot = handle & ((1u << s.shift) - 1u);
    if (slot >= s.capacity || s.slots[slot].handle != handle)
        return nullptr;
    return s.slots[slot].effect;
}

Effect* EffectSystem::GetByIndex(int32_t index)
{
    return index >= 0 && index < s_effects.liveCount ? s_effects.live[index] : nullptr;
}

int32_t EffectSystem::GetCount()
{
    return s_effects.liveCount;
}

uint32_t EffectSystem::GetCapacity()
{
    return s_effects.capacity;
}

// Creates the monitors that are missing and leaves existing ones as they are. Ids from
// MaxProjectEvents up get none.
void EffectSystem::CreateMonitors(int32_t slot, int32_t eventCount)
{
    if (slot < 0 || slot >= MaxProjects)
        return;
    for (int32_t id = 0; id < eventCount && id < MaxProjectEvents; ++id)
    {
        EffectMonitor*& monitor = s_effects.monitors[slot][id];
        if (monitor == nullptr)
        {
            monitor = new EffectMonitor(slot, id);
            // The result is not needed here: a monitor that failed stays in the table without
            // Flag_Initialised, and Create turns it down.
            monitor->Initialise();
        }
    }
}

void EffectSystem::DeleteMonitors(int32_t slot, int32_t eventCount)
{
    EffectSystemState& s = s_effects;
    if (slot < 0 || slot >= MaxProjects)
        return;
    for (int32_t id = 0; id < eventCount && id < MaxProjectEvents; ++id)
    {
        EffectMonitor*& monitor = s.monitors[slot][id];
        if (monitor == nullptr)
            continue;
        // Its effects go with it: none may keep a monitor that is gone.
        for (int32_t i = s.liveCount - 1; i >= 0; --i)
        {
            // Effects already released have a null monitor and are not matched; they go in the
            // next Update. The destructor takes each matched effect out of the monitor's list, so
            // the monitor must still exist during this loop.
            if (s.live[i]->GetMonitor() == monitor)
                effectDropLive(i);
        }
        delete monitor;
        monitor = nullptr;
    }
}

EffectMonitor* EffectSystem::GetMonitor(int32_t slot, int32_t eventId)
{
    if (slot < 0 || slot >= MaxProjects || eventId < 0 || eventId >= MaxProjectEvents)
        return nullptr;
    return s_effects.monitors[slot][eventId];
}

// Block size times capacity plus a fixed amount, so the answer is not 0 even before Startup.
uint32_t EffectSystem::GetMemoryEstimate()
{
    return s_effects.capacity * uint32_t(effectBlockSize()) + 12288u;
}

// Summed over the monitors, so effects that were released but not yet destroyed are left out,
// unlike in EffectSystem::GetCount.
crString GetEffectPoolStatistics()
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < MaxProjects; ++slot)
    {
        for (int32_t id = 0; id < MaxProjectEvents; ++id)
        {
            if (const EffectMonitor* monitor = EffectSystem::GetMonitor(slot, id))
                count += monitor->GetEffectCount();
        }
    }
    return crString::Printf("EFFECT POOL COUNT: %d", count);
}

crString GetEventMonitorStatistics(int32_t slot, int32_t eventId)
{
    const EffectMonitor* monitor = EffectSystem::GetMonitor(slot, eventId);
    if (monitor == nullptr || monitor->GetEffectCount() == 0)
        return crString();
    return crString::Printf("[ %s ] [ %d / %d ] [ %d ]\n", monitor->GetPath().c_str(), monitor->GetEffectCount(),
                            monitor->m_maxPlaybacks, monitor->CountPlaying());
}

std::vector<EffectListing> ListEffects()
{
    std::vector<EffectListing> listing;
    for (int32_t index = 0; index < EffectSystem::GetCount(); ++index)
    {
        const Effect* effect = EffectSystem::GetByIndex(index);
        if (effect == nullptr)
            continue;
        EffectListing entry;
        entry.name = effect->GetPath();
        entry.volume = effect->GetVolume();
        entry.position = effect->GetOrigin();
        entry.state = effect->GetState();
        entry.kind = effect->GetKind();
        // The kind given at construction decides the cast; Create pairs each kind with its class,
        // so the static casts match the real type.
        if (entry.kind == Effect::Kind_Line)
        {
            const EffectLine* line = static_cast<const EffectLine*>(effect);
            entry.first = line->GetFirstEnd();
            entry.second = line->GetSecondEnd();
        }
        else if (entry.kind == Effect::Kind_Box)
        {
            const EffectBox* box = static_cast<const EffectBox*>(effect);
            entry.first = box->GetLower();
            entry.second = box->GetUpper();
        }
        else if (entry.kind == Effect::Kind_Sphere)
        {
            entry.radius = static_cast<const EffectSphere*>(effect)->GetRadius();
        }
        for (int32_t p = 0; p < effect->GetParameterCount(); ++p)
            if (const Parameter* parameter = effect->GetParameter(p))
                entry.parameters.emplace_back(parameter->name, parameter->value);
        listing.push_back(std::move(entry));
    }
    return listing;
}

std::vector<EffectPoolListing> ListEffectPools()
{
    std::vector<EffectPoolListing> pools;
    for (int32_t slot = 0; slot < MaxProjects; ++slot)
        for (int32_t id = 0; id < MaxProjectEvents; ++id)
        {
            const EffectMonitor* monitor = EffectSystem::GetMonitor(slot, id);
            crString line = monitor != nullptr ? GetEventMonitorStatistics(slot, id) : crString();
            // An empty line stands for a missing monitor as well as for one without effects, so
            // past this point the monitor is not null.
            if (line.empty())
                continue;
            std::string text(line.c_str());
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            pools.push_back({crString(text.c_str()), monitor->GetDataState()});
        }
    return pools;
}

uint32_t GetEffectMemoryEstimate()
{
    return EffectSystem::GetMemoryEstimate();
}

// Names each set bit of the state: bits 0, 3 and 4 print as [ready] [playing] [channels active]. A
// null event is shown as an invalid handle; other failures leave the state at 0 and print no
// names.
void PrintEventState(Mixer::Event* event)
{
    uint32_t state = 0;
    const Mixer::Result result = event != nullptr ? event->getState(&state) : Mixer::Result::InvalidHandle;
    // Enough for every bit at once: prefix, seven names and line end come to 91 characters.
    char text[256] = {};
    crCStr_Copy(text, "EVENT STATE: ", sizeof(text));
    if (result == Mixer::Result::InvalidHandle)
    {
        crCStr_Append(text, sizeof(text), "[invalid handle]\n");
        crLog_Info("%s", text);
        return;
    }
    static const char* const names[] = {"[ready] ",       "[loading] ",   "[error] ",   "[playing] ",
                                        "[channels active] ", "[info only] ", "[starving] "};
    for (uint32_t bit = 0; bit < 7; ++bit)
    {
        if (state & (1u << bit))
            crCStr_Append(text, sizeof(text), names[bit]);
    }
    crCStr_Append(text, sizeof(text), "\n");
    crLog_Info("%s", text);
}

void EffectSystem::InstallHooks()
{
    // Starts from the hooks already installed and replaces just its own, so those set by others
    // are kept.
    SystemHooks hooks = System::GetHooks();
    // The lambda drops the bool answer of Startup; a failure is then visible in the log and in
    // Create answering 0.
    hooks.effectsStartup = [](uint32_t maxEffects) { EffectSystem::Startup(maxEffects); };
    hooks.effectsShutdown = &EffectSystem::Shutdown;
    hooks.effectsUpdate = &EffectSystem::Update;
    hooks.projectsClear = &System::ClearProjects;
    hooks.projectUnload = &System::UnloadProject;
    System::SetHooks(hooks);
}
}  // namespace SNV
