// The mixer's system: set-up before init, init and release, object creation, playing sounds,
// the per-frame update, offline rendering; the event system over it and the network stand-in.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
namespace
{
// Returns a value from about -1 to 1: state 4294967295 maps to 1 and state 1 to almost -1. A state
// of 0 would stay 0 for good and give -1 each time, so randomState must not be 0.
float mixerRandomSigned(System::State* system)
{
    // xorshift32: the mixer's own variations, apart from every other generator.
    uint32_t x = system->randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    system->randomState = x;
    return float(x) * (2.0f / 4294967295.0f) - 1.0f;
}

void mixerCopyName(char* out, size_t size, const char* name)
{
    std::strncpy(out, name != nullptr ? name : "", size - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    // A 40-character name in a 32-byte field keeps 31 characters.
    out[size - 1] = '\0';
}

// Serves both close and an init that failed half-way, so any of these pointers may still be null.
// Clearing them afterwards keeps a later init or release from meeting old addresses.
void mixerFreeBuffers(System::State* s)
{
    Block_Free(s->channels);
    Block_Free(s->channelHandles);
    Block_Free(s->pending);
    Block_Free(s->mixBuffer);
    Block_Free(s->channelBuffer);
    Block_Free(s->scratchOrder);
    Block_Free(s->scratchRanked);
    Block_Free(s->scratchMembers);
    Block_Free(s->scratchTargets);
    Block_Free(s->scratchChains);
    s->channels = nullptr;
    s->channelHandles = nullptr;
    s->pending = nullptr;
    s->mixBuffer = nullptr;
    s->channelBuffer = nullptr;
    s->scratchOrder = s->scratchRanked = s->scratchMembers = nullptr;
    s->scratchTargets = nullptr;
    s->scratchChains = nullptr;
    // The master's buffer hangs from the master, so it has to go first.
    if (s->master != nullptr)
    {
        Block_Free(s->master->buffer);
        Block_Delete(s->master);
        s->master = nullptr;
    }
}

// The groups below the master lose their parent (the master goes; the groups stay).
void mixerDetachGroups(System::State* s)
{
    // Walks the list of all live groups, not the tree. Only direct children of the master are cut
    // loose; groups nested deeper keep their parent, so the subtrees survive for the next init.
    for (ChannelGroup::State* group = s->groups; group != nullptr; group = group->nextLive)
    {
        if (group->parent == s->master)
        {
            group->parent = nullptr;
            group->nextSibling = nullptr;
        }
    }
    if (s->master != nullptr)
        s->master->firstChild = nullptr;
}

// Every slot is taken: frees the least important channel for a sound of the given priority and
// gives its slot, or null when each channel matters more. A channel that already ended goes
// first; then the highest priority number, the least audible, the oldest. Its end callback runs
// here, before the slot is reused.
Channel::State* mixerSteal(System::State* s, int32_t priority)
{
    // Set while an end callback runs below. A callback that plays another sound with all slots
    // taken gets null here instead of starting a second steal inside the first.
    if (s->stealing)
        return nullptr;
    Channel::State* victim = nullptr;
    for (int32_t i = 0; i < s->maxChannels; ++i)
    {
        Channel::State* c = &s->channels[i];
        if (!c->inUse)
            continue;
        // The first channel in use opens the contest, and an ended one replaces any victim that is
        // still running. Once the victim has ended, the test further down skips all remaining
        // comparisons.
        if (victim == nullptr || (c->ended && !victim->ended))
        {
            victim = c;
            continue;
        }
        if (victim->ended)
            continue;
        if (c->priority != victim->priority)
        {
            if (c->priority > victim->priority)
                victim = c;
        }
        else if (c->audibility != victim->audibility)
        {
            if (c->audibility < victim->audibility)
                victim = c;
        }
        else if (c->playOrder < victim->playOrder)
        {
            victim = c;
        }
    }
    // A lower number means more important. For a new sound of priority 128, a running victim of
    // 100 is kept and null comes back, while one of 128 or 200 gives way. An ended victim gives
    // way whatever its number.
    if (victim == nullptr || (!victim->ended && victim->priority < priority))
        return nullptr;
    // Marked as ended before the callback, so getChannelsPlaying no longer counts it. It stays
    // inUse until Channel_Free, so a play started from the callback finds this slot occupied.
    victim->ended = true;
    victim->isVirtual = false;
    if (victim->callback != nullptr)
    {
        s->stealing = true;
        victim->callback(Channel_Handle(s, victim), ChannelCallbackType::End, nullptr, nullptr);
        s->stealing = false;
    }
    Channel_Free(victim);
    return victim;
}
}  // namespace

// Reads up to wanted bytes, or the whole file when wanted is 0, into a block that the caller then
// owns and frees with Block_Free. data and size are written only on success.
Result System_ReadWholeFile(System::State* s, const char* name, uint32_t wanted, uint8_t** data, uint32_t* size)
{
    if (s->fileOpen == nullptr || s->fileRead == nullptr)
        return Result::FileNotFound;
    uint32_t fileSize = 0;
    void* handle = nullptr;
    void* user = nullptr;
    Result result = s->fileOpen(name, &fileSize, &handle, &user);
    if (result != Result::Ok)
        return result;
    // A wanted length beyond the end is cut to the file's size: 5000 wanted from a file of 3000
    // bytes reads 3000.
    const uint32_t length = wanted != 0 ? std::min(wanted, fileSize) : fileSize;
    // An empty file still gets one byte, so that null can only mean that memory ran out.
    uint8_t* buffer = static_cast<uint8_t*>(Block_Alloc(std::max<uint32_t>(length, 1)));
    if (buffer == nullptr)
        result = Result::Memory;
    uint32_t got = 0;
    while (result == Result::Ok && got < length)
    {
        uint32_t read = 0;
        result = s->fileRead(handle, buffer + got, length - got, &read, user);
        got += read;
        // Zero bytes with Ok would keep the loop going forever, so it is turned into an error.
        if (result == Result::Ok && read == 0)
            result = Result::FileEof;
    }
    // Reached on every path after a successful open, also when the buffer could not be had, so the
    // handle does not leak.
    if (s->fileClose != nullptr)
        s->fileClose(handle, user);
    if (result != Result::Ok)
    {
        Block_Free(buffer);
        return result;
    }
    *data = buffer;
    *size = length;
    return Result::Ok;
}

// Returns string literals, so the caller frees nothing. A value outside the list falls through to
// the last line.
const char* ErrorString(Result result)
{
    switch (result)
    {
    case Result::Ok: return "No errors.";
    case Result::ChannelAlloc: return "No free channel to play on.";
    case Result::FileBad: return "The file is damaged or could not be read.";
    case Result::FileCouldNotSeek: return "The file system refused to seek.";
    case Result::FileEof: return "Fewer bytes came from the file than were asked for.";
    case Result::FileNotFound: return "The file was not found.";
    case Result::NotLoaded: return "The data is not loaded.";
    case Result::Format: return "The data's format is not supported.";
    case Result::Initialized: return "Already initialised (or objects still live).";
    case Result::InvalidHandle: return "The handle is no longer (or was never) valid.";
    case Result::InvalidParam: return "An argument is out of range.";
    case Result::Memory: return "The mixer's memory block is full.";
    case Result::OutputCreateBuffer: return "The output device refused the speaker mode.";
    case Result::Uninitialized: return "The system is not initialised.";
    case Result::Unsupported: return "The operation is not supported.";
    case Result::EventFailed: return "Every instance of the event is in use.";
    case Result::EventNotFound: return "No such event or project.";
    }
    return "Unknown result.";
}

// Finishes a sound whose rate and frames are already set, since the default frequency and the loop
// are derived from them. It also puts the sound at the head of the system's list, where release()
// finds it; call it once per sound.
void Sound_Setup(System::State* system, Sound::State* sound, uint32_t mode)
{
    sound->handle.m_state = sound;
    sound->system = &system->handle;
    sound->mode = mode;
    sound->defaultFrequency = float(sound->rate);
    sound->loopStart = 0;
    // loopEnd is the last frame, inclusive: 48000 frames loop from 0 to 47999. The test keeps an
    // empty sound from wrapping below zero.
    sound->loopEnd = sound->frames > 0 ? sound->frames - 1 : 0;
    sound->nextLive = system->sounds;
    system->sounds = sound;
}

// The System handed out is the handle embedded in the state, so it lives exactly as long as the
// state. No buffers or output exist until init.
Result System_Create(System** system)
{
    if (system == nullptr)
        return Result::InvalidParam;
    *system = nullptr;
    System::State* state = Block_New<System::State>();
    if (state == nullptr)
        return Result::Memory;
    state->handle.m_state = state;
    *system = &state->handle;
    return Result::Ok;
}

// Ends the system and everything still made from it. The handle lies inside the state, so no
// member may be touched after Block_Delete and the caller's pointer is dead on return.
Result System::release()
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    // Goes first, so the output has stopped and the channels are freed before the sounds they play
    // disappear.
    close();
    // This loop and the three after it end only because release() takes the object off the head of
    // its list. The next pointer is read afresh each time, as releasing one object may remove
    // others.
    while (s->sounds != nullptr)
        s->sounds->handle.release();
    while (s->groups != nullptr)
        s->groups->handle.release();
    while (s->soundGroups != nullptr)
        s->soundGroups->handle.release();
    while (s->dsps != nullptr)
        s->dsps->handle.release();
    m_state = nullptr;
    Block_Delete(s);
    return Result::Ok;
}

