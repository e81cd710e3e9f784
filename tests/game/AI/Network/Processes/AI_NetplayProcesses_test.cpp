// Network games of the whole game across processes on 127.0.0.1: a host and a client, each the
// built game headless at the fixed step over "network_dogfight" (the driver's own comment says
// what each does). The host's guns damage the client's aircraft and both machines end with the
// same health for it; its death, its respawn and a script event arrive exactly once; the host
// runs one job worker and the client four; with the impairment layer losing and delaying
// datagrams the reliable messages still arrive once. Under each game mode's rules both machines
// decide the first round alike: the same winner, the same statistics. Three machines, a host and
// two clients, end with the same table of who controls what after a client swaps its aircraft for
// a spare one, and so does a client that joins the match while it runs. Every machine ends with
// every entity's health and weapon fire as its owner has them (the host's AI fighters among them).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TW_ProcessTestSupport.h"
#include "TW_TestSupport.h"

extern char** environ;

namespace
{
// A received damage differs from the sent one by at most half a step of its quantiser.
constexpr double kAmountHalfStep = 10000.0 / 262142.0 / 2.0;

struct Report
{
    std::map<std::string, std::string> values;
    std::vector<std::string> notes;
    bool complete = false;
    std::string text;

    double Number(const std::string& key) const
    {
        const auto found = values.find(key);
        return found != values.end() ? std::atof(found->second.c_str()) : -1.0;
    }
};

Report Read(const std::string& path)
{
    Report report;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        report.text += line + "\n";
        if (line == "complete")
            report.complete = true;
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        if (key == "note")
            report.notes.push_back(line.substr(space + 1));
        else if (key == "health")
        {
            std::istringstream fields(line.substr(space + 1));
            std::string id;
            std::string health;
            fields >> id >> health;
            report.values["health " + id] = health;
        }
        else
            report.values[key] = line.substr(space + 1);
    }
    return report;
}

// The source tree: TW_SOURCE_DIR (set by the test run), else two levels above the build.
std::string SourceDir()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return source != nullptr ? source : twBinaryDir() + "/../..";
}

struct Machine
{
    std::string name;
    pid_t pid = -1;
    int status = -1;
    std::string folder;
};

// One match: the mode's rules (-1: none), the lobby's game properties, the mission.
struct MatchSetUp
{
    int mode = -1;
    std::vector<std::string> properties;
    std::string mission = "network_dogfight";
};

class aiNetplayProcessesBase
{
protected:
    void StopMachines()
    {
        for (Machine& machine : m_machines)
            if (machine.pid > 0)
            {
                kill(machine.pid, SIGKILL);
                waitpid(machine.pid, nullptr, 0);
            }
    }

    // Starts one machine in a folder of its own, its output to "<name>.log" there.
    void Start(const std::string& name, std::vector<std::string> driver, const std::vector<std::string>& game)
    {
        Machine machine;
        machine.name = name;
        machine.folder = m_directory.Path() + "/" + name;
        ASSERT_EQ(std::system(("mkdir -p " + machine.folder).c_str()), 0);
        std::vector<std::string> arguments = {AI_NETPLAY_DRIVER, "--report", machine.folder + "/report.txt"};
        arguments.insert(arguments.end(), driver.begin(), driver.end());
        arguments.push_back("--");
        arguments.insert(arguments.end(), {"-trace", "-hostip", "127.0.0.1", "-bootlevel", m_mission, "-disablesound",
                                           "-renderAllFrames", "-dataroot", twBinaryDir() + "/data"});
        arguments.insert(arguments.end(), game.begin(), game.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // A core-dump event and a null device of its own: nothing reaches another game.
        std::vector<std::string> environment = {"TW_GFX_DEVICE=null", "TW_COREDUMP_EVENT=/tw-netplay-" + name +
                                                                          std::to_string(getpid())};
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp(*entry, "TW_GFX_DEVICE=", 14) != 0 && std::strncmp(*entry, "TW_COREDUMP_EVENT=", 18) != 0)
                environment.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, machine.folder.c_str());
        const std::string log = machine.folder + "/" + name + ".log";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int error = posix_spawn(&machine.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(error, 0) << "could not start " << argv[0];
        m_machines.push_back(machine);
    }

    // Waits for every machine (at most the seconds given, then it is killed) and reads the reports.
    std::vector<Report> Finish(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::vector<Report> reports;
        for (Machine& machine : m_machines)
        {
            const int status = twWaitOrKill(machine.pid, deadline, 50);
            machine.pid = -1;
            machine.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            reports.push_back(Read(machine.folder + "/report.txt"));
        }
        return reports;
    }

    std::string LogTail(size_t machine) const
    {
        const std::string log = twReadFile(m_machines[machine].folder + "/" + m_machines[machine].name + ".log");
        return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }

