// One block of the mix: voice allocation (priority, audibility, sound-group limits), the
// channels' gains from 3-D positions, resampling into their channel groups, the groups' DSP
// chains, and the channel callbacks queued for System::update.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
namespace
{
constexpr float k_speedOfSound = 340.0f;
constexpr float k_halfPi = 1.57079632679f;

MixGroupChain mixMixGroupChain(const ChannelGroup::State* group)
{
    MixGroupChain chain;
    for (; group != nullptr; group = group->parent)
    {
        chain.volume *= group->volume;
        chain.pitch *= group->pitch;
        chain.mute = chain.mute || group->mute;
        chain.paused = chain.paused || group->paused;
    }
    return chain;
}

float mixDot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector mixSub(const Vector& a, const Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector mixCross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Gain of the distance d for a channel's rolloff.
float mixRolloff(const System::State* system, const Channel::State* channel, float d)
{
    const float minimum = std::max(channel->minDistance, 1e-6f);
    const float maximum = std::max(channel->maxDistance, minimum);
    d = std::min(d, maximum);
    if (d <= minimum)
        return 1.0f;
    if (channel->mode & Mode_3DLinearRolloff)
        return maximum > minimum ? std::clamp(1.0f - (d - minimum) / (maximum - minimum), 0.0f, 1.0f) : 1.0f;
    return minimum / (minimum + system->rolloffScale * (d - minimum));
}

// The target gains of a channel for this block; also its audibility and Doppler ratio.
void mixChannelGains(System::State* system, Channel::State* channel, const MixGroupChain& chain, float* left,
                     float* right)
{
    const Sound::State* sound = channel->sound;
    // The groups' volumes are applied where the groups mix; audibility counts them.
    float base = channel->volume * (1.0f - std::clamp(channel->directOcclusion, 0.0f, 1.0f));
    if (sound->group != nullptr)
        base *= sound->group->m_state->volume;
    float panLeft = 1.0f;
    float panRight = 1.0f;
    channel->pitchRatio = 1.0f;
    if (channel->mode & Mode_3D)
    {
        // The nearest listener hears the channel.
        const ListenerRecord* listener = &system->listeners[0];
        float nearest = -1.0f;
        for (int32_t i = 0; i < system->numListeners; ++i)
        {
            const Vector offset = mixSub(channel->position3D, system->listeners[i].position);
            const float d2 = mixDot(offset, offset);
            if (nearest < 0.0f || d2 < nearest)
            {
                nearest = d2;
                listener = &system->listeners[i];
            }
        }
        const Vector offset = mixSub(channel->position3D, listener->position);
        const float d = std::sqrt(mixDot(offset, offset));
        base *= mixRolloff(system, channel, d);
        float pan = 0.0f;
        if (d > 1e-6f)
        {
            Vector rightAxis = mixCross(listener->up, listener->forward);
            if (system->initFlags & Init_3DRightHanded)
                rightAxis = {-rightAxis.x, -rightAxis.y, -rightAxis.z};
            const float length = std::sqrt(mixDot(rightAxis, rightAxis));
            if (length > 1e-6f)
                pan = std::clamp(mixDot(offset, rightAxis) / (d * length), -1.0f, 1.0f);
            // Doppler: speeds along the line from the listener to the source.
            const float scale = system->dopplerScale * channel->dopplerLevel;
            if (scale > 0.0f)
            {
                const Vector direction = {offset.x / d, offset.y / d, offset.z / d};
                const float c = k_speedOfSound * system->distanceFactor;
                const float listenerSpeed = mixDot(listener->velocity, direction) * scale;
                const float sourceSpeed = mixDot(channel->velocity3D, direction) * scale;
                const float numerator = std::max(c + listenerSpeed, 0.0f);
                const float denominator = std::max(c + sourceSpeed, c * 0.01f);
                channel->pitchRatio = std::clamp(numerator / denominator, 0.01f, 100.0f);
            }
        }
        // Constant-power pan law.
        const float angle = (pan + 1.0f) * 0.5f * k_halfPi;
        panLeft = std::cos(angle);
        panRight = std::sin(angle);
    }
    else
    {
        const float pan = std::clamp(channel->pan, -1.0f, 1.0f);
        panLeft = pan > 0.0f ? 1.0f - pan : 1.0f;
        panRight = pan < 0.0f ? 1.0f + pan : 1.0f;
    }
    channel->audibility = base * chain.volume;
    const float gain = channel->mute ? 0.0f : base * channel->groupGain;
    *left = gain * panLeft;
    *right = gain * panRight;
}

// Sync points of the sound in (from, to], frames.
void mixSyncRange(System::State* system, Channel::State* channel, uint32_t from, uint32_t to, bool inclusiveFrom)
{
    const Sound::State* sound = channel->sound;
    for (int32_t i = 0; i < sound->numSyncPoints; ++i)
    {
        const uint32_t frame = sound->syncPoints[i].frame;
        if ((frame > from || (inclusiveFrom && frame == from)) && frame <= to)
            Mix_QueueCallback(system, channel, ChannelCallbackType::SyncPoint, i);
    }
}

// The frames a channel reads from: [base, limit) at pcm (a sample's whole data, or a stream's
// window).
struct MixSource
{
    const int16_t* pcm;
    uint32_t base;
    uint32_t limit;
};

// The gain ramp of a channel over one block.
struct MixRamp
{
    uint32_t first;
    float startLeft, startRight, stepLeft, stepRight;
};

// Renders run frames from output frame i on, every interpolation point inside the source;
// answers the next output frame.
uint32_t mixRun(float* out, uint32_t i, uint32_t run, const MixSource& source, int32_t stride, bool stereoSource,
                uint64_t* position, uint64_t step, const MixRamp& ramp)
{
    constexpr float scale = 1.0f / 32768.0f;
    constexpr float toFraction = 1.0f / 4294967296.0f;
    // Positions relative to the source's first frame.
    uint64_t pos = *position - (uint64_t(source.base) << 32);
    const int16_t* pcm = source.pcm;
    const uint32_t end = i + run;
    if (stride == 1)
    {
        for (; i < end; ++i)
        {
            const int16_t* a = pcm + (pos >> 32);
            const float fraction = float(uint32_t(pos)) * toFraction;
            const float value = (float(a[0]) + (float(a[1]) - float(a[0])) * fraction) * scale;
            const float t = float(i - ramp.first);
            out[2 * i] += value * (ramp.startLeft + ramp.stepLeft * t);
            out[2 * i + 1] += value * (ramp.startRight + ramp.stepRight * t);
            pos += step;
        }
    }
    else
    {
        for (; i < end; ++i)
        {
            const int16_t* a = pcm + size_t(pos >> 32) * stride;
            const int16_t* b = a + stride;
            const float fraction = float(uint32_t(pos)) * toFraction;
            float left = (float(a[0]) + (float(b[0]) - float(a[0])) * fraction) * scale;
            float right = (float(a[1]) + (float(b[1]) - float(a[1])) * fraction) * scale;
            if (!stereoSource)
                left = right = 0.5f * (left + right);
            const float t = float(i - ramp.first);
            out[2 * i] += left * (ramp.startLeft + ramp.stepLeft * t);
            out[2 * i + 1] += right * (ramp.startRight + ramp.stepRight * t);
            pos += step;
        }
    }
    *position = pos + (uint64_t(source.base) << 32);
    return i;
}

// Renders (or, for a virtual channel, only advances) output frames [i, last) from the source;
// answers the next output frame. Stops early at the channel's end, or (with *starved set) where
// a frame to read lies outside the source.
uint32_t mixRenderSpan(System::State* system, Channel::State* channel, float* out, uint32_t i, uint32_t last,
                       const MixSource& source, uint64_t step, const MixRamp& ramp, bool write, bool* starved)
{
    const Sound::State* sound = channel->sound;
    const uint32_t frames = sound->frames;
    const int32_t stride = sound->channels;
    const bool stereoSource = stride >= 2 && !(channel->mode & Mode_3D);
    const bool hasSync = sound->numSyncPoints > 0;
    const bool streamed = sound->reader != nullptr;
    const uint32_t loopStart = std::min(channel->loopStart, frames ? frames - 1 : 0);
    const uint32_t loopEnd = std::clamp(channel->loopEnd, loopStart, frames ? frames - 1 : 0);
    const uint32_t loopLength = loopEnd - loopStart + 1;
    constexpr float scale = 1.0f / 32768.0f;

    for (; i < last; ++i)
    {
        // Fast run: while both interpolation points lie before the loop end (or the sound's
        // end, or the source's) and no sync point can be crossed, nothing but the arithmetic is
        // needed.
        if (write && !hasSync && step > 0 && source.limit > source.base)
        {
            const bool loopingNow = (channel->mode & Mode_LoopNormal) && channel->loopCount != 0;
            uint64_t boundary = loopingNow ? uint64_t(loopEnd) : uint64_t(frames ? frames - 1 : 0);
            boundary = std::min<uint64_t>(boundary, source.limit - 1);
            const uint64_t position = channel->position;
            if ((position >> 32) < boundary && (position >> 32) >= source.base)
            {
                // Every frame read lies before the boundary, and the run ends at it at the latest,
                // so that the loop's wrap is still seen below.
                const uint64_t room = (boundary << 32) - position;
                uint64_t run = std::min((room + step - 1) / step, (room + uint64_t(0xFFFFFFFFu)) / step);
                run = std::min<uint64_t>(run, last - i);
                i = mixRun(out, i, uint32_t(run), source, stride, stereoSource, &channel->position, step, ramp);
                if (i >= last)
                    break;
            }
        }
        const uint32_t index = uint32_t(channel->position >> 32);
        if (index >= frames)
        {
            Mix_EndChannel(system, channel);
            break;
        }
        const bool looping = (channel->mode & Mode_LoopNormal) && channel->loopCount != 0;
        if (write)
        {
            if (index < source.base || index >= source.limit)
            {
                *starved = true;
                break;
            }
            uint32_t next = index + 1;
            const bool seam = looping && index == loopEnd;
            if (seam)
                next = loopStart;
            const float fraction = float(uint32_t(channel->position)) * (1.0f / 4294967296.0f);
            const int16_t* a = source.pcm + size_t(index - source.base) * stride;
            float left;
            float right;
            if (next < frames)
            {
                const int16_t* b = a;
                if (next >= source.base && next < source.limit)
                    b = source.pcm + size_t(next - source.base) * stride;
                else if (!(seam && streamed))
                {
                    // A stream's loop start lies outside the window: the seam is not blended.
                    *starved = true;
                    break;
                }
                left = float(a[0]) + (float(b[0]) - float(a[0])) * fraction;
                right = stride >= 2 ? float(a[1]) + (float(b[1]) - float(a[1])) * fraction : left;
            }
            else
            {
                left = float(a[0]) * (1.0f - fraction);
                right = stride >= 2 ? float(a[1]) * (1.0f - fraction) : left;
            }
            if (!stereoSource)
                left = right = stride >= 2 ? 0.5f * (left + right) : left;
            const float t = float(i - ramp.first);
            out[2 * i] += left * scale * (ramp.startLeft + ramp.stepLeft * t);
            out[2 * i + 1] += right * scale * (ramp.startRight + ramp.stepRight * t);
        }
        channel->position += step;
        uint32_t newIndex = uint32_t(channel->position >> 32);
        if (looping && newIndex > loopEnd && index <= loopEnd)
        {
            const uint32_t wrapped = loopStart + (newIndex - loopEnd - 1) % loopLength;
            if (hasSync)
            {
                mixSyncRange(system, channel, index, loopEnd, false);
                mixSyncRange(system, channel, loopStart, wrapped, true);
            }
            channel->position = (uint64_t(wrapped) << 32) | uint32_t(channel->position);
            if (channel->loopCount > 0)
                --channel->loopCount;
        }
        else if (hasSync && newIndex != index)
        {
            mixSyncRange(system, channel, index, std::min(newIndex, frames - 1), false);
        }
    }
    return i;
}

// Renders (or, for a virtual channel, only advances) frames [first, last) of the block; a
// stream's window is refilled from its file as the channel moves through it.
void mixRenderChannel(System::State* system, Channel::State* channel, float* out, uint32_t first, uint32_t last,
                      float pitch, float targetLeft, float targetRight, bool write)
{
    Sound::State* sound = channel->sound;
    const double ratio = double(channel->frequency) * pitch * channel->pitchRatio / double(system->rate);
    const uint64_t step = uint64_t(std::max(ratio, 0.0) * 4294967296.0);

    if (!channel->started)
    {
        channel->started = true;
        if (sound->numSyncPoints > 0)
            mixSyncRange(system, channel, uint32_t(channel->position >> 32), uint32_t(channel->position >> 32), true);
    }
    MixRamp ramp;
    ramp.first = first;
    ramp.startLeft = channel->haveGains ? channel->gainLeft : targetLeft;
    ramp.startRight = channel->haveGains ? channel->gainRight : targetRight;
    const float span = last > first ? float(last - first) : 1.0f;
    ramp.stepLeft = (targetLeft - ramp.startLeft) / span;
    ramp.stepRight = (targetRight - ramp.startRight) / span;

    if (sound->reader == nullptr)
    {
        const MixSource whole = {sound->pcm, 0, sound->frames};
        bool starved = false;
        mixRenderSpan(system, channel, out, first, last, whole, step, ramp, write, &starved);
    }
    else
    {
        // What is left of the block, a window at a time: the frames it reads from the channel's
        // position on, two more for the interpolation.
        for (uint32_t i = first; i < last && !channel->ended;)
        {
            const uint32_t index = uint32_t(channel->position >> 32);
            if (index >= sound->frames)
                break;
            const uint64_t reads = ((uint64_t(last - i) * step) >> 32) + 3;
            if (write && !Stream_Prepare(sound, index, uint32_t(std::min<uint64_t>(reads, UINT32_MAX))))
            {
                // Its data failed: the stream ends here.
                Mix_EndChannel(system, channel);
                break;
            }
            MixSource window = {nullptr, 0, 0};
            uint32_t count = 0;
            if (write)
            {
                Stream_Window(sound, &window.pcm, &window.base, &count);
                window.limit = window.base + count;
            }
            bool starved = false;
            const uint32_t stopped = mixRenderSpan(system, channel, out, i, last, window, step, ramp, write, &starved);
            if (starved && stopped == i && uint32_t(channel->position >> 32) == index && window.base == index)
            {
                // The window holds the frame and still gave nothing: nothing more will come.
                Mix_EndChannel(system, channel);
                break;
            }
            i = stopped;
            if (!starved)
                break;
        }
    }
    // Played out on the block's last frame: ends with this block, not with the next one.
    if (uint32_t(channel->position >> 32) >= sound->frames)
        Mix_EndChannel(system, channel);
    channel->gainLeft = targetLeft;
    channel->gainRight = targetRight;
    channel->haveGains = true;
}

void mixProcessGroup(System::State* system, ChannelGroup::State* group, uint32_t frames)
{
    for (ChannelGroup::State* child = group->firstChild; child != nullptr; child = child->nextSibling)
    {
        mixProcessGroup(system, child, frames);
        if (!child->active || child->mute)
            continue;
        const float volume = child->volume;
        for (uint32_t i = 0; i < 2 * frames; ++i)
            group->buffer[i] += child->buffer[i] * volume;
        group->active = true;
    }
    // Filters keep ringing a little after their input stops, a reverb for its whole tail: they
    // run on every active block and on silent ones while they ring.
    bool ringing = false;
    for (int32_t i = 0; i < group->numDSPs && !group->active && !ringing; ++i)
        ringing = DSP_IsRinging(group->dsps[i]);
    if (group->active || ringing)
    {
        for (int32_t i = 0; i < group->numDSPs; ++i)
            DSP_Process(group->dsps[i], group->buffer, frames, system->rate);
        group->active = true;
    }
}

void mixClearGroup(ChannelGroup::State* group, uint32_t frames)
{
    std::memset(group->buffer, 0, sizeof(float) * 2 * frames);
    group->active = false;
}
}  // namespace

void Mix_QueueCallback(System::State* system, Channel::State* channel, ChannelCallbackType type, intptr_t data1)
{
    if (channel->callback == nullptr)
        return;
    // One slot per channel stays free for its end.
    const int32_t limit = type == ChannelCallbackType::End ? system->pendingCapacity
                                                             : system->pendingCapacity - system->maxChannels;
    if (system->pendingCount >= limit)
    {
        ++system->droppedCallbacks;
        return;
    }
    system->pending[system->pendingCount++] = {channel, channel->generation, type, data1};
}

Channel* Channel_Handle(System::State* system, Channel::State* channel)
{
    Channel* handle = &system->channelHandles[size_t(channel->index) * HandlesPerChannel +
                                              channel->generation % HandlesPerChannel];
    handle->m_state = channel;
    handle->m_generation = channel->generation;
    return handle;
}

void Channel_Free(Channel::State* channel)
{
    for (int32_t d = 0; d < channel->numDSPs; ++d)
        channel->dsps[d]->ownerChannel = nullptr;
    channel->numDSPs = 0;
    channel->inUse = false;
}

void Mix_EndChannel(System::State* system, Channel::State* channel)
{
    if (!channel->inUse || channel->ended)
        return;
    channel->ended = true;
    channel->isVirtual = false;
    if (channel->callback != nullptr)
    {
        Mix_QueueCallback(system, channel, ChannelCallbackType::End, 0);
        return;
    }
    Channel_Free(channel);
}

void Mix_DeliverCallbacks(System::State* system)
{
    // Callbacks may stop channels, which queues more: the list is read until it is empty.
    for (int32_t i = 0; i < system->pendingCount; ++i)
    {
        const PendingCallback item = system->pending[i];
        Channel::State* channel = item.channel;
        if (!channel->inUse || channel->generation != item.generation)
            continue;
        if (channel->callback != nullptr)
            channel->callback(Channel_Handle(system, channel), item.type, reinterpret_cast<void*>(item.data1), nullptr);
        if (item.type == ChannelCallbackType::End)
            Channel_Free(channel);
    }
    system->pendingCount = 0;
}

void Mix_Block(System::State* system, float* out, uint32_t frames)
{
    const uint64_t clock = system->clock;
    const float blockSeconds = float(frames) / float(system->rate);
    Channel::State* channels = system->channels;
    const int32_t count = system->maxChannels;

    // Gains and audibility of every live channel.
    int32_t* order = system->scratchOrder;
    int32_t* ranked = system->scratchRanked;
    int32_t* members = system->scratchMembers;
    float* targets = system->scratchTargets;
    MixGroupChain* chains = system->scratchChains;
    int32_t live = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Channel::State* channel = &channels[i];
        if (!channel->inUse || channel->ended)
            continue;
        channel->groupMuted = false;
        order[live++] = i;
    }
    for (int32_t k = 0; k < live; ++k)
    {
        Channel::State* channel = &channels[order[k]];
        chains[k] = mixMixGroupChain(channel->group);
        mixChannelGains(system, channel, chains[k], &targets[2 * k], &targets[2 * k + 1]);
    }