// Allocates all that depends on the channel count and block length, builds the channels and the
// master, opens the output, then reattaches groups kept from before. A failure at any step gives
// back what this call allocated and leaves the system uninitialised, so another init may follow.
Result System::init(int32_t maxChannels, uint32_t flags, void*)
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (s->initialised)
        return Result::Initialized;
    if (maxChannels < 1 || maxChannels > 4093)
        return Result::InvalidParam;
    s->maxChannels = maxChannels;
    s->initFlags = flags;
    // Room for callbacks waiting to be delivered: 64 channels give 512 entries.
    s->pendingCapacity = maxChannels * 4 + 256;
    // Bytes for one stereo block: 1024 frames need 8192.
    const size_t block = size_t(s->bufferLength) * 2 * sizeof(float);
    s->channels = static_cast<Channel::State*>(Block_Alloc(sizeof(Channel::State) * maxChannels));
    s->channelHandles =
        static_cast<Channel*>(Block_Alloc(sizeof(Channel) * size_t(maxChannels) * HandlesPerChannel));
    s->pending = static_cast<PendingCallback*>(Block_Alloc(sizeof(PendingCallback) * s->pendingCapacity));
    s->mixBuffer = static_cast<float*>(Block_Alloc(block));
    s->channelBuffer = static_cast<float*>(Block_Alloc(block));
    s->scratchOrder = static_cast<int32_t*>(Block_Alloc(sizeof(int32_t) * maxChannels));
    s->scratchRanked = static_cast<int32_t*>(Block_Alloc(sizeof(int32_t) * maxChannels));
    s->scratchMembers = static_cast<int32_t*>(Block_Alloc(sizeof(int32_t) * maxChannels));
    s->scratchTargets = static_cast<float*>(Block_Alloc(sizeof(float) * 2 * maxChannels));
    s->scratchChains = static_cast<MixGroupChain*>(Block_Alloc(sizeof(MixGroupChain) * maxChannels));
    s->master = Block_New<ChannelGroup::State>();
    if (s->master != nullptr)
        s->master->buffer = static_cast<float*>(Block_Alloc(block));
    // All allocations are tried first and checked together here, so a single clean-up covers every
    // combination of failures.
    if (s->channels == nullptr || s->channelHandles == nullptr || s->pending == nullptr || s->mixBuffer == nullptr || s->channelBuffer == nullptr ||
        s->scratchOrder == nullptr || s->scratchRanked == nullptr || s->scratchMembers == nullptr ||
        s->scratchTargets == nullptr || s->scratchChains == nullptr || s->master == nullptr ||
        s->master->buffer == nullptr)
    {
        mixerFreeBuffers(s);
        return Result::Memory;
    }
    // Block_Alloc gives raw memory, so each channel and each handle is constructed in place before
    // anything reads it.
    for (int32_t i = 0; i < maxChannels; ++i)
    {
        ::new (&s->channels[i]) Channel::State();
        s->channels[i].system = &s->handle;
        s->channels[i].index = i;
    }
    for (size_t i = 0; i < size_t(maxChannels) * HandlesPerChannel; ++i)
        ::new (&s->channelHandles[i]) Channel();
    s->master->handle.m_state = s->master;
    s->master->system = &s->handle;
    mixerCopyName(s->master->name, sizeof(s->master->name), "FMOD master group");
    // Needs bufferLength, bufferCount, rate and speakerMode as they stand now, which is why the
    // setters for buffer size and speaker mode refuse once the system is initialised.
    const Result opened = Output_Open(s);
    if (opened != Result::Ok)
    {
        mixerFreeBuffers(s);
        return opened;
    }
    // Groups kept over a close get buffers of the new length and hang below the new master.
    for (ChannelGroup::State* group = s->groups; group != nullptr; group = group->nextLive)
    {
        // The new buffer is taken before the old one is freed, so a group keeps a buffer even if
        // this fails.
        float* buffer = static_cast<float*>(Block_Alloc(block));
        if (buffer == nullptr)
        {
            Output_Close(s);
            // Some groups may already hang below the new master, so they are detached before
            // mixerFreeBuffers deletes it.
            mixerDetachGroups(s);
            mixerFreeBuffers(s);
            return Result::Memory;
        }
        Block_Free(group->buffer);
        group->buffer = buffer;
        // Only groups without a parent go below the master; nested ones still have theirs.
        if (group->parent == nullptr)
        {
            group->parent = s->master;
            group->nextSibling = s->master->firstChild;
            s->master->firstChild = group;
        }
    }
    s->clock = 0;
    s->pendingCount = 0;
    s->initialised = true;
    return Result::Ok;
}

