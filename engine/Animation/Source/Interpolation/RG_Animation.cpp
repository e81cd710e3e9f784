/*
 * Checks an animation image in memory, turns its stored offsets into self-relative words in place,
 * and can turn the result back into an image for writing. CheckImage reads without changing
 * anything and FixUp writes once it has passed, so a refused block stays as it was. Load puts a
 * path cache in front of FixUp; Release takes the entry out again when the count in the
 * animation's own header runs down. The lookup and motion methods work on a fixed-up animation and
 * find channels by linear search through its four tables.
 */
#include "Interpolation/RG_Animation.h"

#include <cmath>
#include <map>
#include <string>
#include <unordered_set>

#include "Character/RG_SkeletonPrototype.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

namespace
{
// Byte offsets into the 84-byte header. The four channel tables come first at 12 bytes each
// (entries, count, capacity), so table 3 starts at 36 and the spare word at 48.
constexpr uint32_t k_rgaName = 52, k_rgaDuration = 64, k_rgaMotionRotation = 68, k_rgaMotionTranslation = 72,
                   k_rgaVersion = 76;
constexpr uint32_t k_rgcName = 4, k_rgcDescriptor = 16, k_rgcKeyCount = 20, k_rgcTimes = 24, k_rgcValues = 28;

// The cache: path to animation, for the whole run.
std::map<std::string, rgAnimation*>& Cache()
{
    // Built on the first call, so a load made while other statics are being initialised still
    // finds a constructed map. Keys are compared as exact text: two spellings of one path make two
    // entries and two blocks.
    static std::map<std::string, rgAnimation*> cache;
    return cache;
}

// Returns the reason a channel record is refused, or null. Ranges the channel claims go into
// regions, and CheckImage tests them for overlap once all tables have been walked.
const char* CheckChannel(const uint8_t* image, uint32_t imageSize, uint32_t at, rgImageRegions* regions)
{
    if (at % 4 != 0 || !rgImage_Inside(at, 32, imageSize))
        return "channel record outside the image";
    regions->Add(at, 32);
    const uint32_t descriptor = rgImage_Word(image, at + k_rgcDescriptor);
    const uint32_t kind = rgDescriptor_Kind(descriptor);
    const uint32_t valueBytes = rgChannel_GetOperations(kind).m_valueBytes;
    if (valueBytes == 0)
        return "channel of a kind images cannot hold";
    int16_t keyCount;
    uint16_t searchStart;
    std::memcpy(&keyCount, image + at + k_rgcKeyCount, 2);
    std::memcpy(&searchStart, image + at + k_rgcKeyCount + 2, 2);
    // The count is a signed 16-bit value, so a negative one is refused before it is used as a
    // size. The stored search start has to equal the one derived from the count.
    if (keyCount < 0 || searchStart != rgChannel_SearchStart(keyCount))
        return "bad key count";
    if (!rgImage_CheckString(image, imageSize, at + k_rgcName, regions))
        return "malformed channel name";
    const uint32_t times = rgImage_Word(image, at + k_rgcTimes), values = rgImage_Word(image, at + k_rgcValues);
    // A channel without keys is accepted when both table words are absent; a stray offset in
    // either one is refused.
    if (keyCount == 0)
        return times == rgImage_None && values == rgImage_None ? nullptr : "tables of a channel without keys";
    if (times == rgImage_None || times % 2 != 0 || !rgImage_Inside(times, uint64_t(keyCount) * 2, imageSize))
        return "key times outside the image";
    if (values == rgImage_None || values % 4 != 0 || !rgImage_Inside(values, uint64_t(keyCount) * valueBytes, imageSize))
        return "key values outside the image";
    // Equal neighbouring times pass and a falling one does not: ticks 0, 5, 5, 9 are accepted, 0,
    // 5, 4 are refused.
    for (int32_t k = 1; k < keyCount; ++k)
    {
        uint16_t a, b;
        std::memcpy(&a, image + times + 2 * (k - 1), 2);
        std::memcpy(&b, image + times + 2 * k, 2);
        if (b < a)
            return "key times out of order";
    }
    // Packed keys are 64-bit words, not floats, so a finite test on them would mean nothing. For
    // the other kinds the loop visits each float: 10 keys of 12 bytes make 30 tests.
    if (kind != rgChannelType_PackedQuaternion)
    {
        for (uint32_t i = 0; i < uint32_t(keyCount) * valueBytes / 4; ++i)
        {
            float v;
            std::memcpy(&v, image + values + 4 * i, 4);
            if (!std::isfinite(v))
                return "key value not a number";
        }
    }
    regions->Add(times, uint32_t(keyCount) * 2);
    regions->Add(values, uint32_t(keyCount) * valueBytes);
    return nullptr;
}
}  // namespace