    // Sound-group audible limits: the least audible surplus (the newest among equals) is muted.
    for (SoundGroup::State* group = system->soundGroups; group != nullptr; group = group->nextLive)
    {
        if (group->maxAudible < 0 || group->behaviour != 1)
            continue;
        int32_t memberCount = 0;
        for (int32_t k = 0; k < live; ++k)
        {
            const Channel::State* channel = &channels[order[k]];
            if (channel->sound->group == &group->handle)
                members[memberCount++] = k;
        }
        if (memberCount <= group->maxAudible)
            continue;
        std::sort(members, members + memberCount, [&](int32_t a, int32_t b) {
            const Channel::State* ca = &channels[order[a]];
            const Channel::State* cb = &channels[order[b]];
            if (ca->audibility != cb->audibility)
                return ca->audibility > cb->audibility;
            return ca->playOrder < cb->playOrder;
        });
        for (int32_t m = group->maxAudible; m < memberCount; ++m)
            channels[order[members[m]]].groupMuted = true;
    }
    for (int32_t k = 0; k < live; ++k)
    {
        Channel::State* channel = &channels[order[k]];
        const float target = channel->groupMuted ? 0.0f : 1.0f;
        const SoundGroup* soundGroup = channel->sound->group;
        const float fade = soundGroup != nullptr ? soundGroup->m_state->muteFadeSpeed : 0.0f;
        const float before = channel->groupGain;
        // A channel starting (or coming back from virtual) takes its state at once: a surplus
        // sound is never heard fading out.
        if (fade <= 0.0f || !channel->haveGains)
            channel->groupGain = target;
        else if (before < target)
            channel->groupGain = std::min(target, before + blockSeconds / fade);
        else
            channel->groupGain = std::max(target, before - blockSeconds / fade);
        if (channel->groupGain != before)
        {
            const float ratio = before > 0.0f ? channel->groupGain / before : 0.0f;
            if (before > 0.0f)
            {
                targets[2 * k] *= ratio;
                targets[2 * k + 1] *= ratio;
            }
            else
            {
                // Fading in from silence: the gains were worked out with the old factor 0.
                MixGroupChain chain = chains[k];
                mixChannelGains(system, channel, chain, &targets[2 * k], &targets[2 * k + 1]);
            }
        }
    }

