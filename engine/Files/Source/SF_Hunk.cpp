#include "SF_Hunk.h"

#include "Memory/MEM_PoolTable.h"
#include "SF_FileFunctionTable.h"
#include "String/CR_Endian.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace
{
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}
}  // namespace

uint32_t sfHunk_DefaultLoadCallback(uintptr_t, int32_t) { return 0; }

// ---------------------------------------------------------------------------
// Writer

sfHunk::sfHunk() : m_largestAlignment(4), m_byteOrderMode(0) {}
sfHunk::~sfHunk() = default;

void sfHunk::PushAlignment(uint32_t alignment)
{
    m_alignments.push_back(alignment);
    m_largestAlignment = std::max(m_largestAlignment, alignment);
}

void sfHunk::PopAlignment()
{
    if (!m_alignments.empty())
        m_alignments.pop_back();
}

uint32_t sfHunk::GetAlignment() const { return m_alignments.empty() ? 4 : m_alignments.back(); }

const void* sfHunk::RegisterBlock(const void* address, uint32_t size)
{
    const uint8_t* start = static_cast<const uint8_t*>(address);
    const uint32_t rounded = RoundUp(size, 4);
    const uint32_t alignment = GetAlignment();
    for (const Block& b : m_blocks)
    {
        if (b.m_start == start && b.m_size == rounded && b.m_alignment == alignment)
            return nullptr;
    }
    const uintptr_t s = uintptr_t(start);
    for (Block& b : m_blocks)
    {
        const uintptr_t bs = uintptr_t(b.m_start);
        if (s >= bs && s + rounded <= bs + b.m_size)
        {
            b.m_alignment = std::max(b.m_alignment, alignment);
            return b.m_start;
        }
    }
    m_blocks.push_back({start, rounded, alignment, size});
    return start;
}

void sfHunk::RegisterPointer(const void* location, const void* target, const void* key)
{
    if (target == nullptr)
    {
        crLog_Info("sfHunk::RegisterPointer() - trying to register a null pointer. Pointer not registered.\n");
        return;
    }
    m_pointers.push_back({static_cast<const uint8_t*>(location), static_cast<const uint8_t*>(target),
                          static_cast<const uint8_t*>(key)});
}

void sfHunk::RegisterEndianSwap(uint32_t elementSize, const void* address, uint32_t count, const void* key)
{
    m_swaps.push_back({elementSize, static_cast<const uint8_t*>(address), count, static_cast<const uint8_t*>(key)});
}

void sfHunk::AddExtraData(const void* location, const void* data, const void* key, uint32_t length, uint32_t type)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_extras.push_back({static_cast<const uint8_t*>(location), std::vector<uint8_t>(bytes, bytes + length),
                        static_cast<const uint8_t*>(key), type});
}

std::vector<uint32_t> sfHunk::BlockOffsets(uint32_t* imageSize) const
{
    std::vector<uint32_t> offsets;
    offsets.reserve(m_blocks.size());
    uint32_t at = 0;
    for (const Block& b : m_blocks)
    {
        at = offsets.empty() ? 0 : RoundUp(at, b.m_alignment);
        offsets.push_back(at);
        at += b.m_size;
    }
    *imageSize = at;
    return offsets;
}

uint32_t sfHunk::GetImageSize() const
{
    uint32_t size;
    BlockOffsets(&size);
    return size;
}

