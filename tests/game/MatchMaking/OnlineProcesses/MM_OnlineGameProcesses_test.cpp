// Two game processes online on 127.0.0.1 against twkitserver, which the test starts: each has its
// own data and configuration folders, "network.ini" naming the server, and its own fixture
// account, which its autotest types on the login page ("-onlinename", "-onlinepassword": the game
// logs its arguments with a password option's value hidden). The host's autotest
// (testscripts/online_host.lua) creates a match of the network demo dogfight and waits
// in the lobby; once its lobby hosts, the joiner's (online_join.lua) finds it by quick match and
// joins. Both lobbies reach InLobby over the game's transport, each machine's voice controller
// taking the other's player as a talker and each "microphone" a looped tone ("-voicecapture
// tone"), whose voice the other machine receives and mixes; the host starts, both play the mission
// to its end (either end) with one network "State hash", both play again from the debriefing (the
// host creates the next game, the joiner finds and joins it, both lobbies InLobby again), the
// joiner leaves, the host cancels and both exit 0 with every pool empty. Neither log holds a
// password or the server's access key. The match is ranked
// ("-matchkind ranked"): each machine hands its players' leaderboard rows to the kit at the
// mission's end and its ranked end sends them, and the rows the server recorded (its
// --rows-file) are the ones each machine's own statistics table gives. After the match a third
// machine, on the headless GL device, logs in with the host's account and opens the statistics
// (testscripts/online_stats.lua): its leaderboard screen shows both players' rows as the server
// keeps them (the server writes the match's rows to the dogfight leaderboard too, the one the
// pages open on), read by OCR from the screen's frame. The same match played as a LAN game
// writes no leaderboard row.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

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
#include "TW_KitServer.h"
#include "TW_KitServerRows.h"
#include "TW_ProcessTestSupport.h"
#include "TW_ScreenWords.h"
#include "TW_TestSupport.h"

namespace
{
constexpr const char* kAccessKey = "hangar-key";
constexpr const char* kHostPassword = "Spitfire-Mk1a";
constexpr const char* kJoinerPassword = "Gunner#42";
// A machine's limit: the match's mission is over within a few minutes (the host's timer fails it
// after 18,000 frames, five minutes at full pace; the script plays for at most twenty).
constexpr int kMachineSeconds = 1380;
// The mission's end, either way: completed (the third bandit down) or failed by the host's
// timer. A loaded machine's fight can go either way; the match's one end and hash may not.
constexpr const char* kMissionEnd = "Mission Status - Mission ";
// Voice: the controller attached to the online lobby, the other machine's player its talker.
constexpr const char* kVoiceAttached = "meNetworkFlowNode - voice attached to the online lobby";
constexpr const char* kRemoteTalker = "Register remote talker...success";

// The counts a machine's voice manager logged at its last shutdown: fragments sent, received from
// the other machine, mixed frames that carried sound; all -1 when none was logged.
struct VoiceCounts
{
    long sent = -1;
    long received = -1;
    long heard = -1;
};

VoiceCounts ReadVoiceCounts(const std::string& output)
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

std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 5000 ? output.size() - 5000 : 0);
}

// Each text after the one before it; the first missing one is named.
std::string FirstMissing(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return line;
        at = found + line.size();
    }
    return "";
}

