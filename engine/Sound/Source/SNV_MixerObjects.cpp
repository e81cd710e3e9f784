// The mixer's sounds, channels, channel groups, sound groups and DSP units.
#include <algorithm>
#include <cstring>

#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
namespace
{
// Copies as much of the name as fits and terminates it; length counts the terminator, so "drums"
// into 4 characters gives "dru". With a null buffer or a length below 1 nothing is written, and
// the getName methods still return Ok. The source name must not be null.
void objectCopyName(char* out, int32_t length, const char* name)
{
    if (out == nullptr || length <= 0)
        return;
    const size_t count = std::min(std::strlen(name), size_t(length) - 1);
    std::memcpy(out, name, count);
    out[count] = '\0';
}

// Milliseconds become frames, rounded down: 1500 ms at 48000 gives 72000. The product is formed in
// 64 bits because at that rate it outgrows 32 bits after about 89 seconds. A unit other than Ms
// passes through as frames, so callers check it with objectUnitValid first.
uint32_t objectToFrames(uint32_t value, TimeUnit unit, int32_t rate)
{
    return unit == TimeUnit::Ms ? uint32_t(uint64_t(value) * uint32_t(rate) / 1000u) : value;
}

// Also rounds down, so a trip through both conversions can lose time: at 44100, 1 ms becomes 44
// frames, and 44 frames read back as 0 ms. A rate of zero gives 0 instead of a division by zero.
uint32_t objectFromFrames(uint32_t frames, TimeUnit unit, int32_t rate)
{
    return unit == TimeUnit::Ms ? (rate > 0 ? uint32_t(uint64_t(frames) * 1000u / uint32_t(rate)) : 0) : frames;
}

bool objectUnitValid(TimeUnit unit)
{
    return unit == TimeUnit::Ms || unit == TimeUnit::Pcm;
}

// Removes a DSP from whichever chain holds it.
void objectDetachDSP(DSP::State* dsp)
{
    // Closes the gap by shifting later entries down, which keeps the order of the remaining units,
    // and clears the slot that falls free at the end.
    auto take = [dsp](DSP::State** list, int32_t* count) {
        for (int32_t i = 0; i < *count; ++i)
        {
            if (list[i] == dsp)
            {
                for (int32_t j = i + 1; j < *count; ++j)
                    list[j - 1] = list[j];
                list[--*count] = nullptr;
                return;
            }
        }
    };
    if (dsp->ownerChannel != nullptr)
        take(dsp->ownerChannel->dsps, &dsp->ownerChannel->numDSPs);
    if (dsp->ownerGroup != nullptr)
        take(dsp->ownerGroup->dsps, &dsp->ownerGroup->numDSPs);
    // The owner pointers mirror the chain arrays and must change together with them. Both addDSP
    // methods call this function before they set an owner, so a unit sits in one chain at most.
    dsp->ownerChannel = nullptr;
    dsp->ownerGroup = nullptr;
}

// Takes a group out of its parent's child list; the group's own children stay attached to it. A
// group without a parent is left as it is, so calling this twice does no harm.
void objectUnlinkChild(ChannelGroup::State* group)
{
    ChannelGroup::State* parent = group->parent;
    if (parent == nullptr)
        return;
    // The siblings are singly linked, so the walk keeps the address of the pointer to patch. That
    // way the first child needs no case of its own.
    for (ChannelGroup::State** link = &parent->firstChild; *link != nullptr; link = &(*link)->nextSibling)
    {
        if (*link == group)
        {
            *link = group->nextSibling;
            break;
        }
    }
    group->parent = nullptr;
    group->nextSibling = nullptr;
}

// Puts the group at the front of the parent's children. It overwrites parent and nextSibling, so
// the group must already be unlinked or its old list would lose the siblings behind it.
void objectLinkChild(ChannelGroup::State* parent, ChannelGroup::State* group)
{
    group->parent = parent;
    group->nextSibling = parent->firstChild;
    parent->firstChild = group;
}

// Channels answer while they play; callbacks and user data stay reachable until the end is
// delivered. A handle of an earlier play of the slot answers nothing.
Channel::State* objectReserved(Channel* channel)
{
    // Slots are reused for later plays, so the state pointer alone proves nothing; the generation
    // stored in the handle must match the slot's.
    Channel::State* s = channel->m_state;
    return s != nullptr && s->inUse && s->generation == channel->m_generation ? s : nullptr;
}

// The stricter check, for methods that read or change playback. Several callers go on to use
// s->sound without a null test, so a channel that passes here must still have its sound.
Channel::State* objectLive(Channel* channel)
{
    Channel::State* s = objectReserved(channel);
    return s != nullptr && !s->ended ? s : nullptr;
}
}  // namespace

