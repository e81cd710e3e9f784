// The sound pool, the live-sound list and the sample manager.
#include "Sound/SNV_SoundSystem.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "FileIO/FI_Async.h"
#include "FileIO/FI_TableOfContents.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_MemoryPool.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace SNV
{
namespace
{
// Seed of the choice generator at every start-up: runs choose alike.
constexpr uint32_t k_soundRandomSeed = 0x7A4E5701u;

// State shared by the code below. The pools own the memory of sounds and records, while the
// vectors hold pointers into it. Each count must match the sounds of its kind in the list, which
// is why creation and destruction go through one function each.
struct SoundSystemState
{
    // The limits are checked per kind before a block is taken from the common pool, so many
    // streams cannot use up the room meant for samples.
    uint32_t sampleLimit = 0;
    uint32_t streamLimit = 0;
    int32_t sampleCount = 0;
    int32_t streamCount = 0;
    std::vector<Sound*> sounds;
    MemoryPool* soundPool = nullptr;
    std::vector<SoundSystem::SampleData*> sampleData;
    MemoryPool* sampleDataPool = nullptr;
    // Reads started and not yet seen to have ended. It rises when a request is accepted and falls
    // when an update notices the end, or when a record still marked as loading is freed.
    int32_t loadsRunning = 0;
    SoundSystem::FilterChainLookup filterLookup = nullptr;
};

SoundSystemState s_sounds;
// Running numbers for the repeated-message log calls. Shutdown does not reset them.
int32_t s_invalidPropertiesCount = 0;
int32_t s_ioErrorCount = 0;

using Definition = SoundProperties::Definition;

// Without a configuration the limit is 0, and then no read can start because the running count is
// never below it.
uint32_t soundSystemLoadLimit()
{
    const Configuration* configuration = System::GetConfiguration();
    return configuration != nullptr ? configuration->m_loadLimit : 0;
}

// Makes the mixer's sound of every referenced definition that has none yet.
void soundSystemMakeSounds(SoundSystem::SampleData& record)
{
    // Without a mixer the work is only put off: the update step calls again while the record's
    // request reports a positive status.
    Mixer::System* system = System::GetSystem();
    if (system == nullptr)
        return;
    for (uint32_t r = 0; r < record.referenceCount; ++r)
    {
        SoundProperties* properties = record.references[r].properties;
        Definition* definition = static_cast<Definition*>(record.references[r].definition);
        // Makes repeated calls cheap: a definition is worked on once, and later calls only find
        // new references and earlier failures of createSound.
        if (definition->sound != nullptr)
            continue;
        // Used as it stands for properties that are neither 2-D nor 3-D. The 3-D case also needs
        // one of the two rolloff bits.
        uint32_t mode = 0x10000242u;
        if (properties->m_mode == SoundProperties::Mode_3D)
            mode = 0x10000252u | (properties->m_rolloff == SoundProperties::Rolloff_Linear ? Mixer::Mode_3DLinearRolloff
                                                                                          : Mixer::Mode_3DLogRolloff);
        else if (properties->m_mode == SoundProperties::Mode_2D)
            mode = 0x1000024Au;
        // The first argument of createSound is the address of the loaded buffer and not a file
        // name, so the mixer learns the number of bytes from length.
        Mixer::CreateSoundExInfo info = {};
        info.cbSize = int32_t(sizeof(info));
        info.length = record.size;
        info.suggestedSoundType = Mixer::SoundType_Bank;
        // Counted ahead of the call and taken back on failure, so a retry at every update does not
        // inflate the count.
        AdjustResourceCount(ResourceType_SampleSound, 1);
        if (SNV_CHECK(system->createSound(reinterpret_cast<const char*>(record.data), mode, &info, &definition->sound)) !=
            Mixer::Result::Ok)
        {
            // Tried again at the next update.
            AdjustResourceCount(ResourceType_SampleSound, -1);
            definition->sound = nullptr;
            continue;
        }
        // The bank is only a container. The wave to play is its first sub-sound, so length, group
        // and defaults are read from and set on that.
        SNV_CHECK(definition->sound->getSubSound(0, &definition->subSound));
        if (definition->subSound == nullptr)
            continue;
        SNV_CHECK(definition->subSound->getLength(&definition->length, Mixer::TimeUnit::Ms));
        if (properties->GetSoundGroup() != nullptr)
            SNV_CHECK(definition->subSound->setSoundGroup(properties->GetSoundGroup()));
        float frequency = 0.0f;
        float volume = 1.0f;
        float pan = 0.0f;
        int32_t priority = 0;
        SNV_CHECK(definition->subSound->getDefaults(&frequency, &volume, &pan, &priority));
        // Frequency is a multiplier: a 44100 Hz wave with 0.5 gets a default of 22050 Hz. The
        // setter takes all four values, so the other three are read first and handed back
        // unchanged.
        SNV_CHECK(definition->subSound->setDefaults(frequency * properties->Frequency, volume, pan, priority));
        // The frequency variation is a fraction of the wave's own rate, before the multiplier: 0.1
        // on a 44100 Hz wave gives 4410 Hz whatever Frequency is.
        SNV_CHECK(definition->subSound->setVariations(properties->FrequencyVariation * frequency,
                                                      properties->VolumeVariation, 0.0f));
        // Keeps the wave's own rate, without the Frequency multiplier that the mixer's default now
        // includes.
        definition->defaultFrequency = frequency;
    }
}

// Frees one record with its buffer and list entry. The caller must know that no read is still
// writing to the buffer. Later entries move down by one, so a loop has to look at the same index
// again.
void soundSystemFreeRecord(size_t index)
{
    SoundSystem::SampleData* record = s_sounds.sampleData[index];
    crLog_Trace("audio", "SampleManager deallocating <%i> bytes for file <%s>.", int32_t(record->size),
                record->fileName);
    delete[] record->data;
    // An update may not have seen the read end before the last reference went. The slot is given
    // back here, or it would count against the load limit for good.
    if (record->loading)
        --s_sounds.loadsRunning;
    // The record was built in a pool block, so its destructor is called by hand and the block goes
    // back to the pool.
    record->~SampleData();
    s_sounds.sampleDataPool->Free(record);
    s_sounds.sampleData.erase(s_sounds.sampleData.begin() + std::ptrdiff_t(index));
}

// One walk frees records nobody references, starts reads within the limit and turns finished reads
// into mixer sounds. Records are erased during the walk, so the index advances only past those
// that stay.
void soundSystemUpdateSampleData()
{
    for (size_t i = 0; i < s_sounds.sampleData.size();)
    {
        SoundSystem::SampleData& record = *s_sounds.sampleData[i];
        if (record.referenceCount == 0)
        {
            // A record may go if its read never started or has ended, well or badly. While the
            // status is 0 the buffer is being written, so the record waits for a later update. A
            // definition loaded meanwhile can still find it and take it up again.
            if (record.request == 0 || fiAsync_GetRequestStatus(record.request) != 0)
            {
                soundSystemFreeRecord(i);
                continue;
            }
            ++i;
            continue;
        }
        if (record.request == 0)
        {
            // With a limit of 2 and two reads running, a third record stays queued. Ends are
            // noticed in the same walk, so it can start in the very update that sees an earlier
            // record finish.
            if (uint32_t(s_sounds.loadsRunning) < soundSystemLoadLimit())
            {
                // A request of 0 means the read was not accepted. No slot is taken and the next
                // update tries again.
                record.request = fiAsync_RequestChunk(record.fileName, record.data, nullptr, 0);
                if (record.request != 0)
                {
                    record.loading = 1;
                    ++s_sounds.loadsRunning;
                }
            }
            // Normally a read just started is first looked at in the next update. When the module
            // waits for loads, the walk goes on to wait for it here and now.
            if (record.request == 0 || !System::WaitsForLoads())
            {
                ++i;
                continue;
            }
        }
        // Blocks the calling thread until the status leaves 0. The lambda captures nothing, so
        // that it converts to a plain function pointer, and reaches the request through the
        // context. After a timeout the status is still 0 and the next update waits again.
        if (System::WaitsForLoads() &&
            !System::WaitUntil([](void* request) { return fiAsync_GetRequestStatus(*static_cast<uint32_t*>(request)) != 0; },
                               &record.request))
            crLog_Warning("SoundSystem: audio data <%s> still loading after 60 s.", record.fileName);
        const int32_t status = fiAsync_GetRequestStatus(record.request);
        if (status != 0)
        {
            // The flag makes the message and the return of the slot happen once, although the
            // status is looked at in every later update too.
            if (record.loading)
            {
                crLog_Trace("audio", "Loaded audio data <%s>.", record.fileName);
                record.loading = 0;
                --s_sounds.loadsRunning;
            }
            // A failed read keeps its status and comes by here at each update while it is
            // referenced, so the message is numbered. No sounds are made for it.
            if (status < 0)
                crLog_ErrorRepeated(++s_ioErrorCount, "IO Error streaming audio data <%s>", record.fileName);
            else
                soundSystemMakeSounds(record);
        }
        ++i;
    }
}

// Common body of CreateSample and CreateStream. Every refusal returns null before the list or the
// counts change. T must fit a pool block, whose size Startup takes from the larger of the two
// types.
template <class T>
T* soundSystemCreate(SoundProperties* properties, bool stream)
{
    if (properties == nullptr)
    {
        crLog_WarningRepeated(++s_invalidPropertiesCount, "Cannot create sound with invalid SoundProperties.");
        return nullptr;
    }
    const int32_t count = stream ? s_sounds.streamCount : s_sounds.sampleCount;
    const uint32_t limit = stream ? s_sounds.streamLimit : s_sounds.sampleLimit;
    // A sound counts until soundSystemDestroy runs for it, so one that has finished playing still
    // holds its place until an update discards it.
    if (uint32_t(count) >= limit)
    {
        crLog_Error(stream ? "Max stream instances reached." : "Max sample instances reached.");
        return nullptr;
    }
    // Shutdown deletes the pool but leaves the limits, so this test turns away calls made after
    // it.
    if (s_sounds.soundPool == nullptr)
    {
        crLog_Error("SoundSystem memory pool un-initialised.");
        return nullptr;
    }
    void* block = s_sounds.soundPool->Allocate();
    if (block == nullptr)
    {
        crLog_Error("SoundSystem out of memory.");
        return nullptr;
    }
    T* sound = new (block) T(properties);
    s_sounds.sounds.push_back(sound);
    ++(stream ? s_sounds.streamCount : s_sounds.sampleCount);
    return sound;
}

// Leaves the pointer in the list, so the caller must remove it. The kind is read first, while the
// object still exists.
void soundSystemDestroy(Sound* sound)
{
    if (sound->GetKind() == SoundKind_Stream)
        --s_sounds.streamCount;
    else
        --s_sounds.sampleCount;
    sound->~Sound();
    s_sounds.soundPool->Free(sound);
}
}  // namespace

// Pools that exist already are kept at their old size, even if the limits passed now differ. After
// a Shutdown they are made anew.
void SoundSystem::Startup(uint32_t sampleLimit, uint32_t streamLimit)
{
    s_sounds.sampleLimit = sampleLimit;
    s_sounds.streamLimit = streamLimit;
    // Creation never goes beyond the two limits together, so adding a sound does not reallocate
    // the list.
    s_sounds.sounds.reserve(size_t(sampleLimit) + streamLimit);
    crLog_Trace("audio", "SoundSystem: Reserved <%i> samples slots and <%i> streams slots.", int32_t(sampleLimit),
                int32_t(streamLimit));
    if (s_sounds.soundPool == nullptr)
    {
        // Samples and streams share one pool, so each block must hold the larger. Sizes of 200 and
        // 320 bytes with limits 64 and 16 ask for 80 blocks of 320.
        const uint32_t blockSize = uint32_t(std::max(sizeof(Sample), sizeof(Stream)));
        MemoryPool* pool = new (std::nothrow) MemoryPool(blockSize, sampleLimit + streamLimit);
        if (pool == nullptr || !pool->IsValid())
        {
            // Deleting null does nothing, so one branch serves both failures. The shared pointer
            // stays null, which creation tests for.
            delete pool;
            crLog_Fatal("SoundSystem: Failed to create memory pool.");
        }
        else
        {
            s_sounds.soundPool = pool;
            crLog_Trace("audio", "SoundSystem: Allocating <%i> bytes for all sound instances.",
                        int32_t(pool->GetBlockSize() * pool->GetCapacity()));
        }
    }
    // The pool holds as many records as are reserved here, so the list never outgrows the
    // reservation.
    s_sounds.sampleData.reserve(MaxSampleData);
    if (s_sounds.sampleDataPool == nullptr)
    {
        MemoryPool* pool = new (std::nothrow) MemoryPool(uint32_t(sizeof(SampleData)), MaxSampleData);
        if (pool == nullptr || !pool->IsValid())
        {
            delete pool;
            crLog_Fatal("Failed to create sample data memory pool.");
        }
        else
        {
            s_sounds.sampleDataPool = pool;
        }
    }
    s_sounds.loadsRunning = 0;
    SoundProperties::SeedRandom(k_soundRandomSeed);
}

// Sounds go first, then the sample buffers. System::Shutdown calls this before it releases the
// mixer, so sounds can still reach their mixer objects.
void SoundSystem::Shutdown()
{
    for (Sound* sound : s_sounds.sounds)
    {
        crLog_Warning("SoundSystem: Sound created with <%s> was not destroyed.", sound->GetProperties()->GetName());
        // The result of Update is ignored because the sound is destroyed either way. The list is
        // cleared after the loop, so the loop's iterators stay valid.
        sound->Release();
        sound->Update();
        soundSystemDestroy(sound);
    }
    s_sounds.sounds.clear();
    delete s_sounds.soundPool;
    s_sounds.soundPool = nullptr;
    s_sounds.sampleCount = 0;
    s_sounds.streamCount = 0;

    for (SampleData* record : s_sounds.sampleData)
    {
        if (record->referenceCount > 0)
            crLog_Warning("Sample data <%s> still contains <%i> reference(s) on shutdown.", record->fileName,
                          int32_t(record->referenceCount));
        // A read still running writes into the buffer: wait for it a while, and leave the buffer
        // to it rather than free it under the reader.
        bool reading = record->request != 0 && fiAsync_GetRequestStatus(record->request) == 0;
        // At least a millisecond per try, so a stuck read holds up the shutdown for five seconds
        // or more before its buffer is left behind.
        for (int32_t tries = 0; reading && tries < 5000; ++tries)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            reading = fiAsync_GetRequestStatus(record->request) == 0;
        }
        if (!reading)
            delete[] record->data;
        // The block is not handed back singly, as the whole pool is deleted after the loop.
        record->~SampleData();
    }
    s_sounds.sampleData.clear();
    delete s_sounds.sampleDataPool;
    s_sounds.sampleDataPool = nullptr;
    s_sounds.loadsRunning = 0;
    SoundProperties::ForgetMixerObjects();
}

