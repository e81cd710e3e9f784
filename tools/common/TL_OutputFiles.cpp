/*
 * Puts a tool's outputs in place as a set. Add and Open both start in CreateTemporary, which makes
 * a file beside the target and records it in m_pending. Add writes and flushes the bytes itself,
 * while Open hands the name to another writer and leaves the flush to Commit. Commit checks and
 * flushes every entry before it renames the first, and the destructor unlinks what is still
 * listed. The input check works on paths alone and belongs before any of this.
 */
#include "TL_OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Inode numbers are unique only within one device, so both fields must match.
bool tlSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string tlReason(const char* what, const std::string& path, int code)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(code);
}

// Flushes a written file to the disc.
bool tlFlushFile(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = tlReason("cannot reopen", path, errno);
        return false;
    }
    const bool flushed = fsync(fd) == 0;
    // Saved before close, which may change errno.
    const int code = errno;
    close(fd);
    if (!flushed)
        error = tlReason("cannot write", path, code);
    return flushed;
}

// The folder's entries are on the disc (the renames into it).
void tlFlushFolder(const std::string& path)
{
    // A bare file name has an empty parent, which stands for the working directory. A failure here
    // isn't reported, as the rename has already been made.
    const fs::path parent = fs::path(path).parent_path();
    const int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}
} // namespace

bool tlOutputIsInput(const std::string& output, const std::vector<std::string>& inputs, std::string* reason)
{
    struct stat written;
    const bool exists = stat(output.c_str(), &written) == 0;
    // The folders the output lies in, innermost first (those that exist).
    std::vector<struct stat> folders;
    std::error_code code;
    // The output need not exist yet: weakly_canonical resolves links in the part that does, and
    // the loop climbs from there. For /a/b/new/x with only /a/b present, b, a and the root are
    // collected, so an input folder /a is recognised.
    fs::path folder = fs::weakly_canonical(fs::absolute(output, code), code).parent_path();
    while (!code && !folder.empty())
    {
        struct stat info;
        if (stat(folder.c_str(), &info) == 0)
            folders.push_back(info);
        // The parent of the root is the root itself, so without this stop the loop would not end.
        if (folder == folder.root_path())
            break;
        folder = folder.parent_path();
    }
    for (const std::string& input : inputs)
    {
        struct stat read;
        if (stat(input.c_str(), &read) != 0)
            continue;
        // The fields of written are filled only when its stat succeeded, so exists is tested
        // first.
        if (exists && tlSameFile(written, read))
        {
            if (reason != nullptr)
                *reason = "the output " + output + " is the input " + input;
            return true;
        }
        if (!S_ISDIR(read.st_mode))
            continue;
        for (const struct stat& around : folders)
        {
            if (tlSameFile(around, read))
            {
                if (reason != nullptr)
                    *reason = "the output " + output + " lies inside the input folder " + input;
                return true;
            }
        }
    }
    return false;
}

bool tlRefuseOutputsThatAreInputs(const char* tool, const std::vector<std::string>& outputs,
                                  const std::vector<std::string>& inputs)
{
    for (const std::string& output : outputs)
    {
        std::string reason;
        if (tlOutputIsInput(output, inputs, &reason))
        {
            std::fprintf(stderr, "%s: %s; nothing is written\n", tool, reason.c_str());
            return true;
        }
    }
    return false;
}

tlOutputSet::~tlOutputSet()
{
    for (const Pending& pending : m_pending)
        unlink(pending.temporary.c_str());
}

