/*
 * Sends file calls through one replaceable table of functions. At first the table leads to the
 * engine file system; installing the manager swaps in functions that choose a device by the name
 * before the first colon of a path. A device either works on an engine file or rewrites the path
 * and hands it to another device. An opened file carries its device, so later reads, seeks and the
 * close go there without looking at the path again. The manager must be installed before devices
 * can be registered, and it deletes them when it is removed.
 */
#include "SF_FileFunctionTable.h"

#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

#include <cctype>
#include <cstring>
#include <strings.h>

// Copies no more than keep characters and no more than capacity - 1, then terminates. With
// capacity 16 and a keep of 255, a text of 20 characters leaves 15 and the terminator. Null text
// gives an empty string. Longer text is cut without notice, and because of memcpy the two buffers
// must not overlap.
void sfCopyText(char* output, size_t capacity, const char* text, size_t keep)
{
    if (output == nullptr || capacity == 0)
        return;
    size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > keep)
        n = keep;
    if (n > capacity - 1)
        n = capacity - 1;
    if (n > 0)
        std::memcpy(output, text, n);
    output[n] = '\0';
}

// ---------------------------------------------------------------------------
// Base functions: the engine file system.

namespace
{
// Under the base functions an sfFile is an engine handle in disguise. The manager's functions use
// the same pointer type for an sfDeviceFile, so a file must go back to the table that opened it.
fiHandle* Handle(sfFile* file) { return reinterpret_cast<fiHandle*>(file); }

int32_t BaseExists(const char* path) { return fiFileExists(path) ? 1 : 0; }

sfFile* BaseOpen(const char* path, const char* mode)
{
    int32_t creation, kind;
    fiParseModeText(mode, &creation, &kind);
    return reinterpret_cast<sfFile*>(fiOpen(path, creation, kind));
}

int32_t BaseClose(sfFile* file)
{
    if (file == nullptr)
        return -1;
    fiClose(Handle(file));
    return 0;
}

// Counts whole items, while fiRead counts bytes: 38 bytes read as 4-byte items answer 9. The test
// for zero also keeps the division valid.
size_t BaseRead(void* buffer, size_t itemSize, size_t count, sfFile* file)
{
    if (file == nullptr || itemSize == 0 || count == 0)
        return 0;
    return fiRead(Handle(file), buffer, itemSize * count) / itemSize;
}

size_t BaseWrite(const void* buffer, size_t itemSize, size_t count, sfFile* file)
{
    if (file == nullptr || itemSize == 0 || count == 0)
        return 0;
    return fiWrite(Handle(file), buffer, itemSize * count) / itemSize;
}

// These four ignore their arguments and give fixed answers. They fill their slots because the
// devices call through the table without testing for null.
char* BaseReadLine(char*, int32_t, sfFile*) { return nullptr; }
int32_t BaseWriteText(const char*, sfFile*) { return 0; }
int32_t BaseEndTest(sfFile*) { return 0; }
int32_t BaseFlush(sfFile*) { return 0; }

int32_t BaseSeek(sfFile* file, int32_t offset, int32_t whence)
{
    return file != nullptr ? fiSeek(Handle(file), int64_t(offset), whence) : -1;
}

// Position and size are narrowed to 32 bits, so they hold for files up to 2147483647 bytes.
int32_t BaseTell(sfFile* file) { return file != nullptr ? int32_t(fiTell(Handle(file))) : -1; }
int32_t BaseSize(sfFile* file) { return file != nullptr ? int32_t(fiGetSize(Handle(file))) : -1; }

// Filled by position, so the order must follow the fields of sfFileFunctionTable. Close, EndTest,
// Flush, Tell and Size share one signature, and the compiler would accept them swapped.
const sfFileFunctionTable s_baseTable = {BaseExists, BaseOpen,  BaseClose, BaseRead, BaseWrite, BaseReadLine,
                                         BaseWriteText, BaseEndTest, BaseSeek, BaseFlush, BaseTell, BaseSize};
// The live table, a copy that installing and uninstalling overwrite; s_baseTable itself stays
// constant.
sfFileFunctionTable s_table = s_baseTable;
}  // namespace