    // A host with one job worker and a client with four; the impairment, when given, on both;
    // the game mode's rules, when given, on both.
    void Play(const std::string& impairment, std::vector<Report>& reports, const MatchSetUp& match = MatchSetUp())
    {
        m_mission = match.mission;
        const uint16_t hostPort = twFreePort();
        const uint16_t clientPort = twFreePort();
        std::vector<std::string> extra;
        if (!impairment.empty())
            extra = {"-netImpair", impairment};
        const std::string recording = SourceDir() + "/data/recordings/network_dogfight_host.txt";
        std::vector<std::string> host = {"-jobWorkers", "1", "-inputReplay", recording};
        host.insert(host.end(), extra.begin(), extra.end());
        std::vector<std::string> client = {"-jobWorkers", "4"};
        client.insert(client.end(), extra.begin(), extra.end());
        std::vector<std::string> hostDriver = {"--host", "--port", std::to_string(hostPort), "--seconds", "150"};
        std::vector<std::string> clientDriver = {"--join",    std::to_string(hostPort), "--port", std::to_string(clientPort),
                                                 "--seconds", "150",                    "--user", "Wingco"};
        if (match.mode >= 0)
            for (std::vector<std::string>* driver : {&hostDriver, &clientDriver})
            {
                driver->insert(driver->end(), {"--mode", std::to_string(match.mode)});
                for (const std::string& property : match.properties)
                    driver->insert(driver->end(), {"--property", property});
            }
        Start("host", hostDriver, host);
        Start("client", clientDriver, client);
        reports = Finish(twTimeoutScale() * 200);
    }

    // A host and two clients of the control-data match, the second asking for the swap; the
    // impairment, when given, on all three.
    void PlayControl(const std::string& impairment, std::vector<Report>& reports)
    {
        const uint16_t hostPort = twFreePort();
        std::vector<std::string> extra;
        if (!impairment.empty())
            extra = {"-netImpair", impairment};
        const std::vector<std::string> common = {"--seconds", "150", "--control", "--players", "3"};
        std::vector<std::string> host = {"--host", "--port", std::to_string(hostPort), "--awaitSwap"};
        host.insert(host.end(), common.begin(), common.end());
        Start("host", host, extra);
        const char* users[] = {"Wingco", "Ginger"};
        for (int client = 0; client < 2; ++client)
        {
            std::vector<std::string> driver = {"--join", std::to_string(hostPort), "--port", std::to_string(twFreePort()),
                                               "--user", users[client]};
            driver.insert(driver.end(), common.begin(), common.end());
            driver.push_back(client == 1 ? "--swap" : "--awaitSwap");
            Start(client == 0 ? "first" : "second", driver, extra);
        }
        reports = Finish(twTimeoutScale() * 200);
    }

    // A host and one client start the control-data match; once the host's game runs, a third
    // machine joins it. The impairment, when given, on all three.
    void PlayLateJoin(const std::string& impairment, std::vector<Report>& reports)
    {
        const uint16_t hostPort = twFreePort();
        std::vector<std::string> extra;
        if (!impairment.empty())
            extra = {"-netImpair", impairment};
        const std::vector<std::string> common = {"--seconds", "150", "--control", "--players", "3"};
        std::vector<std::string> host = {"--host", "--port", std::to_string(hostPort), "--startWith", "1"};
        host.insert(host.end(), common.begin(), common.end());
        Start("host", host, extra);
        std::vector<std::string> first = {"--join", std::to_string(hostPort), "--port", std::to_string(twFreePort()),
                                          "--user", "Wingco"};
        first.insert(first.end(), common.begin(), common.end());
        Start("first", first, extra);
        // Bounded: the host's game runs within a minute, or the late machine starts anyway (and
        // the match fails on its own).
        const std::string log = m_machines[0].folder + "/host.log";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(twTimeoutScale() * 60);
        while (std::chrono::steady_clock::now() < deadline &&
               twReadFile(log).find("ai_netplay_driver: match running") == std::string::npos)
            usleep(100 * 1000);
        std::vector<std::string> late = {"--join", std::to_string(hostPort), "--port", std::to_string(twFreePort()),
                                         "--user", "Ginger", "--late"};
        late.insert(late.end(), common.begin(), common.end());
        Start("late", late, extra);
        reports = Finish(twTimeoutScale() * 200);
    }