// --- Sound ----------------------------------------------------------------------------------
Result Sound::release()
{
    // Tears down in a fixed order: end the channels that use the sound, close the stream, free the
    // sub-sounds and tables, leave the system's list, and delete the state last.
    Sound::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    // A sub-sound belongs to its parent, which frees it below; releasing it alone would leave a
    // dangling entry in the parent's table.
    if (s->parent != nullptr)
        return Result::InvalidParam;
    System::State* system = StateOf(s->system);
    // Visits the slots still in use, even those already ended, because they too can point at the
    // sound.
    auto stopUsers = [system](Sound::State* sound) {
        for (int32_t i = 0; i < system->maxChannels; ++i)
        {
            Channel::State* channel = &system->channels[i];
            if (channel->inUse && channel->sound == sound)
            {
                // The channel is ended while its sound is still set and is cut loose afterwards.
                // No slot may keep a pointer to the memory freed below; getCurrentSound gives null
                // from then on.
                Mix_EndChannel(system, channel);
                channel->sound = nullptr;
            }
        }
    };
    for (int32_t i = 0; i < s->numSubSounds; ++i)
        stopUsers(s->subSounds[i]);
    stopUsers(s);
    // Comes after the channels that play the sound have been ended, and before its buffers are
    // freed.
    if (s->streamFile != nullptr)
        Stream_Release(s);
    for (int32_t i = 0; i < s->numSubSounds; ++i)
    {
        // Block_Free ignores null, so a sub-sound without sync points or data of its own needs no
        // test.
        Block_Free(s->subSounds[i]->syncPoints);
        Block_Free(s->subSounds[i]->ownedData);
        Block_Delete(s->subSounds[i]);
    }
    // The table goes only after the loop above, which still reads the sub-sound pointers from it.
    Block_Free(s->subSounds);
    Block_Free(s->syncPoints);
    Block_Free(s->ownedData);
    // The state must leave the live list before it is deleted, since the unlinking reads nextLive
    // and SoundGroup::release walks this list.
    for (Sound::State** link = &system->sounds; *link != nullptr; link = &(*link)->nextLive)
    {
        if (*link == s)
        {
            *link = s->nextLive;
            break;
        }
    }
    // A state holds its handle as a member, as getSubSound shows, so the handle is cleared while
    // that memory still exists.
    m_state = nullptr;
    Block_Delete(s);
    return Result::Ok;
}

Result Sound::getSystemObject(System** system)
{
    // A dead handle takes precedence: if both the state and the argument are null, the result is
    // InvalidHandle.
    if (m_state == nullptr || system == nullptr)
        return m_state == nullptr ? Result::InvalidHandle : Result::InvalidParam;
    *system = m_state->system;
    return Result::Ok;
}

Result Sound::getName(char* name, int32_t length)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    objectCopyName(name, length, m_state->name);
    return Result::Ok;
}

// Milliseconds are rounded down, so 44099 frames at 44100 report 999 ms. Use Pcm for an exact
// length.
Result Sound::getLength(uint32_t* length, TimeUnit unit)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (length == nullptr || !objectUnitValid(unit))
        return Result::InvalidParam;
    *length = objectFromFrames(m_state->frames, unit, m_state->rate);
    return Result::Ok;
}

// Both outputs are optional, so a caller can ask for one and pass null for the other. The getters
// for defaults and variations work the same way.
Result Sound::getFormat(int32_t* channels, int32_t* rate)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (channels != nullptr)
        *channels = m_state->channels;
    if (rate != nullptr)
        *rate = m_state->rate;
    return Result::Ok;
}

Result Sound::getOpenState(OpenState* state)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (state == nullptr)
        return Result::InvalidParam;
    // A stream whose data failed while it played reports the error.
    *state = m_state->streamFailed ? OpenState::Error : OpenState::Ready;
    return Result::Ok;
}

Result Sound::getNumSubSounds(int32_t* count)
{
    return Field_Get(m_state, &Sound::State::numSubSounds, count);
}

// The returned handle lies inside the sub-sound's state and stays owned by the parent; it dies
// when the parent is released. A sound without sub-sounds refuses every index.
Result Sound::getSubSound(int32_t index, Sound** sound)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (sound == nullptr || index < 0 || index >= m_state->numSubSounds)
        return Result::InvalidParam;
    *sound = &m_state->subSounds[index]->handle;
    return Result::Ok;
}

// What is stored is the address of the group's handle, not its state. SoundGroup::release and
// getNumPlaying therefore compare the field with this. A sub-sound has a group field of its own,
// separate from its parent's.
Result Sound::setSoundGroup(SoundGroup* group)
{
    return Field_Set(m_state, &Sound::State::group, group);
}

