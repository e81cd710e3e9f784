#include "kit/Core/DateTime.h"

#include <cstdio>

#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
const DateTime DateTime::Null;

DateTime::DateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second)
{
    if (year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return;  // the null date
    SetFields(year, month, day, hour, minute, second);
    if (year < 1900)
        m_value = (m_value | (uint64_t(1) << 40)) & ~(uint64_t(1) << 41);
}

void DateTime::SetFields(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                         uint32_t second)
{
    const uint64_t flags = m_value & (uint64_t(3) << 40);
    m_value = flags | (uint64_t(year & 0x3FFF) << 26) | (uint64_t(month & 0xF) << 22) | (uint64_t(day & 0x1F) << 17) |
              (uint64_t(hour & 0x1F) << 12) | (uint64_t(minute & 0x3F) << 6) | uint64_t(second & 0x3F);
}

void DateTime::Now()
{
    const Posix::LocalTime now = Posix::GetLocalTime();
    SetFields(uint32_t(now.year), uint32_t(now.month), uint32_t(now.day), uint32_t(now.hour), uint32_t(now.minute),
              uint32_t(now.second));
}

StringStream& operator<<(StringStream& stream, const DateTime& date)
{
    char text[24];
    snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", date.GetYear(), date.GetMonth(), date.GetDay(),
             date.GetHour(), date.GetMinute(), date.GetSecond());
    return stream << text;
}
}  // namespace Ostrel
