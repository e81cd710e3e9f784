#pragma once
// Fixtures of the kit transport's tests: a resolver that never leaves the process, a test
// stream that keeps what reaches it, bounded waits, helpers to build and read packets, and the
// running of this test program again as a second process (on loopback or in a network namespace
// the test makes).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "TW_TestSupport.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Stream.h"
#include "kit/Transport/StreamSettings.h"

extern char** environ;

namespace kitTransportTest
{
using kitTest::Bytes;

// Names resolve only here: "peer.test" is 10.1.2.3; every call is counted.
class TestResolver
{
public:
    TestResolver()
    {
        Calls().store(0);
        Ostrel::InetAddress::SetResolver(&Resolve);
    }
    ~TestResolver() { Ostrel::InetAddress::SetResolver(nullptr); }
    static uint32_t GetCalls() { return Calls().load(); }

private:
    static std::atomic<uint32_t>& Calls()
    {
        static std::atomic<uint32_t> calls{0};
        return calls;
    }
    static bool Resolve(const char* name, uint32_t* address)
    {
        Calls().fetch_add(1);
        if (strcmp(name, "peer.test") != 0)
            return false;
        *address = htonl(0x0A010203);
        return true;
    }
};

// Waits for the condition, checking every 2 ms, for at most the time (scaled for slow builds).
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds * twTimeoutScale());
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A stream that keeps the payloads of the packets that reach it.
class TestStream : public Ostrel::Stream
{
public:
    struct Received
    {
        Bytes payload;
        Ostrel::InetAddress from;
        uint16_t localPort;
        uint8_t sourcePort;
        uint8_t type;
    };
    explicit TestStream(uint32_t type = Ostrel::StreamType::DO) : Stream(type) {}
    bool ProcessPacket(uint16_t localPort, uint8_t sourcePort, Ostrel::Packet* packet) override
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Received r;
            if (packet->GetPayload() != nullptr)
                r.payload = kitTest::BytesOf(*packet->GetPayload());
            r.from = packet->m_peer;
            r.localPort = localPort;
            r.sourcePort = sourcePort;
            r.type = packet->GetType();
            m_received.push_back(r);
        }
        packet->Release();
        return true;
    }
    void Service() override { m_services.fetch_add(1); }
    std::vector<Received> Take()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<Received> out;
        out.swap(m_received);
        return out;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_received.size();
    }
    uint32_t GetServices() const { return m_services.load(); }

private:
    std::mutex m_lock;
    std::vector<Received> m_received;
    std::atomic<uint32_t> m_services{0};
};

// The event log's lines, kept under a lock: kit threads write them while the test reads.
class LockedLogCapture
{
public:
    LockedLogCapture() : m_savedDevice(Ostrel::EventLog::GetInstance()->GetLogDevice()), m_savedLevel(Ostrel::EventLog::GetLevel())
    {
        m_device = new Device();
        Ostrel::EventLog::GetInstance()->SetLogDevice(m_device, false);
        m_savedFormat = Ostrel::EventLog::GetInstance()->ExchangeOutputFormat(new Ostrel::OutputFormat());
    }
    ~LockedLogCapture()
    {
        Ostrel::EventLog::GetInstance()->SetLogDevice(m_savedDevice, true);
        delete Ostrel::EventLog::GetInstance()->ExchangeOutputFormat(m_savedFormat);
        Ostrel::EventLog::SetLevel(m_savedLevel);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> hold(m_device->lock);
        return m_device->lines;
    }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    struct Device : public Ostrel::LogDevice
    {
        void Output(const Ostrel::String& line) override
        {
            std::lock_guard<std::mutex> hold(lock);
            lines.push_back(line.IsNull() ? "" : line.CStr());
        }
        mutable std::mutex lock;
        std::vector<std::string> lines;
    };
    Device* m_device;
    Ostrel::LogDevice* m_savedDevice;
    Ostrel::OutputFormat* m_savedFormat = nullptr;
    int32_t m_savedLevel;
};

// A captured line without the level prefix ("(Warning) ") the output format puts in front.
inline std::string Message(const std::string& line)
{
    if (!line.empty() && line[0] == '(')
    {
        const size_t close = line.find(") ");
        if (close != std::string::npos)
            return line.substr(close + 2);
    }
    return line;
}
inline std::vector<std::string> Messages(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(Message(line));
    return out;
}

// An outgoing packet of the type with the payload's bytes (the caller's reference).
inline Ostrel::PacketOut* MakePacket(uint8_t type, uint8_t flags, const Bytes& payload)
{
    Ostrel::Buffer* buffer = payload.empty() ? nullptr : kitTest::BufferOf(payload);
    Ostrel::PacketOut* packet = new Ostrel::PacketOut(nullptr, type, flags, buffer);
    if (buffer != nullptr)
        buffer->Release();
    return packet;
}

// The serialized bytes of a packet.
inline Bytes Serialized(Ostrel::Packet& packet)
{
    Ostrel::ByteStream out;
    EXPECT_TRUE(packet.Serialize(out));
    return kitTest::BytesOf(*out.GetContentBuffer());
}

// Every record back to its defaults when the test ends.
class StreamSettingsScope
{
public:
    StreamSettingsScope() { Ostrel::StreamSettings::ResetAll(); }
    ~StreamSettingsScope() { Ostrel::StreamSettings::ResetAll(); }
};