sfFileFunctionTable& sfFileFunctions() { return s_table; }
const sfFileFunctionTable& sfFileFunctions_Base() { return s_baseTable; }

// ---------------------------------------------------------------------------
// Devices

namespace
{
// Counted without the terminator, hence the + 1 where buffers are sized by it.
const size_t k_pathKeep = 255;
const size_t k_pathBuffer = 1024;

// A file of the basic device: the engine file behind it.
struct BasicFile : sfDeviceFile
{
    sfFile* m_base;
};

// Calls s_baseTable and not the live table: once the manager is installed the live table leads
// back to the devices, and a call made here would never end.
class BasicDevice : public sfFileDevice
{
public:
    int32_t Exists(const char* path) override
    {
        char copy[k_pathKeep + 1];
        sfCopyText(copy, sizeof(copy), path);
        return s_baseTable.m_exists(copy);
    }
    sfDeviceFile* Open(const char* path, const char* mode) override
    {
        char copy[k_pathKeep + 1];
        sfCopyText(copy, sizeof(copy), path);
        sfFile* base = s_baseTable.m_open(copy, mode);
        if (base == nullptr)
            return nullptr;
        BasicFile* file = new BasicFile;
        // The manager's functions find the device through this field, so it must be set before the
        // file is handed out.
        file->m_device = this;
        file->m_base = base;
        return file;
    }
    int32_t Close(sfDeviceFile* f) override
    {
        // The engine file is closed first because its pointer is stored in the object deleted
        // next.
        const int32_t r = s_baseTable.m_close(Base(f));
        delete static_cast<BasicFile*>(f);
        return r;
    }
    size_t Read(void* b, size_t s, size_t n, sfDeviceFile* f) override { return s_baseTable.m_read(b, s, n, Base(f)); }
    size_t Write(const void* b, size_t s, size_t n, sfDeviceFile* f) override
    {
        return s_baseTable.m_write(b, s, n, Base(f));
    }
    char* ReadLine(char* b, int32_t c, sfDeviceFile* f) override { return s_baseTable.m_readLine(b, c, Base(f)); }
    int32_t WriteText(const char* t, sfDeviceFile* f) override { return s_baseTable.m_writeText(t, Base(f)); }
    int32_t EndTest(sfDeviceFile* f) override { return s_baseTable.m_endTest(Base(f)); }
    int32_t Seek(sfDeviceFile* f, int32_t o, int32_t w) override { return s_baseTable.m_seek(Base(f), o, w); }
    int32_t Flush(sfDeviceFile* f) override { return s_baseTable.m_flush(Base(f)); }
    int32_t Tell(sfDeviceFile* f) override { return s_baseTable.m_tell(Base(f)); }
    int32_t Size(sfDeviceFile* f) override { return s_baseTable.m_size(Base(f)); }
    int32_t Resolve(const char* path, char* output, size_t capacity) override
    {
        sfCopyText(output, capacity, path);
        return 1;
    }

private:
    // The cast holds because files reach this device through m_device, which Open sets together
    // with the BasicFile type.
    static sfFile* Base(sfDeviceFile* f) { return static_cast<BasicFile*>(f)->m_base; }
};

// A device that puts a head text in front of every path: a prefix over the
// forward device (a final path), or an alias dispatched again (not final).
class HeadDevice : public sfFileDevice
{
public:
    // keep limits head and path together, not the head alone; final is what Resolve answers, 0
    // meaning that the result must be resolved again.
    HeadDevice(const char* head, size_t keep, int32_t final) : m_keep(keep), m_final(final)
    {
        sfCopyText(m_head, sizeof(m_head), head);
    }
    int32_t Resolve(const char* path, char* output, size_t capacity) override
    {
        char full[k_pathBuffer];
        Compose(path, full);
        sfCopyText(output, capacity, full);
        return m_final;
    }

protected:
    // Joins head and path within m_keep characters: with m_keep 254 and a head of 10, up to 244
    // characters of the path follow. The first copy stops at m_keep, so m_keep - used can't wrap
    // below zero. No separator is added; the head must bring its own.
    void Compose(const char* path, char* full) const
    {
        sfCopyText(full, k_pathBuffer, m_head, m_keep);
        const size_t used = std::strlen(full);
        sfCopyText(full + used, k_pathBuffer - used, path, m_keep - used);
    }

private:
    char m_head[k_pathBuffer];
    size_t m_keep;
    int32_t m_final;
};

// The file that Open answers comes from the forward device, so this device takes no part in
// reading or closing it.
class PrefixDevice : public HeadDevice
{
public:
    PrefixDevice(const char* prefix, bool readOnly) : HeadDevice(prefix, 254, 1), m_readOnly(readOnly) {}
    int32_t Exists(const char* path) override
    {
        char full[k_pathBuffer];
        Compose(path, full);
        return sfFileManager_ForwardExists(full);
    }
    sfDeviceFile* Open(const char* path, const char* mode) override
    {
        // Refuses a mode containing a or w in either case before the forward device is asked; a
        // null mode is passed on.
        if (m_readOnly && mode != nullptr && std::strpbrk(mode, "aAwW") != nullptr)
            return nullptr;
        char full[k_pathBuffer];
        Compose(path, full);
        return sfFileManager_ForwardOpen(full, mode);
    }

private:
    bool m_readOnly;
};

// Sends the composed text through device selection again, so the text may name another device,
// even another alias.
class AliasDevice : public HeadDevice
{
public:
    explicit AliasDevice(const char* text) : HeadDevice(text, k_pathKeep, 0) {}
    int32_t Exists(const char* path) override
    {
        // Already inside a call on this device means the aliases form a loop, such as one alias
        // leading to a second that leads back. Answering "not found" ends the recursion.
        if (m_busy)
            return 0;
        char full[k_pathBuffer];
        Compose(path, full);
        m_busy = true;
        const char* rest;
        sfFileDevice* device = sfFileManager_PickDevice(full, &rest);
        const int32_t r = device != nullptr ? device->Exists(rest) : 0;
        m_busy = false;
        return r;
    }
    sfDeviceFile* Open(const char* path, const char* mode) override
    {
        if (m_busy)
            return nullptr;
        char full[k_pathBuffer];
        Compose(path, full);
        m_busy = true;
        const char* rest;
        sfFileDevice* device = sfFileManager_PickDevice(full, &rest);
        sfDeviceFile* r = device != nullptr ? device->Open(rest, mode) : nullptr;
        m_busy = false;
        return r;
    }

private:
    bool m_busy = false;
};

// Tries its devices in list order, so earlier names take precedence. It keeps plain pointers and
// doesn't own them: the listed devices must outlive it.
class SearchListDevice : public sfFileDevice
{
public:
    // Names are looked up now, not on use, so the devices must already be registered. Names that
    // aren't found are skipped, and names past the 32nd device found are ignored.
    explicit SearchListDevice(const char* list)
    {
        const char* p = list != nullptr ? list : "";
        while (*p != '\0' && m_count < k_maxDevices)
        {
            while (*p == ',' || *p == ' ')
                ++p;
            const char* start = p;
            while (*p != '\0' && *p != ',' && *p != ' ')
                ++p;
            // False when only separators were left at the end of the list.
            if (p > start)
            {
                if (sfFileDevice* device = sfFileManager_FindDevicePrefix(p, start))
                    m_devices[m_count++] = device;
            }
        }
    }
    int32_t Exists(const char* path) override
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            if (int32_t r = m_devices[i]->Exists(path))
                return r;
        }
        return 0;
    }
    sfDeviceFile* Open(const char* path, const char* mode) override
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            if (sfDeviceFile* f = m_devices[i]->Open(path, mode))
                return f;
        }
        return nullptr;
    }
    // Asks the first device that has the file and passes on its answer, which may be 0 for an
    // alias. If none has it, the path comes back unchanged as final.
    int32_t Resolve(const char* path, char* output, size_t capacity) override
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            if (m_devices[i]->Exists(path))
                return m_devices[i]->Resolve(path, output, capacity);
        }
        sfCopyText(output, capacity, path);
        return 1;
    }

