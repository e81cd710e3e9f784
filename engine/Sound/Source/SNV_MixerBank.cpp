// Sounds made from bank images: a parent sound with one sub-sound per entry. PCM16 entries are
// read in place from the image; Vorbis entries are decoded once into the block.
#include <algorithm>
#include <cstring>
#include <string>

#include "Sound/SNV_Bank.h"
#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
namespace
{
// Deletes the state last, since both pointers are read from it. pcm gets no free of its own: it
// aliases either ownedData or the bank's image.
void bankFreeSubSound(Sound::State* sub)
{
    Block_Free(sub->syncPoints);
    Block_Free(sub->ownedData);
    Block_Delete(sub);
}

// Adds sample data to the state built by Sound_NewEntry. Every failure after that point frees the
// partial sub-sound, and out is written only on success, so the caller never has to clean up the
// failing entry.
Result bankMakeSubSound(const Bank& bank, size_t index, System::State* system, uint32_t mode,
                        Sound::State* parent, Sound::State** out)
{
    const BankEntry& entry = bank.Entry(index);
    Sound::State* sub = nullptr;
    const Result made = Sound_NewEntry(system, entry, mode, parent, &sub);
    if (made != Result::Ok)
        return made;
    const size_t values = size_t(entry.frames) * entry.channels;
    const uint8_t* data = bank.Data(entry);
    // PCM16 data at an odd address can't be read through an int16_t pointer, so it goes through
    // the decoder like the other formats. Data used in place ties the sub-sound to the image,
    // which must outlive it.
    if (entry.format == BankFormat::Pcm16 && reinterpret_cast<uintptr_t>(data) % alignof(int16_t) == 0)
    {
        sub->pcm = reinterpret_cast<const int16_t*>(data);
    }
    else
    {
        // At least one value is requested even for an entry without frames, so a null result here
        // means a failed allocation.
        int16_t* decoded = static_cast<int16_t*>(Block_Alloc(std::max<size_t>(values, 1) * sizeof(int16_t)));
        if (decoded == nullptr)
        {
            bankFreeSubSound(sub);
            return Result::Memory;
        }
        // Attached before decoding starts, so that the error paths below release the buffer
        // through bankFreeSubSound.
        sub->ownedData = decoded;
        sub->pcm = decoded;
        BankDecoder decoder;
        std::string error;
        if (!decoder.Open(bank, index, &error))
        {
            bankFreeSubSound(sub);
            return Result::Format;
        }
        uint32_t got = 0;
        // A read may deliver fewer frames than asked for. Samples are interleaved: with 1000
        // stereo frames done, the next read writes from value 2000.
        while (got < entry.frames)
        {
            const uint32_t read = decoder.Read(decoded + size_t(got) * entry.channels, entry.frames - got);
            if (read == 0)
                break;
            got += read;
        }
        // A short decode rejects the entry, as the rest of the buffer was never filled.
        if (got < entry.frames || decoder.Failed())
        {
            bankFreeSubSound(sub);
            return Result::Format;
        }
    }
    *out = sub;
    return Result::Ok;
}
}  // namespace

Result Sound_NewEntry(System::State* system, const BankEntry& entry, uint32_t mode, Sound::State* parent,
                      Sound::State** out)
{
    Sound::State* sub = Block_New<Sound::State>();
    if (sub == nullptr)
        return Result::Memory;
    sub->handle.m_state = sub;
    sub->system = &system->handle;
    sub->parent = parent;
    sub->mode = mode;
    sub->channels = int32_t(entry.channels);
    sub->rate = int32_t(entry.rate);
    sub->frames = entry.frames;
    sub->defaultFrequency = float(entry.rate);
    std::strncpy(sub->name, entry.name.c_str(), sizeof(sub->name) - 1);
    // Both loop points at 0 stand for the whole sound. Ends are inclusive: with 1000 frames, 0/0
    // gives 0 to 999, 200/5000 gives 200 to 999, and 500/100 collapses to 500 to 500.
    const bool wholeLoop = entry.loopStart == 0 && entry.loopEnd == 0;
    sub->loopStart = wholeLoop ? 0 : std::min(entry.loopStart, entry.frames - 1);
    sub->loopEnd = wholeLoop ? entry.frames - 1 : std::clamp(entry.loopEnd, sub->loopStart, entry.frames - 1);
    if (!entry.syncPoints.empty())
    {
        sub->syncPoints =
            static_cast<SyncPointRecord*>(Block_Alloc(sizeof(SyncPointRecord) * entry.syncPoints.size()));
        if (sub->syncPoints == nullptr)
        {
            Block_Delete(sub);
            return Result::Memory;
        }
        for (const BankSyncPoint& point : entry.syncPoints)
        {
            SyncPointRecord& record = sub->syncPoints[sub->numSyncPoints++];
            // Points past the end move to the last frame, where playback can still reach them:
            // frame 1000 of 1000 becomes 999.
            record.frame = std::min(point.frame, entry.frames - 1);
            std::strncpy(record.name, point.name.c_str(), MaxSyncNameLength - 1);
        }
    }
    *out = sub;
    return Result::Ok;
}

Result Sound_CreateFromBank(System::State* system, const uint8_t* image, size_t size, bool ownsImage,
                            uint32_t mode, Sound::State** sound)
{
    Bank bank;
    std::string error;
    if (!bank.Open(image, size, &error) || bank.Count() == 0)
        return Result::Format;
    Sound::State* parent = Block_New<Sound::State>();
    Sound::State** subs = static_cast<Sound::State**>(Block_Alloc(sizeof(Sound::State*) * bank.Count()));
    if (parent == nullptr || subs == nullptr)
    {
        Block_Delete(parent);
        Block_Free(subs);
        return Result::Memory;
    }
    parent->handle.m_state = parent;
    for (size_t i = 0; i < bank.Count(); ++i)
    {
        const Result result = bankMakeSubSound(bank, i, system, mode, parent, &subs[i]);
        if (result != Result::Ok)
        {
            // Entry i has already cleaned up after itself, so only those before it are undone: a
            // failure at 3 frees 0, 1 and 2.
            for (size_t j = 0; j < i; ++j)
                bankFreeSubSound(subs[j]);
            Block_Free(subs);
            Block_Delete(parent);
            return result;
        }
    }
    parent->subSounds = subs;
    parent->numSubSounds = int32_t(bank.Count());
    // The parent takes over the image only here, once nothing can return an error any more; on the
    // failures above it stays with the caller.
    parent->ownedData = ownsImage ? const_cast<uint8_t*>(image) : nullptr;
    Sound_Setup(system, parent, mode);
    *sound = parent;
    return Result::Ok;
}
}  // namespace SNV::Mixer