// Sample data comes first, so a definition whose read has just ended has its mixer sound before
// the sounds are updated in the same frame. A sound whose Update returns false is finished and is
// destroyed.
void SoundSystem::Update()
{
    soundSystemUpdateSampleData();
    for (size_t i = 0; i < s_sounds.sounds.size();)
    {
        Sound* sound = s_sounds.sounds[i];
        if (sound->Update())
        {
            ++i;
            continue;
        }
        soundSystemDestroy(sound);
        // The next sound moves into this index, so the index is not advanced.
        s_sounds.sounds.erase(s_sounds.sounds.begin() + std::ptrdiff_t(i));
    }
}

Sample* SoundSystem::CreateSample(SoundProperties* properties)
{
    return soundSystemCreate<Sample>(properties, false);
}

Stream* SoundSystem::CreateStream(SoundProperties* properties)
{
    return soundSystemCreate<Stream>(properties, true);
}

// Attaches each definition to its file's record, making the record if there is none. No read
// starts here: the request stays 0 until an update takes it up. A failure skips only that
// definition. Records keep bare pointers to the properties and definitions, so these must be
// unloaded before they are destroyed.
void SoundSystem::LoadSoundProperties(SoundProperties* properties)
{
    crLog_Trace("audio", "Loading sound properties <%s>.", properties->GetName());
    for (int32_t d = 0; d < properties->GetDefinitionCount(); ++d)
    {
        Definition* definition = properties->GetDefinition(d);
        SampleData* record = FindSampleData(definition->fileName);
        if (record != nullptr)
        {
            // Tables stay fixed-size: a further reference is refused.
            if (record->referenceCount >= uint32_t(MaxReferences))
            {
                crLog_Warning("Sample data <%s> already has <%i> references; <%s> does not share it.",
                              record->fileName, MaxReferences, properties->GetName());
                continue;
            }
            // Loading the same definition twice takes two entries, but one unload removes both:
            // loads are not counted. If the file is already read, the next update makes the sound.
            record->references[record->referenceCount++] = {properties, definition};
            continue;
        }
        // The size is needed before the read, since the read writes straight into a buffer
        // allocated here. Zero is taken as a file that was not found.
        const uint32_t size = fiAsync_GetChunkSize(definition->fileName);
        if (size == 0)
        {
            crLog_Error("Failed to locate audio file \"%s\".", definition->fileName);
            continue;
        }
        void* block = s_sounds.sampleDataPool != nullptr ? s_sounds.sampleDataPool->Allocate() : nullptr;
        if (block == nullptr)
        {
            crLog_Error("SampleManager out of memory.");
            continue;
        }
        record = new (block) SampleData();
        // Zero is the starting state the update relies on: request 0 means not started and loading
        // 0 means no slot held. SampleData must stay plain data for this.
        std::memset(record, 0, sizeof(*record));
        crCStr_CopyN(record->fileName, sizeof(record->fileName), definition->fileName, sizeof(record->fileName) - 1);
        record->nameHash = fiAsync_GetChunkHash(definition->fileName);
        record->referenceCount = 1;
        record->references[0] = {properties, definition};
        record->size = size;
        crLog_Trace("audio", "SampleManager allocating <%i> bytes for file <%s>.", int32_t(size), record->fileName);
        record->data = new (std::nothrow) uint8_t[size];
        if (record->data == nullptr)
        {
            // The record is not in the list yet, so only its destructor and its pool block have to
            // be undone.
            crLog_Error("SampleManager out of memory.");
            record->~SampleData();
            s_sounds.sampleDataPool->Free(record);
            continue;
        }
        // Listed only once it is complete, so an update never meets a record without a buffer.
        s_sounds.sampleData.push_back(record);
    }
}

