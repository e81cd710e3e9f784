/*
 * Packs a graph of live objects into one relocatable image and makes such an image usable again
 * after loading. SerialisePointer records each object's memory as a context and runs a callback
 * that registers members and nested pointers; when the outermost call ends, Build lays the
 * contexts out, replaces pointers by image offsets and appends a compressed table of where those
 * pointers sit. GetImage hands out a copy, byte-swapped if the target needs it. Resolve reads the
 * header and walks the same table to convert the offsets in place.
 */
#include "InPlaceData/CR_InPlaceData.h"

#include "Memory/MEM_PoolTable.h"
#include "String/CR_Endian.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>

namespace
{
// Marks m_lastFound as empty, since 0 is a valid context index.
const size_t k_noContext = size_t(-1);

// Rounds up to a multiple of alignment, which must not be 0. With alignment 16, 33 becomes 48 and
// 32 stays 32.
uint32_t InPlaceDataRoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

// ---------------------------------------------------------------------------
// Header

void crInPlaceDataHeader::Initialise(crInPlaceDataHeader* header, uint32_t alignment, uint32_t rootOffset,
                                     uint32_t tableOffset, uint32_t tableSize)
{
    header->m_magic = crInPlaceData_Magic;
    header->m_version = crInPlaceData_Version;
    header->m_alignment = alignment;
    header->m_rootOffset = rootOffset;
    header->m_tableOffset = tableOffset;
    header->m_tableSize = tableSize;
}

// Compares in native byte order, so a header stored in the opposite order does not match.
bool crInPlaceDataHeader::IsCompatible(const crInPlaceDataHeader* header)
{
    return header->m_magic == crInPlaceData_Magic && header->m_version == crInPlaceData_Version;
}

// Swaps all six header words unless the target is little-endian and the magic already reads
// correctly. For a big-endian target it swaps on every call, so a second call would undo the
// first.
void crInPlaceDataHeader::SwapForTarget(crInPlaceDataHeader* header, int32_t targetOrder)
{
    if (targetOrder == crInPlaceData_LittleEndian && header->m_magic == crInPlaceData_Magic)
        return;
    crEndian_SwapArray(4, header, 6);
}

// ---------------------------------------------------------------------------
// Pointer-offset table

void InPlaceDataPointerOffsetsCompressedIterator::Begin(const uint8_t* table, uint32_t size)
{
    // Starting one word before offset 0 gives even a pointer at offset 0 a step of 1, which leaves
    // the step value 0 free as the escape mark.
    m_offset = -4;
    m_failed = false;
    m_done = size == 0;
    if (m_done)
        return;
    m_width = table[0];
    m_cursor = table + 1;
    m_end = table + size;
    // Loads the first entry at once, so callers test IsDone before they use GetOffset. A table
    // that holds only its width byte ends here without failing.
    Increment();
}

// Decodes one step, counted in 4-byte words, and adds it to the offset. A nonzero byte is the step
// itself; a zero byte announces a full step of m_width bytes, highest byte first. With width 2,
// the bytes 0, 1, 44 give 1 * 256 + 44 = 300 words, so the offset grows by 1200.
void InPlaceDataPointerOffsetsCompressedIterator::Increment()
{
    if (m_done)
        return;
    if (m_cursor >= m_end)
    {
        m_done = true;
        return;
    }
    uint32_t delta = *m_cursor++;
    if (delta == 0)
    {
        // Width 1 is valid for a table without escapes: every step then fits in a single byte, so
        // an escape under that width is an error, as is a width above 4.
        if (m_width < 2 || m_width > 4)
        {
            crLog_Error("Invalid full offset of %d found in in-place data header\n", m_width);
            m_failed = m_done = true;
            return;
        }
        // Checked before the loop below, which reads m_width bytes with no test of its own.
        if (size_t(m_end - m_cursor) < m_width)
        {
            crLog_Error("In-place data pointer table ends inside an entry\n");
            m_failed = m_done = true;
            return;
        }
        for (uint8_t i = 0; i < m_width; ++i)
            delta = (delta << 8) | *m_cursor++;
    }
    // Computed in 64 bits because four times a 32-bit step can exceed 32 bits. A step of 0,
    // possible only through an escape, would repeat the last offset, so it is refused and the
    // offsets stay strictly ascending.
    const int64_t next = int64_t(m_offset) + 4 * int64_t(delta);
    if (delta == 0 || next > INT32_MAX)
    {
        crLog_Error("In-place data pointer table holds an invalid step of %u words\n", delta);
        m_failed = m_done = true;
        return;
    }
    m_offset = int32_t(next);
}

// Writes the table that the iterator above reads: a width byte, then one step per pointer. The
// offsets must be distinct, ascending multiples of 4, because each gap is divided by 4 and a
// remainder would be lost. Offsets 24, 28 and 1228 give steps 7, 1 and 300, stored as the bytes 2,
// 7, 1, 0, 1, 44.
void crInPlaceDataBuilder::EncodePointerOffsets(const std::vector<uint32_t>& offsets, std::vector<uint8_t>* table)
{
    table->clear();
    if (offsets.empty())
        return;  // no pointers: no table (table size 0)
    std::vector<uint32_t> deltas;
    deltas.reserve(offsets.size());
    // Must match the start value in the iterator's Begin.
    int64_t previous = -4;
    uint32_t largest = 0;
    for (uint32_t offset : offsets)
    {
        const uint32_t d = uint32_t((int64_t(offset) - previous) / 4);
        deltas.push_back(d);
        largest = std::max(largest, d);
        previous = offset;
    }
    // One width serves all escaped steps, so the largest step decides it: 255 needs 1 byte, 256
    // needs 2 and 65536 needs 3.
    const uint8_t width = largest <= 255 ? 1 : largest < 0x10000u ? 2 : largest < 0x1000000u ? 3 : 4;
    table->push_back(width);
    for (uint32_t d : deltas)
    {
        if (d <= 255)
        {
            table->push_back(uint8_t(d));
            continue;
        }
        table->push_back(0);
        // Highest byte first whatever the target's byte order, so the table needs no endian swap.
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            table->push_back(uint8_t(d >> shift));
    }
}

// ---------------------------------------------------------------------------
// Builder

crInPlaceDataBuilder::crInPlaceDataBuilder() : m_alignment(4), m_lastFound(k_noContext) {}

crInPlaceDataBuilder::~crInPlaceDataBuilder() = default;

// Finds the context whose memory holds address, which may point anywhere inside the object; the
// end address is excluded. The last hit is tried first, since neighbouring lookups often fall in
// the same object. It is kept as an index because m_contexts can move when it grows, and for the
// same reason the returned pointer must not be held across an insertion.
crInPlaceDataContext* crInPlaceDataBuilder::FindContext(const void* address)
{
    const uint8_t* a = static_cast<const uint8_t*>(address);
    if (m_lastFound != k_noContext)
    {
        crInPlaceDataContext& c = m_contexts[m_lastFound];
        if (c.m_start <= a && a < c.m_end)
            return &c;
    }
    for (size_t i = 0; i < m_contexts.size(); ++i)
    {
        if (m_contexts[i].m_start <= a && a < m_contexts[i].m_end)
        {
            m_lastFound = i;
            return &m_contexts[i];
        }
    }
    return nullptr;
}

// Records count elements at target as one context, links member to it and lets function register
// the contents. Calls nest through function, and m_contextStack holds the chain of objects being
// visited. Memory that is already recorded gets no second context, but its function runs again.
void crInPlaceDataBuilder::SerialisePointer(void* member, const void* target, uint32_t count, uint32_t elementSize,
                                            crInPlaceDataElementFunction function, void* user)
{
    // An empty array leaves no trace: no context, no pointer entry and, at the outermost level, no
    // Build.
    if (count == 0)
        return;
    if (target != nullptr)
    {
        const size_t depth = m_contextStack.size();
        const uint8_t* start = static_cast<const uint8_t*>(target);
        const size_t bytes = size_t(count) * elementSize;
        size_t index;
        if (crInPlaceDataContext* found = FindContext(target))
        {
            index = size_t(found - m_contexts.data());
            if (size_t(found->m_end - found->m_start) != bytes)
                crLog_Error("A context has already been recorded for this pointer, but the size of the pointed to "
                            "object doesn't match!");
        }
        else
        {
            // A new context has alignment 4 until SetAlignment is called for it, and counts as the
            // root only when no other object is being visited.
            m_contexts.push_back({start, start + bytes, 0, 4, uint8_t(depth == 0 ? 1 : 0)});
            index = m_contexts.size() - 1;
        }
        // Must come before the push: member lies in the parent object, which is still on top of
        // the stack here. The outermost call has no parent and resets the image alignment instead.
        if (depth > 0)
            AddPointerMember(member, target);
        else
            m_alignment = 4;
        m_contextStack.push_back(index);
        if (function != nullptr)
            function(*this, const_cast<void*>(target), count, elementSize, user);
        m_contextStack.pop_back();
    }
    // Only the outermost call finds the stack empty again, so Build runs once the whole graph is
    // recorded.
    if (m_contextStack.empty())
        Build();
}

namespace
{
// The current context when address lies in it; logs the matching error otherwise.
crInPlaceDataContext* CurrentContextFor(std::vector<crInPlaceDataContext>& contexts, const std::vector<size_t>& stack,
                                        const void* address, const char* noContext, const char* outside)
{
    if (stack.empty())
    {
        crLog_Error("%s", noContext);
        return nullptr;
    }
    // The top of the stack is the object whose function is running; a member of an outer object is
    // rejected, even though that object is recorded.
    crInPlaceDataContext& c = contexts[stack.back()];
    const uint8_t* a = static_cast<const uint8_t*>(address);
    if (a < c.m_start || a >= c.m_end)
    {
        crLog_Error("%s", outside);
        return nullptr;
    }
    return &c;
}
}  // namespace

void crInPlaceDataBuilder::AddMember16(const void* address)
{
    if (CurrentContextFor(m_contexts, m_contextStack, address, "Member can't be added without a context (object memory)!",
                          "Member address is outside current context (object memory)!"))
        m_members16.insert(static_cast<const uint8_t*>(address));
}

void crInPlaceDataBuilder::AddMember32(const void* address)
{
    if (CurrentContextFor(m_contexts, m_contextStack, address, "Member can't be added without a context (object memory)!",
                          "Member address is outside current context (object memory)! This may occur if an enum is "
                          "not serialised with crInPlaceDataEnum or crInPlaceDataEnumAs."))
        m_members32.insert(static_cast<const uint8_t*>(address));
}

// Each word is checked on its own, so words outside the object are logged while the others are
// still registered.
void crInPlaceDataBuilder::AddMembers32(const void* address, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        AddMember32(static_cast<const uint8_t*>(address) + 4 * i);
}

// Checks only where the pointer is stored. The target is looked up in Build, so it may be recorded
// after this call.
void crInPlaceDataBuilder::AddPointerMember(const void* address, const void* target)
{
    if (CurrentContextFor(m_contexts, m_contextStack, address,
                          "Member pointer can't be added without a context (object memory)!",
                          "Member pointer address (not its value) is outside current context (object memory)!"))
        m_pointerMembers.emplace(static_cast<const uint8_t*>(address), static_cast<const uint8_t*>(target));
}

// Meant to be called while an object is being visited. The image keeps the largest alignment
// requested, while the current object takes the latest one, with 4 as the minimum.
void crInPlaceDataBuilder::SetAlignment(uint32_t alignment)
{
    m_alignment = std::max(m_alignment, alignment);
    if (!m_contextStack.empty())
        m_contexts[m_contextStack.back()].m_alignment = alignment > 3 ? alignment : 4;
}

// Lays out and writes the image from scratch in four steps: choose the order, copy the objects,
// rewrite the pointers, then fill in the header and append the table. The steps cannot be
// exchanged, as each uses offsets that the one before has fixed.
void crInPlaceDataBuilder::Build()
{
    m_image.clear();
    m_offsetTable.clear();
    if (m_contexts.empty())
        return;

    // Higher alignment first, then larger size, then lower address.
    std::vector<size_t> sorted(m_contexts.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [this](size_t x, size_t y) {
        const crInPlaceDataContext& a = m_contexts[x];
        const crInPlaceDataContext& b = m_contexts[y];
        if (a.m_alignment != b.m_alignment)
            return a.m_alignment > b.m_alignment;
        const size_t sa = size_t(a.m_end - a.m_start), sb = size_t(b.m_end - b.m_start);
        if (sa != sb)
            return sa > sb;
        return a.m_start < b.m_start;
    });

    // Layout order: a gap in front of an aligned context takes the first later
    // context that fits in it.
    std::vector<size_t> order;
    order.reserve(sorted.size());
    uint32_t at = crInPlaceData_HeaderSize;
    while (!sorted.empty())
    {
        const crInPlaceDataContext& first = m_contexts[sorted.front()];
        // Where the next context in sorted order would start; the bytes from at to d would be
        // padding.
        const uint32_t d = InPlaceDataRoundUp(at, first.m_alignment);
        size_t chosen = 0;
        // Looks for a filler. With at 40 and an alignment of 16, d is 48; a later context of 8
        // bytes with alignment 4 starts at 40 and ends exactly at 48, so it goes first and no
        // padding is needed.
        if (d - at > 3)
        {
            for (size_t k = 1; k < sorted.size(); ++k)
            {
                const crInPlaceDataContext& g = m_contexts[sorted[k]];
                const uint32_t b = InPlaceDataRoundUp(at, g.m_alignment);
                if (b <= d && d - b >= uint32_t(g.m_end - g.m_start))
                {
                    chosen = k;
                    break;
                }
            }
        }
        const crInPlaceDataContext& c = m_contexts[sorted[chosen]];
        // Follows the position the copy loop below will reach; rounding the end to 4 lets the next
        // gap search start on a word boundary.
        at = InPlaceDataRoundUp(InPlaceDataRoundUp(at, c.m_alignment) + uint32_t(c.m_end - c.m_start), 4);
        order.push_back(sorted[chosen]);
        sorted.erase(sorted.begin() + ptrdiff_t(chosen));
    }

    // Only reserves the header's space; the real header is copied over it at the end, when the
    // offsets and the table size are known.
    m_image.assign(crInPlaceData_HeaderSize, 0xED);
    uint32_t rootOffset = 0;
    for (size_t index : order)
    {
        crInPlaceDataContext& c = m_contexts[index];
        while (m_image.size() % c.m_alignment != 0)
            m_image.push_back(0xAD);
        // Links source memory to its place in the image; the pointer pass and SwapImage both
        // depend on it.
        c.m_imageOffset = uint32_t(m_image.size());
        m_image.insert(m_image.end(), c.m_start, c.m_end);
        if (c.m_root)
            rootOffset = c.m_imageOffset;
    }

    std::vector<uint32_t> written;
    written.reserve(m_pointerMembers.size());
    // Runs after all objects are copied, because a pointer may refer to an object placed later in
    // the image. A pointer whose slot or target lies in no context is logged and left out of the
    // table, and the image is still built.
    for (const auto& [slot, target] : m_pointerMembers)
    {
        crInPlaceDataContext* c = FindContext(slot);
        if (c == nullptr)
        {
            crLog_Error("Address of pointer does not fall within registered objects!\n");
            continue;
        }
        const uint32_t slotOffset = c->m_imageOffset + uint32_t(slot - c->m_start);
        crInPlaceDataContext* t = FindContext(target);
        if (t == nullptr)
        {
            crLog_Error("Pointer's addressed memory does not fall within registered objects!\n");
            continue;
        }
        // The distance into the target object is kept, so pointers to its middle work: a target 8
        // bytes into an object placed at 64 is stored as 72.
        const uint32_t value = t->m_imageOffset + uint32_t(target - t->m_start);
        std::memcpy(&m_image[slotOffset], &value, 4);
        written.push_back(slotOffset);
    }
    // The layout order differs from the order of the source addresses, so the slots must be sorted
    // before they can be encoded as ascending steps.
    std::sort(written.begin(), written.end());
    EncodePointerOffsets(written, &m_offsetTable);

    crInPlaceDataHeader header;
    // The image size at this point is the end of the object area and so becomes the table offset;
    // the table must therefore be appended after this.
    crInPlaceDataHeader::Initialise(&header, m_alignment, rootOffset, uint32_t(m_image.size()),
                                    uint32_t(m_offsetTable.size()));
    std::memcpy(m_image.data(), &header, sizeof(header));
    m_image.insert(m_image.end(), m_offsetTable.begin(), m_offsetTable.end());
}

// Swaps the registered members in block, a copy of the image. Members are known by their source
// addresses, so each is mapped through its context: one that lies 12 bytes into an object placed
// at 64 is swapped at block + 76. Data that was never registered, such as plain bytes, stays as it
// is. An address must not be registered as both 16-bit and 32-bit, or it would be swapped twice.
void crInPlaceDataBuilder::SwapImage(uint8_t* block, int32_t targetOrder)
{
    struct SwapSet
    {
        const std::set<const uint8_t*>* members;
        size_t bytes;
        const char* error;
    };
    // Only the slot addresses matter here; putting them in a set lets the loop below treat
    // pointers like the other 32-bit members.
    std::set<const uint8_t*> pointers;
    for (const auto& entry : m_pointerMembers)
        pointers.insert(entry.first);
    const SwapSet sets[] = {
        {&m_members16, 2, "Couldn't perform 16-bit endian swap - data not in context!\n"},
        {&m_members32, 4, "Couldn't perform 32-bit endian swap - data not in context!\n"},
        {&pointers, 4, "Couldn't perform 32-bit endian swap - pointer not in context!\n"},
    };
    bool stop = false;
    for (const SwapSet& s : sets)
    {
        for (const uint8_t* member : *s.members)
        {
            const crInPlaceDataContext* c = FindContext(member);
            if (c == nullptr)
            {
                crLog_Error("%s", s.error);
                stop = true;
                break;
            }
            crEndian_SwapArray(s.bytes, block + c->m_imageOffset + (member - c->m_start), 1);
        }
        if (stop)
            break;
    }
    crInPlaceDataHeader::SwapForTarget(reinterpret_cast<crInPlaceDataHeader*>(block), targetOrder);
}

// Returns a new block on the image's own alignment, which the builder does not keep, so the caller
// owns it. The result is null, with size 0, when nothing has been built or memory runs out.
// Swapping works on the copy, so m_image stays unchanged and can be fetched again for another
// target.
uint8_t* crInPlaceDataBuilder::GetImage(int32_t targetOrder, uint32_t* size)
{
    if (size != nullptr)
        *size = 0;
    if (m_image.empty())
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(m_image.size(), m_alignment));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, m_image.data(), m_image.size());
    if (targetOrder != crInPlaceData_LittleEndian)
        SwapImage(block, targetOrder);
    if (size != nullptr)
        *size = uint32_t(m_image.size());
    return block;
}

