/*
 * Replaces a file's contents in one step, so that a reader sees either the old bytes or the new
 * ones. fiFile_WriteAtomic splits the path, opens and locks the folder, clears leftover
 * temporaries, then writes, syncs and renames a new one. The first failing step sets an errno
 * value that skips the later steps and ends in removing the temporary. fiFd closes descriptors on
 * every return path, and closing the folder's descriptor also gives up the lock.
 */
#include "FileIO/FI_AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kTemporaryInfix = ".tmp.";

class fiFd
{
public:
    explicit fiFd(int fd) : m_fd(fd) {}
    ~fiFd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    fiFd(const fiFd&) = delete;
    fiFd& operator=(const fiFd&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over so that the destructor will not close it a second time.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool fiAtomic_WriteAll(int fd, const void* data, size_t length)
{
    const char* at = static_cast<const char*>(data);
    while (length > 0)
    {
        // write may take fewer bytes than asked for, so the loop advances by what was taken; an
        // interrupted call is simply repeated.
        const ssize_t wrote = write(fd, at, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        at += wrote;
        length -= size_t(wrote);
    }
    return true;
}

// Removes what a writer killed between creating its temporary and renaming it left behind.
void fiAtomic_RemoveStale(int folderFd, const std::string& prefix)
{
    // closedir also closes the descriptor the listing was opened on, so the listing gets a
    // duplicate and folderFd stays open, with its lock, for the caller.
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return;
    DIR* folder = fdopendir(listFd);
    if (folder == nullptr)
    {
        close(listFd);
        return;
    }
    while (const dirent* entry = readdir(folder))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            unlinkat(folderFd, entry->d_name, 0);
    closedir(folder);
}
} // namespace

int fiFile_WriteAtomic(const char* path, const fiAtomicBlock* blocks, size_t count, unsigned mode)
{
    const std::string target = path;
    const size_t slash = target.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return EINVAL;

    fiFd folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return errno;
    if (flock(folder.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno;
    const std::string prefix = name + kTemporaryInfix;
    // Must come after the lock: without it, a matching temporary could belong to a writer still at
    // work.
    fiAtomic_RemoveStale(folder.Get(), prefix);

    std::string temporary = folderPath + "/" + prefix + "XXXXXX";
    fiFd file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0)
        return errno;
    fchmod(file.Get(), mode_t(mode));
    int error = 0;
    for (size_t i = 0; i < count && error == 0; ++i)
        if (!fiAtomic_WriteAll(file.Get(), blocks[i].data, blocks[i].length))
            error = errno;
    if (error == 0 && fsync(file.Get()) != 0)
        error = errno;
    // Closed by hand because close can report a write error, which has to be known before the
    // rename.
    if (close(file.Release()) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        unlink(temporary.c_str());
        return error;
    }
    // The rename lasts only once the folder's entry is on disk.
    if (fsync(folder.Get()) != 0)
        return errno;
    return 0;
}
