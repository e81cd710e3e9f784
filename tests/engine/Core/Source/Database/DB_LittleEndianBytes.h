#pragma once
// Bytes built field by field as the database's file and message formats lay them out
// (little-endian words, texts as a 32-bit count and the characters), independent of our writers.

#include <cstdint>
#include <string>

template <class Derived>
class tdbLittleEndianBytes
{
public:
    Derived& Byte(uint8_t value)
    {
        m_bytes.push_back(char(value));
        return Self();
    }
    Derived& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(char(uint8_t(value >> (8 * i))));
        return Self();
    }
    Derived& Text(const std::string& text)
    {
        Word(uint32_t(text.size()));
        m_bytes += text;
        return Self();
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    std::string m_bytes;
};