bool tlOutputSet::CreateTemporary(const std::string& path, int* descriptor, std::string& error)
{
    std::error_code code;
    const fs::path parent = fs::path(path).parent_path();
    // create_directories also returns false when there was nothing to create, so only a set code
    // counts as failure.
    if (!parent.empty() && !fs::is_directory(parent, code) && !fs::create_directories(parent, code) && code)
    {
        error = "cannot create the folder \"" + parent.string() + "\": " + code.message();
        return false;
    }
    // The temporary shares the target's folder because rename can't cross file systems. mkostemp
    // replaces the six X characters in this string, which then holds the real name.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        error = tlReason("cannot create", path, errno);
        return false;
    }
    // The permissions a new file gets (mkstemp makes it private).
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old value is put back at once. A mask of 022
    // gives the file 0666 & ~022 = 0644.
    umask(mask);
    // Recorded before the next step can fail, so that the destructor removes the file in that case
    // too.
    m_pending.push_back(Pending{path, temporary, false});
    if (fchmod(fd, 0666 & ~mask) != 0)
    {
        error = tlReason("cannot write", path, errno);
        close(fd);
        return false;
    }
    *descriptor = fd;
    return true;
}

// A failed Add leaves its entry in m_pending for the destructor to unlink, so the caller must not
// go on to Commit. A size of 0 makes an empty file.
bool tlOutputSet::Add(const std::string& path, const void* data, size_t size, std::string& error)
{
    int fd = -1;
    if (!CreateTemporary(path, &fd, error))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int code = 0;
    size_t done = 0;
    while (code == 0 && done < size)
    {
        const ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        // write may take fewer bytes than asked, so the loop goes on from done. A result of 0 sets
        // no errno and is turned into EIO, which ends the loop.
        if (put <= 0)
            code = put < 0 ? errno : EIO;
        else
            done += size_t(put);
    }
    if (code == 0 && fsync(fd) != 0)
        code = errno;
    // close can report a late write error, but the first error found is the one kept.
    if (close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0)
    {
        error = tlReason("cannot write", path, code);
        return false;
    }
    m_pending.back().flushed = true;
    return true;
}

bool tlOutputSet::Open(const std::string& path, std::string* temporary, std::string& error)
{
    int fd = -1;
    if (!CreateTemporary(path, &fd, error))
        return false;
    // The other writer opens the file by name. The entry stays unflushed, which tells Commit to
    // reopen and flush it.
    close(fd);
    *temporary = m_pending.back().temporary;
    return true;
}

bool tlOutputSet::Commit(std::string& error)
{
    if (m_pending.empty())
    {
        error = "nothing was written";
        return false;
    }
    // Whatever can be found wrong beforehand is checked for all entries here, while every old file
    // is still in place.
    for (Pending& pending : m_pending)
    {
        // A folder in an output's place would stop its rename after those before it.
        struct stat target;
        if (stat(pending.path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        {
            error = "cannot replace \"" + pending.path + "\": it is a folder";
            return false;
        }
        if (!pending.flushed && !tlFlushFile(pending.temporary, error))
            return false;
        pending.flushed = true;
    }
    for (size_t i = 0; i < m_pending.size(); ++i)
    {
        if (rename(m_pending[i].temporary.c_str(), m_pending[i].path.c_str()) != 0)
        {
            error = tlReason("cannot replace", m_pending[i].path, errno);
            // Entries before i are already in place and leave the list. Entry i and those after it
            // stay, so the destructor removes their temporaries.
            m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(i));
            return false;
        }
        tlFlushFolder(m_pending[i].path);
    }
    m_pending.clear();
    return true;
}

int tlWriteOutputs(const char* tool, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& outputs,
                   const std::vector<std::string>& inputs)
{
    std::vector<std::string> paths;
    for (const auto& output : outputs)
        paths.push_back(output.first);
    if (tlRefuseOutputsThatAreInputs(tool, paths, inputs))
        return 2;
    tlOutputSet set;
    std::string error;
    for (const auto& [path, bytes] : outputs)
        if (!set.Add(path, bytes, error))
            break;
    // A non-empty error means an Add failed, and the test then skips Commit. With no outputs at
    // all, Commit itself fails and the result is 1.
    if (!error.empty() || !set.Commit(error))
    {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return 1;
    }
    return 0;
}

bool tlWriteFile(const std::string& path, const void* data, size_t size, std::string& error)
{
    tlOutputSet output;
    return output.Add(path, data, size, error) && output.Commit(error);
}