// Undoes init but keeps sounds, groups, sound groups and DSPs, so that init can run again, perhaps
// with another block length. On a system that is not running it does nothing and returns Ok.
Result System::close()
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!s->initialised)
        return Result::Ok;
    Output_Close(s);
    // Must come before the master is deleted, or the groups below it would keep a dangling parent.
    mixerDetachGroups(s);
    for (int32_t i = 0; i < s->maxChannels; ++i)
        Channel_Free(&s->channels[i]);
    // DSPs on the master outlive it in the system's own list, so their link back to it is cut here
    // while the master still exists.
    for (int32_t d = 0; d < s->master->numDSPs; ++d)
        s->master->dsps[d]->ownerGroup = nullptr;
    mixerFreeBuffers(s);
    s->initialised = false;
    s->maxChannels = 0;
    s->pendingCount = 0;
    return Result::Ok;
}

// Call it regularly: on a real device the ring holds only bufferLength times bufferCount frames,
// and 4 buffers of 1024 at 48000 Hz run dry after about 85 ms.
Result System::update()
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!s->initialised)
        return Result::Uninitialized;
    // Mixing goes first, so callbacks that it queues can be delivered in the same update.
    Output_Pump(s);
    Mix_DeliverCallbacks(s);
    return Result::Ok;
}

