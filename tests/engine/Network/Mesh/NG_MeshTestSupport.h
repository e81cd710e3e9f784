#pragma once
// The machines of a mesh test: one driver process each on 127.0.0.1, with its report and its log
// (standard error) in the test's own folder, which goes when the test ends (NG_MESH_KEEP keeps it).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

class ngMeshProcessFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ngmeshXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        for (pid_t pid : m_running)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!std::getenv("NG_MESH_KEEP"))  // set to look at the reports and logs afterwards
            std::system(("rm -rf " + m_dir).c_str());
    }

    // Starts a machine named by the letter; its report and log go to the test's folder.
    void Start(const std::string& name, uint16_t port, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments = {NG_MESH_DRIVER, "--port", std::to_string(port), "--report",
                                              m_dir + "/" + name + ".report"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = m_dir + "/" + name + ".log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, NG_MESH_DRIVER, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(error, 0) << "could not start " << NG_MESH_DRIVER;
        m_running.push_back(pid);
        m_names.push_back(name);
    }
    // Starts a client once the previous one has its node, so that join order is start order.
    void Join(const std::string& name, uint16_t port, uint16_t host, std::vector<std::string> extra)
    {
        extra.insert(extra.begin(), {"--join", std::to_string(host), "--join-at", "0.5"});
        Start(name, port, extra);
        WaitForNode(name);
    }
    // Polls the machine's log (every 20 ms of real time, at most 60 s) for the host's answer.
    void WaitForNode(const std::string& name) const
    {
        for (int i = 0; i < 3000; ++i)
        {
            if (Log(name).find("Our peer node ID is") != std::string::npos)
                return;
            poll(nullptr, 0, 20);
        }
        ADD_FAILURE() << name << " was given no node";
    }
    std::string Log(const std::string& name) const
    {
        std::ifstream log(m_dir + "/" + name + ".log");
        return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    }
    // Waits for every machine to end by itself, each with exit status 0.
    void WaitAll()
    {
        for (size_t i = 0; i < m_running.size(); ++i)
        {
            int status = 0;
            waitpid(m_running[i], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_names[i] << " status " << status;
        }
        m_running.clear();
    }

    std::string m_dir;
    std::vector<pid_t> m_running;
    std::vector<std::string> m_names;
};