private:
    static const int32_t k_maxDevices = 32;
    sfFileDevice* m_devices[k_maxDevices] = {};
    int32_t m_count = 0;
};
}  // namespace

// The caller owns the new device until registration succeeds.
sfFileDevice* sfDevice_Basic() { return new BasicDevice; }
sfFileDevice* sfDevice_Prefix(const char* prefix) { return new PrefixDevice(prefix, false); }
sfFileDevice* sfDevice_Alias(const char* text) { return new AliasDevice(text); }
sfFileDevice* sfDevice_SearchList(const char* list) { return new SearchListDevice(list); }
// No drive reports itself as a CD-ROM here: an empty, read-only prefix.
sfFileDevice* sfDevice_CdRom() { return new PrefixDevice("", true); }

// ---------------------------------------------------------------------------
// The manager

namespace
{
struct RegistryEntry
{
    // Holds 15 characters. A longer name is stored cut, and an exact search for the full name then
    // finds nothing.
    char m_name[16];
    sfFileDevice* m_device;
};

struct Manager
{
    RegistryEntry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    sfFileDevice* m_default = nullptr;
    sfFileDevice* m_forward = nullptr;
    // Created by the install and deleted separately from the registry, whether or not it is also
    // registered there.
    sfFileDevice* m_basic = nullptr;
    bool m_installed = false;
    sfFileFunctionTable m_saved = {};
};
Manager s_manager;

// Valid for files opened through the manager's table, where ManOpen disguised an sfDeviceFile as
// an sfFile.
sfDeviceFile* DeviceFile(sfFile* f) { return reinterpret_cast<sfDeviceFile*>(f); }

int32_t ManExists(const char* path)
{
    const char* rest;
    sfFileDevice* device = sfFileManager_PickDevice(path, &rest);
    return device != nullptr ? device->Exists(rest) : 0;
}

sfFile* ManOpen(const char* path, const char* mode)
{
    const char* rest;
    sfFileDevice* device = sfFileManager_PickDevice(path, &rest);
    return device != nullptr ? reinterpret_cast<sfFile*>(device->Open(rest, mode)) : nullptr;
}

int32_t ManClose(sfFile* f) { return f != nullptr ? DeviceFile(f)->m_device->Close(DeviceFile(f)) : -1; }
size_t ManRead(void* b, size_t s, size_t n, sfFile* f)
{
    return f != nullptr ? DeviceFile(f)->m_device->Read(b, s, n, DeviceFile(f)) : 0;
}
size_t ManWrite(const void* b, size_t s, size_t n, sfFile* f)
{
    return f != nullptr ? DeviceFile(f)->m_device->Write(b, s, n, DeviceFile(f)) : 0;
}
char* ManReadLine(char* b, int32_t c, sfFile* f)
{
    return f != nullptr ? DeviceFile(f)->m_device->ReadLine(b, c, DeviceFile(f)) : nullptr;
}
int32_t ManWriteText(const char* t, sfFile* f) { return f != nullptr ? DeviceFile(f)->m_device->WriteText(t, DeviceFile(f)) : 0; }
int32_t ManEndTest(sfFile* f) { return f != nullptr ? DeviceFile(f)->m_device->EndTest(DeviceFile(f)) : -1; }
int32_t ManSeek(sfFile* f, int32_t o, int32_t w) { return f != nullptr ? DeviceFile(f)->m_device->Seek(DeviceFile(f), o, w) : -1; }
int32_t ManFlush(sfFile* f) { return f != nullptr ? DeviceFile(f)->m_device->Flush(DeviceFile(f)) : -1; }
int32_t ManTell(sfFile* f) { return f != nullptr ? DeviceFile(f)->m_device->Tell(DeviceFile(f)) : -1; }
int32_t ManSize(sfFile* f) { return f != nullptr ? DeviceFile(f)->m_device->Size(DeviceFile(f)) : -1; }

const sfFileFunctionTable s_managerTable = {ManExists, ManOpen,    ManClose, ManRead,  ManWrite, ManReadLine,
                                            ManWriteText, ManEndTest, ManSeek, ManFlush, ManTell,  ManSize};
}  // namespace

