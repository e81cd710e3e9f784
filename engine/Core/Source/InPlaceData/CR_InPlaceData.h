// In-place data images: a tree of plain records laid out behind a 24-byte
// header, with a compressed table of the positions of its pointer words.
// Loading checks the header and resolves the listed words in place (see
// docs/design.md: pointer words become self-relative crRelPtr offsets).
#pragma once

#include "InPlaceData/CR_RelPtr.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

constexpr uint32_t crInPlaceData_Magic = 0x31445049u;  // "IPD1"
constexpr uint32_t crInPlaceData_Version = 1;
constexpr uint32_t crInPlaceData_HeaderSize = 24;

// Target byte orders of crInPlaceDataBuilder::GetImage.
enum
{
    crInPlaceData_LittleEndian = 1,
    crInPlaceData_BigEndian = 2,
};

// The byte order of the images built for a target platform: little-endian for platforms 1 and 2,
// big-endian for 3 and 4; 0 with a fatal message otherwise.
int32_t crEndiannessFromPlatform(int32_t platform);

struct crInPlaceDataHeader
{
    uint32_t m_magic;
    uint32_t m_version;
    uint32_t m_alignment;
    uint32_t m_rootOffset;
    uint32_t m_tableOffset;
    uint32_t m_tableSize;

    static void Initialise(crInPlaceDataHeader* header, uint32_t alignment, uint32_t rootOffset, uint32_t tableOffset,
                           uint32_t tableSize);
    static bool IsCompatible(const crInPlaceDataHeader* header);
    static void SwapForTarget(crInPlaceDataHeader* header, int32_t targetOrder);
};
static_assert(sizeof(crInPlaceDataHeader) == crInPlaceData_HeaderSize, "header is six 32-bit words");

struct crInPlaceDataContext
{
    const uint8_t* m_start;
    const uint8_t* m_end;
    uint32_t m_imageOffset;
    uint32_t m_alignment;
    uint8_t m_root;
};

// Walks the pointer offsets of a compressed table. Stops (IsDone) at the end
// of the table; a malformed entry stops it with HasFailed set.
class InPlaceDataPointerOffsetsCompressedIterator
{
public:
    void Begin(const uint8_t* table, uint32_t size);
    void Increment();
    bool IsDone() const { return m_done; }
    bool HasFailed() const { return m_failed; }
    int32_t GetOffset() const { return m_offset; }

private:
    const uint8_t* m_cursor = nullptr;
    const uint8_t* m_end = nullptr;
    int32_t m_offset = -4;
    uint8_t m_width = 0;
    bool m_done = true;
    bool m_failed = false;
};

class crInPlaceDataBuilder;
// Describes count elements of elementSize bytes at elements (registers their
// members and serialises their pointers).
typedef void (*crInPlaceDataElementFunction)(crInPlaceDataBuilder& builder, void* elements, uint32_t count,
                                             uint32_t elementSize, void* user);

class crInPlaceDataBuilder
{
public:
    crInPlaceDataBuilder();
    ~crInPlaceDataBuilder();
    crInPlaceDataBuilder(const crInPlaceDataBuilder&) = delete;
    crInPlaceDataBuilder& operator=(const crInPlaceDataBuilder&) = delete;

    // Describes the array of count elements at target that the pointer word
    // member refers to (member is null for the root). The outermost call builds
    // the image when it returns.
    void SerialisePointer(void* member, const void* target, uint32_t count, uint32_t elementSize,
                          crInPlaceDataElementFunction function, void* user);

    // Typed form: function(builder, element) is called for each element.
    template <typename T, typename F>
    void SerialiseArray(crRelPtr<T>* member, T* target, uint32_t count, F&& function)
    {
        struct Call
        {
            static void Run(crInPlaceDataBuilder& b, void* elements, uint32_t n, uint32_t, void* user)
            {
                for (uint32_t i = 0; i < n; ++i)
                    (*static_cast<F*>(user))(b, static_cast<T*>(elements)[i]);
            }
        };
        SerialisePointer(member, target, count, sizeof(T), &Call::Run, &function);
    }
    template <typename T, typename F>
    void SerialiseRoot(T* root, F&& function)
    {
        SerialiseArray<T>(nullptr, root, 1, static_cast<F&&>(function));
    }

    void AddMember16(const void* address);
    void AddMember32(const void* address);
    // Registers count consecutive 32-bit words from address.
    void AddMembers32(const void* address, uint32_t count);
    // Registers the pointer word at address, which refers to target.
    void AddPointerMember(const void* address, const void* target);
    void SetAlignment(uint32_t alignment);
    crInPlaceDataContext* FindContext(const void* address);

    // A new block (mem_AllocateAligned at the image alignment; free with mem_Free)
    // holding the image in the target byte order; null when no image was built.
    uint8_t* GetImage(int32_t targetOrder, uint32_t* size);
    // Reverses the bytes of every registered member and of the header in an image
    // block of this builder (GetImage's layout): a little-endian image becomes the
    // other order and a big-endian one comes back to this machine's order.
    void SwapImage(uint8_t* block, int32_t targetOrder);
    uint32_t GetImageSize() const { return uint32_t(m_image.size()); }
    uint32_t GetAlignment() const { return m_alignment; }
    const std::vector<uint8_t>& GetOffsetTable() const { return m_offsetTable; }

    // Checks the header and resolves the pointer words of a loaded image of
    // size bytes in place; answers the root object or null. A misaligned image
    // is fatal. A malformed table or a word outside the image leaves the image
    // unchanged and answers null.
    static void* Resolve(void* image, size_t size);

    // Encodes ascending, distinct, 4-aligned offsets into a pointer-offset table.
    static void EncodePointerOffsets(const std::vector<uint32_t>& offsets, std::vector<uint8_t>* table);

private:
    void Build();

    std::vector<crInPlaceDataContext> m_contexts;
    std::vector<size_t> m_contextStack;
    std::map<const uint8_t*, const uint8_t*> m_pointerMembers;
    std::set<const uint8_t*> m_members16;
    std::set<const uint8_t*> m_members32;
    uint32_t m_alignment;
    size_t m_lastFound;
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_offsetTable;
};
