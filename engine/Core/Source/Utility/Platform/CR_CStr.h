#pragma once
// Helpers on 8-bit zero-terminated strings. Sizes are destination sizes in
// bytes, terminator included; the result is always terminated.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

char* crCStr_CopyN(char* destination, size_t destinationSize, const char* source, size_t sourceLength);
char* crCStr_Copy(char* destination, const char* source, size_t destinationSize);
// Returns the position of the terminator, for building a text piece by piece.
char* crCStr_CopyToEnd(char* destination, size_t destinationSize, const char* source);
// Appends cut what does not fit.
char* crCStr_Append(char* destination, size_t destinationSize, const char* source);
char* crCStr_AppendN(char* destination, size_t destinationSize, const char* source, size_t count);
// Number of characters written, or -1 when the output was cut.
int crCStr_Format(char* destination, size_t destinationSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int crCStr_FormatV(char* destination, size_t destinationSize, const char* format, va_list args);
int crCStr_Compare(const char* a, const char* b);
bool crCStr_Equal(const char* a, const char* b);
bool crCStr_EqualNoCase(const char* a, const char* b);
// True for a non-null text with at least one character.
inline bool crCStr_IsNonEmpty(const char* text)
{
    return text != nullptr && text[0] != '\0';
}
bool crCStr_EndsWith(const char* text, const char* tail);
bool crCStr_ContainsAnyOf(const char* text, const char* characters);
void crCStr_ToLower(char* text);
// A decimal integer at the start of the text: an optional sign, then the digits up to the first
// other character (0 without any); saturated to the 32-bit range. Leading blanks are not skipped.
int32_t crCStr_ParseInt32(const char* text);

void crPath_ToForwardSlashes(char* path);
// The name starts after the last "/" or "\"; the extension at the first dot of
// the name that is not its first character (or at the terminator).
void crPath_Split(const char* path, const char** name, const char** extension);