// Files opened through the earlier table must be closed first, since the manager's functions would
// take their handles for device files.
void sfFileManager_InstallBasic(int32_t registryCapacity)
{
    // A second install would save the manager's own table, and uninstalling could no longer
    // restore the earlier one.
    if (s_manager.m_installed)
        return;
    s_manager.m_saved = s_table;
    s_table = s_managerTable;
    s_manager.m_basic = sfDevice_Basic();
    s_manager.m_default = s_manager.m_forward = s_manager.m_basic;
    s_manager.m_capacity = registryCapacity > 0 ? registryCapacity : 8;
    s_manager.m_entries = new RegistryEntry[size_t(s_manager.m_capacity)]();
    s_manager.m_count = 0;
    s_manager.m_installed = true;
}

// Close all files first: their devices are deleted here.
void sfFileManager_Uninstall()
{
    if (!s_manager.m_installed)
        return;
    // Fixed text; no open files are counted.
    static const char* const report[] = {"\n", "***********************************************\n",
                                         "Open file report - Start\n", "File tracking disabled\n",
                                         "Open file report - End\n", "***********************************************\n",
                                         "\n"};
    for (const char* line : report)
        crLog_Info("%s", line);
    for (int32_t i = s_manager.m_count - 1; i >= 0; --i)
    {
        // The basic device may be registered too, and is deleted once, after the loop.
        if (s_manager.m_entries[i].m_device != s_manager.m_basic)
            delete s_manager.m_entries[i].m_device;
    }
    delete s_manager.m_basic;
    delete[] s_manager.m_entries;
    s_table = s_manager.m_saved;
    s_manager = Manager();
}

