#pragma once
// What the online process tests share: a machine's run of the game against twkitserver (its own
// data and configuration folders, "network.ini" naming the server, its fixture account typed by
// its autotest), the machines' logs kept on failure, and the checks of a played match: each
// machine's voice controller took the other's player as a talker and the other's looped tone
// reached it, the ranked rows the server recorded are the ones each machine's statistics table
// gives, and no log holds a credential.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_KitServerRows.h"
#include "TW_LogOrder.h"
#include "TW_TestSupport.h"

namespace mmOnlineMatch
{
constexpr const char* kAccessKey = "hangar-key";
constexpr const char* kHostPassword = "Spitfire-Mk1a";
constexpr const char* kJoinerPassword = "Gunner#42";
// A machine's limit in a match: the mission is over within a few minutes (the host's timer fails
// it after 18,000 frames, five minutes at full pace; the scripts play for at most twenty).
constexpr int kMatchSeconds = 1380;
// The mission's end, either way: completed (the third bandit down) or failed by the host's
// timer. A loaded machine's fight can go either way; the match's one end and hash may not.
constexpr const char* kMissionEnd = "Mission Status - Mission ";
// Voice: the controller attached to the online lobby, the other machine's player its talker.
constexpr const char* kVoiceAttached = "meNetworkFlowNode - voice attached to the online lobby";
constexpr const char* kRemoteTalker = "Register remote talker...success";
inline const std::string kTransition = "ngOstrelLobby performing state transition ngLobbyState_";

inline std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 5000 ? output.size() - 5000 : 0);
}

// The last network "State hash" a machine logged, "" for none.
inline std::string NetworkHash(const std::string& output)
{
    const std::string marker = "State hash: ";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find(" (network)", at);
    return end == std::string::npos ? "" : output.substr(at + marker.size(), end - at - marker.size());
}

inline std::string Joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += word + " ";
    return line;
}

inline std::string AccountsFile()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
}

inline std::string SourceFile(const std::string& path)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/" + path;
}

struct Machine
{
    std::string output;
    std::string status;
    std::string report;
};

inline Machine ReadMachine(const std::string& role)
{
    return {twReadFile(role + "/run.txt"), twReadFile(role + "/status.txt"), twReadFile(role + "/TestReport_w32.html")};
}

// One machine's run of an autotest script in its own folder below the current one, `prefix` the
// command that puts it in its namespace (none on 127.0.0.1), its server settings in its own
// "network.ini", its online account given to its script, `options` its own, on the graphics
// `device`; its log in "<role>/run.txt", its exit status in "<role>/status.txt".
inline std::string MachineCommand(const std::string& role, const std::vector<std::string>& prefix, const std::string& script,
                                  const std::string& account, const std::string& password, const std::string& server,
                                  int port, const std::string& options, int seconds, const char* device = "null")
{
    const std::string folder = std::filesystem::current_path().string() + "/" + role;
    std::filesystem::create_directories(folder + "/config/Tarnwing2");
    std::ofstream(folder + "/config/Tarnwing2/network.ini")
        << "\"key\",\"value\"\nServerHost," << server << "\nServerPort," << port << "\nFirstCredential," << kAccessKey
        << "\nSecondCredential,\n";
    return "(cd " + folder + " && " + Joined(prefix) + "env XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
           "/config TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(seconds) + twBinaryDir() + "/tarnwing -trace -networkmission mp_demo_dogfight -autotest " +
           script + " -disablesound " + options + " -onlinename " + account + " -onlinepassword '" + password +
           "' -dataroot " + twBinaryDir() + "/data > run.txt 2>&1; echo $? > status.txt)";
}

