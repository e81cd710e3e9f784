/*
 * Implements the platform file table with POSIX descriptors, plus a few path helpers that stand
 * outside the table. Open yields a handle that the read, write, seek, size and close functions
 * turn back into a descriptor. Both reads share one loop, which differs only in whether the file
 * position is used. Failures come back as return values (null, 0, a short count or a nonzero
 * code), and some are also logged.
 */
#include "FileIO/Linux/FI_PlatformLinux.h"

#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A platform handle is the descriptor plus one, so that a valid handle is never null.
static inline int fiPlatform_Fd(void* handle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(handle)) - 1;
}

// Gives 0 for a missing path and for anything but a regular file, so 0 alone does not tell an
// empty file from an absent one.
static uint64_t fiPlatform_GetFileSize(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// True for whatever stat can reach, directories included, unlike the size query above.
static bool fiPlatform_FileExists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

static uint64_t fiPlatform_GetHandleSize(void* handle)
{
    struct stat st;
    if (fstat(fiPlatform_Fd(handle), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

static void* fiPlatform_Open(const char* path, int32_t creationMode, int32_t kind)
{
    int flags = O_CLOEXEC;
    switch (kind)
    {
        case fiKind_Write: flags |= O_WRONLY; break;
        case fiKind_ReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    switch (creationMode)
    {
        // O_EXCL makes the call fail when the file already exists, while fiCreate_Always empties
        // an existing file and fiOpen_Always keeps its contents.
        case fiCreate_New: flags |= O_CREAT | O_EXCL; break;
        case fiCreate_Always: flags |= O_CREAT | O_TRUNC; break;
        case fiOpen_Always: flags |= O_CREAT; break;
        case fiTruncate_Existing: flags |= O_TRUNC; break;
        default: break;   // open existing, append
    }
    // Opened without blocking, so that a named pipe never holds the caller up; only regular
    // files are kept.
    int fd;
    do
    {
        fd = open(path, flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        crLog_Warning("Couldn't open file %s, lasterror %i", path, errno);
        return nullptr;
    }
    // The test is made on the open descriptor and not on the path, so it describes the very file
    // that will be used.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        crLog_Error("Couldn't open file %s: not a regular file", path);
        close(fd);
        return nullptr;
    }
    // Non-blocking mode was wanted only for the open itself; the other status flags are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    crLog_Trace("fileio", "===> Opened file %s, ", path);
    // Append only moves the starting position to the end once; O_APPEND is not set, so a later
    // seek also moves where writes go.
    if (creationMode == fiOpen_Append)
        lseek(fd, 0, SEEK_END);
    return reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);
}

// Reads until length bytes are in or the file ends; at a given offset (positioned reads)
// when offset is not negative, else at the current position.
static size_t fiPlatform_ReadLoop(void* handle, void* buffer, size_t length, int64_t offset)
{
    int fd = fiPlatform_Fd(handle);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length)
    {
        // One call may deliver fewer bytes than asked, so each pass continues behind the bytes
        // already in. With pread the offset must advance by hand: offset 100 with 30 bytes done
        // reads next at 130.
        ssize_t got = offset < 0 ? read(fd, out + done, length - done)
                                 : pread(fd, out + done, length - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file and a negative value an error; both end the loop with a short
        // count.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    if (done < length)
        crLog_Error("Failed fiRead (read %d bytes, expected %d), lasterror %i", static_cast<int>(done),
                    static_cast<int>(length), errno);
    return done;
}

static size_t fiPlatform_Read(void* handle, void* buffer, size_t length)
{
    return fiPlatform_ReadLoop(handle, buffer, length, -1);
}

// Uses pread, which leaves the handle's current position unchanged.
static size_t fiPlatform_ReadAt(void* handle, void* buffer, size_t length, uint64_t offset)
{
    return fiPlatform_ReadLoop(handle, buffer, length, static_cast<int64_t>(offset));
}

// Repeats partial writes until all bytes are out; a result below length means that an error
// stopped it.
static size_t fiPlatform_Write(void* handle, const void* buffer, size_t length)
{
    int fd = fiPlatform_Fd(handle);
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < length)
    {
        ssize_t put = write(fd, in + done, length - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    return done;
}

// Returns 0 on success and 1 on failure. A whence of 1 is relative to the current position, 2 to
// the end, and other values count from the start.
static int32_t fiPlatform_Seek(void* handle, int64_t offset, int32_t whence)
{
    int how = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    off_t result = lseek(fiPlatform_Fd(handle), static_cast<off_t>(offset), how);
    if (result < 0)
    {
        crLog_Error("Failed to seek, lasterror %d", errno);
        return 1;
    }
    if (how == SEEK_SET && result != offset)
        return 1;
    return 0;
}

static void fiPlatform_Close(void* handle)
{
    close(fiPlatform_Fd(handle));
}

static const fiPlatformOps s_nativeOps = {
    fiPlatform_GetFileSize, fiPlatform_FileExists, fiPlatform_GetHandleSize, fiPlatform_Open,
    fiPlatform_Read,        fiPlatform_Write,      fiPlatform_Seek,          fiPlatform_Close,
    fiPlatform_ReadAt,
};

const fiPlatformOps* fiPlatform_GetNativeOps()
{
    return &s_nativeOps;
}

bool fiPlatform_DeleteFile(const char* path)
{
    return unlink(path) == 0;
}

bool fiPlatform_IsDirectory(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

long fiPlatform_GetExecutablePath(char* path, size_t size)
{
    if (size == 0)
        return -1;
    // readlink does not terminate its result, so one byte is held back for the zero.
    const ssize_t length = readlink("/proc/self/exe", path, size - 1);
    if (length <= 0)
        return -1;
    path[length] = '\0';
    return long(length);
}

int fiPlatform_CreateDirectory(const char* path)
{
    if (mkdir(path, 0777) == 0)
        return 0;
    // Saved first, because the stat inside fiPlatform_IsDirectory can overwrite errno. EEXIST is
    // also reported when a plain file has the name, hence the directory check.
    int error = errno;
    if (error == EEXIST && fiPlatform_IsDirectory(path))
        return 0;
    return error;
}