// Accepts versions 3 and 4. A refusal writes a log line here, so an image refused for its version
// through FixUp logs twice.
bool rgAnimation::IsVersionSupported(uint32_t version)
{
    if (version == 4 || version == 3)
        return true;
    crLog_Info("RGA version %d no longer supported, expects version %d.\n", int32_t(version), int32_t(rgAnimation_Version));
    return false;
}

const char* rgAnimation::CheckImage(const void* data, size_t size)
{
    const uint8_t* image = static_cast<const uint8_t*>(data);
    if (image == nullptr || size < rgAnimation_HeaderSize)
        return "too short for an animation header";
    // Tested before the size is narrowed to 32 bits, since a larger value would lose its upper
    // bits there.
    if (size > 0x7FFFFFF0u)
        return "too large";
    const uint32_t imageSize = uint32_t(size);
    rgImageRegions regions;
    regions.Add(0, rgAnimation_HeaderSize);
    if (!rgImage_CheckString(image, imageSize, k_rgaName, &regions))
        return "malformed animation name";
    float duration;
    std::memcpy(&duration, image + k_rgaDuration, 4);
    if (!std::isfinite(duration) || duration < 0.0f)
        return "bad duration";
    std::unordered_set<uint32_t> channels;
    uint32_t extraCount = 0;
    for (uint32_t t = 0; t < rgTable_Count; ++t)
    {
        const uint32_t table = rgImage_Word(image, 12 * t), count = rgImage_Word(image, 12 * t + 4);
        const uint32_t capacity = rgImage_Word(image, 12 * t + 8);
        // Each channel needs a 32-byte record of its own, so an image of 3200 bytes cannot list
        // more than 100. The bound also keeps count * 4 below from overflowing 32 bits.
        if (count > capacity || count > imageSize / 32)
            return "channel count beyond the image";
        if (t == rgTable_Extra)
            extraCount = count;
        if (table == rgImage_None)
        {
            if (count != 0)
                return "channels without a table";
            continue;
        }
        if (table % 4 != 0 || !rgImage_Inside(table, uint64_t(count) * 4, imageSize))
            return "channel table outside the image";
        regions.Add(table, count * 4);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t at = rgImage_Word(image, table + 4 * i);
            // The set spans all four tables. FixUp rewrites each record in place, so a record
            // listed twice would have its already resolved words taken for offsets the second
            // time.
            if (!channels.insert(at).second)
                return "channel listed twice";
            if (const char* reason = CheckChannel(image, imageSize, at, &regions))
                return reason;
        }
    }
    const int32_t motion[2] = {int32_t(rgImage_Word(image, k_rgaMotionRotation)),
                               int32_t(rgImage_Word(image, k_rgaMotionTranslation))};
    for (int32_t m : motion)
    {
        // -1 stands for no motion channel. With two extra channels the accepted values are -1, 0
        // and 1.
        if (m < -1 || m >= int32_t(extraCount))
            return "motion channel index out of range";
    }
    if (!regions.Disjoint())
        return "records overlap";
    if (!IsVersionSupported(rgImage_Word(image, k_rgaVersion)))
        return "unsupported version";
    return nullptr;
}