// A failed run's machine logs are kept beside the test's folder as "<name>_<role>.txt", and the
// frames a machine wrote to its "shots" folder as "<name>_<role>_<frame>.png" (every run's with
// TW_KEEP_LOGS=1).
class KeptLogs
{
public:
    // Made in the run's temporary folder, with the folder the logs are kept in.
    KeptLogs(const std::string& folder, const std::string& name, std::vector<std::string> roles)
        : m_folder(folder), m_name(name), m_roles(std::move(roles)), m_temporary(std::filesystem::current_path().string())
    {
    }
    ~KeptLogs()
    {
        const char* keep = std::getenv("TW_KEEP_LOGS");
        if (!::testing::Test::HasFailure() && (keep == nullptr || std::string(keep) != "1"))
            return;
        for (const std::string& role : m_roles)
        {
            std::error_code ignored;
            std::filesystem::copy_file(m_temporary + "/" + role + "/run.txt", m_folder + "/" + m_name + "_" + role + ".txt",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
            for (const auto& entry : std::filesystem::directory_iterator(m_temporary + "/" + role + "/shots", ignored))
                if (entry.path().extension() == ".png")
                    std::filesystem::copy_file(entry.path(),
                                               m_folder + "/" + m_name + "_" + role + "_" + entry.path().filename().string(),
                                               std::filesystem::copy_options::overwrite_existing, ignored);
        }
    }
    KeptLogs(const KeptLogs&) = delete;
    KeptLogs& operator=(const KeptLogs&) = delete;

private:
    std::string m_folder;
    std::string m_name;
    std::vector<std::string> m_roles;
    std::string m_temporary;
};

// Neither credential nor the access key in a log, every pool empty, nothing fatal.
inline void ExpectCleanLog(const std::string& output)
{
    EXPECT_EQ(output.find(kHostPassword), std::string::npos) << "no password in the log";
    EXPECT_EQ(output.find(kJoinerPassword), std::string::npos) << "no password in the log";
    EXPECT_EQ(output.find(kAccessKey), std::string::npos) << "nor the server's access key";
    EXPECT_EQ(twLeftInAPool(output), "") << Tail(output);
    EXPECT_EQ(output.find("FATAL"), std::string::npos) << Tail(output);
}

// The counts a machine's voice manager logged at its last shutdown: fragments sent, received from
// the other machine, mixed frames that carried sound; all -1 when none was logged.
struct VoiceCounts
{
    long sent = -1;
    long received = -1;
    long heard = -1;
};

inline VoiceCounts ReadVoiceCounts(const std::string& output)
{
    VoiceCounts counts;
    const std::string marker = "Voice: ";
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1))
    {
        long sent = 0;
        long received = 0;
        long heard = 0;
        if (std::sscanf(output.c_str() + at + marker.size(), "%ld fragments sent, %ld received, %ld frames heard", &sent,
                        &received, &heard) == 3)
            counts = {sent, received, heard};
    }
    return counts;
}

// Voice in the match: each machine's controller attached to the online lobby and took the other's
// player as a talker before the game played (the host once the joiner is in its lobby; the
// joiner hears of the host's player as it connects, before or after its next state); each sent
// its tone, and the other took it in and mixed it.
inline void ExpectVoiceBothWays(const std::string& host, const std::string& joiner)
{
    EXPECT_EQ(twFirstMissingInOrder(host, {kVoiceAttached, kTransition + "CreatingGame => ngLobbyState_InLobby", kRemoteTalker,
                                  kTransition + "InLobby => ngLobbyState_GameStarting"}),
              "")
        << Tail(host);
    EXPECT_EQ(twFirstMissingInOrder(joiner, {kVoiceAttached, kTransition + "Initialised => ngLobbyState_Connecting", kRemoteTalker,
                                    kTransition + "GameStarting => ngLobbyState_GamePlaying"}),
              "")
        << Tail(joiner);
    const VoiceCounts hostVoice = ReadVoiceCounts(host);
    const VoiceCounts joinerVoice = ReadVoiceCounts(joiner);
    EXPECT_GT(hostVoice.sent, 0);
    EXPECT_GT(joinerVoice.sent, 0);
    EXPECT_GT(hostVoice.received, 0) << "the joiner's voice reached the host";
    EXPECT_GT(joinerVoice.received, 0) << "the host's voice reached the joiner";
    EXPECT_GT(hostVoice.heard, 0);
    EXPECT_GT(joinerVoice.heard, 0);
    EXPECT_LE(hostVoice.received, joinerVoice.sent);
    EXPECT_LE(joinerVoice.received, hostVoice.sent);
}

// What a machine logged of its own results: its last "Statistics table -" line (" s<slot>.<id>=<value>"
// of the players' records; a value absent is 0), the player each slot's leaderboard row went to,
// in the order handed over, and the play time it reported ( -1 for none).
struct Results
{
    std::map<std::string, float> table;
    std::vector<std::pair<uint32_t, uint32_t>> rowOfSlot;
    long playTime = -1;

    float Of(uint32_t slot, int id) const
    {
        const auto found = table.find("s" + std::to_string(slot) + "." + std::to_string(id));
        return found == table.end() ? 0.0f : found->second;
    }
};

inline Results ReadResults(const std::string& output)
{
    Results results;
    const std::string tableMarker = "Statistics table -";
    if (const size_t at = output.rfind(tableMarker); at != std::string::npos)
    {
        std::istringstream words(output.substr(at + tableMarker.size(), output.find('\n', at) - at - tableMarker.size()));
        std::string word;
        while (words >> word)
            if (const size_t equals = word.find('='); equals != std::string::npos && word[0] == 's')
                results.table[word.substr(0, equals)] = std::strtof(word.c_str() + equals + 1, nullptr);
    }
    const std::string rowMarker = "muloLeaderboard - the row of slot ";
    for (size_t at = output.find(rowMarker); at != std::string::npos; at = output.find(rowMarker, at + 1))
    {
        unsigned slot = 0;
        unsigned player = 0;
        if (std::sscanf(output.c_str() + at + rowMarker.size(), "%u goes to player %u", &slot, &player) == 2)
            results.rowOfSlot.emplace_back(slot, player);
    }
    const std::string timeMarker = "muloLeaderboard - play time ";
    if (const size_t at = output.rfind(timeMarker); at != std::string::npos)
        results.playTime = std::strtol(output.c_str() + at + timeMarker.size(), nullptr, 10);
    return results;
}