// Only before init or after close, because an open output was built for the old type.
Result System::setOutput(OutputType output)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (m_state->initialised)
        return Result::Initialized;
    m_state->output = output;
    return Result::Ok;
}

Result System::getOutput(OutputType* output)
{
    if (m_state == nullptr || output == nullptr)
        return m_state == nullptr ? Result::InvalidHandle : Result::InvalidParam;
    *output = m_state->output;
    return Result::Ok;
}

// Sets what the Offline output pretends to be: getDriverCaps reports caps and mode, and init fails
// for a speaker mode whose bit is set in refusedModes. Bit n stands for the mode of value n. An
// output that is already open is not affected.
Result System::setOfflineDriver(uint32_t caps, SpeakerMode mode, uint32_t refusedModes)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    m_state->offlineCaps = caps;
    m_state->offlineMode = mode;
    m_state->offlineRefused = refusedModes;
    return Result::Ok;
}

// Works before init, so the caller can choose speaker mode and buffer sizes from the answer.
// Driver 0 is the only one.
Result System::getDriverCaps(int32_t id, uint32_t* caps, SpeakerMode* mode)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (id != 0)
        return Result::InvalidParam;
    // Output_DriverCaps writes through both pointers unchecked, so locals stand in for those the
    // caller may leave null.
    uint32_t c = 0;
    SpeakerMode m = SpeakerMode::Stereo;
    const Result result = Output_DriverCaps(m_state, &c, &m);
    if (caps != nullptr)
        *caps = c;
    if (mode != nullptr)
        *mode = m;
    return result;
}

Result System::setSpeakerMode(SpeakerMode mode)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (m_state->initialised)
        return Result::Initialized;
    // The comparison is made on integers, so that a value cast from outside the enum is caught at
    // either end.
    if (int32_t(mode) < 0 || int32_t(mode) > int32_t(SpeakerMode::Prologic))
        return Result::InvalidParam;
    m_state->speakerMode = mode;
    return Result::Ok;
}

Result System::getSpeakerMode(SpeakerMode* mode)
{
    return Field_Get(m_state, &System::State::speakerMode, mode);
}

// Sets the block length in frames and the number of blocks in the chain, for the next init. Longer
// chains survive slower updates but delay the sound: 1024 frames times 4 at 48000 Hz are about 85
// ms.
Result System::setDSPBufferSize(uint32_t length, int32_t count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (m_state->initialised)
        return Result::Initialized;
    // At the upper limits the ring would hold 16384 * 64 = 1048576 frames, which is 8 MiB of
    // stereo floats.
    if (length < 64 || length > 16384 || count < 2 || count > 64)
        return Result::InvalidParam;
    m_state->bufferLength = length;
    m_state->bufferCount = count;
    return Result::Ok;
}

Result System::getDSPBufferSize(uint32_t* length, int32_t* count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (length != nullptr)
        *length = m_state->bufferLength;
    if (count != nullptr)
        *count = m_state->bufferCount;
    return Result::Ok;
}

Result System::setAdvancedSettings(const AdvancedSettings* settings)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // cbSize must match this build's struct exactly, so a caller that left it unset or uses
    // another layout is refused.
    if (settings == nullptr || settings->cbSize != int32_t(sizeof(AdvancedSettings)) ||
        settings->virtualVolumeThreshold < 0.0f)
        return Result::InvalidParam;
    m_state->virtualThreshold = settings->virtualVolumeThreshold;
    return Result::Ok;
}

// May be called while running, unlike the speaker mode and buffer size. Zero is accepted.
Result System::setSoftwareChannels(int32_t count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count < 0 || count > 4093)
        return Result::InvalidParam;
    m_state->softwareChannels = count;
    return Result::Ok;
}

Result System::getSoftwareChannels(int32_t* count)
{
    return Field_Get(m_state, &System::State::softwareChannels, count);
}

Result System::getSoftwareFormat(int32_t* rate, int32_t* outputChannels)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (rate != nullptr)
        *rate = m_state->rate;
    // The mix itself is stereo; the channel count of the speaker mode matters only to the output
    // callback, which spreads or folds the two.
    if (outputChannels != nullptr)
        *outputChannels = 2;
    return Result::Ok;
}

Result System::getVersion(uint32_t* version)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (version == nullptr)
        return Result::InvalidParam;
    *version = Version;
    return Result::Ok;
}

Result System::getInitFlags(uint32_t* flags)
{
    return Field_Get(m_state, &System::State::initFlags, flags);
}

// Replaces all four callbacks at once and accepts null. Without open or read, loading a file gives
// FileNotFound, and streams need seek as well. A missing close is tolerated by both readers.
Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, int32_t blockAlign)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    m_state->fileOpen = open;
    m_state->fileClose = close;
    m_state->fileRead = read;
    m_state->fileSeek = seek;
    m_state->fileBlockAlign = blockAlign;
    return Result::Ok;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // distanceFactor must be above zero, while the two scales may be zero.
    if (dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return Result::InvalidParam;
    m_state->dopplerScale = dopplerScale;
    m_state->distanceFactor = distanceFactor;
    m_state->rolloffScale = rolloffScale;
    return Result::Ok;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (dopplerScale != nullptr)
        *dopplerScale = m_state->dopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_state->distanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_state->rolloffScale;
    return Result::Ok;
}