// The last network "State hash" a machine logged, "" for none.
std::string NetworkHash(const std::string& output)
{
    const std::string marker = "State hash: ";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find(" (network)", at);
    return end == std::string::npos ? "" : output.substr(at + marker.size(), end - at - marker.size());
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

Results ReadResults(const std::string& output)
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
std::vector<float> ExpectedRow(const Results& results, uint32_t slot, int block)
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
int FilledBlock(const std::vector<float>& values)
{
    for (int k = 0; k < 7; ++k)
        for (int i = 0; i < 4; ++i)
            if (values.size() > size_t(9 + 4 * k + i) && values[size_t(9 + 4 * k + i)] != 0.0f)
                return k;
    return -1;
}

struct Machine
{
    std::string output;
    std::string status;
    std::string report;
};

Machine ReadMachine(const std::string& role)
{
    return {twReadFile(role + "/run.txt"), twReadFile(role + "/status.txt"), twReadFile(role + "/TestReport_w32.html")};
}

// One machine's run of an autotest script in its own folder below the current one, its server
// settings in its own "network.ini", its online account given to its script; its log in
// "<role>/run.txt", its exit status in "<role>/status.txt".
std::string OnlineCommand(const std::string& role, const std::string& script, const std::string& account,
                          const std::string& password, int serverPort, const std::string& extra,
                          const char* device = "null")
{
    const std::string folder = std::filesystem::current_path().string() + "/" + role;
    std::filesystem::create_directories(folder + "/config/Tarnwing2");
    std::ofstream(folder + "/config/Tarnwing2/network.ini")
        << "\"key\",\"value\"\nServerHost,127.0.0.1\nServerPort," << serverPort << "\nFirstCredential," << kAccessKey
        << "\nSecondCredential,\n";
    return "(cd " + folder + " && XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
           "/config TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(kMachineSeconds) + twBinaryDir() + "/tarnwing -trace -autotest " +
           script + " -disablesound -voicecapture tone" + extra + " -onlinename " + account + " -onlinepassword '" + password + "' -dataroot " +
           twBinaryDir() + "/data > run.txt 2>&1; echo $? > status.txt)";
}

// The picture of the leaderboard screen's frame written after it showed the rows of `leaderboard`
// (plane class 0) last, as a path in the machine's folder; empty when it wrote none.
std::string ShownRowsFrame(const std::string& role, const std::string& output, int leaderboard, int rows)
{
    const std::string shown = "mmLeaderboardScreen - leaderboard " + std::to_string(leaderboard) + ", plane class 0: " +
                              std::to_string(rows) + " row(s) shown";
    const size_t at = output.rfind(shown);
    if (at == std::string::npos)
        return "";
    const std::string mark = " of frontend/mp_leaderboard.qla written to \"";
    const size_t written = output.find(mark, at);
    if (written == std::string::npos)
        return "";
    const size_t start = written + mark.size();
    return role + "/" + output.substr(start, output.find('"', start) - start);
}

// The words OCR reads in a box of a 1280 x 720 picture ("" and a failure when it cannot).
std::string WordsIn(const std::string& png, twScreenBox box)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr)
    {
        ADD_FAILURE() << "cannot read " << png;
        return "";
    }
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    std::string error;
    const std::string read = twReadScreenWords(pixels, width, height, box, 2, "eng", error);
    stbi_image_free(pixels);
    EXPECT_EQ(error, "");
    return read;
}
} // namespace

