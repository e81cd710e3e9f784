#pragma once
// Machines of a networked test, each in a network namespace of its own on one bridge: a bridge
// namespace holding the bridge, and per machine a namespace with a veth end on that bridge at
// 198.18.0.<host>/24 and no route out, so that limited broadcast stays among them (the layout of
// TW_LanLayout.h, which scripts/lan.sh makes the same way). Everything made
// is removed when the object goes. Making namespaces needs CAP_NET_ADMIN and iproute2; without
// them the object says so and the test skips with that reason.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TW_LanLayout.h"

extern char** environ;

// Runs a program (no shell) with its standard error appended to the log and its output dropped;
// the child's id, -1 when it could not start.
inline pid_t twSpawn(std::vector<std::string> arguments, const std::string& log)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Runs a program to its end: its exit status, -1 when it could not start or did not exit.
inline int twRunCommand(const std::vector<std::string>& arguments, const std::string& log = "/dev/null")
{
    const pid_t pid = twSpawn(arguments, log);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class twNetworkNamespaces
{
public:
    static constexpr const char* kUnavailable =
        "network namespaces cannot be made here (CAP_NET_ADMIN and iproute2 are needed)";

    // tag: a short prefix unique to the test process (interface names hold at most 15 characters);
    // log: where the ip commands' errors go.
    twNetworkNamespaces(const std::string& tag, const std::string& log) : m_tag(tag), m_log(log)
    {
        const std::string bridge = m_tag + k_twLanBridgeSuffix;
        if (twRunCommand({"ip", "netns", "add", bridge}) != 0)
            return;
        m_bridge = bridge;
        m_ok = Ip({"-n", m_bridge, "link", "add", k_twLanBridge, "type", "bridge"}) == 0 &&
               Ip({"-n", m_bridge, "link", "set", k_twLanBridge, "up"}) == 0;
    }
    ~twNetworkNamespaces()
    {
        for (const std::string& name : m_machines)
            twRunCommand({"ip", "netns", "del", name});
        if (!m_bridge.empty())
            twRunCommand({"ip", "netns", "del", m_bridge});
    }
    twNetworkNamespaces(const twNetworkNamespaces&) = delete;
    twNetworkNamespaces& operator=(const twNetworkNamespaces&) = delete;

    // The bridge could be made.
    bool IsAvailable() const { return !m_bridge.empty(); }
    // Every step so far succeeded.
    bool IsReady() const { return m_ok; }

    static std::string Address(int host) { return std::string(k_twLanSubnet) + "." + std::to_string(host); }

    // A machine at Address(host): the command prefix that runs a program inside it; empty when a
    // step failed (IsReady then says false).
    std::vector<std::string> Machine(int host)
    {
        const std::string name = m_tag + "m" + std::to_string(host);
        const std::string inside = m_tag + "v" + std::to_string(host);
        const std::string outside = m_tag + "b" + std::to_string(host);
        if (!IsAvailable() || Ip({"netns", "add", name}) != 0)
        {
            m_ok = false;
            return {};
        }
        m_machines.push_back(name);
        const bool made =
            Ip({"-n", name, "link", "add", inside, "type", "veth", "peer", "name", outside, "netns", m_bridge}) == 0 &&
            Ip({"-n", m_bridge, "link", "set", outside, "master", k_twLanBridge, "up"}) == 0 &&
            Ip({"-n", name, "addr", "add", Address(host) + "/" + k_twLanPrefixLength, "dev", inside}) == 0 &&
            Ip({"-n", name, "link", "set", inside, "up"}) == 0 && Ip({"-n", name, "link", "set", "lo", "up"}) == 0;
        if (!made)
        {
            m_ok = false;
            return {};
        }
        return {"ip", "netns", "exec", name};
    }

private:
    int Ip(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "ip");
        return twRunCommand(arguments, m_log);
    }

    std::string m_tag;
    std::string m_log;
    std::string m_bridge;
    std::vector<std::string> m_machines;
    bool m_ok = false;
};