Result System::set3DNumListeners(int32_t count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count < 1 || count > MaxListeners)
        return Result::InvalidParam;
    m_state->numListeners = count;
    return Result::Ok;
}

Result System::set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Checked against MaxListeners, not the current count, so a listener can be placed before
    // set3DNumListeners brings it in.
    if (listener < 0 || listener >= MaxListeners)
        return Result::InvalidParam;
    ListenerRecord& record = m_state->listeners[listener];
    // Each null pointer leaves that part of the record as it was, so a caller can move a listener
    // without restating its orientation.
    if (position != nullptr)
        record.position = *position;
    if (velocity != nullptr)
        record.velocity = *velocity;
    if (forward != nullptr)
        record.forward = *forward;
    if (up != nullptr)
        record.up = *up;
    return Result::Ok;
}

Result System::get3DListenerAttributes(int32_t listener, Vector* position, Vector* velocity, Vector* forward,
                                       Vector* up)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (listener < 0 || listener >= MaxListeners)
        return Result::InvalidParam;
    const ListenerRecord& record = m_state->listeners[listener];
    if (position != nullptr)
        *position = record.position;
    if (velocity != nullptr)
        *velocity = record.velocity;
    if (forward != nullptr)
        *forward = record.forward;
    if (up != nullptr)
        *up = record.up;
    return Result::Ok;
}

// Makes a sound by one of three routes: a stream for a file opened with Mode_CreateStream, plain
// 16-bit samples for Mode_OpenRaw, and otherwise a bank loaded whole. nameOrData is a file name
// unless one of the memory modes is set, in which case it points at info->length bytes. On failure
// *sound is null once the pointer checks have passed.
Result System::createSound(const char* nameOrData, uint32_t mode, const CreateSoundExInfo* info, Sound** sound)
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (sound == nullptr || nameOrData == nullptr)
        return Result::InvalidParam;
    *sound = nullptr;
    if (info != nullptr && info->cbSize != int32_t(sizeof(CreateSoundExInfo)))
        return Result::InvalidParam;
    const bool inMemory = (mode & (Mode_OpenMemory | Mode_OpenMemoryPoint)) != 0;
    const bool raw = (mode & Mode_OpenRaw) != 0;
    // Data in memory carries no size of its own, so the caller has to give one.
    if (inMemory && (info == nullptr || info->length == 0))
        return Result::InvalidParam;
    // A stream is made only from a bank file. With memory or raw data the flag does not stop the
    // sound from being loaded whole.
    if ((mode & Mode_CreateStream) && !inMemory && !raw)
    {
        Sound::State* state = nullptr;
        const Result made = Stream_Create(s, nameOrData, mode, info, &state);
        if (made != Result::Ok)
            return made;
        mixerCopyName(state->name, sizeof(state->name), nameOrData);
        *sound = &state->handle;
        return Result::Ok;
    }

    const uint8_t* data = reinterpret_cast<const uint8_t*>(nameOrData);
    uint32_t size = inMemory ? info->length : 0;
    // Stays null only for Mode_OpenMemoryPoint on its own. The sound then uses the caller's bytes
    // directly, and they must outlive it. Every other route from here on holds a block that must
    // be freed or handed over.
    uint8_t* owned = nullptr;
    if (!inMemory)
    {
        // For a file, a non-zero info->length limits how many bytes are read.
        const Result read = System_ReadWholeFile(s, nameOrData, info != nullptr ? info->length : 0, &owned, &size);
        if (read != Result::Ok)
            return read;
        data = owned;
    }
    else if (mode & Mode_OpenMemory)
    {
        owned = static_cast<uint8_t*>(Block_Alloc(size));
        if (owned == nullptr)
            return Result::Memory;
        std::memcpy(owned, data, size);
        data = owned;
    }

    if (raw)
    {
        // Raw data has no header, so format, channels and rate must come from info. At least one
        // full frame is needed: 2 channels of 16-bit samples take 4 bytes.
        if (info == nullptr || info->format != SoundFormat::Pcm16 || info->numChannels < 1 || info->numChannels > 8 ||
            info->defaultFrequency < 1 || size < uint32_t(2 * info->numChannels))
        {
            Block_Free(owned);
            return Result::Format;
        }
        Sound::State* state = Block_New<Sound::State>();
        if (state == nullptr)
        {
            Block_Free(owned);
            return Result::Memory;
        }
        state->pcm = reinterpret_cast<const int16_t*>(data);
        state->channels = info->numChannels;
        state->rate = info->defaultFrequency;
        // A partial frame at the end is dropped: 1003 bytes of stereo give 250 frames.
        state->frames = size / uint32_t(2 * info->numChannels);
        // From here the sound owns the block; ownedData is null when the samples belong to the
        // caller.
        state->ownedData = owned;
        Sound_Setup(s, state, mode);
        // For data in memory nameOrData is not a string, so it must not be copied as a name.
        mixerCopyName(state->name, sizeof(state->name), inMemory ? "" : nameOrData);
        *sound = &state->handle;
        return Result::Ok;
    }
    Sound::State* state = nullptr;
    // The flag tells whether the data is a block of ours. On failure the block is still freed
    // here, so the callee must not have freed it.
    const Result made = Sound_CreateFromBank(s, data, size, owned != nullptr, mode, &state);
    if (made != Result::Ok)
    {
        Block_Free(owned);
        return made;
    }
    if (!inMemory)
        mixerCopyName(state->name, sizeof(state->name), nameOrData);
    *sound = &state->handle;
    return Result::Ok;
}