Result Sound::getSoundGroup(SoundGroup** group)
{
    return Field_Get(m_state, &Sound::State::group, group);
}

Result Sound::setDefaults(float frequency, float volume, float pan, int32_t priority)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Everything is checked before anything is stored, so a refused call leaves the old defaults
    // whole. Frequency must be above zero, and both 0 and 256 are valid priorities.
    if (frequency <= 0.0f || volume < 0.0f || pan < -1.0f || pan > 1.0f || priority < 0 || priority > 256)
        return Result::InvalidParam;
    m_state->defaultFrequency = frequency;
    // Too much volume is clamped rather than refused: 1.5 is stored as 1.0, while a pan of 1.5
    // fails the call.
    m_state->defaultVolume = std::min(volume, 1.0f);
    m_state->defaultPan = pan;
    m_state->defaultPriority = priority;
    return Result::Ok;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int32_t* priority)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (frequency != nullptr)
        *frequency = m_state->defaultFrequency;
    if (volume != nullptr)
        *volume = m_state->defaultVolume;
    if (pan != nullptr)
        *pan = m_state->defaultPan;
    if (priority != nullptr)
        *priority = m_state->defaultPriority;
    return Result::Ok;
}

Result Sound::setVariations(float frequency, float volume, float pan)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Zero is allowed and there is no upper limit; one negative value rejects all three.
    if (frequency < 0.0f || volume < 0.0f || pan < 0.0f)
        return Result::InvalidParam;
    m_state->frequencyVariation = frequency;
    m_state->volumeVariation = volume;
    m_state->panVariation = pan;
    return Result::Ok;
}

Result Sound::getVariations(float* frequency, float* volume, float* pan)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (frequency != nullptr)
        *frequency = m_state->frequencyVariation;
    if (volume != nullptr)
        *volume = m_state->volumeVariation;
    if (pan != nullptr)
        *pan = m_state->panVariation;
    return Result::Ok;
}

Result Sound::set3DMinMaxDistance(float minimum, float maximum)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // The minimum must be above zero, and the two may be equal. Channels hold a pair of their own,
    // which Channel::set3DMinMaxDistance changes under the same rule.
    if (minimum <= 0.0f || maximum < minimum)
        return Result::InvalidParam;
    m_state->minDistance = minimum;
    m_state->maxDistance = maximum;
    return Result::Ok;
}

// Hands over the mode as one value, whereas Channel::setMode merges its argument into the current
// mode by kind.
Result Sound::setMode(uint32_t mode)
{
    return Field_Set(m_state, &Sound::State::mode, mode);
}

Result Sound::getMode(uint32_t* mode)
{
    return Field_Get(m_state, &Sound::State::mode, mode);
}

// Either bound may use its own unit; both are kept as frames.
Result Sound::setLoopPoints(uint32_t start, TimeUnit startUnit, uint32_t end, TimeUnit endUnit)
{
    Sound::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!objectUnitValid(startUnit) || !objectUnitValid(endUnit))
        return Result::InvalidParam;
    const uint32_t first = objectToFrames(start, startUnit, s->rate);
    const uint32_t last = objectToFrames(end, endUnit, s->rate);
    // The end must name a frame inside the sound. With 48000 frames at 48000, an end of 1000 ms is
    // frame 48000 and is refused, while 999 ms is frame 47952 and passes. Start and end may be the
    // same frame, and a sound without frames accepts no loop.
    if (first > last || last >= s->frames)
        return Result::InvalidParam;
    s->loopStart = first;
    s->loopEnd = last;
    return Result::Ok;
}

Result Sound::getLoopPoints(uint32_t* start, TimeUnit startUnit, uint32_t* end, TimeUnit endUnit)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (!objectUnitValid(startUnit) || !objectUnitValid(endUnit))
        return Result::InvalidParam;
    // The points are stored in frames, so a value set in milliseconds can read back slightly lower
    // after rounding down twice.
    if (start != nullptr)
        *start = objectFromFrames(m_state->loopStart, startUnit, m_state->rate);
    if (end != nullptr)
        *end = objectFromFrames(m_state->loopEnd, endUnit, m_state->rate);
    return Result::Ok;
}

// The last argument is the validity test: -1 is the lowest count accepted, as for
// Channel::setLoopCount.
Result Sound::setLoopCount(int32_t count)
{
    return Field_Set(m_state, &Sound::State::loopCount, count, !(count < -1));
}

Result Sound::getNumSyncPoints(int32_t* count)
{
    return Field_Get(m_state, &Sound::State::numSyncPoints, count);
}

