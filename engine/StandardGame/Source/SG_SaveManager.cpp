/*
 * Stores saves as files made of a summary followed by a data block whose last four bytes are a
 * checksum. A request goes from sgSaveManager::Execute to sgSaveImplementor_Execute, which builds
 * the path, runs one file operation and records the outcome. The work is finished when Execute
 * returns; GetStatus then hands out the outcome once and falls back to idle. While saving is
 * disabled, requests report success without touching the disk.
 */
#include "StandardGame/SG_SaveManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "FileIO/FI_AtomicFile.h"
#include "FileIO/FI_UserFolders.h"
#include "FileIO/FI_Directory.h"
#include "Memory/MEM_Pool.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

// With checksumRoom the buffer grows by four bytes, so size 100 gives m_length 104. An earlier
// buffer is released first, while m_pool still names its owner. The new memory is not filled here;
// Clear does that.
void sgSaveBuffer::Init(memPool* pool, uint32_t size, bool checksumRoom)
{
    Release();
    m_pool = pool;
    m_length = checksumRoom ? size + 4 : size;
    m_data = static_cast<uint8_t*>(pool != nullptr ? pool->Allocate(m_length) : mem_Allocate(m_length));
}

void sgSaveBuffer::Clear()
{
    if (m_data != nullptr)
        std::memset(m_data, 0, m_length);
}

// Adds up all bytes but the last four, wrapping at 32 bits. Bytes 1, 2 and 255 give 258.
uint32_t sgSaveBuffer::ComputeChecksum() const
{
    uint32_t sum = 0;
    if (m_data == nullptr || m_length < 4)
        return sum;
    for (uint32_t i = 0; i < m_length - 4; ++i)
        sum += m_data[i];
    return sum;
}

// Stores the sum lowest byte first, whatever the machine's byte order: 258 becomes 2, 1, 0, 0.
void sgSaveBuffer::WriteChecksum()
{
    if (m_data == nullptr || m_length < 4)
        return;
    const uint32_t sum = ComputeChecksum();
    for (uint32_t i = 0; i < 4; ++i)
        m_data[m_length - 4 + i] = uint8_t(sum >> (8 * i));
}

// sgSave_Load does not call this, so a successful load says only that enough bytes were read.
bool sgSaveBuffer::VerifyChecksum() const
{
    if (m_data == nullptr || m_length < 4)
        return false;
    uint32_t stored = 0;
    for (uint32_t i = 0; i < 4; ++i)
        stored |= uint32_t(m_data[m_length - 4 + i]) << (8 * i);
    return stored == ComputeChecksum();
}

// Memory goes back to where Init got it, the pool or the general allocator. The fields are reset
// afterwards, so a second call does nothing.
void sgSaveBuffer::Release()
{
    if (m_data != nullptr)
    {
        if (m_pool != nullptr)
            m_pool->Free(m_data);
        else
            mem_Free(m_data);
    }
    m_data = nullptr;
    m_length = 0;
    m_pool = nullptr;
}

void sgSystemMessage::Show(const char* caption, const char* text)
{
    crLog_Warning("Windows message box not implemented yet");
    crLog_Warning("Attempting to display message %s:%s", caption != nullptr ? caption : "",
                  text != nullptr ? text : "");
}

void sgSystemMessage::Show(const char* caption, const char* text, int32_t)
{
    Show(caption, text);
}

sgSaveImplementor::sgSaveImplementor() : m_state(new sgSaveImplementorState) {}

sgSaveImplementor::~sgSaveImplementor() { delete m_state; }

std::string sgSave_GetDataFolder()
{
    return fiUserFolder_GetData();
}