// Works without init, unlike createChannelGroup, since a sound group needs neither a buffer nor
// the master.
Result System::createSoundGroup(const char* name, SoundGroup** group)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr)
        return Result::InvalidParam;
    SoundGroup::State* state = Block_New<SoundGroup::State>();
    if (state == nullptr)
        return Result::Memory;
    state->handle.m_state = state;
    state->system = this;
    mixerCopyName(state->name, sizeof(state->name), name);
    state->nextLive = m_state->soundGroups;
    m_state->soundGroups = state;
    *group = &state->handle;
    return Result::Ok;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr)
        return Result::InvalidParam;
    // The group's buffer is sized by the running block length and the group hangs below the
    // master, and the master exists only between init and close.
    if (!s->initialised)
        return Result::Uninitialized;
    ChannelGroup::State* state = Block_New<ChannelGroup::State>();
    float* buffer = static_cast<float*>(Block_Alloc(size_t(s->bufferLength) * 2 * sizeof(float)));
    // Either allocation may have failed alone, so both are given back.
    if (state == nullptr || buffer == nullptr)
    {
        Block_Delete(state);
        Block_Free(buffer);
        return Result::Memory;
    }
    state->handle.m_state = state;
    state->system = this;
    state->buffer = buffer;
    mixerCopyName(state->name, sizeof(state->name), name);
    // Two separate links: nextLive joins all groups for release and init, while parent, firstChild
    // and nextSibling form the tree.
    state->nextLive = s->groups;
    s->groups = state;
    // New groups hang below the master.
    state->parent = s->master;
    state->nextSibling = s->master->firstChild;
    s->master->firstChild = state;
    *group = &state->handle;
    return Result::Ok;
}

Result System::createDSPByType(DSPType type, DSP** dsp)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (dsp == nullptr)
        return Result::InvalidParam;
    if (type != DSPType::LowPass && type != DSPType::SfxReverb)
        return Result::Unsupported;
    DSP::State* state = Block_New<DSP::State>();
    if (state == nullptr)
        return Result::Memory;
    // Set up before it joins the system's list, so a failure only has to delete the state. The
    // rate passed is the mixer's.
    const Result made = DSP_Setup(state, type, m_state->rate);
    if (made != Result::Ok)
    {
        Block_Delete(state);
        return made;
    }
    state->handle.m_state = state;
    state->system = this;
    state->nextLive = m_state->dsps;
    m_state->dsps = state;
    *dsp = &state->handle;
    return Result::Ok;
}