bool sfHunk::BuildImage(std::vector<uint8_t>* image, std::vector<uint32_t>* fixups)
{
    uint32_t imageSize;
    const std::vector<uint32_t> offsets = BlockOffsets(&imageSize);
    image->assign(imageSize, 0);
    for (size_t i = 0; i < m_blocks.size(); ++i)
    {
        const Block& b = m_blocks[i];
        uint8_t* place = image->data() + offsets[i];
        if (b.m_bytes > 0 && b.m_start != nullptr)
            std::memcpy(place, b.m_start, b.m_bytes);
        if (m_byteOrderMode != 1)
            continue;
        for (const Swap& s : m_swaps)
        {
            if (s.m_key != b.m_start || s.m_elementSize <= 1)
                continue;
            const size_t at = size_t(s.m_address - s.m_key);
            const size_t bytes = size_t(s.m_elementSize) * s.m_count;
            if (s.m_address < s.m_key || at + bytes > b.m_size)
            {
                crLog_Error("sfHunk: byte-swap region lies outside its block");
                continue;
            }
            crEndian_SwapArray(s.m_elementSize, place + at, s.m_count);
            m_swappedRanges.push_back({place + at, bytes});
        }
    }

    fixups->clear();
    std::unordered_set<uint32_t> listed;
    for (const Pointer& p : m_pointers)
    {
        for (size_t i = 0; i < m_blocks.size(); ++i)
        {
            if (m_blocks[i].m_start != p.m_key)
                continue;
            const int64_t index = ((int64_t(p.m_location - p.m_key)) >> 2) + offsets[i] / 4;
            if (index < 0)
            {
                crLog_Fatal("Invalid offset %d. Address written was not in frame", int(index));
                return false;
            }
            if (uint64_t(index) * 4 + 4 > imageSize)
            {
                crLog_Error("sfHunk: pointer word at word %lld lies past the image", static_cast<long long>(index));
                continue;
            }
            uint32_t target = imageSize;
            for (size_t k = 0; k < m_blocks.size(); ++k)
            {
                const Block& b = m_blocks[k];
                if (b.m_start == p.m_target)
                {
                    target = offsets[k];
                    break;
                }
                if (b.m_start < p.m_target && b.m_start + b.m_size > p.m_target)
                {
                    target = offsets[k] + uint32_t(p.m_target - b.m_start);
                    break;
                }
            }
            if (listed.insert(uint32_t(index)).second)
                fixups->push_back(uint32_t(index));
            if (m_byteOrderMode == 1)
                target = crEndian_Swap32(target);
            std::memcpy(image->data() + size_t(index) * 4, &target, 4);
        }
    }
    return true;
}

void sfHunk::Forget()
{
    m_blocks.clear();
    m_pointers.clear();
    m_extras.clear();
}

namespace
{
sfHunkFile MakeHeader(uint32_t contentVersion, uint32_t alignment, uint32_t imageSize, uint32_t fixupCount,
                      bool swap, std::vector<uint32_t>* fixups)
{
    sfHunkFile header = {sfHunk_Magic, sfHunk_FormatVersion, contentVersion, alignment, imageSize,
                         fixupCount * 4, 0, 0};
    if (swap)
    {
        crEndian_SwapArray(4, &header, 8);
        crEndian_SwapArray(4, fixups->data(), fixups->size());
    }
    return header;
}
}  // namespace

bool sfHunk::Save(const char* path, uint32_t contentVersion)
{
    std::vector<uint8_t> image;
    std::vector<uint32_t> fixups;
    if (!BuildImage(&image, &fixups))
        return false;
    sfFile* file = sfFile_Open(path, "wb");
    if (file == nullptr)
        return false;
    const sfHunkFile header = MakeHeader(contentVersion, m_largestAlignment, uint32_t(image.size()),
                                         uint32_t(fixups.size()), m_byteOrderMode == 1, &fixups);
    bool ok = sfFile_Write(&header, sizeof(header), 1, file) == 1;
    if (!image.empty())
        ok = sfFile_Write(image.data(), image.size(), 1, file) == 1 && ok;
    if (!fixups.empty())
        ok = sfFile_Write(fixups.data(), fixups.size() * 4, 1, file) == 1 && ok;
    sfFile_Close(file);
    if (!ok)
        crLog_Error("sfHunk::Save: could not write \"%s\"", path);
    Forget();
    return ok;
}

