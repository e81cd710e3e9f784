/*
 * Serves files packed in one archive through the file device interface, and loads whole files into
 * memory. Creation picks a base device and a free archive number, then reads the index into
 * records that hold path and extension slots in place of full names. Opening a file finds its
 * record and hands out a handle that refers to a slot of per-file state, on which the other calls
 * work. All open files read through one shared base handle, so the device tracks that handle's
 * position and seeks only when a read starts elsewhere. Exists and Resolve pass names that the
 * index lacks to the base device, while Open serves listed files only.
 */
#include "SF_Archive.h"

#include "Memory/MEM_PoolTable.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
// Each record holds one counted use of its path slot and of its extension slot until the device is
// destroyed.
struct Record
{
    int32_t m_pathSlot;
    int32_t m_extensionSlot;
    // At most 31 characters and the terminator; lookups cut the requested name the same way, so
    // longer names still match.
    char m_name[32];
    uint32_t m_start;
    // One past the last byte, so the size is m_end - m_start.
    uint32_t m_end;
};

struct OpenFile
{
    int32_t m_record;  // -1: free
    uint32_t m_position;
    // Set when a read asks for more than is left, and cleared by a seek. Standing exactly at the
    // end does not set it.
    bool m_end;
};

class ArchiveDevice;

// The handle given to callers. It holds just the slot number; position and end flag live in the
// device's m_files.
struct ArchiveFile : sfDeviceFile
{
    int32_t m_archive;
    int32_t m_slot;
};

// A null entry marks a free archive number. Creation fills the entry and the device's destructor
// clears it.
ArchiveDevice* s_archives[sfArchive_MaxArchives] = {};

// Reads through the device that opened the base file.
size_t BaseRead(sfDeviceFile* f, void* buffer, size_t bytes) { return f->m_device->Read(buffer, 1, bytes, f); }

class ArchiveDevice : public sfFileDevice
{
public:
    ArchiveDevice(int32_t number, sfFileDevice* base) : m_number(number), m_base(base)
    {
        // Record 0 is a valid index, so a free slot has to be marked with -1 rather than left at
        // zero.
        for (OpenFile& f : m_files)
            f = {-1, 0, false};
    }

    ~ArchiveDevice() override
    {
        // Null when Load failed before opening the archive, since a half-loaded device is also
        // destroyed here.
        if (m_archiveFile != nullptr)
            m_archiveFile->m_device->Close(m_archiveFile);
        if (m_accessLog != nullptr)
            m_accessLog->m_device->Close(m_accessLog);
        for (const Record& r : m_records)
        {
            ReleaseSlots(r.m_pathSlot, r.m_extensionSlot);
        }
        s_archives[m_number] = nullptr;
    }

    // Slots 3 and 0 stand for no directory and no extension. SplitName sets them without taking a
    // use, so they must not be released.
    static void ReleaseSlots(int32_t pathSlot, int32_t extensionSlot)
    {
        if (pathSlot != 3)
            sfFileManager_ReleasePath(pathSlot);
        if (extensionSlot != 0)
            sfFileManager_ReleaseExtension(extensionSlot);
    }

