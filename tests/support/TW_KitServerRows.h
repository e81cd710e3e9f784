#pragma once
// The leaderboard rows twkitserver recorded (started with "--rows-file PATH"): the file read back
// into its submissions, one a ranked end a player sent (the format is in
// tools/kitserver/KV_RowRecord.h). A line that does not parse ends the reading with a failure.
//
//   twKitServer::RowsFile rows;                       // a fresh temporary file, removed at the end
//   twKitServer::KitServer server({..., "--rows-file", rows.GetPath()});
//   ... a ranked game ends ...
//   std::vector<twKitServer::RowSubmission> sent;
//   ASSERT_TRUE(rows.Read(sent));                     // every submission, in the order recorded
//   twKitServer::RowsOf(sent, game, from)             // one game's submission from one player

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace twKitServer
{
struct RecordedRow
{
    uint32_t player = 0;
    uint32_t status = 0;
    std::vector<float> values;
    std::vector<float> reported;
    std::vector<float> times;
};

struct RowSubmission
{
    uint32_t game = 0;
    uint32_t from = 0;
    uint32_t method = 0;
    uint32_t playTime = 0;
    bool cut = false;
    std::vector<RecordedRow> rows;
};

namespace rowsDetail
{
// "key=value" words after the first word of a line.
inline bool Words(const std::string& line, std::string& kind, std::map<std::string, std::string>& words)
{
    std::istringstream in(line);
    if (!(in >> kind))
        return false;
    std::string word;
    while (in >> word)
    {
        const size_t equals = word.find('=');
        if (equals == std::string::npos)
            return false;
        words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return true;
}

inline bool Number(const std::map<std::string, std::string>& words, const char* key, uint32_t& out)
{
    const auto found = words.find(key);
    if (found == words.end() || found->second.empty())
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(found->second.c_str(), &end, 10);
    if (*end != '\0' || value > 0xFFFFFFFFul)
        return false;
    out = uint32_t(value);
    return true;
}

inline bool Floats(const std::map<std::string, std::string>& words, const char* key, std::vector<float>& out)
{
    const auto found = words.find(key);
    if (found == words.end())
        return false;
    out.clear();
    const std::string& text = found->second;
    size_t from = 0;
    while (from < text.size())
    {
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string part = text.substr(from, comma - from);
        char* end = nullptr;
        const float value = std::strtof(part.c_str(), &end);
        if (part.empty() || *end != '\0')
            return false;
        out.push_back(value);
        from = comma + 1;
    }
    return true;
}
}  // namespace rowsDetail

// Every submission of the file, in the order recorded; false when a line does not parse or a
// submission has fewer rows than it announced (then `out` holds the whole ones before it).
inline bool ReadRows(const std::string& path, std::vector<RowSubmission>& out)
{
    out.clear();
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    uint32_t expected = 0;
    while (std::getline(in, line))
    {
        std::string kind;
        std::map<std::string, std::string> words;
        if (!rowsDetail::Words(line, kind, words))
            return false;
        if (kind == "rows")
        {
            if (expected != 0)
                return false;
            RowSubmission submission;
            uint32_t cut = 0;
            if (!rowsDetail::Number(words, "game", submission.game) || !rowsDetail::Number(words, "from", submission.from) ||
                !rowsDetail::Number(words, "method", submission.method) ||
                !rowsDetail::Number(words, "playtime", submission.playTime) || !rowsDetail::Number(words, "count", expected) ||
                !rowsDetail::Number(words, "cut", cut))
                return false;
            submission.cut = cut != 0;
            out.push_back(submission);
        }
        else if (kind == "row")
        {
            if (expected == 0 || out.empty())
                return false;
            RecordedRow row;
            uint32_t game = 0;
            uint32_t from = 0;
            uint32_t index = 0;
            if (!rowsDetail::Number(words, "game", game) || !rowsDetail::Number(words, "from", from) ||
                !rowsDetail::Number(words, "index", index) || !rowsDetail::Number(words, "player", row.player) ||
                !rowsDetail::Number(words, "status", row.status) || !rowsDetail::Floats(words, "values", row.values) ||
                !rowsDetail::Floats(words, "reported", row.reported) || !rowsDetail::Floats(words, "times", row.times))
                return false;
            RowSubmission& submission = out.back();
            if (game != submission.game || from != submission.from || index != submission.rows.size())
                return false;
            submission.rows.push_back(row);
            --expected;
        }
        else
            return false;
    }
    if (expected != 0)
    {
        out.pop_back();
        return false;
    }
    return true;
}

// The last submission of the game from the player; null when there is none.
inline const RowSubmission* RowsOf(const std::vector<RowSubmission>& submissions, uint32_t game, uint32_t from)
{
    const RowSubmission* found = nullptr;
    for (const RowSubmission& submission : submissions)
        if (submission.game == game && submission.from == from)
            found = &submission;
    return found;
}

// A fresh temporary path for --rows-file, removed with the object.
class RowsFile
{
public:
    RowsFile()
    {
        char path[] = "/tmp/twkitrowsXXXXXX";
        const int file = mkstemp(path);
        if (file >= 0)
        {
            close(file);
            m_path = path;
        }
    }
    ~RowsFile()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    RowsFile(const RowsFile&) = delete;
    RowsFile& operator=(const RowsFile&) = delete;

    const std::string& GetPath() const { return m_path; }
    bool Read(std::vector<RowSubmission>& out) const { return ReadRows(m_path, out); }

private:
    std::string m_path;
};
}  // namespace twKitServer