// Only drops references. The buffer is freed by a later update, once no read is using it, so an
// unload followed at once by a load keeps the data.
void SoundSystem::UnloadSoundProperties(SoundProperties* properties)
{
    crLog_Trace("audio", "Unloading sound properties <%s>.", properties->GetName());
    for (int32_t d = 0; d < properties->GetDefinitionCount(); ++d)
    {
        Definition* definition = properties->GetDefinition(d);
        SampleData* record = FindSampleData(definition->fileName);
        if (record == nullptr)
        {
            crLog_Warning("Attempting to unload properties that was never loaded: <%s>.", properties->GetName());
            continue;
        }
        for (uint32_t r = 0; r < record->referenceCount;)
        {
            // The last entry fills the gap and the same index is looked at again. Removing A from
            // A, B, C leaves C, B with a count of 2, so order is not kept.
            if (record->references[r].definition == definition)
                record->references[r] = record->references[--record->referenceCount];
            else
                ++r;
        }
    }
}

int32_t SoundSystem::GetSampleCount()
{
    return s_sounds.sampleCount;
}

int32_t SoundSystem::GetStreamCount()
{
    return s_sounds.streamCount;
}

int32_t SoundSystem::GetSoundCount()
{
    return s_sounds.sampleCount + s_sounds.streamCount;
}

