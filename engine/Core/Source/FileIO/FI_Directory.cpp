#include "FileIO/FI_Directory.h"

#include "FileIO/FI_FileSystem.h"
#include "FileIO/Linux/FI_PlatformLinux.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>

bool fiCreateDirectoryTree(const char* path)
{
    char text[fiMaxPath];
    crCStr_Copy(text, path != nullptr ? path : "", sizeof(text));
    crPath_ToForwardSlashes(text);
    size_t length = std::strlen(text);
    if (length == 0)
        return false;
    if (text[length - 1] == '/')
    {
        text[--length] = '\0';
        if (length == 0)
            return false;
    }
    if (fiPlatform_CreateDirectory(text) == 0)
        return true;

    for (size_t i = 0; i <= length; ++i)
    {
        const char c = text[i];
        if (c != '/' && c != '\0')
            continue;
        if (i == 0)
            continue;   // the root of an absolute path
        text[i] = '\0';
        // A directory that cannot be made (no parent, no permission, a file in the way) ends it.
        if (fiPlatform_CreateDirectory(text) != 0)
        {
            crLog_Error("Couldn't create directory '%s'\n", text);
            return false;
        }
        text[i] = c;
    }
    return true;
}