    // Real voices: by priority, then audibility, then age; under the threshold a channel is virtual.
    for (int32_t k = 0; k < live; ++k)
        ranked[k] = k;
    std::sort(ranked, ranked + live, [&](int32_t a, int32_t b) {
        const Channel::State* ca = &channels[order[a]];
        const Channel::State* cb = &channels[order[b]];
        if (ca->priority != cb->priority)
            return ca->priority < cb->priority;
        if (ca->audibility != cb->audibility)
            return ca->audibility > cb->audibility;
        return ca->playOrder < cb->playOrder;
    });
    int32_t real = 0;
    for (int32_t r = 0; r < live; ++r)
    {
        Channel::State* channel = &channels[order[ranked[r]]];
        bool makeVirtual = channel->audibility < system->virtualThreshold;
        if (!makeVirtual)
        {
            if (real < system->softwareChannels)
                ++real;
            else
                makeVirtual = true;
        }
        if (makeVirtual != channel->isVirtual)
        {
            channel->isVirtual = makeVirtual;
            channel->haveGains = false;
            Mix_QueueCallback(system, channel, ChannelCallbackType::VirtualVoice, makeVirtual ? 1 : 0);
        }
    }

    // Render into the groups.
    mixClearGroup(system->master, frames);
    for (ChannelGroup::State* group = system->groups; group != nullptr; group = group->nextLive)
        mixClearGroup(group, frames);
    for (int32_t k = 0; k < live; ++k)
    {
        Channel::State* channel = &channels[order[k]];
        if (channel->paused || chains[k].paused || channel->ended)
            continue;
        uint32_t first = 0;
        uint32_t last = frames;
        if (channel->delayStart > clock)
        {
            if (channel->delayStart >= clock + frames)
                continue;
            first = uint32_t(channel->delayStart - clock);
        }
        bool endAtLast = false;
        if (channel->delayEnd != 0 && channel->delayEnd <= clock + frames)
        {
            last = channel->delayEnd > clock ? uint32_t(channel->delayEnd - clock) : 0;
            endAtLast = true;
        }
        if (first < last)
        {
            ChannelGroup::State* group = channel->group != nullptr ? channel->group : system->master;
            const bool write = !channel->isVirtual;
            if (write && channel->numDSPs > 0)
            {
                std::memset(system->channelBuffer, 0, sizeof(float) * 2 * frames);
                mixRenderChannel(system, channel, system->channelBuffer, first, last, chains[k].pitch,
                                 targets[2 * k], targets[2 * k + 1], true);
                for (int32_t d = 0; d < channel->numDSPs; ++d)
                    DSP_Process(channel->dsps[d], system->channelBuffer, frames, system->rate);
                for (uint32_t i = 0; i < 2 * frames; ++i)
                    group->buffer[i] += system->channelBuffer[i];
            }
            else
            {
                mixRenderChannel(system, channel, group->buffer, first, last, chains[k].pitch, targets[2 * k],
                                 targets[2 * k + 1], write);
            }
            if (write)
                group->active = true;
        }
        if (endAtLast)
            Mix_EndChannel(system, channel);
    }
    mixProcessGroup(system, system->master, frames);
    const float masterVolume = system->master->mute ? 0.0f : system->master->volume;
    for (uint32_t i = 0; i < 2 * frames; ++i)
        out[i] = system->master->buffer[i] * masterVolume;
    Mix_Limit(system, out, frames);
    system->clock += frames;
}
}  // namespace SNV::Mixer