    // A host and a client that only fly, each by its own input recording, for the frames given;
    // the impairment, when given, on both.
    void PlayFlight(const std::string& impairment, uint32_t frames, std::vector<Report>& reports)
    {
        const uint16_t hostPort = twFreePort();
        std::vector<std::string> extra = {"-jobWorkers", "1"};
        if (!impairment.empty())
            extra.insert(extra.end(), {"-netImpair", impairment});
        const std::string recordings = SourceDir() + "/data/recordings/network_dogfight_";
        std::vector<std::string> host = {"-inputReplay", recordings + "host.txt"};
        host.insert(host.end(), extra.begin(), extra.end());
        std::vector<std::string> client = {"-inputReplay", recordings + "client.txt"};
        client.insert(client.end(), extra.begin(), extra.end());
        const std::string fly = std::to_string(frames);
        Start("host", {"--host", "--port", std::to_string(hostPort), "--seconds", "150", "--fly", fly}, host);
        Start("client", {"--join", std::to_string(hostPort), "--port", std::to_string(twFreePort()), "--seconds", "150",
                         "--user", "Wingco", "--fly", fly},
              client);
        reports = Finish(twTimeoutScale() * 200);
    }

    twScopedTempDir m_directory;
    std::vector<Machine> m_machines;
    std::string m_mission = "network_dogfight";
};

class aiNetplayProcessesTest : public aiNetplayProcessesBase, public ::testing::Test
{
protected:
    void TearDown() override { StopMachines(); }
};