// Name and offset are optional outputs. The index follows the order in which points were stored,
// which need not be their order in time.
Result Sound::getSyncPoint(int32_t index, char* name, int32_t nameLength, uint32_t* offset, TimeUnit unit)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (index < 0 || index >= m_state->numSyncPoints || !objectUnitValid(unit))
        return Result::InvalidParam;
    objectCopyName(name, nameLength, m_state->syncPoints[index].name);
    if (offset != nullptr)
        *offset = objectFromFrames(m_state->syncPoints[index].frame, unit, m_state->rate);
    return Result::Ok;
}

// Appends one point by building a table one record longer and swapping it in. Existing points keep
// their indices, but the whole table moves with each call, so a pointer into the old one must not
// be kept.
Result Sound::addSyncPoint(uint32_t offset, TimeUnit unit, const char* name)
{
    Sound::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!objectUnitValid(unit))
        return Result::InvalidParam;
    const uint32_t frame = objectToFrames(offset, unit, s->rate);
    // Checked after conversion, so an offset in milliseconds and one in frames obey the same
    // limit: the point must lie on an existing frame.
    if (frame >= s->frames)
        return Result::InvalidParam;
    // The new table is allocated before the old one is touched. If memory runs out, the sound
    // keeps its points unchanged.
    SyncPointRecord* grown =
        static_cast<SyncPointRecord*>(Block_Alloc(sizeof(SyncPointRecord) * size_t(s->numSyncPoints + 1)));
    if (grown == nullptr)
        return Result::Memory;
    // The first point has no old table to copy, and memcpy must not be given a null source.
    if (s->numSyncPoints > 0)
        std::memcpy(grown, s->syncPoints, sizeof(SyncPointRecord) * size_t(s->numSyncPoints));
    grown[s->numSyncPoints].frame = frame;
    // objectCopyName needs a real string, so a null name is replaced here. Longer names are cut to
    // MaxSyncNameLength, terminator included.
    objectCopyName(grown[s->numSyncPoints].name, MaxSyncNameLength, name != nullptr ? name : "");
    // Only now is the old table free to go: its records have been copied, and for the first point
    // Block_Free gets null and does nothing.
    Block_Free(s->syncPoints);
    s->syncPoints = grown;
    ++s->numSyncPoints;
    return Result::Ok;
}

Result Sound::setUserData(void* data)
{
    return Field_Set(m_state, &Sound::State::userData, data);
}

Result Sound::getUserData(void** data)
{
    return Field_Get(m_state, &Sound::State::userData, data);
}

// --- Channel --------------------------------------------------------------------------------
Result Channel::stop()
{
    // A channel that has already ended answers InvalidHandle, so a caller that stops twice must
    // expect that result the second time.
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    Mix_EndChannel(StateOf(s->system), s);
    return Result::Ok;
}

Result Channel::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return Result::InvalidParam;
    // The answer is written even for a dead handle: the caller gets false together with
    // InvalidHandle. That is why the output pointer is tested before the handle here, unlike in
    // the other getters.
    Channel::State* s = objectLive(this);
    *playing = s != nullptr;
    return s != nullptr ? Result::Ok : Result::InvalidHandle;
}

Result Channel::isVirtual(bool* isVirtual)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (isVirtual == nullptr)
        return Result::InvalidParam;
    *isVirtual = s->isVirtual;
    return Result::Ok;
}

Result Channel::getAudibility(float* audibility)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (audibility == nullptr)
        return Result::InvalidParam;
    *audibility = s->audibility;
    return Result::Ok;
}

