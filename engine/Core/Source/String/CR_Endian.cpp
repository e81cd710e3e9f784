#include "String/CR_Endian.h"

#include "Tracing/CR_Log.h"

void crEndian_PointerToOffset(void* slot, const void* base, bool swap)
{
    const void* pointer;
    std::memcpy(&pointer, slot, sizeof(pointer));
    int32_t offset = -1;
    if (pointer)
    {
        const ptrdiff_t difference = static_cast<const char*>(pointer) - static_cast<const char*>(base);
        if (difference < INT32_MIN || difference > INT32_MAX || difference == -1)
        {
            crLog_Fatal("crEndian_PointerToOffset - pointer %p is too far from base %p for a 32-bit offset.",
                        pointer, base);
            return;
        }
        offset = static_cast<int32_t>(difference);
    }
    uint32_t stored = static_cast<uint32_t>(offset);
    if (swap && offset != -1)
        stored = crEndian_Swap32(stored);
    unsigned char bytes[sizeof(void*)] = {};
    std::memcpy(bytes, &stored, 4);
    std::memcpy(slot, bytes, sizeof(bytes));
}

void crEndian_OffsetToPointer(void* slot, const void* base)
{
    const int32_t offset = crEndian_ReadSlotOffset(slot);
    const void* pointer = nullptr;
    if (offset != -1)
        pointer = static_cast<const char*>(base) + offset;
    std::memcpy(slot, &pointer, sizeof(pointer));
}