// The report's lines that begin with the prefix, in order.
std::vector<std::string> Lines(const Report& report, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream text(report.text);
    std::string line;
    while (std::getline(text, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

// The host's AI fighters of "network_dogfight" as every machine sees them: the host's, the first
// with the damage the host gave it (60 less 25), the second untouched.
void ExpectTheAIFighters(const Report& report)
{
    const std::vector<std::string> replicas = Lines(report, "replica ");
    ASSERT_GE(replicas.size(), 6u) << report.text;
    EXPECT_EQ(replicas[4].substr(0, 31), "replica 4 owner 0 health 35.000") << report.text;
    EXPECT_EQ(replicas[5].substr(0, 31), "replica 5 owner 0 health 60.000") << report.text;
}

// The replicated state of every entity, as the report gives it: owner, health, hit locations and
// weapon fire (whether it is down is left out: a death travels as its own message).
std::vector<std::string> Replicas(const Report& report)
{
    std::vector<std::string> replicas = Lines(report, "replica ");
    for (std::string& line : replicas)
        line = line.substr(0, line.find(" dead "));
    return replicas;
}

// Every machine ends with the owner's health and effects of every entity (the reports take them
// two seconds after the last change of the match); every other machine's view of an entity came
// from its owner: it has objects, and its health and a full flight state (for the kinds it
// has) arrived; no update was refused for a missing object or a bad value.
void ExpectTheSameReplicas(const std::vector<Report>& reports, const std::vector<Machine>& machines)
{
    const std::vector<std::string> host = Replicas(reports[0]);
    ASSERT_FALSE(host.empty()) << reports[0].text;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        const Report& report = reports[i];
        if (i != 0)
        {
            EXPECT_EQ(Replicas(report), host) << machines[i].name << "\n" << reports[0].text << report.text;
        }
        const std::string local = report.values.at("local_node");
        for (const std::string& replica : Lines(report, "replica "))
        {
            std::istringstream fields(replica);
            std::string word, id, owner;
            fields >> word >> id >> word >> owner;
            const std::string arrived = "arrived " + id + " ";
            const std::vector<std::string> seen = Lines(report, arrived);
            ASSERT_EQ(seen.size(), 1u) << machines[i].name << " " << id << "\n" << report.text;
            // Spare aircraft (owner 16) are nobody's to send.
            if (owner == local)
            {
                EXPECT_EQ(seen[0], arrived + "owned") << machines[i].name << "\n" << report.text;
            }
            else if (owner != "16")
            {
                EXPECT_EQ(seen[0], arrived + "all") << machines[i].name << "\n" << report.text;
            }
        }
        // Refused: none for want of an object or for a bad value (an update of the old owner that
        // crosses a swap is refused as not from the owner, and may be).
        std::istringstream dropped(report.values.at("objects_dropped"));
        uint32_t noObject = 1, notFromOwner = 0, badValue = 1;
        dropped >> noObject >> notFromOwner >> badValue;
        EXPECT_EQ(noObject, 0u) << machines[i].name << "\n" << report.text;
        EXPECT_EQ(badValue, 0u) << machines[i].name << "\n" << report.text;
    }
}

// The three machines end with the host's table: the same slots, spare aircraft and owners, the
// second client flying the spare aircraft it asked for and its old one spare.
void ExpectTheSameControl(const std::vector<Report>& reports, const std::vector<Machine>& machines,
                          const std::function<std::string(size_t)>& tail)
{
    ASSERT_EQ(reports.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(machines[i].status, 0) << machines[i].name << "\n" << reports[i].text << "\n" << tail(i);
        ASSERT_TRUE(reports[i].complete) << machines[i].name << "\n" << reports[i].text;
    }
    ExpectTheSameReplicas(reports, machines);
    const std::vector<std::string> table = Lines(reports[0], "authority");
    const std::vector<std::string> owners = Lines(reports[0], "owner_");
    ASSERT_EQ(table.size(), 4u) << reports[0].text;
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(Lines(reports[i], "authority"), table) << machines[i].name << "\n" << reports[i].text;
        EXPECT_EQ(Lines(reports[i], "owner_"), owners) << machines[i].name << "\n" << reports[i].text;
    }
    // The clients join in either order: each one's aircraft is the one its table gave it.
    const auto initialAircraft = [](const Report& report) {
        for (const std::string& note : report.notes)
            if (note.compare(0, 16, "control data in,") == 0)
                return note.substr(note.rfind(' ') + 1);
        return std::string("none");
    };
    const Report& host = reports[0];
    const Report& first = reports[1];
    const Report& second = reports[2];
    EXPECT_EQ(host.values.at("owner_0"), "0") << host.text;
    EXPECT_EQ(host.values.at("owner_1"), second.values.at("local_node")) << host.text << second.text;
    EXPECT_EQ(host.values.at("owner_" + initialAircraft(first)), first.values.at("local_node"))
        << host.text << first.text;
    EXPECT_EQ(host.values.at("owner_" + initialAircraft(second)), "16") << "the swapped-out aircraft is spare\n"
                                                                        << host.text << second.text;
    EXPECT_EQ(table.back(), "authority inactive " + initialAircraft(second)) << host.text;
    // A message the old controller sent before the transfer reached it arrives from a machine
    // that no longer controls the aircraft: refused, as it must be (a few at most); nothing
    // host-only comes from elsewhere.
    for (const Report& report : reports)
    {
        std::istringstream dropped(report.values.at("dropped"));
        int notFromController = -1;
        int notFromHost = -1;
        dropped >> notFromController >> notFromHost;
        EXPECT_GE(notFromController, 0) << report.text;
        EXPECT_LE(notFromController, 2) << report.text;
        EXPECT_EQ(notFromHost, 0) << report.text;
    }
}

// What both runs must show; the reports are the host's and the client's.
// Without a respawn (a deathmatch's player left behind in sudden death) the client's aircraft
// stays down on both machines.
void ExpectTheMatch(const std::vector<Report>& reports, const std::vector<Machine>& machines,
                    const std::function<std::string(size_t)>& tail, bool respawned = true)
{
    ASSERT_EQ(reports.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The other machine's report too: what one waited for is in the other's.
        ASSERT_EQ(machines[i].status, 0) << machines[i].name << "\n" << reports[i].text << "\n" << tail(i)
                                         << "\n" << machines[1 - i].name << "\n" << reports[1 - i].text;
        ASSERT_TRUE(reports[i].complete) << machines[i].name << "\n" << reports[i].text << "\n"
                                         << machines[1 - i].name << "\n" << reports[1 - i].text;
    }
    // Under a mode's rules the driver leaves the players' in-game state out (its rounds do not
    // reload the mission), and nothing replicates without it.
    if (reports[0].values.count("mode") == 0)
        ExpectTheSameReplicas(reports, machines);
    const Report& host = reports[0];
    const Report& client = reports[1];
    // The guns hit, and every damage message arrived once.
    EXPECT_GE(host.Number("damage_sent"), 1.0) << host.text;
    EXPECT_EQ(client.Number("damage_received"), host.Number("damage_sent")) << client.text;
    EXPECT_EQ(client.Number("damage_sent"), 0.0) << "the client does not send the shooter's damage";
    // The same health for the shot aircraft on both machines, to the amounts' quantisation.
    const double hits = host.Number("damage_sent");
    EXPECT_LT(host.Number("health_after_hits"), 100.0) << host.text;
    EXPECT_NEAR(client.Number("health_after_hits"), host.Number("health_after_hits"), hits * kAmountHalfStep + 1e-4)
        << host.text << client.text;
    // One death, one respawn, one script event each way.
    EXPECT_EQ(client.Number("dying_sent"), 1.0) << client.text;
    EXPECT_EQ(host.Number("dying_received"), 1.0) << host.text;
    EXPECT_EQ(host.Number("respawner_sent"), 1.0) << host.text;
    // A next round's start takes every player's aircraft out and respawns it from the plane
    // select: a match whose next round began on the client may respawn it once more.
    const double respawns = respawned ? 1.0 : 0.0;
    const double nextRound =
        client.values.count("round_number") != 0 && client.Number("round_number") >= 2.0 ? 1.0 : 0.0;
    EXPECT_GE(client.Number("respawn_sent"), respawns) << client.text;
    EXPECT_LE(client.Number("respawn_sent"), respawns + nextRound) << client.text;
    EXPECT_EQ(host.Number("respawn_received"), client.Number("respawn_sent")) << host.text;
    for (const Report& report : reports)
    {
        EXPECT_EQ(report.Number("script_sent"), 1.0) << report.text;
        EXPECT_EQ(report.Number("script_received"), 1.0) << report.text;
        EXPECT_EQ(report.values.at("dropped"), "0 0") << report.text;
    }
    // Respawned: full health again, alive on both machines; else down on both.
    EXPECT_EQ(client.values.at("health 2"), host.values.at("health 2")) << host.text << client.text;
    if (!respawned)
    {
        EXPECT_EQ(client.values.at("health 2"), "0.000000") << client.text;
    }
    // Both machines end with the same scores for both aircraft (kills, deaths, assists, kills of
    // fighters and bombers, points won and lost) and the same army totals; what only the flying
    // machine measures (flying and firing) travels at a death and at the end of a game.
    const auto scores = [](const std::string& line) {
        std::istringstream fields(line);
        std::vector<std::string> values((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
        std::string kept;
        for (size_t field : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
            kept += (field < values.size() ? values[field] : std::string("?")) + " ";
        return kept;
    };
    for (const char* key : {"stats_0", "stats_2"})
        EXPECT_EQ(scores(client.values.at(key)), scores(host.values.at(key))) << key << "\n" << host.text << client.text;
    EXPECT_EQ(client.values.at("team_stats"), host.values.at("team_stats")) << host.text << client.text;
    EXPECT_EQ(host.values.at("stats_2").substr(0, 17), "0.000000 1.000000") << "the client's aircraft died once";
}

// The answers of the network game's script functions to the mission's query timer (4 s into the
// mission, before any hit): "name=value" pairs, as the report gives them (empty without them).
std::map<std::string, std::string> ScriptQueries(const Report& report)
{
    std::map<std::string, std::string> answers;
    const auto found = report.values.find("script_queries");
    if (found == report.values.end())
        return answers;
    std::istringstream pairs(found->second);
    std::string pair;
    while (pairs >> pair)
    {
        const size_t equals = pair.find('=');
        if (equals != std::string::npos)
            answers[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    return answers;
}

// Each function's answer on the host and on the client: slot 0 flies the host's aircraft
// (placement 100), slot 1 the client's (102); the AI fighter (104) is the host's and in no slot;
// player index 0 and 17 name no slot, 999 no entity. The driver's lobby gives neither a kill nor
// a time limit (both 0: "Network_IsTimeLimited", which answers from the kill limit, is false, and
// the time elapsed is 0); with no kills yet the first slot leads.
void ExpectTheScriptQueries(const std::vector<Report>& reports)
{
    const struct
    {
        const char* name;
        const char* host;
        const char* client;
    } table[] = {
        {"IsHost", "true", "false"},
        {"GameMode", "0", "0"},
        {"IsTimeLimited", "false", "false"},
        {"IsKillsLimited", "false", "false"},
        {"PercentageTimeElapsed", "0", "0"},
        {"KillPercentage0", "0", "0"},
        {"LeadingKillsPlayer", "0", "0"},
        {"EntityForPlayer0", "-1", "-1"},
        {"EntityForPlayer1", "100", "100"},
        {"EntityForPlayer2", "102", "102"},
        {"EntityForPlayer17", "-1", "-1"},
        {"PlayerForHostAircraft", "1", "1"},
        {"PlayerForClientAircraft", "2", "2"},
        {"PlayerForFighter", "-1", "-1"},
        {"PlayerForNoEntity", "-1", "-1"},
        {"HostAircraftHere", "true", "false"},
        {"ClientAircraftHere", "false", "true"},
        {"FighterHere", "true", "false"},
        {"NoEntityHere", "false", "false"},
        {"Allied", "allied", "allied"},
    };
    ASSERT_EQ(reports.size(), 2u);
    const std::map<std::string, std::string> host = ScriptQueries(reports[0]);
    const std::map<std::string, std::string> client = ScriptQueries(reports[1]);
    for (const auto& row : table)
    {
        EXPECT_EQ(host.count(row.name) != 0 ? host.at(row.name) : "(none)", row.host)
            << row.name << " on the host: " << reports[0].values.at("script_queries");
        EXPECT_EQ(client.count(row.name) != 0 ? client.at(row.name) : "(none)", row.client)
            << row.name << " on the client: " << reports[1].values.at("script_queries");
    }
}

TEST_F(aiNetplayProcessesTest, GunsDeathRespawnAndScriptsReachTheOtherMachineOnce)
{
    std::vector<Report> reports;
    Play("", reports);
    ExpectTheMatch(reports, m_machines, [this](size_t i) { return LogTail(i); });
    for (const Report& report : reports)
        ExpectTheAIFighters(report);
    ExpectTheScriptQueries(reports);
}

// A survivor match: both machines decide the first round, show its result with the same winner,
// and the host's game-over message starts the second round on the client.
TEST_F(aiNetplayProcessesTest, ASurvivorRoundEndsWithTheSameWinnerOnBothMachines)
{
    std::vector<Report> reports;
    MatchSetUp survivor;
    survivor.mode = 2;
    Play("", reports, survivor);
    ExpectTheMatch(reports, m_machines, [this](size_t i) { return LogTail(i); });
    const Report& host = reports[0];
    const Report& client = reports[1];
    for (const Report& report : reports)
    {
        EXPECT_EQ(report.Number("mode"), 2.0) << report.text;
        EXPECT_GE(report.Number("round_result_frame"), 0.0) << report.text;
        EXPECT_GE(report.Number("next_round_frame"), report.Number("round_result_frame")) << report.text;
        EXPECT_EQ(report.Number("round_number"), 2.0) << report.text;
    }
    EXPECT_GE(host.Number("round_winner"), 0.0) << host.text;
    EXPECT_LT(host.Number("round_winner"), 16.0) << host.text;
    EXPECT_EQ(client.Number("round_winner"), host.Number("round_winner")) << host.text << client.text;
}

// The other modes' first rounds (the driver says what decides each): the winner slot (deathmatch,
// ace match) or team, sudden death, the respawn of the client's aircraft and the conquest war's
// front, the same on both machines, and the same statistics on both.
struct ModeMatch
{
    const char* name;
    MatchSetUp setUp;
    int winnerSlot;  // -1: a team mode
    int winningTeam; // -1: a free-for-all mode
    bool suddenDeath;
    bool respawned;
    int front; // -2: no war
    // The depot's destruction reaches only the host until buildings replicate their health: the
    // client decides the round by the objectives the host sends, but not its winner.
    bool winnerOnTheHostOnly = false;
};

void PrintTo(const ModeMatch& match, std::ostream* out)
{
    *out << match.name;
}

class aiNetplayModeTest : public aiNetplayProcessesBase, public ::testing::TestWithParam<ModeMatch>
{
protected:
    void TearDown() override { StopMachines(); }
};

TEST_P(aiNetplayModeTest, BothMachinesDecideTheFirstRoundAlike)
{
    const ModeMatch& match = GetParam();
    std::vector<Report> reports;
    Play("", reports, match.setUp);
    ExpectTheMatch(reports, m_machines, [this](size_t i) { return LogTail(i); }, match.respawned);
    const Report& host = reports[0];
    const Report& client = reports[1];
    for (const Report& report : reports)
    {
        const bool decides = &report == &host || !match.winnerOnTheHostOnly;
        EXPECT_EQ(report.Number("mode"), double(match.setUp.mode)) << report.text;
        EXPECT_GE(report.Number("round_result_frame"), 0.0) << report.text;
        EXPECT_GE(report.Number("next_round_frame"), report.Number("round_result_frame")) << report.text;
        EXPECT_EQ(report.Number("round_number"), 2.0) << report.text;
        EXPECT_EQ(report.Number("sudden_death"), match.suddenDeath ? 1.0 : 0.0) << report.text;
        EXPECT_EQ(report.Number("invalid_mode_reports"), 0.0) << report.text;
        if (match.winnerSlot >= 0 && decides)
        {
            EXPECT_EQ(report.Number("round_winner"), double(match.winnerSlot)) << report.text;
        }
        if (match.winningTeam >= 0 && decides)
        {
            EXPECT_EQ(report.Number("round_team"), double(match.winningTeam)) << report.text;
        }
        if (match.front != -2 && decides)
        {
            EXPECT_EQ(report.Number("front"), double(match.front)) << report.text;
        }
    }
    EXPECT_EQ(client.values.at("statistics"), host.values.at("statistics")) << host.text << client.text;
}

const ModeMatch kModeMatches[] = {
    {"Deathmatch", {0, {"IDS_time_limit=1"}}, 0, -1, true, false, -2},
    {"TeamDeathmatch", {1, {"IDS_time_limit=1"}}, -1, 1, true, false, -2},
    {"TeamSurvivor", {3, {}}, -1, 1, false, true, -2},
    {"Acematch", {4, {}}, 0, -1, false, true, -2},
    {"Conquest", {5, {}, "network_conquest"}, -1, 1, false, true, -2, true},
    {"ConquestWar", {6, {}, "network_conquest"}, -1, 1, false, true, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Modes, aiNetplayModeTest, ::testing::ValuesIn(kModeMatches),
                         [](const ::testing::TestParamInfo<ModeMatch>& info) { return std::string(info.param.name); });

TEST_F(aiNetplayProcessesTest, ReliableMessagesArriveOnceThroughLossAndDelay)
{
    std::vector<Report> reports;
    Play("loss=0.1,delay=200,seed=5", reports);
    ExpectTheMatch(reports, m_machines, [this](size_t i) { return LogTail(i); });
}

// Three machines: both clients take the host's table, the second swaps its aircraft for the
// spare one, and all three agree on who controls what; also through loss and delay.
TEST_F(aiNetplayProcessesTest, ThreeMachinesAgreeOnWhoControlsWhatAfterASwap)
{
    for (const char* impairment : {"", "loss=0.1,delay=200,seed=9"})
    {
        SCOPED_TRACE(impairment);
        std::vector<Report> reports;
        PlayControl(impairment, reports);
        ExpectTheSameControl(reports, m_machines, [this](size_t i) { return LogTail(i); });
        for (const Report& report : reports)
            ExpectTheAIFighters(report);
        m_machines.clear();
    }
}

// A client joins while the match runs: it takes the host's table as it stands then (its own
// slot without an aircraft) and ends with the same owners as the others, and with the current
// health of everything, the AI fighter's damage of before it came included; also through loss
// and delay.
TEST_F(aiNetplayProcessesTest, AClientJoiningMidMatchGetsTheTableAndTheCurrentState)
{
    for (const char* impairment : {"", "loss=0.1,delay=200,seed=9"})
    {
        SCOPED_TRACE(impairment);
        std::vector<Report> reports;
        PlayLateJoin(impairment, reports);
        ASSERT_EQ(reports.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            ASSERT_EQ(m_machines[i].status, 0) << m_machines[i].name << "\n" << reports[i].text << "\n" << LogTail(i);
            ASSERT_TRUE(reports[i].complete) << m_machines[i].name << "\n" << reports[i].text;
        }
        const Report& host = reports[0];
        const Report& late = reports[2];
        // The late machine joined after the host's match began.
        const auto noted = [](const Report& report, const std::string& prefix) {
            for (const std::string& note : report.notes)
                if (note.compare(0, prefix.size(), prefix) == 0)
                    return note;
            return std::string();
        };
        EXPECT_NE(noted(host, "AI aircraft hit at frame"), "") << host.text;
        const std::string joined = noted(late, "control data in,");
        EXPECT_EQ(joined.substr(joined.size() - 10), " entity -1") << late.text;
        const std::vector<std::string> table = Lines(host, "authority");
        ASSERT_EQ(table.size(), 4u) << host.text;
        EXPECT_EQ(table[2].substr(table[2].find(" player ")), " player -1 owned") << host.text;
        for (size_t i = 1; i < 3; ++i)
        {
            EXPECT_EQ(Lines(reports[i], "authority"), table) << m_machines[i].name << "\n" << reports[i].text;
            EXPECT_EQ(Lines(reports[i], "owner_"), Lines(host, "owner_")) << m_machines[i].name << "\n" << reports[i].text;
        }
        ExpectTheSameReplicas(reports, m_machines);
        // The host's snapshot of every player's statistics at the late machine's entry: the host
        // aircraft's flight time, which only the host measures, as it stood then.
        const auto flightTime = [](const Report& report) {
            std::istringstream fields(report.values.at("stats_0"));
            double value = -1.0;
            for (int field = 0; field < 4; ++field)
                fields >> value;
            return value;
        };
        EXPECT_GT(flightTime(late), 0.0) << late.text;
        EXPECT_LE(flightTime(late), flightTime(host)) << host.text << late.text;
        for (const Report& report : reports)
        {
            ExpectTheAIFighters(report);
            EXPECT_EQ(report.values.at("dropped"), "0 0") << report.text;
        }
        m_machines.clear();
    }
}
// ---- Remote aircraft's flight ----

// One machine's positions of one aircraft: network time, position, and whether it flew there.
struct Sample
{
    double time;
    double x, y, z;
};

std::map<std::pair<int, bool>, std::vector<Sample>> Positions(const Report& report)
{
    std::map<std::pair<int, bool>, std::vector<Sample>> series;
    for (const std::string& line : Lines(report, "pos "))
    {
        std::istringstream fields(line.substr(4));
        Sample sample{};
        int entity = -1;
        int flownHere = 0;
        if (fields >> sample.time >> entity >> sample.x >> sample.y >> sample.z >> flownHere)
            series[{entity, flownHere != 0}].push_back(sample);
    }
    return series;
}

double Distance(const Sample& a, const Sample& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The owner's position at the time, between its two samples around it; false outside its samples.
bool OwnerAt(const std::vector<Sample>& owner, double time, Sample* at)
{
    for (size_t i = 1; i < owner.size(); ++i)
        if (owner[i - 1].time <= time && time <= owner[i].time)
        {
            const double span = owner[i].time - owner[i - 1].time;
            const double u = span > 0.0 ? (time - owner[i - 1].time) / span : 0.0;
            *at = {time, owner[i - 1].x + u * (owner[i].x - owner[i - 1].x),
                   owner[i - 1].y + u * (owner[i].y - owner[i - 1].y),
                   owner[i - 1].z + u * (owner[i].z - owner[i - 1].z)};
            return true;
        }
    return false;
}

struct FlightErrors
{
    std::vector<double> errors;  // shown against the owner's, at the shown frames' network times
    double largestJump = 0.0;    // between two frames shown
    double ownerTravel = 0.0;    // how far the owner flew
};

// Each machine's remote aircraft against the other machine's own, the first second skipped (the
// first chunk may not have arrived).
FlightErrors Compare(const std::vector<Report>& reports)
{
    FlightErrors result;
    for (size_t shower = 0; shower < 2; ++shower)
    {
        const auto shown = Positions(reports[shower]);
        const auto owned = Positions(reports[1 - shower]);
        for (const auto& [key, samples] : shown)
        {
            if (key.second)
                continue;
            const auto owner = owned.find({key.first, true});
            if (owner == owned.end() || owner->second.size() < 2)
                continue;
            result.ownerTravel = std::max(result.ownerTravel, Distance(owner->second.front(), owner->second.back()));
            const double start = owner->second.front().time + 1.0;
            for (size_t i = 0; i < samples.size(); ++i)
            {
                if (samples[i].time < start)
                    continue;
                Sample at{};
                if (OwnerAt(owner->second, samples[i].time, &at))
                    result.errors.push_back(Distance(samples[i], at));
                if (i > 0 && samples[i - 1].time >= start)
                    result.largestJump = std::max(result.largestJump, Distance(samples[i - 1], samples[i]));
            }
        }
    }
    return result;
}

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// Each machine shows the other's aircraft where its owner flies it: under the 250-unit snap
// distance in every frame of a clean run and in 95 % of the frames with loss and delay, and never
// a jump of that size between two frames of the clean run.
TEST_F(aiNetplayProcessesTest, RemoteAircraftFollowTheirOwnersFlight)
{
    constexpr uint32_t kFrames = 450;
    constexpr double kSnapDistance = 250.0;
    struct Run
    {
        const char* impairment;
        double share; // of the frames within the snap distance
    } runs[] = {{"", 1.0}, {"loss=0.1,delay=200,jitter=20,seed=11", 0.95}};
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.impairment);
        std::vector<Report> reports;
        PlayFlight(run.impairment, kFrames, reports);
        ASSERT_EQ(reports.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            ASSERT_EQ(m_machines[i].status, 0) << m_machines[i].name << "\n" << LogTail(i);
            ASSERT_TRUE(reports[i].complete) << m_machines[i].name << "\n" << reports[i].text.substr(0, 3000);
        }
        const FlightErrors flight = Compare(reports);
        const auto sample = [&](size_t i) {
            const std::vector<std::string> lines = Lines(reports[i], "pos ");
            std::string text;
            for (size_t l = 0; l < lines.size(); l += std::max<size_t>(lines.size() / 12, 1))
                text += lines[l] + "\n";
            return text;
        };
        ASSERT_GT(flight.errors.size(), size_t(kFrames)) << "both machines show the other's aircraft\n"
                                                          << sample(0) << sample(1);
        EXPECT_GT(flight.ownerTravel, 500.0) << "the aircraft flew";
        const size_t within = size_t(std::count_if(flight.errors.begin(), flight.errors.end(),
                                                   [&](double e) { return e < kSnapDistance; }));
        const double median = Quantile(flight.errors, 0.5);
        const double largest = Quantile(flight.errors, 1.0);
        // A machine whose frames fall behind the wall clock (a loaded or instrumented build) shows
        // larger errors: the prediction runs in network time, the owner's flight a step a frame.
        std::printf("remote aircraft error (%s): median %.2f, 95th %.2f, largest %.2f units; largest jump %.2f; "
                    "late frames %.0f and %.0f\n",
                    *run.impairment != 0 ? run.impairment : "clean", median, Quantile(flight.errors, 0.95), largest,
                    flight.largestJump, reports[0].Number("late_frames"), reports[1].Number("late_frames"));
        EXPECT_GE(double(within), run.share * double(flight.errors.size()))
            << "median " << median << ", largest " << largest;
        // The replay of the owner's controls from the owner's state and camera frame keeps the
        // error near a frame's flight, far inside the snap distance (a replay from another camera
        // frame than the owner's strays a hundred units and more in its turns). A sanitizer's
        // frames are several times slower and uneven between the two machines, which stretches the
        // replays past these bounds on a loaded machine: there the release build checks them.
#if !defined(TW_SANITIZE) && !defined(TW_TSAN)
        EXPECT_LT(median, 50.0);
        EXPECT_LT(Quantile(flight.errors, 0.95), 50.0);
#endif
        if (*run.impairment == 0)
        {
            EXPECT_LT(flight.largestJump, kSnapDistance);
        }
        StopMachines();
        m_machines.clear();
    }
}
} // namespace