bool sfFileManager_IsInstalled() { return s_manager.m_installed; }
const char* sfFileManager_GetName() { return "sfMan_Basic"; }

// Success passes ownership to the manager, which deletes the device later, so register it under
// one name only. On false it stays with the caller.
bool sfFileManager_RegisterDevice(sfFileDevice* device, const char* name)
{
    // One slot stays unused: a capacity of 8 takes 7 devices.
    if (!s_manager.m_installed || device == nullptr || s_manager.m_count + 1 >= s_manager.m_capacity)
        return false;
    RegistryEntry& e = s_manager.m_entries[s_manager.m_count++];
    sfCopyText(e.m_name, sizeof(e.m_name), name);
    e.m_device = device;
    return true;
}

void sfFileManager_UnregisterDevice(const char* name)
{
    for (int32_t i = 0; i < s_manager.m_count; ++i)
    {
        RegistryEntry& e = s_manager.m_entries[i];
        if (std::strcmp(e.m_name, name) != 0)
            continue;
        sfFileDevice* device = e.m_device;
        // The last entry fills the gap, which changes the order that partial name matches depend
        // on.
        e = s_manager.m_entries[--s_manager.m_count];
        // The default falls back to the forward device; if that is the one being removed, both
        // become the basic device below, so neither points at a deleted device.
        if (device == s_manager.m_default)
            s_manager.m_default = s_manager.m_forward;
        if (device != s_manager.m_basic)
        {
            if (device == s_manager.m_forward)
                s_manager.m_forward = s_manager.m_default = s_manager.m_basic;
            delete device;
        }
        return;
    }
}

// Exact and case-sensitive, unlike the search by prefix below.
sfFileDevice* sfFileManager_FindDevice(const char* name)
{
    for (int32_t i = 0; name != nullptr && i < s_manager.m_count; ++i)
    {
        if (std::strcmp(s_manager.m_entries[i].m_name, name) == 0)
            return s_manager.m_entries[i].m_device;
    }
    return nullptr;
}