// An update that discards a sound shifts the ones after it, so an index holds only until then. Out
// of range gives null.
Sound* SoundSystem::GetSound(int32_t index)
{
    return index >= 0 && size_t(index) < s_sounds.sounds.size() ? s_sounds.sounds[size_t(index)] : nullptr;
}

int32_t SoundSystem::GetPendingLoadCount()
{
    return s_sounds.loadsRunning;
}

int32_t SoundSystem::GetQueuedLoadCount()
{
    int32_t queued = 0;
    // Unreferenced records are left out, as the update frees them instead of reading them.
    for (const SampleData* record : s_sounds.sampleData)
        if (record->referenceCount > 0 && record->request == 0)
            ++queued;
    return queued;
}

int32_t SoundSystem::GetSampleDataCount()
{
    return int32_t(s_sounds.sampleData.size());
}

// Compares name hashes, not the names. It also finds records without references that an update has
// yet to free.
SoundSystem::SampleData* SoundSystem::FindSampleData(const char* fileName)
{
    const uint32_t hash = fiAsync_GetChunkHash(fileName);
    for (SampleData* record : s_sounds.sampleData)
    {
        if (record->nameHash == hash)
            return record;
    }
    return nullptr;
}

void SoundSystem::RealTimeUpdateProperties(SoundProperties* properties)
{
    for (Sound* sound : s_sounds.sounds)
    {
        if (sound->GetProperties() == properties)
            sound->RealTimeUpdate();
    }
}

