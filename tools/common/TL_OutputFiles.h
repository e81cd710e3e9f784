#pragma once
// The outputs of a data tool. Each is written to a temporary file in the output's own folder and
// flushed to the disc; only once every output of the set is whole are they renamed into place, in
// the order they were added (a table of contents goes last). A pair such as a chunk and its
// ".vram" companion is one set: a full disc, a failed write or a killed tool leaves the old pair
// as it was. An output is refused when it is one of the tool's inputs, compared as files (device
// and inode: a link or another spelling of the same file is the same file), or lies inside an
// input folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// True when output is an existing file that is one of the inputs, or lies (now or once written)
// inside an input that is a folder; the reason, naming both, in *reason.
bool tlOutputIsInput(const std::string& output, const std::vector<std::string>& inputs, std::string* reason);
// The check a tool makes before it writes anything: true (after "<tool>: <reason>; nothing is
// written" on standard error) when one of the outputs is one of the inputs. Tools then end with 2.
bool tlRefuseOutputsThatAreInputs(const char* tool, const std::vector<std::string>& outputs,
                                  const std::vector<std::string>& inputs);

class tlOutputSet
{
public:
    tlOutputSet() = default;
    // Removes the temporaries of outputs not committed.
    ~tlOutputSet();
    tlOutputSet(const tlOutputSet&) = delete;
    tlOutputSet& operator=(const tlOutputSet&) = delete;

    // Writes the bytes to the next output's temporary file (creating the output's folders) and
    // flushes it; false with the reason.
    bool Add(const std::string& path, const void* data, size_t size, std::string& error);
    bool Add(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
    {
        return Add(path, bytes.data(), bytes.size(), error);
    }
    bool Add(const std::string& path, const std::string& bytes, std::string& error)
    {
        return Add(path, bytes.data(), bytes.size(), error);
    }
    // For a writer that takes a file name (FFmpeg, an image writer, a serialiser): the empty
    // temporary file it is to write instead of path; Commit flushes what it wrote.
    bool Open(const std::string& path, std::string* temporary, std::string& error);
    // Renames every output into place; false with the reason (the outputs not renamed keep their
    // old files).
    bool Commit(std::string& error);

private:
    struct Pending
    {
        std::string path;
        std::string temporary;
        bool flushed;
    };
    bool CreateTemporary(const std::string& path, int* descriptor, std::string& error);

    std::vector<Pending> m_pending;
};

// A tool's whole write: outputs (path and bytes) made from inputs. 2 after the refusal when one is
// an input, 1 after "<tool>: <reason>" on standard error when a write fails (the old files stay),
// else 0 with every output renamed into place; the tool's exit code.
int tlWriteOutputs(const char* tool, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& outputs,
                   const std::vector<std::string>& inputs);

// One output written whole or not at all.
bool tlWriteFile(const std::string& path, const void* data, size_t size, std::string& error);
inline bool tlWriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    return tlWriteFile(path, bytes.data(), bytes.size(), error);
}
inline bool tlWriteFile(const std::string& path, const std::string& bytes, std::string& error)
{
    return tlWriteFile(path, bytes.data(), bytes.size(), error);
}
