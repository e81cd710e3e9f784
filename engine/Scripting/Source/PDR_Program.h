#pragma once
// pdrProgram: a unit of byte code (owned by whoever holds the code; the
// machine only reads it) with its breakpoints and its constant table.
// Offsets (jump targets, breakpoints, function entries) count from the first
// code byte. The constant table belongs to the program, so it persists
// between runs; a new program's table holds 64 empty entries.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"

class pdrVirtualMachine;

// The 0 that ends a text of the code within the size bytes, null when there is none. Texts of
// the code are mostly short names: a byte loop looks first, the library's search after it.
inline const uint8_t* pdrProgram_FindTextEnd(const uint8_t* bytes, size_t size)
{
    const size_t head = size < 16 ? size : 16;
    for (size_t i = 0; i < head; ++i)
        if (bytes[i] == 0)
            return bytes + i;
    return size > head ? static_cast<const uint8_t*>(std::memchr(bytes + head, 0, size - head)) : nullptr;
}

class pdrProgram
{
public:
    static constexpr uint32_t kInitialConstants = 64;
    static constexpr uint32_t kMaxConstants = 0x10000;

    pdrProgram(const uint8_t* code, uint32_t size);
    ~pdrProgram();
    pdrProgram(const pdrProgram&) = delete;
    pdrProgram& operator=(const pdrProgram&) = delete;

    const uint8_t* GetCode() const { return m_code; }
    uint32_t GetSize() const { return m_size; }
    // The handle by which Constant values name this program's table.
    uint32_t GetHandle() const { return m_handle; }

    // Makes CheckBreakpoint the machine's step callback, with this program.
    void Attach(pdrVirtualMachine& machine);
    static void CheckBreakpoint(pdrVirtualMachine& machine, void* program);
    bool HasBreakpoint(uint32_t offset) const;
    bool HasBreakpoints() const { return !m_breakpoints.empty(); }
    // Removes the breakpoint when present, else adds it.
    void ToggleBreakpoint(uint32_t offset);

    // The constant at the index; null for an empty entry or an index outside the table.
    const char* FindConstant(uint32_t index) const { return index < m_constants.size() ? m_constants[index] : nullptr; }
    uint32_t GetConstantCount() const { return uint32_t(m_constants.size()); }
    // Appends a constant (the text must outlive its use); its index, or -1 when the table is full.
    int32_t AddConstant(const char* text);
    void ClearConstants()
    {
        m_constants.clear();
        ++m_constantsRevision;
    }
    // Moves on whenever the constant table changes.
    uint64_t GetConstantsRevision() const { return m_constantsRevision; }
    // A number no other program of this process has had.
    uint64_t GetIdentity() const { return m_identity; }

    // A stretch of the code that fills the constant table from texts of the code alone, as the
    // language found it when it last ran: from start (the offset after the clear) to end, needing
    // depth stack slots. While the table has the revision that run left, running the stretch
    // again would leave the table as it is.
    struct ConstantsFill
    {
        int64_t start = -1;
        int64_t end = -1;
        uint32_t depth = 0;
        // The revision the run left; counts only once the run left exactly these texts.
        bool done = false;
        uint64_t revision = 0;
        std::vector<const char*, memPoolSTLAllocator<const char*>> texts;
    };
    ConstantsFill& GetConstantsFill() { return m_constantsFill; }

private:
    const uint8_t* m_code;
    uint32_t m_size;
    uint32_t m_handle;
    uint64_t m_identity;
    uint64_t m_constantsRevision = 0;
    std::vector<uint32_t, memPoolSTLAllocator<uint32_t>> m_breakpoints;
    std::vector<const char*, memPoolSTLAllocator<const char*>> m_constants;
    ConstantsFill m_constantsFill;
};
