/*
 * Copies, appends and formats zero-terminated strings within a given size, and adds comparison,
 * path and integer helpers. Copies and appends end in crCStr_CopyN, which cuts the text and places
 * the terminator; formatting goes through vsnprintf. The bounded writers accept a null or
 * zero-sized destination, whereas the comparisons and in-place conversions read their pointers
 * unchecked.
 */
#include "Utility/CR_CStr.h"

#include <cstdio>
#include <cstring>

char* crCStr_CopyN(char* destination, size_t destinationSize, const char* source, size_t sourceLength)
{
    if (destination == nullptr || destinationSize == 0)
        return destination;
    size_t count = 0;
    if (source != nullptr)
    {
        // One byte is reserved for the terminator: "abcdef" with length 6 into 4 bytes copies
        // "abc" and ends at index 3. A null source leaves an empty string.
        const size_t limit = sourceLength < destinationSize - 1 ? sourceLength : destinationSize - 1;
        while (count < limit && source[count] != '\0')
        {
            destination[count] = source[count];
            ++count;
        }
    }
    destination[count] = '\0';
    return destination;
}

char* crCStr_Copy(char* destination, const char* source, size_t destinationSize)
{
    if (destinationSize == 0)
        return destination;
    return crCStr_CopyN(destination, destinationSize, source, destinationSize - 1);
}

char* crCStr_CopyToEnd(char* destination, size_t destinationSize, const char* source)
{
    if (destination == nullptr || destinationSize == 0)
        return destination;
    crCStr_Copy(destination, source, destinationSize);
    return destination + strlen(destination);
}

char* crCStr_AppendN(char* destination, size_t destinationSize, const char* source, size_t count)
{
    if (destination == nullptr || destinationSize == 0)
        return destination;
    // The scan is bounded because the destination might hold no terminator. In that case its last
    // byte becomes one and nothing is appended.
    const size_t used = strnlen(destination, destinationSize);
    if (used >= destinationSize)
    {
        destination[destinationSize - 1] = '\0';
        return destination;
    }
    crCStr_CopyN(destination + used, destinationSize - used, source, count);
    return destination;
}

char* crCStr_Append(char* destination, size_t destinationSize, const char* source)
{
    return crCStr_AppendN(destination, destinationSize, source, source != nullptr ? strlen(source) : 0);
}

int crCStr_FormatV(char* destination, size_t destinationSize, const char* format, va_list args)
{
    if (destination == nullptr || destinationSize == 0)
        return -1;
    const int written = vsnprintf(destination, destinationSize, format, args);
    if (written < 0)
    {
        destination[0] = '\0';
        return -1;
    }
    // vsnprintf returns the length of the uncut text, so 8 characters into 8 bytes count as cut: 7
    // are kept, terminated, and the answer is -1.
    return size_t(written) >= destinationSize ? -1 : written;
}

int crCStr_Format(char* destination, size_t destinationSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = crCStr_FormatV(destination, destinationSize, format, args);
    va_end(args);
    return written;
}

int crCStr_Compare(const char* a, const char* b)
{
    const int result = strcmp(a, b);
    // strcmp promises only a sign, so the result is reduced to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool crCStr_Equal(const char* a, const char* b)
{
    return strcmp(a, b) == 0;
}

bool crCStr_EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Only A to Z are folded, independent of the locale; other bytes must match exactly.
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        // A shorter string stops here, as its terminator differs from the other's character, so
        // neither is read past its end.
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

bool crCStr_EndsWith(const char* text, const char* tail)
{
    const size_t textLength = strlen(text);
    const size_t tailLength = strlen(tail);
    // The length test must come first, or the subtraction would wrap and memcmp would read outside
    // the text. An empty tail matches.
    return tailLength <= textLength && memcmp(text + textLength - tailLength, tail, tailLength) == 0;
}

bool crCStr_ContainsAnyOf(const char* text, const char* characters)
{
    if (text == nullptr || text[0] == '\0' || characters == nullptr)
        return false;
    return strpbrk(text, characters) != nullptr;
}

void crCStr_ToLower(char* text)
{
    for (; *text != '\0'; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = char(*text - 'A' + 'a');
}

void crPath_ToForwardSlashes(char* path)
{
    for (; *path != '\0'; ++path)
        if (*path == '\\')
            *path = '/';
}

void crPath_Split(const char* path, const char** name, const char** extension)
{
    const char* start = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\')
            start = c + 1;
    // Starting one past the first character keeps ".cfg" free of an extension, while "x.tar.gz"
    // yields ".tar.gz". An empty name is excluded because start + 1 would lie beyond the
    // terminator.
    const char* dot = start[0] != '\0' ? strchr(start + 1, '.') : nullptr;
    if (name != nullptr)
        *name = start;
    if (extension != nullptr)
        *extension = dot != nullptr ? dot : start + strlen(start);
}

int32_t crCStr_ParseInt32(const char* text)
{
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        // Clamping after each digit keeps the 64-bit value from overflowing however many digits
        // follow. The limit is 2147483648, one above INT32_MAX, so that "-2147483648" converts
        // exactly; a positive value is lowered to 2147483647 at the end.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        return int32_t(-value);
    return int32_t(value > INT32_MAX ? INT32_MAX : value);
}
