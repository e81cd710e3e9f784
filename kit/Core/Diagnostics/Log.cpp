/*
 * Turns a printf-style message into one line and hands it to a device. PrintV checks the device,
 * format and filter, has the format build the prefix, then formats prefix and message together,
 * moving to larger heap buffers while the line does not fit. Prefix values such as the connection
 * id come from process-wide provider functions held in atomics, so they can be replaced while
 * other threads log. A log owns its device, format and filter and deletes them in its destructor.
 */
#include "kit/Core/Diagnostics/Log.h"

#include <cstring>

#include "kit/Core/DateTime.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
namespace
{
std::atomic<LogValueProvider> s_connectionIdProvider{nullptr};
std::atomic<LogValueProvider> s_principalIdProvider{nullptr};
std::atomic<LogValueProvider> s_externalTimeProvider{nullptr};
std::atomic<LogValueProvider> s_sValueProvider{nullptr};
std::atomic<LogValueProvider> s_coValueProvider{nullptr};

constexpr uint32_t kLogStackLine = 4096;

// Appends to a prefix, keeping its length within size - 2.
void PrefixAppend(char* buffer, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Needs a terminated buffer, since it appends at strlen. One byte beyond the terminator stays
// spare: with 4096 bytes the prefix stops at 4094 characters. Text that does not fit is cut
// without notice.
void PrefixAppend(char* buffer, uint32_t size, const char* format, ...)
{
    const size_t used = strlen(buffer);
    if (size < 2 || used >= size - 2)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer + used, size - 1 - used, format, args);
    va_end(args);
}

void PrefixProviderItem(char* buffer, uint32_t size, const char* known, const char* unknown,
                        const std::atomic<LogValueProvider>& provider)
{
    // Loaded once into a local, so a provider reset to null by another thread cannot slip in
    // between the test and the call.
    const LogValueProvider source = provider.load();
    const uint32_t value = source != nullptr ? source() : 0;
    if (value == 0)
        PrefixAppend(buffer, size, "%s", unknown);
    else
        PrefixAppend(buffer, size, known, value);
}

// Formats prefix and message into the buffer; false when the message was cut.
bool LogFormatLine(char* buffer, uint32_t size, const char* prefix, const char* format, va_list args)
{
    const size_t prefixLength = strlen(prefix);
    const size_t take = prefixLength < size - 1 ? prefixLength : size - 1;
    memcpy(buffer, prefix, take);
    buffer[take] = 0;
    va_list copy;
    // PrintV may format the same arguments again with a larger buffer, so the caller's list must
    // stay unused.
    va_copy(copy, args);
    const int written = vsnprintf(buffer + take, size - take, format, copy);
    va_end(copy);
    // vsnprintf returns the length the full text needs. A 10-character prefix in 4096 bytes leaves
    // 4086, so a message of 4085 characters is whole and one of 4086 is cut.
    return written >= 0 && size_t(written) < size - take;
}
}  // namespace

void SetConnectionIdProvider(LogValueProvider provider)
{
    s_connectionIdProvider.store(provider);
}

void SetPrincipalIdProvider(LogValueProvider provider)
{
    s_principalIdProvider.store(provider);
}

void SetExternalTimeProvider(LogValueProvider provider)
{
    s_externalTimeProvider.store(provider);
}

void SetSValueProvider(LogValueProvider provider)
{
    s_sValueProvider.store(provider);
}

void SetCoValueProvider(LogValueProvider provider)
{
    s_coValueProvider.store(provider);
}

void LogDeviceConsole::Output(const String& line)
{
    FILE* stream = m_stream != nullptr ? m_stream : stdout;
    fprintf(stream, "%s\n", line.IsNull() ? "" : line.CStr());
    // Flushing after each line keeps it from waiting in the stream's buffer if the process ends
    // abruptly.
    fflush(stream);
}

void LogDeviceDebugOutput::Output(const String& line)
{
    Posix::WriteDebugOutput(line.IsNull() ? "" : line.CStr());
    Posix::WriteDebugOutput("\n");
}

OutputFormat::OutputFormat() : m_creation(uint32_t(Time::GetTime().GetValue())) {}