Result Channel::getCurrentSound(Sound** sound)
{
    // Uses the looser check, so the sound can still be asked for after the channel has ended and
    // before its slot is given up. Once the sound itself has been released, the result is null
    // with Ok.
    Channel::State* s = objectReserved(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (sound == nullptr)
        return Result::InvalidParam;
    *sound = s->sound != nullptr ? &s->sound->handle : nullptr;
    return Result::Ok;
}

// Generates a setter that stores value in one field of a live channel. The check is an expression
// over value, pasted into the body, and runs after the handle test, so a dead channel reports
// InvalidHandle even for a bad value.
#define SNV_MIXER_CHANNEL_SETTER(name, type, field, check)  \
    Result Channel::name(type value)                        \
    {                                                       \
        Channel::State* s = objectLive(this);               \
        if (s == nullptr)                                   \
            return Result::InvalidHandle;                   \
        if (!(check))                                       \
            return Result::InvalidParam;                    \
        s->field = value;                                   \
        return Result::Ok;                                  \
    }
// The matching getter. It too needs a live channel, so these settings can no longer be read once
// the channel has ended.
#define SNV_MIXER_CHANNEL_GETTER(name, type, field) \
    Result Channel::name(type* value)               \
    {                                               \
        Channel::State* s = objectLive(this);       \
        if (s == nullptr)                           \
            return Result::InvalidHandle;           \
        if (value == nullptr)                       \
            return Result::InvalidParam;            \
        *value = s->field;                          \
        return Result::Ok;                          \
    }

// Volume and frequency have no upper limit here, and a frequency of zero is accepted.
// Sound::setDefaults is stricter: it clamps volume to 1 and refuses a zero frequency. The priority
// range, 0 to 256 inclusive, is the same in both.
SNV_MIXER_CHANNEL_SETTER(setPaused, bool, paused, true)
SNV_MIXER_CHANNEL_GETTER(getPaused, bool, paused)
SNV_MIXER_CHANNEL_SETTER(setMute, bool, mute, true)
SNV_MIXER_CHANNEL_GETTER(getMute, bool, mute)
SNV_MIXER_CHANNEL_SETTER(setVolume, float, volume, value >= 0.0f)
SNV_MIXER_CHANNEL_GETTER(getVolume, float, volume)
SNV_MIXER_CHANNEL_SETTER(setFrequency, float, frequency, value >= 0.0f)
SNV_MIXER_CHANNEL_GETTER(getFrequency, float, frequency)
SNV_MIXER_CHANNEL_SETTER(setPan, float, pan, value >= -1.0f && value <= 1.0f)
SNV_MIXER_CHANNEL_SETTER(setPriority, int32_t, priority, value >= 0 && value <= 256)
SNV_MIXER_CHANNEL_GETTER(getPriority, int32_t, priority)
SNV_MIXER_CHANNEL_SETTER(set3DDopplerLevel, float, dopplerLevel, value >= 0.0f && value <= 5.0f)
SNV_MIXER_CHANNEL_GETTER(getMode, uint32_t, mode)
SNV_MIXER_CHANNEL_SETTER(setLoopCount, int32_t, loopCount, value >= -1)
#undef SNV_MIXER_CHANNEL_SETTER
#undef SNV_MIXER_CHANNEL_GETTER

// Only the kinds of setting the value names change (loop, 2-D or 3-D, rolloff): a loop mode
// alone leaves a 3-D channel 3-D.
Result Channel::setMode(uint32_t mode)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // Each mask groups the flags that exclude one another, so a new flag replaces the old one of
    // its own kind.
    const uint32_t kinds[] = {Mode_LoopOff | Mode_LoopNormal, Mode_2D | Mode_3D,
                              Mode_3DLogRolloff | Mode_3DLinearRolloff};
    // A kind that the argument does not mention is skipped. With Mode_3D and Mode_LoopOff set,
    // passing Mode_LoopNormal clears only the loop flags and leaves Mode_3D. Bits outside the
    // three masks have no effect.
    for (const uint32_t kind : kinds)
        if ((mode & kind) != 0)
            s->mode = (s->mode & ~kind) | (mode & kind);
    return Result::Ok;
}

Result Channel::setPosition(uint32_t position, TimeUnit unit)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!objectUnitValid(unit))
        return Result::InvalidParam;
    // Milliseconds are converted with the sound's own rate, not with the channel's current
    // frequency, so changing the playback speed does not shift what a position means.
    const uint32_t frame = objectToFrames(position, unit, s->sound->rate);
    if (frame >= s->sound->frames)
        return Result::InvalidParam;
    // The position is fixed point: whole frames in the upper 32 bits, the fraction of a frame in
    // the lower 32. Seeking to 500 ms at 44100 stores 22050 in the upper half and sets the
    // fraction to zero.
    s->position = uint64_t(frame) << 32;
    return Result::Ok;
}

Result Channel::getPosition(uint32_t* position, TimeUnit unit)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (position == nullptr || !objectUnitValid(unit))
        return Result::InvalidParam;
    *position = objectFromFrames(uint32_t(s->position >> 32), unit, s->sound->rate);
    return Result::Ok;
}

// Sets one of two 64-bit clock values, passed as halves: type 1 is the start, type 2 the end. High
// 1 and low 5 make 4294967301. Setting one leaves the other alone.
Result Channel::setDelay(int32_t type, uint32_t high, uint32_t low)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // The cast must come before the shift, because shifting a 32-bit value by 32 is undefined.
    const uint64_t clock = (uint64_t(high) << 32) | low;
    if (type == 1)
        s->delayStart = clock;
    else if (type == 2)
        s->delayEnd = clock;
    else
        return Result::InvalidParam;
    return Result::Ok;
}

Result Channel::getDelay(int32_t type, uint32_t* high, uint32_t* low)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // Other types are turned away first, since the choice below would take them for the end value.
    if (type != 1 && type != 2)
        return Result::InvalidParam;
    const uint64_t clock = type == 1 ? s->delayStart : s->delayEnd;
    if (high != nullptr)
        *high = uint32_t(clock >> 32);
    if (low != nullptr)
        *low = uint32_t(clock);
    return Result::Ok;
}