// Starts a sound on a given slot, or on any slot when channelIndex is negative. A stream is opened
// and rewound first, then the sound group's limit is checked, then a slot is found or stolen, and
// last the slot is rebuilt from the sound's defaults. Pass paused as true to adjust the channel
// before it is heard.
Result System::playSound(int32_t channelIndex, Sound* sound, bool paused, Channel** channel)
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!s->initialised)
        return Result::Uninitialized;
    if (sound == nullptr || sound->m_state == nullptr)
        return Result::InvalidParam;
    Sound::State* source = sound->m_state;
    // A stream entry has no pcm of its own, so a missing pcm is an error only when streamEntry is
    // negative.
    if (source->frames == 0 || (source->pcm == nullptr && source->streamEntry < 0))
        return Result::Format;
    if (source->streamEntry >= 0)
    {
        // A stream plays on one channel at a time: a new play starts it over.
        const Result opened = Stream_Open(source);
        if (opened != Result::Ok)
            return opened;
        for (int32_t i = 0; i < s->maxChannels; ++i)
        {
            if (s->channels[i].inUse && s->channels[i].sound == source)
                Mix_EndChannel(s, &s->channels[i]);
        }
    }
    if (source->group != nullptr)
    {
        const SoundGroup::State* group = source->group->m_state;
        // A negative maxAudible means no limit. Behaviour 0 refuses the new play here: with a
        // limit of 3 and 3 already playing, the caller gets ChannelAlloc.
        if (group->maxAudible >= 0 && group->behaviour == 0)
        {
            int32_t playing = 0;
            source->group->getNumPlaying(&playing);
            if (playing >= group->maxAudible)
                return Result::ChannelAlloc;
        }
    }
    Channel::State* slot = nullptr;
    if (channelIndex >= 0)
    {
        // A slot asked for by number is never stolen; if it is busy the call fails.
        if (channelIndex >= s->maxChannels || s->channels[channelIndex].inUse)
            return Result::InvalidParam;
        slot = &s->channels[channelIndex];
    }
    else
    {
        for (int32_t i = 0; i < s->maxChannels && slot == nullptr; ++i)
        {
            if (!s->channels[i].inUse)
                slot = &s->channels[i];
        }
        // Stealing happens only when no slot is free. It may run the victim's end callback, so
        // user code can run in the middle of this call.
        if (slot == nullptr)
            slot = mixerSteal(s, source->defaultPriority);
        if (slot == nullptr)
            return Result::ChannelAlloc;
    }
    // Index and generation are read before the rebuild, which would wipe them. The generation
    // rises by one per play, so two plays in the same slot can be told apart.
    const int32_t index = slot->index;
    const uint32_t generation = slot->generation + 1;
    // Destroyed and constructed anew, so no setting, callback or position of the previous play
    // carries over.
    slot->~State();
    ::new (slot) Channel::State();
    slot->system = this;
    slot->index = index;
    slot->generation = generation;
    slot->inUse = true;
    slot->paused = paused;
    slot->sound = source;
    slot->group = s->master;
    slot->mode = source->mode;
    // The variation goes both ways: a default of 44100 with a variation of 1000 and a random value
    // of -0.5 gives 43600. Each play draws three random values, even when the variations are zero.
    slot->frequency = source->defaultFrequency + source->frequencyVariation * mixerRandomSigned(s);
    // Clamped because the variation can leave the range: 0.9 with a variation of 0.2 and a random
    // value of 1 would be 1.1 and becomes 1.
    slot->volume = std::clamp(source->defaultVolume + source->volumeVariation * mixerRandomSigned(s), 0.0f, 1.0f);
    slot->pan = std::clamp(source->defaultPan + source->panVariation * mixerRandomSigned(s), -1.0f, 1.0f);
    slot->priority = source->defaultPriority;
    slot->loopStart = source->loopStart;
    slot->loopEnd = source->loopEnd;
    slot->loopCount = source->loopCount;
    slot->minDistance = source->minDistance;
    slot->maxDistance = source->maxDistance;
    // Later plays get higher numbers; mixerSteal uses this to find the oldest.
    slot->playOrder = ++s->playCounter;
    Channel* handle = Channel_Handle(s, slot);
    if (channel != nullptr)
        *channel = handle;
    return Result::Ok;
}

Result System::setMasterLimiter(bool enabled, float ceiling, float releaseSeconds)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Written as negated range checks so that a NaN, which fails every comparison, is refused too.
    if (!(ceiling > 0.0f && ceiling <= 1.0f) || !(releaseSeconds > 0.0f && releaseSeconds <= 10.0f))
        return Result::InvalidParam;
    m_state->limiterEnabled = enabled;
    m_state->limiterCeiling = ceiling;
    m_state->limiterRelease = releaseSeconds;
    // Starts again from no reduction, so gain worked out under the old settings does not linger.
    m_state->limiterGain = 1.0f;
    return Result::Ok;
}

Result System::getMasterLimiter(bool* enabled, float* ceiling, float* releaseSeconds)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (enabled != nullptr)
        *enabled = m_state->limiterEnabled;
    if (ceiling != nullptr)
        *ceiling = m_state->limiterCeiling;
    if (releaseSeconds != nullptr)
        *releaseSeconds = m_state->limiterRelease;
    return Result::Ok;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (group == nullptr)
        return Result::InvalidParam;
    // There is no master before init or after close, so do not keep the pointer over a close.
    if (m_state->master == nullptr)
        return Result::Uninitialized;
    *group = &m_state->master->handle;
    return Result::Ok;
}

Result System::getMaxChannels(int32_t* count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count == nullptr)
        return Result::InvalidParam;
    *count = m_state->maxChannels;
    return Result::Ok;
}

// A valid index with nothing on it is not an error: it gives Ok and a null channel.
Result System::getChannel(int32_t index, Channel** channel)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (channel == nullptr || index < 0 || index >= m_state->maxChannels)
        return Result::InvalidParam;
    Channel::State* slot = &m_state->channels[index];
    *channel = slot->inUse ? Channel_Handle(m_state, slot) : nullptr;
    return Result::Ok;
}

Result System::getChannelsPlaying(int32_t* count)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (count == nullptr)
        return Result::InvalidParam;
    int32_t playing = 0;
    for (int32_t i = 0; i < m_state->maxChannels; ++i)
    {
        // A slot can be in use although its sound has ended; it is not counted. Paused and virtual
        // channels are.
        if (m_state->channels[i].inUse && !m_state->channels[i].ended)
            ++playing;
    }
    *count = playing;
    return Result::Ok;
}

Result System::getHardwareChannels(int32_t* num2D, int32_t* num3D, int32_t* total)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    // Every voice is mixed in software.
    if (num2D != nullptr)
        *num2D = 0;
    if (num3D != nullptr)
        *num3D = 0;
    if (total != nullptr)
        *total = 0;
    return Result::Ok;
}

// Only the mixing is measured, so total equals dsp and the other parts are reported as zero. The
// values are percentages of real time.
Result System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (dsp != nullptr)
        *dsp = m_state->dspLoad;
    if (stream != nullptr)
        *stream = 0.0f;
    if (geometry != nullptr)
        *geometry = 0.0f;
    if (update != nullptr)
        *update = 0.0f;
    if (total != nullptr)
        *total = m_state->dspLoad;
    return Result::Ok;
}