// A failed run's machine logs (and the viewer's frames) are kept beside the test's folder (every
// run's with TW_KEEP_LOGS=1).
class KeptLogs
{
public:
    // Made in the run's temporary folder, with the folder the logs are kept in.
    explicit KeptLogs(const std::string& folder, const std::string& prefix = "MatchMakingOnlineGame_")
        : m_folder(folder), m_prefix(prefix), m_temporary(std::filesystem::current_path().string())
    {
    }
    ~KeptLogs()
    {
        const char* keep = std::getenv("TW_KEEP_LOGS");
        if (!::testing::Test::HasFailure() && (keep == nullptr || std::string(keep) != "1"))
            return;
        for (const char* role : {"host", "joiner", "viewer"})
        {
            std::error_code ignored;
            std::filesystem::copy_file(m_temporary + "/" + role + "/run.txt",
                                       m_folder + "/" + m_prefix + role + ".txt",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        // The viewer's frames, for the words its leaderboard screen showed.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_temporary + "/viewer/shots", ignored))
            if (entry.path().extension() == ".png")
            {
                const std::string kept = m_folder + "/" + m_prefix + "viewer_" + entry.path().filename().string();
                std::filesystem::copy_file(entry.path(), kept, std::filesystem::copy_options::overwrite_existing, ignored);
            }
    }

private:
    std::string m_folder;
    std::string m_prefix;
    std::string m_temporary;
};

TEST(MatchMakingOnlineGame, TwoGamesMeetThroughTheKitServerAndPlayTheMatchToItsEnd)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside);
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string accounts = std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
    twKitServer::RowsFile recorded;
    ASSERT_FALSE(recorded.GetPath().empty());
    twKitServer::KitServer server(
        {"--accounts", accounts, "--access-key", kAccessKey, "--rows-file", recorded.GetPath(), "--also-write", "11"});
    ASSERT_TRUE(server.IsReady());
    // The joiner starts once the host's lobby hosts (at most two minutes of looking). Both play in
    // real time, as the LAN match's machines do (the host with one job worker, the joiner with four
    // and the recorded flight of the demo's joiner): each machine's mission clock is its own, and
    // frames run as fast as they go put the host's mission timer minutes ahead of the joiner's.
    const std::string recording = std::string(source != nullptr ? source : ".") + "/data/recordings/mp_demo_join.txt";
    const std::string command =
        "(" + OnlineCommand("host", "online_host", "wingleader", kHostPassword, server.GetPort(),
                       " -jobWorkers 1 -matchkind ranked") +
        " & (for i in $(seq 1200); do grep -q 'CreatingGame => ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        OnlineCommand("joiner", "online_join", "tailgunner", kJoinerPassword, server.GetPort(),
                      " -jobWorkers 4 -matchkind ranked -inputReplay " + recording) +
        ") ; wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    ASSERT_EQ(host.status, "0\n") << Tail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << Tail(joiner.output);
    EXPECT_NE(host.report.find("The host created the online match, started it, played it to its end and hosted the next"),
              std::string::npos)
        << Tail(host.report) << Tail(host.output);
    EXPECT_NE(joiner.report.find(
                  "The joiner found the online match by quick match, joined it, played it to its end and joined the next"),
              std::string::npos)
        << Tail(joiner.report) << Tail(joiner.output);
    const std::string transition = "ngOstrelLobby performing state transition ngLobbyState_";
    EXPECT_EQ(FirstMissing(host.output, {kVoiceAttached, "meNetworkUpdateFocusObject - network UI up on the online flow",
                                         transition + "Initialised => ngLobbyState_CreatingGame",
                                         transition + "CreatingGame => ngLobbyState_InLobby", kRemoteTalker,
                                         transition + "InLobby => ngLobbyState_GameStarting",
                                         transition + "GameStarting => ngLobbyState_GamePlaying",
                                         "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                         kMissionEnd, "State hash: ",
                                         transition + "GamePlaying => ngLobbyState_CancelLobby",
                                         transition + "CancelLobby => ngLobbyState_Initialised",
                                         // Play Again: the next game, created from the debriefing (a
                                         // joiner that comes and goes within a slow update may leave
                                         // before its talker is registered).
                                         transition + "Initialised => ngLobbyState_CreatingGame",
                                         transition + "CreatingGame => ngLobbyState_InLobby",
                                         transition + "InLobby => ngLobbyState_CancelLobby",
                                         transition + "CancelLobby => ngLobbyState_Initialised", "coGameMain - shut down"}),
              "")
        << Tail(host.output);
    // The joiner hears of the host's player as it connects, before or after its next state.
    EXPECT_EQ(FirstMissing(joiner.output, {kVoiceAttached, transition + "Initialised => ngLobbyState_Connecting",
                                           kRemoteTalker, transition + "GameStarting => ngLobbyState_GamePlaying"}),
              "")
        << Tail(joiner.output);
    EXPECT_EQ(FirstMissing(joiner.output, {"meNetworkUpdateFocusObject - network UI up on the online flow",
                                           transition + "Initialised => ngLobbyState_Connecting",
                                           transition + "Connecting => ngLobbyState_RetrievingGameInfo",
                                           transition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                           transition + "InLobby => ngLobbyState_GameStarting",
                                           transition + "GameStarting => ngLobbyState_GamePlaying",
                                           "meInGameFlowNode - loading mission <mp_demo_dogfight>",
                                           kMissionEnd, "State hash: ",
                                           transition + "GamePlaying => ngLobbyState_CancelLobby",
                                           // Play Again: the host's next game, found and joined.
                                           transition + "Initialised => ngLobbyState_Connecting",
                                           transition + "Connecting => ngLobbyState_RetrievingGameInfo",
                                           transition + "RetrievingGameInfo => ngLobbyState_InLobby",
                                           transition + "InLobby => ngLobbyState_CancelLobby",
                                           "coGameMain - shut down"}),
              "")
        << Tail(joiner.output);
    // Play Again from each debriefing (the match's lobby cancelled by the first machine to press
    // it): the host to its creating page, the joiner to its wait for the next game, then its join.
    EXPECT_EQ(FirstMissing(host.output, {"State hash: ", "Executed action 27, with result 1", "Queue page CreatingGame",
                                         transition + "CreatingGame => ngLobbyState_InLobby"}),
              "")
        << Tail(host.output);
    EXPECT_EQ(FirstMissing(joiner.output, {"State hash: ", "Executed action 27, with result 1", "Queue page PlayAgainJoin",
                                           "Queue page JoiningGame", transition + "RetrievingGameInfo => ngLobbyState_InLobby"}),
              "")
        << Tail(joiner.output);
    // One match: the same network hash on both.
    EXPECT_NE(NetworkHash(host.output), "");
    EXPECT_EQ(NetworkHash(joiner.output), NetworkHash(host.output));
    for (const Machine* machine : {&host, &joiner})
    {
        EXPECT_EQ(machine->report.find("(on page "), std::string::npos) << Tail(machine->report);
        EXPECT_EQ(machine->output.find(kHostPassword), std::string::npos) << "no password in the log";
        EXPECT_EQ(machine->output.find(kJoinerPassword), std::string::npos) << "no password in the log";
        EXPECT_EQ(machine->output.find(kAccessKey), std::string::npos) << "nor the server's access key";
        EXPECT_EQ(twLeftInAPool(machine->output), "") << Tail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << Tail(machine->output);
    }
    // Voice both ways: each machine sent its tone, and the other took it in and mixed it.
    const VoiceCounts hostVoice = ReadVoiceCounts(host.output);
    const VoiceCounts joinerVoice = ReadVoiceCounts(joiner.output);
    EXPECT_GT(hostVoice.sent, 0);
    EXPECT_GT(joinerVoice.sent, 0);
    EXPECT_GT(hostVoice.received, 0) << "the joiner's voice reached the host";
    EXPECT_GT(joinerVoice.received, 0) << "the host's voice reached the joiner";
    EXPECT_GT(hostVoice.heard, 0);
    EXPECT_GT(joinerVoice.heard, 0);
    EXPECT_LE(hostVoice.received, joinerVoice.sent);
    EXPECT_LE(joinerVoice.received, hostVoice.sent);

    // The leaderboard rows: each machine's ranked end sent a row for each of the two players, in
    // principal-id order (the host's account is the fixture's first, 1000), as its own statistics
    // table gives it, the performance value first, then four zeros; the list {0} as the reported
    // values; the play time it reported.
    std::vector<twKitServer::RowSubmission> submissions;
    ASSERT_TRUE(recorded.Read(submissions));
    ASSERT_EQ(submissions.size(), 2u) << "one ranked end from each machine";
    EXPECT_EQ(submissions[0].game, submissions[1].game);
    const uint32_t principals[2] = {1000, 1001};
    std::vector<float> firstValues[2];
    for (int m = 0; m < 2; ++m)
    {
        const Machine& machine = m == 0 ? host : joiner;
        SCOPED_TRACE(m == 0 ? "host" : "joiner");
        const Results results = ReadResults(machine.output);
        ASSERT_FALSE(results.table.empty()) << Tail(machine.output);
        ASSERT_EQ(results.rowOfSlot.size(), 2u) << Tail(machine.output);
        const twKitServer::RowSubmission* sent =
            twKitServer::RowsOf(submissions, submissions[0].game, principals[m]);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->method, 12u) << "the ranked end with every leaderboard (the registry's flag set)";
        EXPECT_FALSE(sent->cut);
        EXPECT_GE(results.playTime, 1);
        // The kit knows the four leaderboards (defined once the online lobby is ready), and the
        // results come from the match's mode's (the demo dogfight is a team dogfight: 21).
        EXPECT_EQ(FirstMissing(machine.output, {"muloLeaderboard - online, the kit's current leaderboard is 11",
                                                "muloLeaderboard - game mode 1: leaderboard 21 asked, 21 current"}),
                  "")
            << Tail(machine.output);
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

    // After the match: a third machine logs in with the host's account and opens the statistics.
    // Its leaderboard screen (at 1280 x 720, the movie's own size: the digits of a smaller frame
    // misread) shows each player's row as the server keeps it: the
    // name as the kit's page gives it (cut to its column, five characters), kills, deaths,
    // assists, and the minutes flown as "M:00".
    const twKitServer::RowSubmission* serverRows = twKitServer::RowsOf(submissions, submissions[0].game, principals[0]);
    ASSERT_NE(serverRows, nullptr);
    std::filesystem::create_directories("viewer/shots");
    const std::string view = OnlineCommand("viewer", "online_stats", "wingleader", kHostPassword, server.GetPort(),
                                           " -statsseconds 8 -width 1280 -height 720 -screenshotscreens -screenshotdir "
                                           "shots -screenshotsettle 3",
                                           "headless");
    ASSERT_NE(std::system(view.c_str()), -1);
    const Machine viewer = ReadMachine("viewer");
    if (twHeadlessRunHadNoGL(viewer.output))
    {
        if (twGLRequired())
            FAIL() << "no headless GL device, and TW_REQUIRE_GL is set\n" << Tail(viewer.output);
        GTEST_SKIP() << "no headless GL device here: the leaderboard screen is not shown";
    }
    ASSERT_EQ(viewer.status, "0\n") << Tail(viewer.output);
    EXPECT_NE(viewer.report.find("The player opened the online statistics and stayed on them"), std::string::npos)
        << Tail(viewer.report) << Tail(viewer.output);
    EXPECT_EQ(viewer.output.find(kHostPassword), std::string::npos) << "no password in the log";
    EXPECT_EQ(viewer.output.find("No method '"), std::string::npos) << "the movie finds the screen's functions";
    EXPECT_EQ(twLeftInAPool(viewer.output), "") << Tail(viewer.output);
    const std::string frame = ShownRowsFrame("viewer", viewer.output, 11, 2);
    ASSERT_FALSE(frame.empty()) << "no frame of the leaderboard screen with both rows\n" << Tail(viewer.output);
    {
        const std::string title = WordsIn(frame, {150, 88, 840, 168});
        EXPECT_TRUE(twScreenWordsMatch(title, "Dogfight All planes")) << "read \"" << title << "\"";
        const std::string heading = WordsIn(frame, {150, 164, 1180, 220});
        EXPECT_TRUE(twScreenWordsMatch(heading, "Player Kills Deaths Assists Time flying"))
            << "read \"" << heading << "\"";
    }
    std::map<std::string, std::string> expected;
    for (const twKitServer::RecordedRow& row : serverRows->rows)
    {
        ASSERT_EQ(row.values.size(), 37u);
        const char* account = row.player == principals[0] ? "wingleader" : "tailgunner";
        char cells[128];
        std::snprintf(cells, sizeof(cells), "%.0f %.0f %.0f %.0f:00", double(row.values[5]), double(row.values[6]),
                      double(row.values[7]), double(row.values[8]));
        expected[std::string(account).substr(0, 5)] = cells;
    }
    ASSERT_EQ(expected.size(), 2u);
    // The rows in the server's order: each line names its player, then that player's values.
    for (int line = 0; line < 2; ++line)
    {
        SCOPED_TRACE(line);
        const int top = 244 + 56 * line;
        const std::string read = WordsIn(frame, {150, top, 1180, top + 60});
        const std::string name = twScreenWordsDetail::Words(read).empty() ? "" : twScreenWordsDetail::Words(read)[0];
        auto found = expected.end();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (twScreenWordsMatch(name, it->first))
                found = it;
        ASSERT_NE(found, expected.end()) << "read \"" << read << "\"";
        EXPECT_TRUE(twScreenWordsMatch(read, found->first + " " + found->second))
            << "\"" << found->first << " " << found->second << "\", read \"" << read << "\"";
        expected.erase(found);
    }
    EXPECT_EQ(server.Stop(), 0);
}

