/*
 * Reads a small text settings file in two steps: Load brings the bytes into a buffer, and
 * ForEachSetting cuts them into lines and hands each key and value to a callback. The views given
 * to the callback point into the caller's text and last only as long as it does. A bad line does
 * not stop the walk; it is counted, and LogSkipped reports the counts.
 */
#include "Metagame/ME_SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Tracing/CR_Log.h"

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Without blanks around it and without one pair of double quotes.
std::string_view Field(std::string_view text)
{
    // Trimming first brings the quotes to the ends; blanks inside the quotes are kept. The size
    // test stops a lone quote from counting as both the opening and the closing one.
    text = Trimmed(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}
} // namespace

namespace meSettingsFile
{
bool Load(const char* owner, const std::string& path, const char* fallback, std::vector<char>& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        crLog_Info("%s - no %s (%s); %s\n", owner, path.c_str(), std::strerror(errno), fallback);
        return false;
    }
    // One byte more than the limit tells an oversized file from one of exactly the limit.
    text.assign(kMaxFileBytes + 1, '\0');
    const size_t length = std::fread(text.data(), 1, text.size(), file);
    // A short read is normal here, so only ferror tells a failure from the end of the file.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        crLog_Error("%s - %s could not be read; %s\n", owner, path.c_str(), fallback);
        return false;
    }
    if (length > kMaxFileBytes)
    {
        crLog_Error("%s - %s is larger than %zu bytes, not a settings file; %s\n", owner, path.c_str(), kMaxFileBytes,
                    fallback);
        return false;
    }
    // Cuts off the zero padding. The text has no terminator afterwards, so it must be read by its
    // size.
    text.resize(length);
    return true;
}

Skipped ForEachSetting(const char* text, size_t length, Take take, void* context)
{
    Skipped skipped;
    uint32_t lineNumber = 0;
    size_t at = 0;
    while (at < length)
    {
        const char* begin = text + at;
        const void* newline = std::memchr(begin, '\n', length - at);
        const char* end = newline != nullptr ? static_cast<const char*>(newline) : text + length;
        // Steps past the newline. A last line without one gives length + 1, which still ends the
        // loop.
        at = size_t(end - text) + 1;
        // The first line is the header.
        if (lineNumber++ == 0)
            continue;
        if (size_t(end - begin) > kMaxLineLength)
        {
            ++skipped.longLines;
            continue;
        }
        const std::string_view line(begin, size_t(end - begin));
        // The first comma splits the line, even inside quotes, so only a value can contain one:
        // "a","b,c" gives a and b,c.
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos)
        {
            // An empty line is not counted, with or without its carriage return, but a line of
            // spaces is.
            if (!line.empty() && line != "\r")
                ++skipped.unknownLines;
            continue;
        }
        if (!take(context, Field(line.substr(0, comma)), Field(line.substr(comma + 1)), lineNumber))
            ++skipped.unknownLines;
    }
    return skipped;
}

void LogSkipped(const char* owner, const Skipped& skipped)
{
    if (skipped.longLines != 0)
        crLog_Warning("%s - %u line(s) longer than %zu characters skipped\n", owner, skipped.longLines, kMaxLineLength);
    if (skipped.unknownLines != 0)
        crLog_Warning("%s - %u line(s) without a known key skipped\n", owner, skipped.unknownLines);
}

bool ParseInteger(std::string_view text, int64_t* value)
{
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Ten digits cannot overflow int64_t, but 9999999999 exceeds int32_t, so a caller that narrows
    // must check the range. On failure *value is left untouched.
    if (text.empty() || text.size() > 10)
        return false;
    int64_t number = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    *value = negative ? -number : number;
    return true;
}
} // namespace meSettingsFile