// Sounds whose properties have no category are passed over.
void SoundSystem::RealTimeUpdateCategory(SoundCategory* category)
{
    for (Sound* sound : s_sounds.sounds)
    {
        const SoundCategory* own = sound->GetProperties()->m_soundCategory;
        if (own != nullptr && own->IsBelow(category))
            sound->RealTimeUpdate();
    }
}

// Rises in a straight line between the two distances: with 10 and 50, a sound 20 away gets (20 -
// 10) / (50 - 10) = 0.25.
float SoundSystem::OcclusionAt(const SoundProperties* properties, const maVector3D& position)
{
    const maVector3D& listener = System::GetListenerPosition(0);
    const float dx = position.x - listener.x;
    const float dy = position.y - listener.y;
    const float dz = position.z - listener.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float minimum = properties->MinOcclusionDistance;
    const float maximum = properties->MaxOcclusionDistance;
    float occlusion = 0.0f;
    // Testing the maximum first means the division is reached only with minimum < d <= maximum, so
    // equal distances never divide by zero.
    if (d > maximum)
        occlusion = 1.0f;
    else if (d > minimum)
        occlusion = std::min((d - minimum) / (maximum - minimum), 1.0f);
    return std::max(occlusion, 0.0f);
}

void SoundSystem::SetFilterChainLookup(FilterChainLookup lookup)
{
    s_sounds.filterLookup = lookup;
}

