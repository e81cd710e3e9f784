/*
 * Keeps the rows each player submits for a game, in memory and, while a file is open, as text
 * lines. Record copies the rows within fixed limits, replaces the sender's earlier submission for
 * the same game and passes the new one to Write. Of returns what is held for a game, in order of
 * arrival. Memory drops the oldest to make room, while the file also keeps submissions that were
 * since replaced.
 */
#include "KV_RowRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kitServer
{
namespace
{
// `cut` is only ever set, not cleared, so one flag can gather the outcome of many lists.
std::vector<float> Cut(const Ostrel::FloatList& list, bool& cut)
{
    std::vector<float> values;
    for (const float value : list)
    {
        // Tested before adding, so a list of exactly MaxValues is kept whole and not marked as
        // cut.
        if (values.size() >= KvRowRecord::MaxValues)
        {
            cut = true;
            break;
        }
        values.push_back(value);
    }
    return values;
}

void Append(std::string& line, const char* key, const std::vector<float>& values)
{
    line += ' ';
    line += key;
    line += '=';
    char number[32];
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Nine significant digits are enough to read back the same float. Values 1.5 and 2 under
        // the key "times" give " times=1.5,2"; an empty list gives " times=".
        snprintf(number, sizeof(number), i == 0 ? "%.9g" : ",%.9g", double(values[i]));
        line += number;
    }
}
}  // namespace

KvRowRecord::~KvRowRecord()
{
    if (m_file != nullptr)
        fclose(m_file);
}

bool KvRowRecord::OpenFile(const std::string& path, std::string* why)
{
    // The new file is opened before the old one is closed, so after a failure recording goes on
    // into the old one. Mode "w" empties a file that already exists.
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        *why = "cannot write the rows file: " + std::string(strerror(errno));
        return false;
    }
    if (m_file != nullptr)
        fclose(m_file);
    m_file = file;
    return true;
}

void KvRowRecord::Record(uint32_t game, uint32_t from, uint32_t method, uint32_t playTime,
                         const Ostrel::EmbrinStatsList& rows)
{
    Submission submission;
    submission.game = game;
    submission.from = from;
    submission.method = method;
    submission.playTime = playTime;
    for (const Ostrel::EmbrinStats& stats : rows)
    {
        // Rows past the limit are dropped and the submission marked, so a reader can tell it is
        // incomplete.
        if (submission.rows.size() >= MaxRows)
        {
            submission.cut = true;
            break;
        }
        Row row;
        row.player = stats.principalId;
        row.status = stats.status;
        row.values = Cut(stats.values, submission.cut);
        row.reported = Cut(stats.reportedValues, submission.cut);
        row.times = Cut(stats.times, submission.cut);
        submission.rows.push_back(std::move(row));
    }

    // Taking the front needs every group to hold something; Record ensures it by always adding a
    // submission to the group it creates or trims.
    auto kept = std::find_if(m_games.begin(), m_games.end(), [game](const std::vector<Submission>& submissions) {
        return submissions.front().game == game;
    });
    if (kept == m_games.end())
    {
        // The group created first goes, even if it received a submission recently.
        if (m_games.size() >= MaxGames)
            m_games.pop_front();
        m_games.emplace_back();
        // Looked up afresh, since adding and removing groups invalidates the earlier iterator.
        kept = m_games.end() - 1;
    }
    std::vector<Submission>& submissions = *kept;
    // The sender's earlier submission goes before the limit is checked, so sending again to a full
    // group pushes nobody else out.
    submissions.erase(std::remove_if(submissions.begin(), submissions.end(),
                                     [from](const Submission& earlier) { return earlier.from == from; }),
                      submissions.end());
    if (submissions.size() >= MaxSubmissions)
        submissions.erase(submissions.begin());
    submissions.push_back(submission);
    Write(submission);
}

// Returns a copy, which later calls to Record do not change; empty for a game not held.
std::vector<KvRowRecord::Submission> KvRowRecord::Of(uint32_t game) const
{
    for (const std::vector<Submission>& submissions : m_games)
        if (submissions.front().game == game)
            return submissions;
    return {};
}

void KvRowRecord::Write(const Submission& submission)
{
    if (m_file == nullptr)
        return;
    char head[160];
    // The count tells a reader how many row lines follow. The numbers fit the buffer at their
    // largest, while the value lists, which may be long, go into the string.
    snprintf(head, sizeof(head), "rows game=%u from=%u method=%u playtime=%u count=%zu cut=%d\n", submission.game,
             submission.from, submission.method, submission.playTime, submission.rows.size(), submission.cut ? 1 : 0);
    std::string text = head;
    for (size_t i = 0; i < submission.rows.size(); ++i)
    {
        const Row& row = submission.rows[i];
        snprintf(head, sizeof(head), "row game=%u from=%u index=%zu player=%u status=%u", submission.game,
                 submission.from, i, row.player, row.status);
        text += head;
        Append(text, "values", row.values);
        Append(text, "reported", row.reported);
        Append(text, "times", row.times);
        text += '\n';
    }
    // One write a submission: a reader never sees half of one but at the file's end.
    fwrite(text.data(), 1, text.size(), m_file);
    // Flushed at once, so that each submission can be read while the server is still running.
    fflush(m_file);
}
}  // namespace kitServer
