#pragma once
// The kit's local online back end (twkitserver) for a test: started with posix_spawn on port 0
// with a fresh temporary data folder, ready once it printed "kitserver listening ADDRESS PORT"
// (the test fails after 10 s without it), stopped by SIGTERM to its own pid and waited for.

#include <gtest/gtest.h>

#include "TW_ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace twKitServer
{
inline std::string BinaryPath()
{
    const char* binary = std::getenv("TW_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/tools/twkitserver";
}

// Starts a program (no shell) with standard output on `output` (and standard error on /dev/null
// when `quiet`); its pid, -1 when it cannot start. The child runs alone: a test program started
// again as a second player must not take the sanitizer run's shard of its tests.
inline pid_t SpawnWith(std::vector<std::string> arguments, int output, bool quiet)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!twIsShardVariable(*entry))
            environment.push_back(*entry);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Runs the server with the options to its end (a bad option, a taken port); its exit status.
inline int Run(const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = {BinaryPath()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const pid_t pid = SpawnWith(arguments, -1, true);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class KitServer
{
public:
    // Extra options (e.g. "--loss", "5") after the listen address and the data folder.
    explicit KitServer(const std::vector<std::string>& options = {}, const std::string& listen = "127.0.0.1:0",
                       const std::vector<std::string>& prefix = {})
    {
        char folder[] = "/tmp/twkitserverXXXXXX";
        if (mkdtemp(folder) != nullptr)
            m_data = folder;
        std::vector<std::string> arguments = prefix;
        arguments.push_back(BinaryPath());
        for (const std::string& a : {std::string("--listen"), listen, std::string("--data"), m_data})
            arguments.push_back(a);
        arguments.insert(arguments.end(), options.begin(), options.end());
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        m_pid = SpawnWith(arguments, pipeEnds[1], false);
        close(pipeEnds[1]);
        m_output = pipeEnds[0];
        if (m_pid > 0)
            ReadReadyLine();
    }
    ~KitServer()
    {
        EXPECT_EQ(Stop(), 0) << "twkitserver exit status";
        if (m_output >= 0)
            close(m_output);
        if (!m_data.empty())
            std::system(("rm -rf '" + m_data + "'").c_str());
    }
    KitServer(const KitServer&) = delete;
    KitServer& operator=(const KitServer&) = delete;

    bool IsReady() const { return m_port != 0; }
    uint16_t GetPort() const { return m_port; }
    // The secure server's port (0 when the server runs without accounts).
    uint16_t GetSecurePort() const { return m_securePort; }
    // The special server's port (0 when the server runs none).
    uint16_t GetSpecialPort() const { return m_specialPort; }
    const std::string& GetAddress() const { return m_address; }
    const std::string& GetLine() const { return m_line; }
    pid_t GetPid() const { return m_pid; }
    // SIGTERM and the exit status (-1 when it had to be killed or never ran); once.
    int Stop()
    {
        if (m_pid <= 0)
            return m_stopped;
        kill(m_pid, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid)
                break;
            if (done < 0 || std::chrono::steady_clock::now() > end)
            {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                status = -1;
                break;
            }
            usleep(5000);
        }
        m_pid = -1;
        m_stopped = status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
        return m_stopped;
    }

private:
    void ReadReadyLine()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end)
        {
            pollfd wait = {m_output, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = read(m_output, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            m_line.append(buffer, size_t(n));
        }
        const std::string prefix = "kitserver listening ";
        ASSERT_EQ(m_line.rfind(prefix, 0), 0u) << "no ready line from twkitserver within 10 s: " << m_line;
        const std::string rest = m_line.substr(prefix.size());
        const size_t space = rest.find(' ');
        ASSERT_NE(space, std::string::npos);
        m_address = rest.substr(0, space);
        m_port = uint16_t(std::atoi(rest.c_str() + space + 1));
        const size_t secure = rest.find(" secure ");
        if (secure != std::string::npos)
            m_securePort = uint16_t(std::atoi(rest.c_str() + secure + 8));
        const size_t special = rest.find(" special ");
        if (special != std::string::npos)
            m_specialPort = uint16_t(std::atoi(rest.c_str() + special + 9));
    }

    pid_t m_pid = -1;
    int m_output = -1;
    int m_stopped = -1;
    std::string m_data;
    std::string m_line;
    std::string m_address;
    uint16_t m_port = 0;
    uint16_t m_securePort = 0;
    uint16_t m_specialPort = 0;
};
}  // namespace twKitServer