void OutputFormat::BuildPrefix(char* buffer, uint32_t size, const char* levelItem)
{
    if (size < 3)
    {
        if (size > 0)
            buffer[0] = 0;
        return;
    }
    buffer[0] = 0;
    PrefixAppend(buffer, size, "(");
    if (levelItem != nullptr && levelItem[0] != 0)
        PrefixAppend(buffer, size, "%s|", levelItem);
    if (m_label != nullptr)
        PrefixAppend(buffer, size, "%s|", m_label);
    if (m_process)
        PrefixAppend(buffer, size, "P:%x|", 0u);
    if (m_threadId)
        PrefixAppend(buffer, size, "%x,", Posix::CurrentThreadId());
    // Each line takes its own number, whatever the threads that share the format.
    uint32_t sequence = m_sequence.load();
    // A failed exchange reloads the sequence. If another thread has set it to 0 meanwhile, the
    // loop ends and numbering stays off, where a plain atomic increment would turn it on again.
    while (sequence > 0 && !m_sequence.compare_exchange_weak(sequence, sequence + 1))
    {
    }
    if (sequence > 0)
        PrefixAppend(buffer, size, "#:%d|", int(sequence));
    if (m_date)
    {
        DateTime now;
        now.Now();
        PrefixAppend(buffer, size, "Da:%4d-%02d-%02d %02d:%02d:%02d|", int(now.GetYear()), int(now.GetMonth()),
                     int(now.GetDay()), int(now.GetHour()), int(now.GetMinute()), int(now.GetSecond()));
    }
    // Unsigned 32-bit subtraction stays right when the clock's low word wraps: a creation value of
    // 0xFFFFFF00 and a current one of 0x10 give 272.
    if (m_elapsedTime)
        PrefixAppend(buffer, size, "Ti:%d|", int(uint32_t(Time::GetTime().GetValue()) - m_creation));
    if (m_externalTime)
    {
        if (LogValueProvider provider = s_externalTimeProvider.load())
            PrefixAppend(buffer, size, "Ti:%d|", int(provider()));
    }
    if (m_sValue)
        PrefixProviderItem(buffer, size, "S:%x|", "S:unknown|", s_sValueProvider);
    if (m_connectionId)
        PrefixProviderItem(buffer, size, "CID:%d|", "CID:unknown|", s_connectionIdProvider);
    if (m_principalId)
        PrefixProviderItem(buffer, size, "PID:%d|", "PID:unknown|", s_principalIdProvider);
    if (m_coValue)
        PrefixProviderItem(buffer, size, "Co:%d|", "Co:unknown|", s_coValueProvider);
    // A length of 1 means that just the opening bracket was written, so the prefix becomes empty.
    // Otherwise the closing bracket takes the last separator's place: "(Warning|" becomes
    // "(Warning) ".
    const size_t length = strlen(buffer);
    if (length <= 1)
        buffer[0] = 0;
    else
    {
        buffer[length - 1] = 0;
        PrefixAppend(buffer, size, ") ");
    }
    // Just the printed spaces are capped; m_indentation keeps the full depth, so matching Unindent
    // calls still balance.
    const uint32_t spaces = m_indentation < 25 ? m_indentation : 25;
    for (uint32_t i = 0; i < spaces; ++i)
        PrefixAppend(buffer, size, " ");
}

Log::Log() = default;

Log::~Log()
{
    delete m_device;
    delete m_format;
    delete m_filter;
}

const char* Log::GetLevelItem(int32_t) const
{
    return "";
}

void Log::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(format, args, 0);
    va_end(args);
}

void Log::PrintV(const char* format, va_list args, int32_t level)
{
    // Tested before the prefix is built, so a suppressed line uses up no sequence number.
    if (m_device == nullptr || m_format == nullptr || (m_filter != nullptr && !m_filter->IsEnabled()))
        return;
    char prefix[kLogStackLine];
    m_format->BuildPrefix(prefix, sizeof(prefix), GetLevelItem(level));
    char line[kLogStackLine];
    char* text = line;
    char* heap = nullptr;
    bool whole = LogFormatLine(line, kLogStackLine, prefix, format, args);
    // Sizes run from 8192 to 131072, doubling each time; a 10000-character message is cut at 4096
    // and 8192 and fits at 16384. The prefix is reused, so a retry takes no new sequence number.
    // If an allocation fails, the longest cut text so far is written.
    for (uint32_t size = 2 * kLogStackLine; !whole && size <= LogLineMaxSize; size *= 2)
    {
        char* grown = static_cast<char*>(MemoryManager::Allocate(MemoryManager::GetDefault(), size, "Log", 0));
        if (grown == nullptr)
            break;
        KitFree(heap);
        heap = grown;
        text = heap;
        whole = LogFormatLine(heap, size, prefix, format, args);
    }
    m_format->OnLineDone();
    m_device->Output(String(text));
    KitFree(heap);
}

void Log::SetLogDevice(LogDevice* device, bool deleteOld)
{
    // Without deleteOld the previous device is left to the caller, who must have kept a pointer to
    // it. Setting the same device again deletes nothing.
    LogDevice* old = m_device;
    m_device = device;
    if (deleteOld && old != nullptr && old != device)
        delete old;
}

void Log::SetOutputFormat(OutputFormat* format)
{
    if (m_format != format)
        delete m_format;
    m_format = format;
}

OutputFormat* Log::ExchangeOutputFormat(OutputFormat* format)
{
    // Unlike SetOutputFormat this deletes nothing, so the caller can put the old format back later
    // and must otherwise delete it.
    OutputFormat* old = m_format;
    m_format = format;
    return old;
}

void Log::SetFilter(LogFilter* filter)
{
    if (m_filter != filter)
        delete m_filter;
    m_filter = filter;
}
}  // namespace Ostrel