// Overrides the loop for this play only; the points stored in the sound stay as they are. The
// limits come from the sound's frame count.
Result Channel::setLoopPoints(uint32_t start, TimeUnit startUnit, uint32_t end, TimeUnit endUnit)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!objectUnitValid(startUnit) || !objectUnitValid(endUnit))
        return Result::InvalidParam;
    const uint32_t first = objectToFrames(start, startUnit, s->sound->rate);
    const uint32_t last = objectToFrames(end, endUnit, s->sound->rate);
    if (first > last || last >= s->sound->frames)
        return Result::InvalidParam;
    s->loopStart = first;
    s->loopEnd = last;
    return Result::Ok;
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // A null vector means leave unchanged, so position and velocity can be updated separately.
    if (position != nullptr)
        s->position3D = *position;
    if (velocity != nullptr)
        s->velocity3D = *velocity;
    return Result::Ok;
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (position != nullptr)
        *position = s->position3D;
    if (velocity != nullptr)
        *velocity = s->velocity3D;
    return Result::Ok;
}

Result Channel::set3DMinMaxDistance(float minimum, float maximum)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (minimum <= 0.0f || maximum < minimum)
        return Result::InvalidParam;
    s->minDistance = minimum;
    s->maxDistance = maximum;
    return Result::Ok;
}

Result Channel::set3DOcclusion(float direct, float reverb)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // Both factors must lie between 0 and 1 inclusive. They are checked together, so one bad value
    // leaves the old pair in place.
    if (direct < 0.0f || direct > 1.0f || reverb < 0.0f || reverb > 1.0f)
        return Result::InvalidParam;
    s->directOcclusion = direct;
    s->reverbOcclusion = reverb;
    return Result::Ok;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // Null puts the channel back on the master group. The channel keeps the group's state pointer,
    // not its handle, which is why ChannelGroup::release has to move its channels to the master
    // before it deletes the state.
    s->group = group != nullptr ? group->m_state : StateOf(s->system)->master;
    return Result::Ok;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr)
        return Result::InvalidParam;
    *group = &s->group->handle;
    return Result::Ok;
}