    // On failure the records read so far and the archive handle stay in the device; the caller
    // deletes it and the destructor gives them back.
    bool Load(const char* path)
    {
        sfCopyText(m_path, sizeof(m_path), path);
        m_archiveFile = m_base->Open(path, "rb");
        if (m_archiveFile == nullptr)
        {
            crLog_Error("sfFileSystemArchive: cannot open the archive \"%s\"", path);
            return false;
        }
        sfDeviceFile* index = m_base->Open("direct.bin", "rb");
        if (index == nullptr)
        {
            crLog_Error("sfFileSystemArchive: cannot open the index \"direct.bin\" of \"%s\"", path);
            return false;
        }
        const int32_t indexSize = index->m_device->Size(index);
        uint32_t count = 0;
        // The size test for at least 4 bytes keeps the subtraction from going below zero, and the
        // 64-bit product cannot overflow. Three entries, for example, need 4 + 3 * 108 = 328
        // bytes. The count is checked before it is used to reserve memory.
        bool ok = BaseRead(index, &count, 4) == 4 && indexSize >= 4 &&
                  uint64_t(count) * sfArchive_EntrySize <= uint64_t(indexSize) - 4;
        if (!ok)
            crLog_Error("sfFileSystemArchive: the index of \"%s\" is cut short or damaged", path);
        m_records.reserve(ok ? count : 0);
        for (uint32_t i = 0; ok && i < count; ++i)
        {
            uint8_t entry[sfArchive_EntrySize];
            if (BaseRead(index, entry, sizeof(entry)) != sizeof(entry))
            {
                crLog_Error("sfFileSystemArchive: the index of \"%s\" ends inside entry %u", path, i);
                ok = false;
                break;
            }
            // A name may fill all 100 bytes without a terminator, hence the extra byte.
            char name[sfArchive_NameSize + 1];
            std::memcpy(name, entry, sfArchive_NameSize);
            name[sfArchive_NameSize] = '\0';
            Record r;
            std::memcpy(&r.m_start, entry + sfArchive_NameSize, 4);
            std::memcpy(&r.m_end, entry + sfArchive_NameSize + 4, 4);
            // Tested before the name is split, so a skipped entry has taken no slots. It also
            // keeps the size, end minus start, from wrapping.
            if (r.m_start > r.m_end)
            {
                crLog_Error("sfFileSystemArchive: entry \"%s\" of \"%s\" ends before it starts", name, path);
                continue;
            }
            if (!sfFileSystemArchive_SplitName(name, &r.m_pathSlot, &r.m_extensionSlot, r.m_name))
            {
                crLog_Error("sfFileSystemArchive: no room in the filename archive for \"%s\"", name);
                ok = false;
                break;
            }
            m_records.push_back(r);
        }
        index->m_device->Close(index);
        return ok;
    }

    // Splits the name as Load did and compares slots instead of directory and extension text. Of
    // duplicate entries the first in index order wins. A name that cannot be split counts as not
    // found.
    int32_t Find(const char* name)
    {
        int32_t pathSlot, extensionSlot;
        char shortName[32];
        if (!sfFileSystemArchive_SplitName(name, &pathSlot, &extensionSlot, shortName))
            return -1;
        int32_t found = -1;
        for (size_t i = 0; i < m_records.size(); ++i)
        {
            const Record& r = m_records[i];
            if (r.m_pathSlot == pathSlot && r.m_extensionSlot == extensionSlot && strcasecmp(r.m_name, shortName) == 0)
            {
                found = int32_t(i);
                break;
            }
        }
        // The split took uses for the lookup alone; without this each lookup would leave its slots
        // counted for good.
        ReleaseSlots(pathSlot, extensionSlot);
        return found;
    }

    int32_t Exists(const char* path) override { return Find(path) >= 0 ? 1 : m_base->Exists(path); }