inline Ostrel::InetAddress Loopback(uint16_t port)
{
    Ostrel::InetAddress address;
    address.SetLocalHost();
    address.SetPort(port);
    return address;
}

// A plain non-blocking UDP socket on loopback.
class PlainSocket
{
public:
    PlainSocket()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const Ostrel::InetAddress local = Loopback(0);
        bind(m_fd, reinterpret_cast<const sockaddr*>(&local.GetSockAddr()), sizeof(sockaddr_in));
    }
    ~PlainSocket() { close(m_fd); }
    void SendTo(uint16_t port, const Bytes& bytes)
    {
        const Ostrel::InetAddress to = Loopback(port);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to.GetSockAddr()), sizeof(sockaddr_in));
    }
    // The next datagram within the time, empty when none came.
    Bytes Receive(int milliseconds = 3000)
    {
        Bytes got;
        WaitFor(
            [&] {
                uint8_t buffer[2048];
                const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
                if (n > 0)
                    got.assign(buffer, buffer + n);
                return n > 0;
            },
            milliseconds);
        return got;
    }
    uint16_t GetPort() const
    {
        sockaddr_in address = {};
        socklen_t length = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    int m_fd;
};

// The kit binds 127.0.0.1 while the scope lives.
class LoopbackBindScope
{
public:
    LoopbackBindScope() { EXPECT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1")); }
    ~LoopbackBindScope() { Ostrel::Socket::BindAddress.SetValue("0.0.0.0"); }
};

// ---------------------------------------------------------------------------------------------
// Processes

inline std::string SelfPath()
{
    char self[PATH_MAX] = {};
    return readlink("/proc/self/exe", self, sizeof(self) - 1) > 0 ? self : "";
}

// Starts a program (no shell) with extra environment entries; its pid, -1 when it cannot start.
inline pid_t Spawn(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment,
                   const std::string& log = "/dev/null")
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    // A sharded run's shard would keep the one test the child is asked for from running.
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, "GTEST_SHARD_", 12) != 0 && strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0)
            environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The exit status of the process, waiting at most the time (then it is killed: -1).
inline int WaitExit(pid_t pid, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * twTimeoutScale());
    int status = 0;
    for (;;)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 || std::chrono::steady_clock::now() > end)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline int RunCommand(const std::vector<std::string>& arguments, const std::string& log = "/dev/null")
{
    const pid_t pid = Spawn(arguments, {}, log);
    return pid < 0 ? -1 : WaitExit(pid, 30);
}

// The role this process was started in ("" for the normal run).
inline std::string Role()
{
    const char* role = std::getenv("TW_KIT_TRANSPORT_ROLE");
    return role != nullptr ? role : "";
}

// Runs one test of this program again in a process of its own (with the role set, optionally
// inside a namespace); its exit status.
inline int RunSelf(const std::string& test, const std::string& role, const std::vector<std::string>& extraEnvironment,
                   const std::vector<std::string>& prefix = {}, const std::string& log = "/dev/null", int seconds = 30)
{
    std::vector<std::string> command = prefix;
    command.push_back(SelfPath());
    command.push_back("--gtest_filter=" + test);
    std::vector<std::string> environment = extraEnvironment;
    environment.push_back("TW_KIT_TRANSPORT_ROLE=" + role);
    const pid_t pid = Spawn(command, environment, log);
    return pid < 0 ? -1 : WaitExit(pid, seconds);
}

// A network namespace made for the test and removed with it: only lo, or lo and one end of a veth
// pair at 198.18.0.1/24 (the other end in a second namespace). Without CAP_NET_ADMIN the test says
// so and is skipped.
class NamespaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Role().empty())
            return;
        m_name = "tw203k" + std::to_string(getpid() % 100000);
        if (RunCommand({"ip", "netns", "add", m_name}) != 0)
        {
            m_name.clear();
            GTEST_SKIP() << "network namespaces cannot be made here (CAP_NET_ADMIN and iproute2 are needed)";
        }
        ASSERT_EQ(RunCommand({"ip", "-n", m_name, "link", "set", "lo", "up"}), 0);
    }
    void TearDown() override
    {
        if (!m_name.empty())
            RunCommand({"ip", "netns", "del", m_name});
        if (!m_peer.empty())
            RunCommand({"ip", "netns", "del", m_peer});
    }
    // A veth pair from the test's namespace (198.18.0.1/24) to a second one (198.18.0.2/24).
    void AddVeth()
    {
        m_peer = m_name + "p";
        ASSERT_EQ(RunCommand({"ip", "netns", "add", m_peer}), 0);
        ASSERT_EQ(RunCommand({"ip", "-n", m_name, "link", "add", "kv0", "type", "veth", "peer", "name", "kv1", "netns", m_peer}), 0);
        ASSERT_EQ(RunCommand({"ip", "-n", m_name, "addr", "add", "198.18.0.1/24", "dev", "kv0"}), 0);
        ASSERT_EQ(RunCommand({"ip", "-n", m_name, "link", "set", "kv0", "up"}), 0);
        ASSERT_EQ(RunCommand({"ip", "-n", m_peer, "addr", "add", "198.18.0.2/24", "dev", "kv1"}), 0);
        ASSERT_EQ(RunCommand({"ip", "-n", m_peer, "link", "set", "kv1", "up"}), 0);
    }
    std::vector<std::string> Inside() const { return {"ip", "netns", "exec", m_name}; }

    std::string m_name;
    std::string m_peer;
};
}  // namespace kitTransportTest