// Splits the 64-bit clock in two halves: 4294967301 gives high 1 and low 5. init sets the clock
// back to 0.
Result System::getDSPClock(uint32_t* high, uint32_t* low)
{
    if (m_state == nullptr)
        return Result::InvalidHandle;
    if (high != nullptr)
        *high = uint32_t(m_state->clock >> 32);
    if (low != nullptr)
        *low = uint32_t(m_state->clock);
    return Result::Ok;
}

// Fills out with interleaved stereo, so it must hold 2 * frames floats. Time passes only through
// these calls, which makes the result independent of the machine's speed; callbacks still need
// update().
Result System::renderOffline(float* out, uint32_t frames)
{
    System::State* s = m_state;
    if (s == nullptr)
        return Result::InvalidHandle;
    if (!s->initialised)
        return Result::Uninitialized;
    if (s->output != OutputType::Offline || out == nullptr)
        return Result::InvalidParam;
    // Mixes exactly the frames asked for (at most a block at a time), so nothing handed out
    // later was mixed before the caller's changes between two calls.
    while (frames > 0)
    {
        // 2500 frames with blocks of 1024 are mixed as 1024, 1024 and 452, since mixBuffer holds
        // only one block.
        const uint32_t take = std::min(frames, s->bufferLength);
        const auto begin = std::chrono::steady_clock::now();
        Mix_Block(s, s->mixBuffer, take);
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // Not smoothed as for the live outputs: after the call dspLoad is the load of the last
        // block alone.
        s->dspLoad = float(100.0 * spent * s->rate / take);
        std::memcpy(out, s->mixBuffer, sizeof(float) * 2 * take);
        out += 2 * take;
        frames -= take;
    }
    return Result::Ok;
}

// --- event system ---------------------------------------------------------------------------
Result EventSystem_Create(EventSystem** eventSystem)
{
    if (eventSystem == nullptr)
        return Result::InvalidParam;
    *eventSystem = nullptr;
    EventSystem* created = Block_New<EventSystem>();
    if (created == nullptr)
        return Result::Memory;
    const Result result = System_Create(&created->m_system);
    if (result != Result::Ok)
    {
        Block_Delete(created);
        return result;
    }
    *eventSystem = created;
    return Result::Ok;
}

// Writes the pointer even when it is null, and then reports InvalidHandle.
Result EventSystem::getSystemObject(System** system)
{
    if (system == nullptr)
        return Result::InvalidParam;
    *system = m_system;
    return m_system != nullptr ? Result::Ok : Result::InvalidHandle;
}

Result EventSystem::getVersion(uint32_t* version)
{
    if (version == nullptr)
        return Result::InvalidParam;
    *version = Version;
    return Result::Ok;
}

// Passes straight on to the mixer system, so its limits and error results apply here too. The last
// argument is ignored.
Result EventSystem::init(int32_t maxChannels, uint32_t flags, void* extraDriverData, uint32_t)
{
    return m_system != nullptr ? m_system->init(maxChannels, flags, extraDriverData) : Result::InvalidHandle;
}

Result EventSystem::set3DNumListeners(int32_t count)
{
    return m_system != nullptr ? m_system->set3DNumListeners(count) : Result::InvalidHandle;
}

Result EventSystem::set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                            const Vector* forward, const Vector* up)
{
    return m_system != nullptr ? m_system->set3DListenerAttributes(listener, position, velocity, forward, up)
                               : Result::InvalidHandle;
}

// --- network stand-in -----------------------------------------------------------------------
namespace
{
// Shared by the NetEventSystem functions below, which open no connection and only keep this state
// for callers to query.
bool s_netRunning = false;
uint32_t s_netCalls = 0;
}  // namespace

// The call is counted before the argument is checked, so failed calls count too; the other counted
// functions do the same.
Result NetEventSystem_GetVersion(uint32_t* version)
{
    ++s_netCalls;
    if (version == nullptr)
        return Result::InvalidParam;
    *version = Version;
    return Result::Ok;
}

// Needs an event system but keeps no reference to it, and ignores the second argument. A repeated
// call succeeds as well.
Result NetEventSystem_Init(EventSystem* eventSystem, uint16_t)
{
    ++s_netCalls;
    if (eventSystem == nullptr)
        return Result::InvalidParam;
    s_netRunning = true;
    return Result::Ok;
}

Result NetEventSystem_Update()
{
    ++s_netCalls;
    return s_netRunning ? Result::Ok : Result::Uninitialized;
}

// Succeeds even if nothing was running. The call count is kept, so it runs on over a later Init.
Result NetEventSystem_Shutdown()
{
    ++s_netCalls;
    s_netRunning = false;
    return Result::Ok;
}

bool NetEventSystem_IsRunning()
{
    return s_netRunning;
}

// Covers GetVersion, Init, Update and Shutdown; this query and IsRunning leave the count
// unchanged.
uint32_t NetEventSystem_GetCallCount()
{
    return s_netCalls;
}
}  // namespace SNV::Mixer