// Resolves the image in place and returns the same block seen as an rgAnimation; the caller keeps
// owning it, also on failure. Run it once per block, because the words hold offsets only until the
// first run.
rgAnimation* rgAnimation::FixUp(void* data, size_t size)
{
    if (const char* reason = CheckImage(data, size))
    {
        crLog_Error("Animation image refused: %s.\n", reason);
        return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(data);
    const uint32_t imageSize = uint32_t(size);
    rgImage_ResolveString(image, imageSize, k_rgaName);
    for (uint32_t t = 0; t < rgTable_Count; ++t)
    {
        const uint32_t table = rgImage_Word(image, 12 * t), count = rgImage_Word(image, 12 * t + 4);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The entry still holds an offset here. It has to be read before the last call in this
            // loop body replaces it with a self-relative word.
            const uint32_t at = rgImage_Word(image, table + 4 * i);
            const uint32_t kind = rgDescriptor_Kind(rgImage_Word(image, at + k_rgcDescriptor));
            // The record's first word is overwritten with the kind taken from the descriptor,
            // whatever the image held there; CheckChannel does not look at that word.
            std::memcpy(image + at, &kind, 4);
            rgImage_ResolveString(image, imageSize, at + k_rgcName);
            rgImage_ResolveWord(image, imageSize, at + k_rgcTimes);
            rgImage_ResolveWord(image, imageSize, at + k_rgcValues);
            rgImage_ResolveWord(image, imageSize, table + 4 * i);
        }
        rgImage_ResolveWord(image, imageSize, 12 * t);
    }
    rgAnimation* animation = reinterpret_cast<rgAnimation*>(image);
    // When a channel of that name exists, its index replaces the one stored in the image.
    // Otherwise the stored index, range-checked by CheckImage, stays.
    animation->FindMotionChannels("motion_controller");
    return animation;
}

rgAnimation* rgAnimation::Load(const char* path)
{
    if (path == nullptr)
        return nullptr;
    auto found = Cache().find(path);
    if (found != Cache().end())
    {
        ++found->second->m_refCount;
        return found->second;
    }
    size_t size = 0;
    void* block = rgFile_ReadWhole(path, &size);
    if (block == nullptr)
        return nullptr;
    rgAnimation* animation = FixUp(block, size);
    if (animation == nullptr)
    {
        // FixUp does not take ownership, so a refused block has to be freed here.
        mem_Free(block);
        return nullptr;
    }
    Cache()[path] = animation;
    // Set after FixUp because the field lies inside the image and holds whatever count was written
    // there.
    animation->m_refCount = 1;
    return animation;
}

// Works on animations that are not in the cache too: the search then finds nothing. A clone starts
// at 0, so its first release gives -1 and returns true. The entry is found by pointer because the
// animation does not keep its path.
bool rgAnimation::Release(rgAnimation* animation)
{
    if (animation == nullptr)
        return false;
    if (--animation->m_refCount >= 1)
        return false;
    for (auto i = Cache().begin(); i != Cache().end(); ++i)
    {
        if (i->second == animation)
        {
            Cache().erase(i);
            break;
        }
    }
    return true;
}

bool rgAnimation::ReleaseAndDestroy(rgAnimation* animation)
{
    if (!Release(animation))
        return false;
    // The animation lies at the start of its block, so its address is the one to free.
    mem_Free(animation);
    return true;
}

size_t rgAnimation::GetCacheSize()
{
    return Cache().size();
}

// Takes the first quaternion channel and the first vector channel of that name in the extra table;
// later ones are ignored. An index with no match keeps its former value.
void rgAnimation::FindMotionChannels(const char* name)
{
    const rgChannelTable& extra = m_tables[rgTable_Extra];
    bool rotation = false, translation = false;
    for (uint32_t i = 0; i < extra.m_count; ++i)
    {
        const rgChannel* c = extra.Get(i);
        if (!c->m_name.Equals(name))
            continue;
        if (!rotation && c->GetKind() == rgChannelType_Quaternion)
        {
            m_motionRotation = int32_t(i);
            rotation = true;
        }
        else if (!translation && c->GetKind() == rgChannelType_Vector)
        {
            m_motionTranslation = int32_t(i);
            translation = true;
        }
    }
}