namespace
{
void sgSave_Append(std::string& path, const crString& part)
{
    if (part.c_str()[0] != '\0')
        path.append("/").append(part.c_str());
}

// An empty data folder is returned as it is, so callers can stop instead of building a path from
// the file system's root.
std::string sgSave_GetFolder(const sgSaveDescriptor& descriptor)
{
    std::string folder = sgSave_GetDataFolder();
    if (folder.empty())
        return folder;
    sgSave_Append(folder, descriptor.vendorFolder);
    sgSave_Append(folder, descriptor.title);
    return folder;
}

// Reads up to length bytes from offset; the count read.
size_t sgSave_ReadAt(int fd, void* buffer, size_t length, off_t offset)
{
    // pread may deliver less than was asked for, so the loop continues until the length is
    // reached. An interrupted call is repeated; end of file or another error ends the loop, and
    // callers detect it by comparing the count.
    size_t done = 0;
    while (done < length)
    {
        const ssize_t got = pread(fd, static_cast<char*>(buffer) + done, length - done, offset + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

int sgSave_OpenForReading(const std::string& path)
{
    int fd;
    do
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Having no summary buffer is fine only when the summary length is 0 as well.
bool sgSave_ReadSummary(int fd, sgSaveDescriptor& descriptor)
{
    if (descriptor.summary == nullptr)
        return descriptor.summaryLength == 0;
    return sgSave_ReadAt(fd, descriptor.summary, descriptor.summaryLength, 0) == descriptor.summaryLength;
}

// A file that cannot be opened is a valid answer, reported as exists = 0 with success. Failure
// means that the file opened but its summary could not be read in full.
bool sgSave_Probe(const std::string& path, sgSaveDescriptor& descriptor)
{
    const int fd = sgSave_OpenForReading(path);
    descriptor.exists = fd >= 0 ? 1 : 0;
    if (fd < 0)
        return true;
    const bool ok = sgSave_ReadSummary(fd, descriptor);
    close(fd);
    return ok;
}

bool sgSave_Load(const std::string& path, sgSaveDescriptor& descriptor)
{
    const int fd = sgSave_OpenForReading(path);
    if (fd < 0)
        return false;
    // The summary's result is ignored here; only the data block decides whether the load
    // succeeded.
    if (descriptor.summary != nullptr)
        sgSave_ReadSummary(fd, descriptor);
    bool ok = descriptor.data != nullptr;
    if (ok)
    {
        const uint32_t length = descriptor.data->GetLength();
        // Data starts right behind the summary, at byte 64 for a summaryLength of 64, so the
        // length must match the one the file was saved with. Bytes past the buffer's length are
        // not read.
        ok = sgSave_ReadAt(fd, descriptor.data->GetData(), length, off_t(descriptor.summaryLength)) == length;
    }
    close(fd);
    return ok;
}

bool sgSave_Save(const std::string& path, sgSaveDescriptor& descriptor)
{
    if (descriptor.data == nullptr)
        return false;
    // Must run before the write, since the checksum is part of the data block. It overwrites the
    // buffer's last four bytes, the room that Init adds with checksumRoom.
    descriptor.data->WriteChecksum();
    const fiAtomicBlock blocks[2] = {
        {descriptor.summary, descriptor.summary != nullptr ? descriptor.summaryLength : 0},
        {descriptor.data->GetData(), descriptor.data->GetLength()},
    };
    const int error = fiFile_WriteAtomic(path.c_str(), blocks, 2);
    if (error != 0)
        crLog_Warning("Saving %s failed with error %d (%s)\n", path.c_str(), error, std::strerror(error));
    return error == 0;
}

// Deleting a file that does not exist counts as a failure, unlike probing for one.
bool sgSave_Delete(const std::string& path)
{
    if (unlink(path.c_str()) == 0)
        return true;
    crLog_Info("Delete file failed with error %d", errno);
    return false;
}
} // namespace

std::string sgSave_GetFilePath(const sgSaveDescriptor& descriptor)
{
    std::string path = sgSave_GetFolder(descriptor);
    if (path.empty())
        return path;
    return path + "/" + descriptor.fileName.c_str();
}

// Renames the save by appending the suffix, replacing a file that already has that name. A missing
// save gives false without a warning, as there is nothing to move.
bool sgSave_KeepAside(const sgSaveDescriptor& descriptor, const char* suffix)
{
    const std::string path = sgSave_GetFilePath(descriptor);
    if (path.empty())
        return false;
    const std::string aside = path + (suffix != nullptr ? suffix : "");
    if (rename(path.c_str(), aside.c_str()) != 0)
    {
        if (errno != ENOENT)
            crLog_Warning("Moving %s aside failed with error %d\n", path.c_str(), errno);
        return false;
    }
    return true;
}

bool sgSaveImplementor_Execute(sgSaveImplementor& implementor, uint32_t kind, sgSaveDescriptor& descriptor)
{
    sgSaveImplementorState& state = *implementor.GetState();
    if (state.enabled == 0)
    {
        // The descriptor stays as the caller filled it, so a probe does not update exists in this
        // case.
        state.status = sgSaveStatus_Done;
        return true;
    }
    const std::string folder = sgSave_GetFolder(descriptor);
    if (folder.empty())
    {
        state.status = sgSaveStatus_Failed;
        return false;
    }
    // The folders are made before every operation; a missing one shows as the access failing.
    fiCreateDirectoryTree(folder.c_str());
    const std::string path = folder + "/" + descriptor.fileName.c_str();
    bool ok = true;
    switch (kind)
    {
    case sgSaveOperation_Probe:
        ok = sgSave_Probe(path, descriptor);
        break;
    case sgSaveOperation_Load:
        ok = sgSave_Load(path, descriptor);
        break;
    case sgSaveOperation_Save:
        ok = sgSave_Save(path, descriptor);
        break;
    case sgSaveOperation_Delete:
        ok = sgSave_Delete(path);
        break;
    // An unknown kind does no file work and ends as Done.
    default:
        break;
    }
    state.status = ok ? sgSaveStatus_Done : sgSaveStatus_Failed;
    return ok;
}

sgSaveManager::sgSaveManager(void*) : m_implementor(new sgSaveImplementor) { SetInstance(this); }

sgSaveManager::~sgSaveManager()
{
    delete m_implementor;
    // Another manager may have become the instance since, and it must stay registered.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

bool sgSaveManager::Execute(uint32_t kind, sgSaveDescriptor& descriptor)
{
    return sgSaveImplementor_Execute(*m_implementor, kind, descriptor);
}

// A finished status is reported once: after a save the first call gives Done or Failed and the
// next gives Idle. With several pollers, only the first sees the outcome.
int32_t sgSaveManager::GetStatus()
{
    sgSaveImplementorState& state = *m_implementor->GetState();
    const int32_t status = state.status;
    if (status == sgSaveStatus_Done || status == sgSaveStatus_Failed)
        state.status = sgSaveStatus_Idle;
    return status;
}

void sgSaveManager::SetEnabled(bool enabled) { m_implementor->GetState()->enabled = enabled ? 1 : 0; }

bool sgSaveManager::IsEnabled() const { return m_implementor->GetState()->enabled != 0; }

void sgSaveFocusObject::Update()
{
    if (sgSaveManager* saves = sgSaveManager::GetInstance())
        saves->Update();
}