    sfDeviceFile* Open(const char* path, const char* /*mode: always read-only*/) override
    {
        char name[1024];
        sfCopyText(name, sizeof(name), path);
        // The cast matters: tolower is undefined for negative char values other than EOF.
        for (char* p = name; *p != '\0'; ++p)
            *p = *p == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(*p)));
        if (m_accessLog != nullptr)
        {
            m_accessLog->m_device->Write(name, std::strlen(name), 1, m_accessLog);
            m_accessLog->m_device->Write("\n", 1, 1, m_accessLog);
            m_accessLog->m_device->Flush(m_accessLog);
        }
        const int32_t record = Find(name);
        if (record < 0)
            return nullptr;
        // Takes the first free slot; with all 8 in use the open fails even though the file exists.
        for (int32_t slot = 0; slot < sfArchive_MaxOpenFiles; ++slot)
        {
            if (m_files[slot].m_record >= 0)
                continue;
            m_files[slot] = {record, 0, false};
            ArchiveFile* file = new ArchiveFile;
            file->m_device = this;
            file->m_archive = m_number;
            file->m_slot = slot;
            return file;
        }
        return nullptr;
    }

    // Turns a handle into its open-file state, or null for a null handle, a slot number out of
    // range or a slot that is free.
    OpenFile* Slot(sfDeviceFile* f)
    {
        ArchiveFile* file = static_cast<ArchiveFile*>(f);
        if (file == nullptr || file->m_slot < 0 || file->m_slot >= sfArchive_MaxOpenFiles ||
            m_files[file->m_slot].m_record < 0)
            return nullptr;
        return &m_files[file->m_slot];
    }

    uint32_t FileSize(const OpenFile& f) const
    {
        const Record& r = m_records[size_t(f.m_record)];
        return r.m_end - r.m_start;
    }

    int32_t Close(sfDeviceFile* f) override
    {
        OpenFile* slot = Slot(f);
        if (slot == nullptr)
            return -1;
        slot->m_record = -1;
        // The handle itself is freed here, so the caller must not pass it to any call again.
        delete static_cast<ArchiveFile*>(f);
        return 0;
    }

    // Works like fread: takes whole items and answers how many were read. With 10 bytes in the
    // file, position 4 and a request for 2 items of 4 bytes, 8 exceeds the remaining 6, so the end
    // flag is set and one item is read. Later reads give 0 until a seek clears the flag.
    size_t Read(void* buffer, size_t itemSize, size_t count, sfDeviceFile* f) override
    {
        OpenFile* slot = Slot(f);
        if (slot == nullptr || slot->m_end || itemSize == 0)
            return 0;
        const Record& r = m_records[size_t(slot->m_record)];
        // Cannot wrap, because Read and Seek keep the position at or below the file size.
        const uint32_t remaining = FileSize(*slot) - slot->m_position;
        if (uint64_t(itemSize) * count > remaining)
        {
            slot->m_end = true;
            count = remaining / itemSize;
        }
        if (count == 0)
            return 0;
        const uint32_t absolute = r.m_start + slot->m_position;
        // Another open file may have moved the shared handle since this file's last read. Reads
        // that follow on from each other skip the seek.
        if (absolute != m_position)
        {
            // Has to run before m_position changes, as the log looks up the old file by it.
            if (absolute < m_position)
                LogBackwardSeek(r);
            if (m_archiveFile->m_device->Seek(m_archiveFile, int32_t(absolute), 0) != 0)
                return 0;
            m_position = absolute;
        }
        const size_t got = BaseRead(m_archiveFile, buffer, itemSize * count);
        // Counts the bytes actually read, so after a short read both positions still agree with
        // the base handle, even if the last item is incomplete.
        m_position += uint32_t(got);
        slot->m_position += uint32_t(got);
        return got / itemSize;
    }

    int32_t EndTest(sfDeviceFile* f) override
    {
        OpenFile* slot = Slot(f);
        if (slot == nullptr)
            return -1;
        // Also true at the exact end, where no read has yet gone past it.
        return slot->m_end || slot->m_position >= FileSize(*slot) ? 1 : 0;
    }

    // Moves only this file's own position; the base handle is moved by the next Read. Whence 1
    // counts from the current position, 2 from the end and other values from the start: offset -10
    // with whence 2 in a 100-byte file gives 90. The end itself is allowed, and a rejected seek
    // changes nothing.
    int32_t Seek(sfDeviceFile* f, int32_t offset, int32_t whence) override
    {
        OpenFile* slot = Slot(f);
        if (slot == nullptr)
            return -1;
        const int64_t base = whence == 1 ? slot->m_position : whence == 2 ? FileSize(*slot) : 0;
        const int64_t to = base + offset;
        if (to < 0 || to > FileSize(*slot))
            return -1;
        slot->m_position = uint32_t(to);
        slot->m_end = false;
        return 0;
    }

    int32_t Tell(sfDeviceFile* f) override
    {
        OpenFile* slot = Slot(f);
        return slot != nullptr ? int32_t(slot->m_position) : -1;
    }

    int32_t Size(sfDeviceFile* f) override
    {
        OpenFile* slot = Slot(f);
        return slot != nullptr ? int32_t(FileSize(*slot)) : -1;
    }

    int32_t Resolve(const char* path, char* output, size_t capacity) override
    {
        if (Find(path) >= 0)
        {
            sfCopyText(output, capacity, path);
            return 1;
        }
        return m_base->Resolve(path, output, capacity);
    }