// ---------------------------------------------------------------------------
// Loading

void* crInPlaceDataBuilder::Resolve(void* image, size_t size)
{
    // Works in place and returns the root object inside image, or null when the image is rejected.
    // The block must stay allocated as long as the objects are used.
    uint8_t* bytes = static_cast<uint8_t*>(image);
    if (bytes == nullptr || size < crInPlaceData_HeaderSize)
    {
        crLog_Warning("crInPlaceDataBuilder::Resolve couldn't resolve the in-place data as the header was incompatible.");
        return nullptr;
    }
    crInPlaceDataHeader header;
    // Copied out because the block's alignment has not been checked yet, and reading the fields
    // directly could be a misaligned access.
    std::memcpy(&header, bytes, sizeof(header));
    if (!crInPlaceDataHeader::IsCompatible(&header))
    {
        crLog_Warning("crInPlaceDataBuilder::Resolve couldn't resolve the in-place data as the header was incompatible.");
        return nullptr;
    }
    const uint32_t alignment = header.m_alignment;
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16, so
    // 24 is refused.
    if (alignment < 4 || (alignment & (alignment - 1)) != 0)
    {
        crLog_Error("crInPlaceDataBuilder::Resolve: invalid alignment %u in the header", alignment);
        return nullptr;
    }
    if (reinterpret_cast<uintptr_t>(bytes) % alignment != 0)
        crLog_Fatal("crInPlaceDataBuilder::Resolve couldn't resolve the in-place data as the loaded data was not '%d' "
                    "byte aligned.",
                    int(alignment));
    // Added in 64 bits, so that two large 32-bit values cannot wrap round to a small sum and pass
    // the test.
    const uint64_t tableEnd = uint64_t(header.m_tableOffset) + header.m_tableSize;
    if (header.m_tableOffset < crInPlaceData_HeaderSize || tableEnd > size || header.m_rootOffset > header.m_tableOffset)
    {
        crLog_Error("crInPlaceDataBuilder::Resolve: header offsets lie outside the %zu-byte image", size);
        return nullptr;
    }

    // Every listed word must lie in the object area and point inside it;
    // the first bad entry undoes the words already changed.
    const uint8_t* table = bytes + header.m_tableOffset;
    InPlaceDataPointerOffsetsCompressedIterator it;
    it.Begin(table, header.m_tableSize);
    // Counts the words converted so far. The break below skips the increment, so a word that was
    // refused is not included.
    uint32_t resolved = 0;
    bool ok = true;
    for (; !it.IsDone(); it.Increment(), ++resolved)
    {
        const int32_t offset = it.GetOffset();
        // Words inside the header are refused too, and the table offset is passed as the limit of
        // the object area.
        if (offset < int32_t(crInPlaceData_HeaderSize) ||
            !crRelPtr_ResolveWord(bytes, uint32_t(offset), header.m_tableOffset))
        {
            crLog_Error("crInPlaceDataBuilder::Resolve: pointer word at offset %d lies outside the image or points "
                        "outside it",
                        offset);
            ok = false;
            break;
        }
    }
    // HasFailed covers a damaged table, where the loop ends through IsDone with ok still true.
    if (!ok || it.HasFailed())
    {
        // The iterator only moves forward, so the undo reads the table again from its start. If
        // the fourth entry is bad, resolved is 3 and just the first three words are turned back.
        InPlaceDataPointerOffsetsCompressedIterator undo;
        undo.Begin(table, header.m_tableSize);
        for (uint32_t i = 0; i < resolved && !undo.IsDone(); ++i, undo.Increment())
            crRelPtr_UnresolveWord(bytes, uint32_t(undo.GetOffset()));
        return nullptr;
    }
    return bytes + header.m_rootOffset;
}

int32_t crEndiannessFromPlatform(int32_t platform)
{
    switch (platform)
    {
    case 1:
    case 2:
        return crInPlaceData_LittleEndian;
    case 3:
    case 4:
        return crInPlaceData_BigEndian;
    default:
        // Platform numbers outside 1 to 4 end up here; the 0 is returned only if crLog_Fatal comes
        // back.
        crLog_Fatal("crEndiannessFromPlatform has not implemented the endianness for the specified platform");
        return 0;
    }
}