// The first match in table order wins. rgChannelType_None as the kind accepts any kind, which is
// how FindRotationChannel finds a joint's rotation however it is stored.
rgChannel* rgAnimation::FindIn(uint32_t table, int32_t joint, uint32_t kind) const
{
    const rgChannelTable& t = m_tables[table];
    for (uint32_t i = 0; i < t.m_count; ++i)
    {
        rgChannel* c = t.Get(i);
        if (c->GetJoint() == joint && (kind == rgChannelType_None || c->GetKind() == kind))
            return c;
    }
    return nullptr;
}

rgChannel* rgAnimation::FindRotationChannel(int32_t joint) const
{
    return FindIn(rgTable_Rotation, joint, rgChannelType_None);
}
rgChannel* rgAnimation::FindTranslationChannel(int32_t joint, uint32_t kind) const
{
    return FindIn(rgTable_Translation, joint, kind);
}
rgChannel* rgAnimation::FindAuxiliaryChannel(int32_t joint, uint32_t kind) const
{
    return FindIn(rgTable_Auxiliary, joint, kind);
}
rgChannel* rgAnimation::FindExtraChannel(int32_t joint, uint32_t kind) const
{
    return FindIn(rgTable_Extra, joint, kind);
}

rgChannel* rgAnimation::FindExtraChannelByName(const char* name, uint32_t kind) const
{
    const rgChannelTable& t = m_tables[rgTable_Extra];
    for (uint32_t i = 0; i < t.m_count; ++i)
    {
        rgChannel* c = t.Get(i);
        if (c->GetKind() == kind && c->m_name.Equals(name))
            return c;
    }
    return nullptr;
}

// Sets channel joints by name in all four tables, the extra one included. A channel whose name the
// skeleton does not know keeps the joint it had.
void rgAnimation::BindToSkeleton(const rgSkeletonPrototype& prototype)
{
    for (const rgChannelTable& t : m_tables)
    {
        for (uint32_t i = 0; i < t.m_count; ++i)
        {
            rgChannel* c = t.Get(i);
            const int32_t joint = prototype.FindJoint(c->m_name.Text());
            if (joint >= 0)
                c->SetJoint(joint);
        }
    }
}

maQuaternion rgAnimation::GetMotionRotation(float time) const
{
    const rgChannel* c = m_motionRotation >= 0 ? m_tables[rgTable_Extra].Get(uint32_t(m_motionRotation)) : nullptr;
    // The index may come straight from the image, where its range was checked but not the kind of
    // the channel it names. A wrong kind counts as no motion.
    if (c == nullptr || c->GetKind() != rgChannelType_Quaternion)
        return maQuaternion_Identity;
    return rgSample_Quaternion(c->Keys(), time);
}

maVector3D rgAnimation::GetMotionTranslation(float time) const
{
    const rgChannel* c =
        m_motionTranslation >= 0 ? m_tables[rgTable_Extra].Get(uint32_t(m_motionTranslation)) : nullptr;
    if (c == nullptr || c->GetKind() != rgChannelType_Vector)
        return maVector3D(0, 0, 0);
    return rgSample_Vector(c->Keys(), time);
}

maQuaternion rgAnimation::GetMotionRotationDelta(float time, float span) const
{
    const maQuaternion now = GetMotionRotation(time);
    // The start of the span is clamped to 0: at time 0.1 with a span of 0.5 the result covers 0.1
    // seconds. The conjugate stands in for the inverse, which holds for unit quaternions.
    const maQuaternion before = GetMotionRotation(std::fmax(time - span, 0.0f));
    maQuaternion r;
    maQuaternion_Multiply(&r, now, maQuaternion(before.w, -before.x, -before.y, -before.z));
    return r;
}

maVector3D rgAnimation::GetMotionTranslationDelta(float time, float span) const
{
    const maVector3D now = GetMotionTranslation(time);
    const maVector3D before = GetMotionTranslation(std::fmax(time - span, 0.0f));
    return maVector3D(now.x - before.x, now.y - before.y, now.z - before.z);
}