private:
    // Names the file at the shared handle's current position and the one about to be read.
    void LogBackwardSeek(const Record& next)
    {
        crLog_Info("[%6.2f] sfFileSystemArchive_fread -- WARNING -- seeking backwards in archive\n",
                   double(crTime_GetSeconds()));
        const Record* old = nullptr;
        for (const Record& r : m_records)
        {
            if (r.m_start <= m_position && m_position < r.m_end)
            {
                old = &r;
                break;
            }
        }
        if (old != nullptr)
        {
            const int32_t index = sfFileManager_ComposeName(old->m_pathSlot, old->m_name, old->m_extensionSlot);
            const char* name = index >= 0 ? sfFileManager_GetComposedName(index) : nullptr;
            crLog_Info("    Old file: %s\n", name != nullptr ? name : "");
            sfFileManager_FreeComposedName(index);
        }
        else
            crLog_Info("    Unknown old file\n");
        const int32_t index = sfFileManager_ComposeName(next.m_pathSlot, next.m_name, next.m_extensionSlot);
        const char* name = index >= 0 ? sfFileManager_GetComposedName(index) : nullptr;
        crLog_Info("    New file: %s\n", name != nullptr ? name : "");
        sfFileManager_FreeComposedName(index);
    }

    int32_t m_number;
    sfFileDevice* m_base;
    char m_path[256] = {};
    sfDeviceFile* m_archiveFile = nullptr;
    sfDeviceFile* m_accessLog = nullptr;
    // Open files refer to records by index, so the order must not change after Load.
    std::vector<Record> m_records;
    // Where the shared base handle stands, from the archive's start. Whatever reads or seeks
    // m_archiveFile must keep this in step, or files will get each other's bytes.
    uint32_t m_position = 0;
    OpenFile m_files[sfArchive_MaxOpenFiles];
};
}  // namespace

// For "Data/Maps/a.b.TXT" the path slot gets "data\maps\", the extension slot ".TXT" and shortName
// "a.b". On success the caller owns the slot uses and must release them; shortName needs room for
// 32 bytes.
bool sfFileSystemArchive_SplitName(const char* name, int32_t* pathSlot, int32_t* extensionSlot, char* shortName)
{
    *pathSlot = 3;
    *extensionSlot = 0;
    shortName[0] = '\0';
    if (name == nullptr)
        return false;
    const char* file = name;
    for (const char* p = name; *p != '\0'; ++p)
    {
        if (*p == '/' || *p == '\\')
            file = p + 1;
    }
    if (file > name)
    {
        char directory[1024];
        const size_t n = std::min<size_t>(size_t(file - name), sizeof(directory) - 1);
        for (size_t i = 0; i < n; ++i)
            directory[i] = name[i] == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(name[i])));
        directory[n] = '\0';
        // A leading "./" means the same as no directory, so such names match those written without
        // it.
        if (std::strcmp(directory, ".\\") != 0)
        {
            *pathSlot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), directory);
            if (*pathSlot < 0)
                return false;
        }
    }
    // Searched in the file part only, so a dot in a directory name is not taken for an extension.
    const char* dot = std::strrchr(file, '.');
    if (dot != nullptr)
    {
        *extensionSlot = sfFileManager_AddExtension(sfFileManager_FindFreeExtensionSlot(), dot);
        if (*extensionSlot < 0)
        {
            // Gives back the path taken above, so that a false answer leaves no use behind.
            if (*pathSlot != 3)
                sfFileManager_ReleasePath(*pathSlot);
            return false;
        }
    }
    const size_t length = std::min<size_t>(dot != nullptr ? size_t(dot - file) : std::strlen(file), 31);
    std::memcpy(shortName, file, length);
    shortName[length] = '\0';
    return true;
}