uint8_t* sfHunk::SaveToMemory(uint32_t* size, uint32_t contentVersion)
{
    *size = 0;
    std::vector<uint8_t> image;
    std::vector<uint32_t> fixups;
    if (!BuildImage(&image, &fixups))
        return nullptr;
    const sfHunkFile header = MakeHeader(contentVersion, m_largestAlignment, uint32_t(image.size()),
                                         uint32_t(fixups.size()), m_byteOrderMode == 1, &fixups);
    const size_t total = sizeof(header) + image.size() + fixups.size() * 4;
    uint8_t* out = static_cast<uint8_t*>(mem_Allocate(total));
    if (out != nullptr)
    {
        std::memcpy(out, &header, sizeof(header));
        if (!image.empty())
            std::memcpy(out + sizeof(header), image.data(), image.size());
        if (!fixups.empty())
            std::memcpy(out + sizeof(header) + image.size(), fixups.data(), fixups.size() * 4);
        *size = uint32_t(total);
    }
    Forget();
    return out;
}

bool sfHunk::CheckEndianSwaps()
{
    if (m_swappedRanges.size() < 2)
        return true;
    std::vector<Range> ranges = m_swappedRanges;
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.m_address < b.m_address; });
    bool ok = true;
    for (size_t i = 0; i + 1 < ranges.size(); ++i)
    {
        const Range& a = ranges[i];
        const Range& b = ranges[i + 1];
        if (a.m_length == 0 || b.m_length == 0 || a.m_address + a.m_length <= b.m_address)
            continue;
        crLog_Info("* sfHunk warning ********************************************");
        crLog_Info("Multiple endian swaps detected : %p-%p and %p-%p\n", static_cast<const void*>(a.m_address),
                   static_cast<const void*>(a.m_address + a.m_length - 1), static_cast<const void*>(b.m_address),
                   static_cast<const void*>(b.m_address + b.m_length - 1));
        crLog_Info("*************************************************************");
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Loaders

namespace
{
// Where a loader takes the pieces of a hunk from.
class HunkSource
{
public:
    virtual ~HunkSource() = default;
    virtual bool Read(void* to, size_t bytes) = 0;
    // Bytes left to read.
    virtual size_t Remaining() = 0;
    // The next bytes where they lie (in-place loading), or null.
    virtual uint8_t* Borrow(size_t) { return nullptr; }
};

class FileSource : public HunkSource
{
public:
    explicit FileSource(sfFile* file) : m_file(file) {}
    bool Read(void* to, size_t bytes) override { return bytes == 0 || sfFile_Read(to, bytes, 1, m_file) == 1; }
    size_t Remaining() override
    {
        const int32_t size = sfFile_Size(m_file), at = sfFile_Tell(m_file);
        return size > at && at >= 0 ? size_t(size - at) : 0;
    }

private:
    sfFile* m_file;
};

class MemorySource : public HunkSource
{
public:
    MemorySource(uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Read(void* to, size_t bytes) override
    {
        if (m_size - m_at < bytes)
            return false;
        if (bytes > 0)
            std::memcpy(to, m_data + m_at, bytes);
        m_at += bytes;
        return true;
    }
    size_t Remaining() override { return m_size - m_at; }
    uint8_t* Borrow(size_t bytes) override
    {
        if (m_size - m_at < bytes)
            return nullptr;
        uint8_t* p = m_data + m_at;
        m_at += bytes;
        return p;
    }

private:
    uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Resolves every listed word or none: a bad entry undoes those before it. A word may point
// anywhere a 32-bit distance reaches, itself included; each word is listed once.
bool ApplyFixups(uint8_t* image, uint32_t imageSize, const uint32_t* entries, uint32_t count)
{
    std::vector<uint32_t> sorted(entries, entries + count);
    std::sort(sorted.begin(), sorted.end());
    const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    if (twice != sorted.end())
    {
        crLog_Error("[ sfHunk ]: fix-up word %u is listed twice", *twice);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t slot = uint64_t(entries[i]) * 4;
        if (slot > imageSize || !crRelPtr_ResolveWord(image, uint32_t(slot), imageSize, UINT32_MAX))
        {
            crLog_Error("[ sfHunk ]: fix-up %u (word %u) lies outside the %u-byte image or points beyond a 32-bit "
                        "distance",
                        i, entries[i], imageSize);
            while (i-- > 0)
                crRelPtr_UnresolveWord(image, entries[i] * 4);
            return false;
        }
    }
    return true;
}

// Checks every extra-data record, then stores the callback's answers.
bool ApplyExtraData(uint8_t* image, uint32_t imageSize, uint8_t* records, uint32_t size, uint32_t count,
                    sfHunkLoadCallback callback)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        uint32_t at = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t header[3];
            if (size - at < 12)
            {
                crLog_Error("[ sfHunk ]: extra-data record %u runs past the extra data", i);
                return false;
            }
            std::memcpy(header, records + at, 12);
            const uint32_t recordSize = header[0], word = header[1];
            if (recordSize < 12 || recordSize > size - at || uint64_t(word) * 4 + 4 > imageSize)
            {
                crLog_Error("[ sfHunk ]: extra-data record %u is malformed", i);
                return false;
            }
            if (pass == 1)
            {
                const uint32_t value = callback(reinterpret_cast<uintptr_t>(records + at + 12), int32_t(header[2]));
                std::memcpy(image + size_t(word) * 4, &value, 4);
            }
            at += recordSize;
        }
    }
    return true;
}

uint8_t* LoadHunk(HunkSource& source, const char* name, bool inPlace, sfHunkLoadCallback callback)
{
    sfHunkFile header;
    if (!source.Read(&header, sizeof(header)))
    {
        crLog_Error("[ sfHunk ]: %s is too short for a hunk header", name);
        return nullptr;
    }
    if (header.m_magic != sfHunk_Magic || header.m_formatVersion != sfHunk_FormatVersion)
    {
        crLog_Error("[ sfHunk ]: %s is not a hunk of format %u", name, sfHunk_FormatVersion);
        return nullptr;
    }
    const uint32_t alignment = header.m_alignment;
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > 65536)
    {
        crLog_Error("[ sfHunk ]: %s has an invalid alignment of %u", name, alignment);
        return nullptr;
    }
    if (callback == nullptr)
        callback = sfHunk_DefaultLoadCallback;
    // Nothing is allocated for an image the source cannot hold.
    if (uint64_t(header.m_imageSize) + header.m_fixupSize > source.Remaining())
    {
        crLog_Error("[ sfHunk ]: %s is shorter than its header says", name);
        return nullptr;
    }
    callback(header.m_contentVersion, -1);

    uint8_t* image;
    if (inPlace)
    {
        image = source.Borrow(header.m_imageSize);
        if (image == nullptr)
        {
            crLog_Error("[ sfHunk ]: %s ends inside its image", name);
            return nullptr;
        }
        if (reinterpret_cast<uintptr_t>(image) % alignment != 0)
        {
            crLog_Error("[ sfHunk ]: image of %s is not %u-byte aligned", name, alignment);
            return nullptr;
        }
    }
    else
    {
        image = static_cast<uint8_t*>(mem_AllocateAligned(header.m_imageSize > 0 ? header.m_imageSize : 4, alignment));
        if (image == nullptr)
        {
            crLog_Error("[ sfHunk ]: could not allocate %u bytes for %s", header.m_imageSize, name);
            return nullptr;
        }
        if (!source.Read(image, header.m_imageSize))
        {
            crLog_Error("[ sfHunk ]: %s ends inside its image", name);
            mem_Free(image);
            return nullptr;
        }
    }
    auto fail = [&]() -> uint8_t* {
        if (!inPlace)
            mem_Free(image);
        return nullptr;
    };

    if (header.m_fixupSize > sfHunk_ScratchSize)
    {
        fail();
        if (std::strcmp(name, "MEMORY READ") == 0)
            crLog_Fatal("[ sfHunk ]: Fixup size of MEMORY READ too large");
        else
            crLog_Fatal("[ sfHunk ]: Fixup size of %s too large", name);
        return nullptr;
    }
    const bool readExtra = callback != sfHunk_DefaultLoadCallback;
    if (readExtra && header.m_extraSize > sfHunk_ScratchSize)
    {
        fail();
        if (std::strcmp(name, "MEMORY READ") == 0)
            crLog_Fatal("[ sfHunk ]: Extra data size of [MEMORY DATA] too large");
        else
            crLog_Fatal("[ sfHunk ]: Extra data size of %s too large", name);
        return nullptr;
    }
    const uint32_t scratchSize = std::max(header.m_fixupSize, readExtra ? header.m_extraSize : 0u);
    uint8_t* scratch = static_cast<uint8_t*>(mem_Allocate(scratchSize > 0 ? scratchSize : 4));
    if (scratch == nullptr)
        return fail();
    bool ok = source.Read(scratch, header.m_fixupSize);
    if (!ok)
        crLog_Error("[ sfHunk ]: %s ends inside its fix-up table", name);
    // The words are checked before any is changed, so a failed in-place load keeps its buffer.
    const uint32_t count = header.m_fixupSize / 4;
    std::vector<uint32_t> entries(count);
    if (ok && count > 0)
        std::memcpy(entries.data(), scratch, size_t(count) * 4);
    if (ok)
        ok = ApplyFixups(image, header.m_imageSize, entries.data(), count);
    if (ok && readExtra && header.m_extraCount > 0)
    {
        ok = source.Read(scratch, header.m_extraSize);
        if (!ok)
            crLog_Error("[ sfHunk ]: %s ends inside its extra data", name);
        else
            ok = ApplyExtraData(image, header.m_imageSize, scratch, header.m_extraSize, header.m_extraCount, callback);
        // Extra words are written after the fix-ups; a failure here undoes those, so a failed
        // in-place load keeps its buffer.
        if (!ok)
        {
            for (uint32_t i = count; i-- > 0;)
                crRelPtr_UnresolveWord(image, entries[i] * 4);
        }
    }
    mem_Free(scratch);
    return ok ? image : fail();
}
}  // namespace