namespace
{
uint32_t OffsetFrom(const void* target, const uint8_t* base)
{
    return target == nullptr ? rgImage_None : uint32_t(static_cast<const uint8_t*>(target) - base);
}

void PutWord(void* word, uint32_t value, bool swap)
{
    if (swap)
        value = __builtin_bswap32(value);
    std::memcpy(word, &value, 4);
}

void SwapWords(void* data, size_t count)
{
    uint32_t* words = static_cast<uint32_t*>(data);
    for (size_t i = 0; i < count; ++i)
        words[i] = __builtin_bswap32(words[i]);
}

void SwapHalves(void* data, size_t count)
{
    uint16_t* halves = static_cast<uint16_t*>(data);
    for (size_t i = 0; i < count; ++i)
        halves[i] = __builtin_bswap16(halves[i]);
}

// The text pointer is self-relative, so its target is worked out, as an argument, before PutWord
// overwrites the word.
void PrepareString(rgStoredString* s, const uint8_t* base, bool swap)
{
    PutWord(&s->m_text, OffsetFrom(s->Text(), base), swap);
    if (swap)
        s->m_flags = __builtin_bswap32(s->m_flags);
}

// The channel's own part (its values), then its head.
void PrepareChannel(rgChannel* c, const uint8_t* base, bool swap)
{
    // Kind, key count and both table pointers are read up front, since the steps below overwrite
    // the fields they come from.
    const uint32_t kind = c->GetKind();
    const int32_t keys = c->m_keyCount;
    uint8_t* values = const_cast<uint8_t*>(c->m_values.Get());
    uint16_t* times = const_cast<uint16_t*>(c->m_times.Get());
    if (swap && values != nullptr)
    {
        if (kind == rgChannelType_PackedQuaternion)
        {
            // A packed key is swapped as one 64-bit word. Swapping it as two 32-bit words would
            // leave its halves in the wrong order.
            uint64_t* words = reinterpret_cast<uint64_t*>(values);
            for (int32_t k = 0; k < keys; ++k)
                words[k] = __builtin_bswap64(words[k]);
        }
        else
            SwapWords(values, size_t(keys) * rgChannel_GetOperations(kind).m_valueBytes / 4);
    }
    PrepareString(&c->m_name, base, swap);
    if (swap)
    {
        c->m_descriptor = __builtin_bswap32(c->m_descriptor);
        c->m_searchStart = __builtin_bswap16(c->m_searchStart);
        if (times != nullptr)
            SwapHalves(times, size_t(keys));
        c->m_keyCount = int16_t(__builtin_bswap16(uint16_t(c->m_keyCount)));
    }
    PutWord(&c->m_times, OffsetFrom(times, base), swap);
    PutWord(&c->m_values, OffsetFrom(values, base), swap);
}
}  // namespace

// Works from the inside out: a channel is converted while its table entry still leads to it, then
// the entry, then the table's own pointer. The table count is swapped after the loop it bounds.
void rgAnimation::PrepareForWrite(bool swap)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(this);
    PrepareString(&m_name, base, swap);
    for (rgChannelTable& t : m_tables)
    {
        crRelPtr<rgChannel>* entries = t.m_entries.Get();
        for (uint32_t i = 0; i < t.m_count; ++i)
        {
            PrepareChannel(entries[i].Get(), base, swap);
            PutWord(&entries[i], OffsetFrom(entries[i].Get(), base), swap);
        }
        PutWord(&t.m_entries, OffsetFrom(entries, base), swap);
        if (swap)
        {
            t.m_count = __builtin_bswap32(t.m_count);
            t.m_capacity = __builtin_bswap32(t.m_capacity);
        }
    }
    if (swap)
    {
        m_version = __builtin_bswap32(m_version);
        m_spare = __builtin_bswap32(m_spare);
        SwapWords(&m_duration, 1);
        m_motionRotation = int32_t(__builtin_bswap32(uint32_t(m_motionRotation)));
        m_motionTranslation = int32_t(__builtin_bswap32(uint32_t(m_motionTranslation)));
    }
}