SoundSystem::FilterChainLookup SoundSystem::GetFilterChainLookup()
{
    return s_sounds.filterLookup;
}

// Starts from the current hooks and writes them all back, because SetHooks replaces the whole set.
// Call it before System::Startup, which runs soundsStartup.
void SoundSystem::InstallHooks()
{
    SystemHooks hooks = System::GetHooks();
    hooks.soundsStartup = &SoundSystem::Startup;
    hooks.soundsShutdown = &SoundSystem::Shutdown;
    hooks.soundsUpdate = &SoundSystem::Update;
    System::SetHooks(hooks);
}
// Groups the live samples by their properties, in order of first appearance. The two vectors run
// in parallel, so a position found in one is the row in the other. Samples A, B, A give A 2 and B
// 1, with a total of 3.
std::vector<SampleListing> ListSamples(int32_t* total)
{
    std::vector<SampleListing> listing;
    std::vector<const SoundProperties*> definitions;
    int32_t samples = 0;
    for (int32_t index = 0; index < SoundSystem::GetSoundCount(); ++index)
    {
        const Sound* sound = SoundSystem::GetSound(index);
        if (sound == nullptr || sound->GetKind() != SoundKind_Sample)
            continue;
        ++samples;
        const SoundProperties* properties = sound->GetProperties();
        const auto found = std::find(definitions.begin(), definitions.end(), properties);
        if (found != definitions.end())
            ++listing[size_t(found - definitions.begin())].count;
        else if (definitions.size() < size_t(SoundSystem::MaxSampleData))
        {
            // Both vectors grow together to keep their positions matched. Once the row limit is
            // reached, samples of further properties count only in the total.
            definitions.push_back(properties);
            listing.push_back({crString(properties != nullptr ? properties->GetName() : ""), 1});
        }
    }
    if (total != nullptr)
        *total = samples;
    return listing;
}
}  // namespace SNV