// The same match as a LAN game (testscripts/lan_host.lua, lan_join.lua: the network demo
// dogfight, found by discovery on 127.0.0.1, played to its end, Play Again back to the lobby):
// no leaderboard is defined and no row is handed on or reported, whichever way the mission ends.
TEST(MatchMakingLanMatchEnd, TheSameMatchOnTheLanWritesNoLeaderboardRow)
{
    const std::string outside = std::filesystem::current_path().string();
    twScopedTempDir directory;
    KeptLogs kept(outside, "MatchMakingLanMatchEnd_");
    const uint16_t discovery = twFreeDiscoveryPort();
    ASSERT_NE(discovery, 0);
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string recording = std::string(source != nullptr ? source : ".") + "/data/recordings/mp_demo_join.txt";
    const auto lan = [&](const std::string& role, const std::string& options) {
        const std::string folder = std::filesystem::current_path().string() + "/" + role;
        std::filesystem::create_directories(folder);
        return "(cd " + folder + " && XDG_DATA_HOME=" + folder + "/data XDG_CONFIG_HOME=" + folder +
               "/config TW_GFX_DEVICE=null " + twTimeoutPrefix(kMachineSeconds) + twBinaryDir() +
               "/tarnwing -trace -disablesound -teamSeed 5 -landiscovery 127.0.0.1:" + std::to_string(discovery) +
               options + " -dataroot " + twBinaryDir() + "/data > run.txt 2>&1; echo $? > status.txt)";
    };
    const std::string command =
        "(" + lan("host", " -autotest lan_host -jobWorkers 1 -lanPlayers 2") +
        " & (for i in $(seq 1200); do grep -q 'CreatingGame->ngLobbyState_InLobby' host/run.txt 2>/dev/null && "
        "break; sleep 0.1; done; " +
        lan("joiner", " -autotest lan_join -jobWorkers 4 -inputReplay " + recording) + ") ; wait)";
    ASSERT_NE(std::system(command.c_str()), -1);
    const Machine host = ReadMachine("host");
    const Machine joiner = ReadMachine("joiner");
    ASSERT_EQ(host.status, "0\n") << Tail(host.output);
    ASSERT_EQ(joiner.status, "0\n") << Tail(joiner.output);
    EXPECT_NE(host.report.find("The host created the LAN match, started it, played it to its end"), std::string::npos)
        << Tail(host.report) << Tail(host.output);
    EXPECT_NE(joiner.report.find("The joiner found the LAN match by discovery, joined it, played it to its end"),
              std::string::npos)
        << Tail(joiner.report) << Tail(joiner.output);
    EXPECT_NE(NetworkHash(host.output), "");
    EXPECT_EQ(NetworkHash(joiner.output), NetworkHash(host.output));
    for (const Machine* machine : {&host, &joiner})
    {
        EXPECT_EQ(FirstMissing(machine->output, {"meInGameFlowNode - loading mission <mp_demo_dogfight>", kMissionEnd,
                                                 "State hash: ", "coGameMain - shut down"}),
                  "")
            << Tail(machine->output);
        EXPECT_EQ(machine->output.find("muloLeaderboard"), std::string::npos)
            << "no leaderboard, row or play time on the LAN\n" << Tail(machine->output);
        EXPECT_EQ(twLeftInAPool(machine->output), "") << Tail(machine->output);
        EXPECT_EQ(machine->output.find("FATAL"), std::string::npos) << Tail(machine->output);
    }
}
