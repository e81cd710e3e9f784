#pragma once
// Text tests and path joining used by the database's path handling and its
// directory readers and writers. All comparisons are bytewise.

#include <cstddef>

// Index of the last character of text that belongs to characters; -1 when none.
int crCStr_FindLastOf(const char* text, const char* characters);
// True when the last character of text belongs to characters (false for an empty text).
bool crCStr_EndsWithAnyOf(const char* text, const char* characters);
inline bool crCStr_IsNullOrEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}
inline bool crCStr_IsNotEmpty(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// Removes trailing "/" and "\" characters in place; the first character is always kept.
void crPath_StripTrailingSeparators(char* path);
// The text after its leading "/" and "\" characters.
const char* crPath_SkipLeadingSeparators(const char* text);
// out = directory without trailing separators + "/" + name without leading separators,
// each step cut to the buffer size. out may not overlap name.
void crPath_Join(char* out, size_t size, const char* directory, const char* name);