// Appends the unit to the end of this channel's chain, taking it away from wherever it was.
Result Channel::addDSP(DSP* dsp)
{
    Channel::State* s = objectLive(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    // The limit is tested before the unit is detached, so a refused unit keeps its old place.
    if (dsp == nullptr || dsp->m_state == nullptr || s->numDSPs >= MaxChannelDSPs)
        return Result::InvalidParam;
    // Detaching first prevents duplicates: adding a unit that is already in this chain moves it to
    // the end. It may lower numDSPs, so the count is read again for the insertion below.
    objectDetachDSP(dsp->m_state);
    dsp->m_state->ownerChannel = s;
    s->dsps[s->numDSPs++] = dsp->m_state;
    return Result::Ok;
}

// Works on an ended channel as well, as long as its slot is still reserved for this play. The user
// data methods follow the same rule.
Result Channel::setCallback(ChannelCallback callback)
{
    Channel::State* s = objectReserved(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    s->callback = callback;
    return Result::Ok;
}

Result Channel::setUserData(void* data)
{
    Channel::State* s = objectReserved(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    s->userData = data;
    return Result::Ok;
}

Result Channel::getUserData(void** data)
{
    Channel::State* s = objectReserved(this);
    if (s == nullptr)
        return Result::InvalidHandle;
    if (data == nullptr)
        return Result::InvalidParam;
    *data = s->userData;
    return Result::Ok;
}

Result Channel::getIndex(int32_t* index)
{
    // Only the state pointer is tested, not the generation, so the slot number can be read even
    // when the play behind this handle is over.
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (index == nullptr)
        return Result::InvalidParam;
    *index = m_state->index;
    return Result::Ok;
}

// --- ChannelGroup ---------------------------------------------------------------------------
Result ChannelGroup::release()
{
    // Dissolves a group without stopping anything: its children, channels and DSP units all
    // outlive it. Everything that points at the state has to be redirected before the state is
    // deleted.
    ChannelGroup::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    System::State* system = StateOf(s->system);
    // The master is where released groups leave their children and channels, so it cannot be
    // released this way.
    if (s == system->master)
        return Result::InvalidParam;
    // Children and channels move to the master (or lose their parent when the system is closed).
    while (s->firstChild != nullptr)
    {
        // Unlinking moves firstChild on to the next sibling, which ends the loop. Each child is
        // then put at the front of the master's list, so the children end up there in reverse
        // order.
        ChannelGroup::State* child = s->firstChild;
        objectUnlinkChild(child);
        if (system->master != nullptr)
            objectLinkChild(system->master, child);
    }
    // The slots are searched because a group keeps no list of its channels. Slots not in use are
    // redirected too, so no stale group pointer stays behind.
    for (int32_t i = 0; i < system->maxChannels; ++i)
    {
        if (system->channels[i].group == s)
            system->channels[i].group = system->master;
    }
    // Each detach shifts the chain down and lowers the count, so index 0 is the next unit until
    // none is left. The units stay allocated and can be added elsewhere.
    while (s->numDSPs > 0)
        objectDetachDSP(s->dsps[0]);
    objectUnlinkChild(s);
    for (ChannelGroup::State** link = &system->groups; *link != nullptr; link = &(*link)->nextLive)
    {
        if (*link == s)
        {
            *link = s->nextLive;
            break;
        }
    }
    // The buffer is a separate allocation owned by the group, so deleting the state would not
    // return it.
    Block_Free(s->buffer);
    m_state = nullptr;
    Block_Delete(s);
    return Result::Ok;
}

Result ChannelGroup::getName(char* name, int32_t length)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    objectCopyName(name, length, m_state->name);
    return Result::Ok;
}

Result ChannelGroup::setVolume(float volume)
{
    // Zero is accepted, a negative volume is not, and there is no upper limit. Pitch follows the
    // same rule.
    return Field_Set(m_state, &ChannelGroup::State::volume, volume, !(volume < 0.0f));
}

Result ChannelGroup::getVolume(float* volume)
{
    return Field_Get(m_state, &ChannelGroup::State::volume, volume);
}

Result ChannelGroup::setPitch(float pitch)
{
    return Field_Set(m_state, &ChannelGroup::State::pitch, pitch, !(pitch < 0.0f));
}

Result ChannelGroup::getPitch(float* pitch)
{
    return Field_Get(m_state, &ChannelGroup::State::pitch, pitch);
}

Result ChannelGroup::setMute(bool mute)
{
    return Field_Set(m_state, &ChannelGroup::State::mute, mute);
}

Result ChannelGroup::setPaused(bool paused)
{
    return Field_Set(m_state, &ChannelGroup::State::paused, paused);
}

// Moves a group, with everything below it, under this one. A group that already has a parent is
// taken from it first.
Result ChannelGroup::addGroup(ChannelGroup* group)
{
    ChannelGroup::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr || group->m_state == nullptr)
        return Result::InvalidParam;
    ChannelGroup::State* child = group->m_state;
    // Walks from this group up to the root and refuses a child found on the way, which would close
    // a loop. If outer contains inner, inner.addGroup(outer) meets outer one step up and fails.
    // The walk starts at this group, so adding a group to itself fails as well.
    for (ChannelGroup::State* up = s; up != nullptr; up = up->parent)
    {
        if (up == child)
            return Result::InvalidParam;
    }
    objectUnlinkChild(child);
    objectLinkChild(s, child);
    return Result::Ok;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // A group without a parent is no error: the result is null with Ok.
    if (group == nullptr)
        return Result::InvalidParam;
    *group = m_state->parent != nullptr ? &m_state->parent->handle : nullptr;
    return Result::Ok;
}

Result ChannelGroup::addDSP(DSP* dsp)
{
    ChannelGroup::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (dsp == nullptr || dsp->m_state == nullptr || s->numDSPs >= MaxGroupDSPs)
        return Result::InvalidParam;
    // The unit may come from a channel as well as from another group. Detaching clears both owner
    // pointers, so only ownerGroup is set afterwards.
    objectDetachDSP(dsp->m_state);
    dsp->m_state->ownerGroup = s;
    s->dsps[s->numDSPs++] = dsp->m_state;
    return Result::Ok;
}

Result ChannelGroup::getNumDSPs(int32_t* count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count == nullptr)
        return Result::InvalidParam;
    *count = m_state->numDSPs;
    return Result::Ok;
}

// The index is the position in the chain and is not a lasting name for a unit. In a chain of
// three, removing index 0 turns the former index 1 into 0.
Result ChannelGroup::getDSP(int32_t index, DSP** dsp)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (dsp == nullptr || index < 0 || index >= m_state->numDSPs)
        return Result::InvalidParam;
    *dsp = &m_state->dsps[index]->handle;
    return Result::Ok;
}

// --- SoundGroup -----------------------------------------------------------------------------
Result SoundGroup::release()
{
    // The sounds of the group survive and go on without one; only their pointers to it are cleared
    // before the state goes.
    SoundGroup::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    System::State* system = StateOf(s->system);
    for (Sound::State* sound = system->sounds; sound != nullptr; sound = sound->nextLive)
    {
        if (sound->group == this)
            sound->group = nullptr;
        // Sub-sounds carry their own group pointer and are reached here through their parent, so
        // clearing the parent's alone would leave theirs dangling.
        for (int32_t i = 0; i < sound->numSubSounds; ++i)
        {
            if (sound->subSounds[i]->group == this)
                sound->subSounds[i]->group = nullptr;
        }
    }
    for (SoundGroup::State** link = &system->soundGroups; *link != nullptr; link = &(*link)->nextLive)
    {
        if (*link == s)
        {
            *link = s->nextLive;
            break;
        }
    }
    m_state = nullptr;
    Block_Delete(s);
    return Result::Ok;
}