uint8_t* sfHunk::LoadFromFile(const char* path, sfHunkLoadCallback callback)
{
    sfFile* file = sfFile_Open(path, "rb");
    if (file == nullptr)
        return nullptr;
    FileSource source(file);
    uint8_t* image = LoadHunk(source, path, false, callback);
    sfFile_Close(file);
    return image;
}

uint8_t* sfHunk::LoadCopy(const void* buffer, size_t size, sfHunkLoadCallback callback)
{
    if (buffer == nullptr)
        return nullptr;
    MemorySource source(static_cast<uint8_t*>(const_cast<void*>(buffer)), size);
    return LoadHunk(source, "MEMORY READ", false, callback);
}

uint8_t* sfHunk::LoadInPlace(void* buffer, size_t size, sfHunkLoadCallback callback)
{
    if (buffer == nullptr)
        return nullptr;
    MemorySource source(static_cast<uint8_t*>(buffer), size);
    return LoadHunk(source, "MEMORY READ", true, callback);
}

uint8_t* sfHunk_LoadFile(const char* path, sfHunkLoadCallback callback) { return sfHunk::LoadFromFile(path, callback); }

void sfHunk_Free(void* image) { mem_Free(image); }

// ---------------------------------------------------------------------------
// Swap layouts

void sfHunkSwapLayout::AddField(uint32_t elementSize, uint32_t count, bool swap)
{
    if (elementSize == 1)
    {
        m_fields.push_back({1, count, false});
        return;
    }
    if (!m_fields.empty() && m_fields.back().m_elementSize == elementSize && m_fields.back().m_swap == swap)
    {
        m_fields.back().m_count += count;
        return;
    }
    m_fields.push_back({elementSize, count, swap});
}

uint32_t sfHunkSwapLayout::GetElementSize() const
{
    uint32_t size = 0;
    for (const Field& f : m_fields)
        size += f.m_elementSize * f.m_count;
    return size;
}

void sfHunkSwapLayout::RegisterArray(const sfHunkBlockRef& ref, const void* data, uint32_t recordCount) const
{
    const uint8_t* at = static_cast<const uint8_t*>(data);
    for (uint32_t r = 0; r < recordCount; ++r)
    {
        for (const Field& f : m_fields)
        {
            if (f.m_swap)
                ref.m_hunk->RegisterEndianSwap(f.m_elementSize, at, f.m_count, ref.m_key);
            at += size_t(f.m_elementSize) * f.m_count;
        }
    }
}
