/*
 * Searches text for characters of a set and builds paths in fixed buffers, treating both slash
 * kinds as separators. Joining relies on the strip and skip functions to trim the two sides first.
 */
#include "Utility/CR_PathText.h"

#include "Utility/CR_CStr.h"

#include <cstring>

int crCStr_FindLastOf(const char* text, const char* characters)
{
    if (text == nullptr || characters == nullptr)
        return -1;
    int found = -1;
    for (int i = 0; text[i] != '\0'; ++i)
    {
        if (std::strchr(characters, text[i]) != nullptr)
            found = i;
    }
    return found;
}

bool crCStr_EndsWithAnyOf(const char* text, const char* characters)
{
    // An empty text must leave here, as the index below would otherwise wrap.
    if (crCStr_IsNullOrEmpty(text) || characters == nullptr)
        return false;
    char last = text[std::strlen(text) - 1];
    return std::strchr(characters, last) != nullptr;
}

void crPath_StripTrailingSeparators(char* path)
{
    if (path == nullptr)
        return;
    size_t length = std::strlen(path);
    // The limit of 1 keeps a lone "/" from becoming empty.
    while (length > 1 && (path[length - 1] == '/' || path[length - 1] == '\\'))
        path[--length] = '\0';
}

const char* crPath_SkipLeadingSeparators(const char* text)
{
    if (text == nullptr)
        return "";
    while (*text == '/' || *text == '\\')
        ++text;
    return text;
}

void crPath_Join(char* out, size_t size, const char* directory, const char* name)
{
    if (out == nullptr || size == 0)
        return;
    // Passing directory as out extends it in place, so no copy is needed then. For example,
    // "data//" and "/a" give "data/a".
    if (out != directory)
        crCStr_Copy(out, directory != nullptr ? directory : "", size);
    crPath_StripTrailingSeparators(out);
    crCStr_Append(out, size, "/");
    crCStr_Append(out, size, crPath_SkipLeadingSeparators(name));
}