Result SoundGroup::getName(char* name, int32_t length)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    objectCopyName(name, length, m_state->name);
    return Result::Ok;
}

Result SoundGroup::setMaxAudible(int32_t count)
{
    // -1 is the lowest limit accepted; zero passes too.
    return Field_Set(m_state, &SoundGroup::State::maxAudible, count, !(count < -1));
}

Result SoundGroup::getMaxAudible(int32_t* count)
{
    return Field_Get(m_state, &SoundGroup::State::maxAudible, count);
}

Result SoundGroup::setMaxAudibleBehavior(int32_t behaviour)
{
    // Only 0 and 1 are valid here.
    return Field_Set(m_state, &SoundGroup::State::behaviour, behaviour, !(behaviour < 0 || behaviour > 1));
}

Result SoundGroup::setMuteFadeSpeed(float seconds)
{
    return Field_Set(m_state, &SoundGroup::State::muteFadeSpeed, seconds, !(seconds < 0.0f));
}

Result SoundGroup::setVolume(float volume)
{
    return Field_Set(m_state, &SoundGroup::State::volume, volume, !(volume < 0.0f));
}

Result SoundGroup::getVolume(float* volume)
{
    return Field_Get(m_state, &SoundGroup::State::volume, volume);
}

// Counts on demand by scanning the channel slots, so the cost depends on the number of channels
// and not on the size of the group.
Result SoundGroup::getNumPlaying(int32_t* count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count == nullptr)
        return Result::InvalidParam;
    const System::State* system = StateOf(m_state->system);
    int32_t playing = 0;
    for (int32_t i = 0; i < system->maxChannels; ++i)
    {
        const Channel::State* channel = &system->channels[i];
        // A channel that has ended but still holds its slot is left out, while a paused one
        // counts. Two plays of the same sound count as two. A sub-sound counts by its own group,
        // not by its parent's.
        if (channel->inUse && !channel->ended && channel->sound != nullptr && channel->sound->group == this)
            ++playing;
    }
    *count = playing;
    return Result::Ok;
}

// --- DSP ------------------------------------------------------------------------------------
Result DSP::release()
{
    // The unit first leaves its chain and then the system's list, so neither can reach it when
    // DSP_Teardown runs. Teardown needs the state and therefore comes before the delete.
    DSP::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    objectDetachDSP(s);
    System::State* system = StateOf(s->system);
    for (DSP::State** link = &system->dsps; *link != nullptr; link = &(*link)->nextLive)
    {
        if (*link == s)
        {
            *link = s->nextLive;
            break;
        }
    }
    m_state = nullptr;
    DSP_Teardown(s);
    Block_Delete(s);
    return Result::Ok;
}

Result DSP::getType(DSPType* type)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (type == nullptr)
        return Result::InvalidParam;
    *type = m_state->type;
    return Result::Ok;
}

Result DSP::getNumParameters(int32_t* count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count == nullptr)
        return Result::InvalidParam;
    *count = DSP_ParameterCount(m_state->type);
    return Result::Ok;
}

Result DSP::setParameter(int32_t index, float value)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Only the handle is tested here; index and value go to DSP_SetParameter, whose result is
    // passed on.
    return DSP_SetParameter(m_state, index, value);
}

Result DSP::getParameter(int32_t index, float* value)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // This reads the parameter array directly, so the index has to be checked here against the
    // count for the unit's type.
    if (value == nullptr || index < 0 || index >= DSP_ParameterCount(m_state->type))
        return Result::InvalidParam;
    *value = m_state->parameters[index];
    return Result::Ok;
}

Result DSP::setBypass(bool bypass)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Setting goes through DSP_SetBypass instead of writing the field, while getBypass reads the
    // field itself. Keep new callers on the same path.
    DSP_SetBypass(m_state, bypass);
    return Result::Ok;
}

Result DSP::getBypass(bool* bypass)
{
    return Field_Get(m_state, &DSP::State::bypass, bypass);
}

Result DSP::remove()
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Takes the unit out of its chain but leaves it allocated and in the system's list, so it can
    // be added again with its parameters as they were. A unit in no chain gives Ok.
    objectDetachDSP(m_state);
    return Result::Ok;
}
}  // namespace SNV::Mixer