// The name runs from text to end, or to the terminator when end is null, and stops at a colon:
// "ARC:/x" searches for "ARC". Case is ignored.
sfFileDevice* sfFileManager_FindDevicePrefix(const char* end, const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = end != nullptr ? size_t(end - text) : std::strlen(text);
    if (const char* colon = static_cast<const char*>(std::memchr(text, ':', length)))
        length = size_t(colon - text);
    // A name given in full wins over a longer name it begins ("arc" before "arcroot").
    for (int32_t i = 0; i < s_manager.m_count; ++i)
    {
        const char* name = s_manager.m_entries[i].m_name;
        if (std::strlen(name) == length && strncasecmp(name, text, length) == 0)
            return s_manager.m_entries[i].m_device;
    }
    // No full match, so an abbreviation will do; the first entry that begins with it wins.
    for (int32_t i = 0; i < s_manager.m_count; ++i)
    {
        const char* name = s_manager.m_entries[i].m_name;
        if (std::strlen(name) >= length && strncasecmp(name, text, length) == 0)
            return s_manager.m_entries[i].m_device;
    }
    return nullptr;
}

// An unknown name leaves the current default in place, whereas SetForwardDevice falls back to the
// basic device.
bool sfFileManager_SetDefaultDevice(const char* name)
{
    sfFileDevice* device = sfFileManager_FindDevice(name);
    if (device == nullptr)
        return false;
    s_manager.m_default = device;
    return true;
}

// Don't choose a prefix device: it passes its calls to the forward device and would call itself
// without end.
void sfFileManager_SetForwardDevice(const char* name)
{
    sfFileDevice* device = name != nullptr ? sfFileManager_FindDevice(name) : nullptr;
    s_manager.m_forward = device != nullptr ? device : s_manager.m_basic;
}

sfFileDevice* sfFileManager_GetBasicDevice() { return s_manager.m_basic; }
sfFileDevice* sfFileManager_GetForwardDevice() { return s_manager.m_forward; }
sfFileDevice* sfFileManager_GetDefaultDevice() { return s_manager.m_default; }

int32_t sfFileManager_ForwardExists(const char* path)
{
    return s_manager.m_forward != nullptr ? s_manager.m_forward->Exists(path) : 0;
}

sfDeviceFile* sfFileManager_ForwardOpen(const char* path, const char* mode)
{
    return s_manager.m_forward != nullptr ? s_manager.m_forward->Open(path, mode) : nullptr;
}

// With a device "arc", "arc:dir/a" picks it and leaves "dir/a" in rest. If no device matches, the
// default device gets the whole path, colon included. Answers null for a null path or when no
// manager is installed.
sfFileDevice* sfFileManager_PickDevice(const char* path, const char** rest)
{
    *rest = path;
    if (path == nullptr)
        return nullptr;
    if (const char* colon = std::strchr(path, ':'))
    {
        if (sfFileDevice* device = sfFileManager_FindDevicePrefix(colon, path))
        {
            *rest = colon + 1;
            return device;
        }
    }
    return s_manager.m_default;
}

void sfFileManager_ResolvePath(const char* path, char* output, size_t capacity)
{
    // Done first so that the early returns leave the plain path in output.
    sfCopyText(output, capacity, path);
    if (!s_manager.m_installed || capacity == 0)
        return;
    char work[k_pathBuffer];
    sfCopyText(work, sizeof(work), path);
    // Aliases may lead to aliases; a loop of them stops after a fixed number of steps.
    for (int32_t step = 0; step < 32; ++step)
    {
        const char* rest;
        sfFileDevice* device = sfFileManager_PickDevice(work, &rest);
        if (device == nullptr)
            return;
        char next[k_pathBuffer];
        const int32_t final = device->Resolve(rest, next, sizeof(next));
        // Stored at each step, so if the step limit is reached output holds the last text
        // produced.
        sfCopyText(output, capacity, next);
        if (final != 0)
            return;
        sfCopyText(work, sizeof(work), next);
    }
}
