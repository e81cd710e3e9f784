// Byte-order helpers: element-wise byte swaps and the pointer <-> offset
// conversions used when records are written into or read from data images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reverses the bytes of one 16/32/64-bit value.
inline uint16_t crEndian_Swap16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t crEndian_Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t crEndian_Swap64(uint64_t v) { return __builtin_bswap64(v); }

// Reverses the 4 bytes at data in place (no alignment needed).
inline void crEndian_Swap4(void* data)
{
    uint32_t v;
    std::memcpy(&v, data, 4);
    v = __builtin_bswap32(v);
    std::memcpy(data, &v, 4);
}

// Reverses the bytes of each of count elements of elementSize bytes, in place.
// Any element size works; sizes 1 and 0 leave the data as it is.
inline void crEndian_SwapArray(size_t elementSize, void* data, size_t count)
{
    unsigned char* p = static_cast<unsigned char*>(data);
    switch (elementSize)
    {
    case 0:
    case 1:
        return;
    case 2:
        for (size_t i = 0; i < count; ++i, p += 2)
        {
            uint16_t v;
            std::memcpy(&v, p, 2);
            v = __builtin_bswap16(v);
            std::memcpy(p, &v, 2);
        }
        return;
    case 4:
        for (size_t i = 0; i < count; ++i, p += 4)
        {
            uint32_t v;
            std::memcpy(&v, p, 4);
            v = __builtin_bswap32(v);
            std::memcpy(p, &v, 4);
        }
        return;
    case 8:
        for (size_t i = 0; i < count; ++i, p += 8)
        {
            uint64_t v;
            std::memcpy(&v, p, 8);
            v = __builtin_bswap64(v);
            std::memcpy(p, &v, 8);
        }
        return;
    default:
        for (size_t i = 0; i < count; ++i, p += elementSize)
        {
            for (size_t a = 0, b = elementSize - 1; a < b; ++a, --b)
            {
                const unsigned char t = p[a];
                p[a] = p[b];
                p[b] = t;
            }
        }
        return;
    }
}

// Pointer slots of records that go into data images hold, in their offset
// form, a signed 32-bit offset from the image base in the slot's first four
// bytes (the rest of a 64-bit slot is zero); a null pointer is stored as -1.
//
// crEndian_PointerToOffset turns the pointer in slot into that offset,
// reversing the offset's bytes when swap is set (-1 stays -1). An offset that
// does not fit in 32 bits is fatal.
void crEndian_PointerToOffset(void* slot, const void* base, bool swap);

// Turns the offset in slot back into a pointer: -1 gives null, any other value
// base + offset.
void crEndian_OffsetToPointer(void* slot, const void* base);

// Reads the 32-bit offset stored in a pointer slot (offset form).
inline int32_t crEndian_ReadSlotOffset(const void* slot)
{
    int32_t offset;
    std::memcpy(&offset, slot, 4);
    return offset;
}
