#include "SF_FilenameArchive.h"

#include "Debugging/CR_Debug.h"
#include "SF_FileFunctionTable.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace
{
const int32_t k_composedCount = 32;
const size_t k_composedSize = 260;

struct Entry
{
    char* m_text;
    int32_t m_length;
    int32_t m_uses;
};

struct Table
{
    Entry* m_entries = nullptr;
    int32_t m_count = 0;
    int32_t m_lastFound = 0;
};

struct Archive
{
    Table m_paths;
    Table m_extensions;
    char m_composed[k_composedCount][k_composedSize] = {};
    int32_t m_composedPath[k_composedCount] = {};
    int32_t m_composedExtension[k_composedCount] = {};
    bool m_enabled = false;
};
Archive s_archive;

char* CopyOf(const char* text)
{
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

void InitTable(Table& table, int32_t count, const char* const* fixed, int32_t fixedCount)
{
    table.m_entries = new Entry[size_t(count)]();
    table.m_count = count;
    table.m_lastFound = 0;
    for (int32_t i = 0; i < fixedCount; ++i)
        table.m_entries[i] = {CopyOf(fixed[i]), int32_t(std::strlen(fixed[i])), 1};
}

void FreeTable(Table& table)
{
    for (int32_t i = 0; i < table.m_count; ++i)
        delete[] table.m_entries[i].m_text;
    delete[] table.m_entries;
    table = Table();
}

bool Valid(const Table& table, int32_t slot) { return slot >= 0 && slot < table.m_count; }

int32_t Add(Table& table, int32_t slot, const char* text)
{
    if (table.m_entries == nullptr || text == nullptr)
        return -1;
    if (Valid(table, table.m_lastFound))
    {
        Entry& last = table.m_entries[table.m_lastFound];
        if (last.m_text != nullptr && strcasecmp(last.m_text, text) == 0)
        {
            ++last.m_uses;
            return table.m_lastFound;
        }
    }
    for (int32_t i = 0; i < table.m_count; ++i)
    {
        Entry& e = table.m_entries[i];
        if (e.m_text != nullptr && strcasecmp(e.m_text, text) == 0)
        {
            ++e.m_uses;
            table.m_lastFound = i;
            return i;
        }
    }
    if (slot == -1)
    {
        table.m_lastFound = 0;
        return -1;
    }
    if (!Valid(table, slot))
        return -1;
    Entry& e = table.m_entries[slot];
    delete[] e.m_text;
    e = {CopyOf(text), int32_t(std::strlen(text)), 1};
    table.m_lastFound = slot;
    return slot;
}

void Release(Table& table, int32_t slot)
{
    if (!Valid(table, slot) || table.m_entries[slot].m_text == nullptr)
        return;
    Entry& e = table.m_entries[slot];
    if (--e.m_uses <= 0)
    {
        delete[] e.m_text;
        e = Entry();
    }
}

int32_t FindFree(const Table& table)
{
    for (int32_t i = 0; i < table.m_count; ++i)
    {
        if (table.m_entries[i].m_text == nullptr)
            return i;
    }
    return -1;
}

const char* Get(const Table& table, int32_t slot)
{
    return Valid(table, slot) ? table.m_entries[slot].m_text : nullptr;
}

int32_t TakeComposed()
{
    for (int32_t i = 0; i < k_composedCount; ++i)
    {
        if (s_archive.m_composed[i][0] == '\0')
            return i;
    }
    crDebug_FatalError("sfFilename archive ran out of buffer space for filenames");
    return -1;
}

bool ValidComposed(int32_t index) { return index >= 0 && index < k_composedCount; }
}  // namespace

void sfFileManager_InitFilenameArchive(int32_t pathCount, int32_t extensionCount)
{
    sfFileManager_FreeFilenameArchive();
    static const char* const paths[] = {".\\", "z:\\", "\\", ""};
    static const char* const extensions[] = {"", ".xml", ".txt", ".bin"};
    InitTable(s_archive.m_paths, (pathCount > 0 ? pathCount : 0) + 3, paths, 4);
    InitTable(s_archive.m_extensions, (extensionCount > 0 ? extensionCount : 0) + 4, extensions, 4);
    for (int32_t i = 0; i < k_composedCount; ++i)
    {
        s_archive.m_composed[i][0] = '\0';
        s_archive.m_composedPath[i] = s_archive.m_composedExtension[i] = -1;
    }
    s_archive.m_enabled = true;
}

void sfFileManager_FreeFilenameArchive()
{
    FreeTable(s_archive.m_paths);
    FreeTable(s_archive.m_extensions);
}

void sfFileManager_EnableFilenameArchive(bool enable) { s_archive.m_enabled = enable; }
bool sfFileManager_IsFilenameArchiveEnabled() { return s_archive.m_enabled; }

int32_t sfFileManager_AddPath(int32_t slot, const char* text)
{
    if (text == nullptr)
        return -1;
    char path[256];
    sfCopyText(path, sizeof(path), text);
    const size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/' && n < sizeof(path) - 1)
    {
        path[n] = '\\';
        path[n + 1] = '\0';
    }
    return Add(s_archive.m_paths, slot, path);
}

int32_t sfFileManager_AddExtension(int32_t slot, const char* text) { return Add(s_archive.m_extensions, slot, text); }
void sfFileManager_ReleasePath(int32_t slot) { Release(s_archive.m_paths, slot); }
void sfFileManager_ReleaseExtension(int32_t slot) { Release(s_archive.m_extensions, slot); }
int32_t sfFileManager_FindFreePathSlot() { return FindFree(s_archive.m_paths); }
int32_t sfFileManager_FindFreeExtensionSlot() { return FindFree(s_archive.m_extensions); }
const char* sfFileManager_GetPath(int32_t slot) { return Get(s_archive.m_paths, slot); }
const char* sfFileManager_GetExtension(int32_t slot) { return Get(s_archive.m_extensions, slot); }

int32_t sfFileManager_GetPathUseCount(int32_t slot)
{
    return Valid(s_archive.m_paths, slot) ? s_archive.m_paths.m_entries[slot].m_uses : 0;
}

void sfFileManager_AddRefPath(int32_t slot)
{
    if (Valid(s_archive.m_paths, slot) && s_archive.m_paths.m_entries[slot].m_text != nullptr)
        ++s_archive.m_paths.m_entries[slot].m_uses;
}

void sfFileManager_ReleasePathSlot(int32_t slot) { Release(s_archive.m_paths, slot); }

int32_t sfFileManager_ComposeName(int32_t pathSlot, const char* name, int32_t extensionSlot)
{
    const int32_t index = TakeComposed();
    if (index < 0)
        return -1;
    char* out = s_archive.m_composed[index];
    const char* path = sfFileManager_GetPath(pathSlot);
    const char* extension = sfFileManager_GetExtension(extensionSlot);
    sfCopyText(out, k_composedSize, path != nullptr ? path : "");
    size_t used = std::strlen(out);
    sfCopyText(out + used, k_composedSize - used, name != nullptr ? name : "");
    used = std::strlen(out);
    sfCopyText(out + used, k_composedSize - used, extension != nullptr ? extension : "");
    if (out[0] == '\0')
    {
        // An empty name still holds its buffer.
        out[0] = ' ';
        out[1] = '\0';
    }
    s_archive.m_composedPath[index] = pathSlot;
    s_archive.m_composedExtension[index] = extensionSlot;
    return index;
}

int32_t sfFileManager_ComposeText(const char* text)
{
    const int32_t index = TakeComposed();
    if (index < 0)
        return -1;
    char* out = s_archive.m_composed[index];
    sfCopyText(out, k_composedSize, text != nullptr && text[0] != '\0' ? text : " ", 259);
    for (char* p = out; *p != '\0'; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
    s_archive.m_composedPath[index] = s_archive.m_composedExtension[index] = -1;
    return index;
}

const char* sfFileManager_GetComposedName(int32_t index)
{
    return ValidComposed(index) ? s_archive.m_composed[index] : nullptr;
}

void sfFileManager_FreeComposedName(int32_t index)
{
    if (!ValidComposed(index))
        return;
    s_archive.m_composed[index][0] = '\0';
    s_archive.m_composedPath[index] = s_archive.m_composedExtension[index] = -1;
}

void sfFileManager_GetComposedSlots(int32_t index, int32_t* pathSlot, int32_t* extensionSlot)
{
    *pathSlot = ValidComposed(index) ? s_archive.m_composedPath[index] : -1;
    *extensionSlot = ValidComposed(index) ? s_archive.m_composedExtension[index] : -1;
}

bool sfFileManager_CompareComposedNames(int32_t a, int32_t b)
{
    if (!ValidComposed(a) || !ValidComposed(b))
        return false;
    const int32_t pa = s_archive.m_composedPath[a], pb = s_archive.m_composedPath[b];
    const int32_t ea = s_archive.m_composedExtension[a], eb = s_archive.m_composedExtension[b];
    if (pa >= 0 && ea >= 0 && pb >= 0 && eb >= 0)
    {
        if (pa != pb || ea != eb)
            return false;
        const char* path = sfFileManager_GetPath(pa);
        const size_t skip = path != nullptr ? std::strlen(path) : 0;
        return strcasecmp(s_archive.m_composed[a] + skip, s_archive.m_composed[b] + skip) == 0;
    }
    return strcasecmp(s_archive.m_composed[a], s_archive.m_composed[b]) == 0;
}

int32_t sfFileManager_CountComposedNames()
{
    int32_t count = 0;
    for (int32_t i = 0; i < k_composedCount; ++i)
        count += s_archive.m_composed[i][0] != '\0' ? 1 : 0;
    return count;
}
