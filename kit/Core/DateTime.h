#pragma once
// A packed local date and time: second (bits 0-5), minute (6-11), hour (12-16), day (17-21),
// month (22-25), year (26-39); bit 40 marks an invalid date, bit 41 a second flag. The null
// value 0 stands for no date.

#include <cstdint>

namespace Ostrel
{
class StringStream;

class DateTime
{
public:
    DateTime() = default;
    explicit DateTime(uint64_t value) : m_value(value) {}
    DateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second);

    static const DateTime Null;
    // Sets the six fields from the local date and time; the flag bits stay.
    void Now();

    uint32_t GetYear() const { return uint32_t(m_value >> 26) & 0x3FFF; }
    uint32_t GetMonth() const { return uint32_t(m_value >> 22) & 0xF; }
    uint32_t GetDay() const { return uint32_t(m_value >> 17) & 0x1F; }
    uint32_t GetHour() const { return uint32_t(m_value >> 12) & 0x1F; }
    uint32_t GetMinute() const { return uint32_t(m_value >> 6) & 0x3F; }
    uint32_t GetSecond() const { return uint32_t(m_value) & 0x3F; }
    bool IsValid() const { return (m_value & (uint64_t(3) << 40)) == 0; }
    uint64_t GetValue() const { return m_value; }

    bool operator==(const DateTime& other) const { return m_value == other.m_value; }
    bool operator<(const DateTime& other) const { return m_value < other.m_value; }
    bool operator<=(const DateTime& other) const { return m_value <= other.m_value; }
    bool operator>(const DateTime& other) const { return m_value > other.m_value; }
    bool operator>=(const DateTime& other) const { return m_value >= other.m_value; }

private:
    void SetFields(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second);

    uint64_t m_value = 0;
};

// "YYYY-MM-DD hh:mm:ss".
StringStream& operator<<(StringStream& stream, const DateTime& date);
}  // namespace Ostrel
