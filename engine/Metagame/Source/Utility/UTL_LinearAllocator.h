#pragma once
// A bump allocator over one buffer, filled front to back and emptied all at once.
// It doubles as a write-once, read-once command buffer: writers allocate and fill
// blocks (several threads may allocate at once), then one reader reads the bytes
// back in order. Objects placed in it are never freed one by one.

#include <atomic>
#include <cstddef>
#include <cstdint>

class fwReferencedObject;

class utlLinearAllocator
{
public:
    static constexpr uint32_t kMaxReferences = 16;

    utlLinearAllocator() = default;
    ~utlLinearAllocator() { ResetAndFree(); }

    utlLinearAllocator(const utlLinearAllocator&) = delete;
    utlLinearAllocator& operator=(const utlLinearAllocator&) = delete;

    // A 16-byte-aligned buffer from the current pool; Reset before the first use.
    void Init(uint32_t capacity);

    // The next size bytes, or null when they do not fit. After a failure every
    // allocation fails until the next reset, so what was written stays a prefix of
    // what was asked for. Safe from several threads at once.
    void* Allocate(uint32_t size);

    // Releases the recorded references (in recording order) and empties the buffer.
    void Reset();
    // The same, then frees the buffer.
    void ResetAndFree();

    // Keeps an object alive until the next reset (16 at most; further ones are refused).
    void AddReference(fwReferencedObject* object);
    void CopyReferences(const utlLinearAllocator& other);
    uint32_t GetReferenceCount() const { return m_referenceCount; }

    // Reading back: at most the unread bytes.
    uint32_t Read(void* destination, uint32_t size);
    uint32_t Peek(void* destination, uint32_t size) const;
    void Skip(uint32_t size);

    uint32_t GetUnread() const { return uint32_t(WritePosition() - m_read); }
    uint32_t GetUsed() const { return uint32_t(WritePosition() - m_buffer); }
    uint32_t GetCapacity() const { return m_capacity; }
    const uint8_t* GetReadPosition() const { return m_read; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    const uint8_t* GetEnd() const { return m_buffer + m_capacity; }
    bool HasOverflowed() const { return m_overflowed.load(std::memory_order_acquire); }

private:
    uint8_t* WritePosition() const { return m_write.load(std::memory_order_acquire); }

    uint32_t m_capacity = 0;
    uint8_t* m_buffer = nullptr;
    uint8_t* m_read = nullptr;
    std::atomic<uint8_t*> m_write{nullptr};
    std::atomic<bool> m_overflowed{false};
    uint32_t m_referenceCount = 0;
    fwReferencedObject* m_references[kMaxReferences] = {};
};

// Objects placed in the buffer: new gives null when the buffer is full; delete does nothing.
inline void* operator new(size_t size, utlLinearAllocator& allocator) noexcept
{
    return size <= UINT32_MAX ? allocator.Allocate(uint32_t(size)) : nullptr;
}
inline void operator delete(void*, utlLinearAllocator&) noexcept {}