sfFileDevice* sfFileSystemArchive_Create(const char* path, sfFileDevice* baseDevice)
{
    if (path == nullptr)
        return nullptr;
    // A device named in the path takes precedence over the baseDevice argument, and the text after
    // the colon becomes the archive's path.
    if (const char* colon = std::strchr(path, ':'))
    {
        sfFileDevice* named = sfFileManager_FindDevicePrefix(colon, path);
        baseDevice = named != nullptr ? named : sfFileManager_GetBasicDevice();
        path = colon + 1;
    }
    if (baseDevice == nullptr)
        baseDevice = sfFileManager_GetBasicDevice();
    if (baseDevice == nullptr || sfFileManager_GetPath(0) == nullptr)
    {
        crLog_Error("sfFileSystemArchive_Create needs the file manager and the filename archive");
        return nullptr;
    }
    int32_t number = -1;
    for (int32_t i = 0; i < sfArchive_MaxArchives && number < 0; ++i)
    {
        if (s_archives[i] == nullptr)
            number = i;
    }
    if (number < 0)
    {
        crLog_Error("sfFileSystemArchive_Create: no room for a third archive (\"%s\")", path);
        return nullptr;
    }
    ArchiveDevice* device = new ArchiveDevice(number, baseDevice);
    // Registered before loading; if Load fails, the destructor run by delete frees the number
    // again.
    s_archives[number] = device;
    if (!device->Load(path))
    {
        delete device;
        return nullptr;
    }
    return device;
}

// Answers null when the file cannot be opened, nothing is left to read, or allocation or reading
// fails. The buffer has no terminator added, so text needs the size.
void* sfLoadFileIntoAllocation(uint32_t* size, const char* path, uint32_t start, uint32_t length, uint32_t alignment)
{
    sfFile* file = sfFile_Open(path, "rb");
    if (file == nullptr)
        return nullptr;
    // Failures from here on report 0 bytes; if the open fails, size is left untouched.
    if (size != nullptr)
        *size = 0;
    const int32_t fileSize = sfFile_Size(file);
    // A start past the end has nothing to read (and is never read from the file's start).
    if (start != 0 && (fileSize < 0 || start > uint32_t(fileSize) || sfFile_Seek(file, int32_t(start), 0) != 0))
        length = 0;
    else if (length == 0)
        length = fileSize > 0 ? uint32_t(fileSize) - start : 0;
    if (length == 0)
    {
        sfFile_Close(file);
        return nullptr;
    }
    void* buffer = mem_AllocateAligned(length, alignment >= 1 ? alignment : 4);
    if (buffer == nullptr)
    {
        crLog_Error("sfLoadFileIntoAllocation() failed to allocate %d bytes for file \"%s\". Returning NULL.\n",
                    int(length), path);
        sfFile_Close(file);
        return nullptr;
    }
    const size_t got = sfFile_Read(buffer, 1, length, file);
    sfFile_Close(file);
    // A read shorter than asked still succeeds, and size then gives the bytes that are valid in
    // the buffer.
    if (got == 0)
    {
        mem_Free(buffer);
        return nullptr;
    }
    if (size != nullptr)
        *size = uint32_t(got);
    return buffer;
}

void* sfLoadFileIntoAllocation_Aligned(uint32_t* size, const char* path, uint32_t start, uint32_t length)
{
    return sfLoadFileIntoAllocation(size, path, start, length, 4);
}
