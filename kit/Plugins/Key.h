#pragma once
// A key: a reference-counted byte string used as a cipher or MAC key, a derived password key or
// a ticket session key. Its bytes live in kit memory and are wiped whenever they are given up.
// The text form (ToString) of a password key is a password equivalent: it never goes to a log.

#include <cstdint>

#include "kit/Core/Text/String.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class Key : public RefCountedObject
{
public:
    Key() = default;
    Key(const Key& other);
    Key(const uint8_t* bytes, uint32_t length);
    // Two lower-case hexadecimal digits a byte, the high nibble first; an odd last digit is
    // ignored. Any character other than '0'-'9' and 'a'-'f' gives an empty key.
    explicit Key(const String& text);
    // Bytes from the system's random source; empty when the source fails.
    explicit Key(uint32_t length);
    ~Key() override;
    Key& operator=(const Key& other);

    uint32_t GetLength() const { return m_length; }
    // Null when empty.
    const uint8_t* GetContent() const { return m_length > 0 ? m_bytes : nullptr; }
    // n bytes long (new bytes are 0); the first byte, for filling in place (null for 0 bytes or a
    // failed allocation, which leaves the key empty).
    uint8_t* Resize(uint32_t length);
    // Two lower-case hexadecimal digits a byte; the empty string for an empty key.
    String ToString() const;
    // Wipes and empties.
    void Clear();

    bool operator==(const Key& other) const;
    bool operator!=(const Key& other) const { return !(*this == other); }

private:
    void Assign(const uint8_t* bytes, uint32_t length);

    uint8_t* m_bytes = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
};

// A plug-in's key with the lengths it accepts.
class BoundedKey
{
public:
    BoundedKey(uint32_t minimumLength, uint32_t maximumLength) : m_minimum(minimumLength), m_maximum(maximumLength) {}

    // False, the current key kept, for a key whose length is outside the bounds.
    bool Set(const Key& key);
    bool IsWithinBounds() const { return Accepts(m_key.GetLength()); }
    bool Accepts(uint32_t length) const { return length >= m_minimum && length <= m_maximum; }
    const Key& Get() const { return m_key; }
    uint32_t GetMinimumLength() const { return m_minimum; }
    uint32_t GetMaximumLength() const { return m_maximum; }

private:
    Key m_key;
    uint32_t m_minimum;
    uint32_t m_maximum;
};
}  // namespace Ostrel