// The 32 values of a slot's row as its statistics give them: kills, deaths, assists, minutes
// flying rounded up, then the class blocks; `block` is the one of the match's plane pack (-1
// none).
inline std::vector<float> ExpectedRow(const Results& results, uint32_t slot, int block)
{
    const float four[4] = {results.Of(slot, 0), results.Of(slot, 2), results.Of(slot, 1),
                           std::ceil(results.Of(slot, 52) / 60.0f)};
    std::vector<float> row(four, four + 4);
    for (int k = 0; k < 7; ++k)
        for (float value : four)
            row.push_back(k == block ? value : 0.0f);
    return row;
}

// The class block a sent row fills (-1 when none holds a non-zero value).
inline int FilledBlock(const std::vector<float>& values)
{
    for (int k = 0; k < 7; ++k)
        for (int i = 0; i < 4; ++i)
            if (values.size() > size_t(9 + 4 * k + i) && values[size_t(9 + 4 * k + i)] != 0.0f)
                return k;
    return -1;
}

// The leaderboard rows of a ranked match ("-matchkind ranked" on both): each machine's ranked end
// sent a row for each of the two players, in principal-id order (the host's account is the
// fixture's first, 1000), as its own statistics table gives it, the performance value first, then
// four zeros; the list {0} as the reported values; the play time it reported.
inline void ExpectRankedRows(const twKitServer::RowsFile& recorded, const std::string& host, const std::string& joiner)
{
    std::vector<twKitServer::RowSubmission> submissions;
    ASSERT_TRUE(recorded.Read(submissions));
    ASSERT_EQ(submissions.size(), 2u) << "one ranked end from each machine";
    EXPECT_EQ(submissions[0].game, submissions[1].game);
    const uint32_t principals[2] = {1000, 1001};
    std::vector<float> firstValues[2];
    for (int m = 0; m < 2; ++m)
    {
        const std::string& output = m == 0 ? host : joiner;
        SCOPED_TRACE(m == 0 ? "host" : "joiner");
        const Results results = ReadResults(output);
        ASSERT_FALSE(results.table.empty()) << Tail(output);
        ASSERT_EQ(results.rowOfSlot.size(), 2u) << Tail(output);
        const twKitServer::RowSubmission* sent = twKitServer::RowsOf(submissions, submissions[0].game, principals[m]);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->method, 12u) << "the ranked end with every leaderboard (the registry's flag set)";
        EXPECT_FALSE(sent->cut);
        EXPECT_GE(results.playTime, 1);
        // The kit knows the four leaderboards (defined once the online lobby is ready), and the
        // results come from the match's mode's (the demo dogfight is a team dogfight: 21).
        EXPECT_EQ(twFirstMissingInOrder(output, {"muloLeaderboard - online, the kit's current leaderboard is 11",
                                        "muloLeaderboard - game mode 1: leaderboard 21 asked, 21 current"}),
                  "")
            << Tail(output);
        EXPECT_EQ(long(sent->playTime), results.playTime);
        ASSERT_EQ(sent->rows.size(), 2u);
        for (size_t r = 0; r < 2; ++r)
        {
            const twKitServer::RecordedRow& row = sent->rows[r];
            SCOPED_TRACE(row.player);
            EXPECT_EQ(row.player, principals[r]);
            EXPECT_EQ(row.reported, std::vector<float>{0.0f});
            ASSERT_EQ(row.values.size(), 37u);
            uint32_t slot = 0;
            bool found = false;
            for (const auto& [s, player] : results.rowOfSlot)
                if (player == row.player)
                {
                    slot = s;
                    found = true;
                }
            ASSERT_TRUE(found) << "the machine handed no row to player " << row.player;
            EXPECT_TRUE(std::isfinite(row.values[0]));
            EXPECT_EQ(std::vector<float>(row.values.begin() + 1, row.values.begin() + 5), std::vector<float>(4, 0.0f));
            EXPECT_EQ(std::vector<float>(row.values.begin() + 5, row.values.end()),
                      ExpectedRow(results, slot, FilledBlock(row.values)));
            // Both players flew the match: each row counts its own aircraft's minutes (the
            // joiner's slot follows the aircraft it was given, not the one it entered with).
            EXPECT_GE(row.values[8], 1.0f) << "minutes flying";
            if (m == 0)
                firstValues[r] = row.values;
            else
                EXPECT_EQ(row.values, firstValues[r]) << "both machines send the same row";
        }
    }
}
} // namespace mmOnlineMatch
