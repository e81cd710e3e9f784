#pragma once
// Helpers of the tests that run several processes on 127.0.0.1: a free port to give each one and
// a bounded wait for its end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

// A UDP port on 127.0.0.1 that was free a moment ago (bound, read back and released).
inline uint16_t twFreePort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Whether a UDP port can be bound on every address now.
inline bool twUdpPortFree(uint16_t port)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool free = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(s);
    return free;
}

// A LAN discovery's pair of ports (requests to the first, answers to the next), both free now;
// 0 if none was found. A game given "-landiscovery 127.0.0.1:PORT" neither sees nor answers the
// games other processes on the machine host on the default ports.
inline uint16_t twFreeDiscoveryPort()
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const uint16_t port = twFreePort();
        if (port > 0 && port < 65534 && twUdpPortFree(port) && twUdpPortFree(uint16_t(port + 1)))
            return port;
    }
    return 0;
}

// Waits for the process, polling every pollMs, until the deadline; then kills it (SIGKILL) and
// reaps it. The wait status (waitpid's).
inline int twWaitOrKill(pid_t pid, std::chrono::steady_clock::time_point deadline, int pollMs)
{
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return status;
}
