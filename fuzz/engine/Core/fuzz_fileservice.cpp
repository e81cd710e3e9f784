// Reads each input as everything the asset server's file service answers on one connection:
// the hello, then an open, reads of several sizes, the sizes, a seek, a write, the existence
// check and a close. Replies that are cut short, announce more than was asked or break the
// framing must end the exchange at once, report once and never write past the caller's buffer.
#include "Network/NET_DebugSocket.h"
#include "Network/NET_Startup.h"
#include "QVServe/FI_Remote.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t k_maxReply = 32768;

void IgnoreFailure(const char*)
{
}

bool Start()
{
    net_Startup(false);
    fiRemote_SetFailureHandler(IgnoreFailure);
    // The server's side ends after the input: no receive waits for more.
    fiRemote_SetTimeout(100);
    return true;
}

// Writes the reply into the server's end of the pair and ends its sending side.
bool Serve(int socket, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return shutdown(socket, SHUT_WR) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size > k_maxReply)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    if (!Serve(pair[1], data, size))
    {
        close(pair[0]);
        close(pair[1]);
        return 0;
    }

    netDebugClient* client = new netDebugClient;
    client->socket = new netDebugSocket;
    client->socket->socket = pair[0];
    client->socket->connected = true;
    client->receiveTimeoutMs = 100;
    netDebugSocket_SetBlocking(client->socket, false);

    if (fiRemote_ConnectClient(client, "tarnwing"))
    {
        const fiPlatformOps* ops = fiRemote_GetPlatformOps();
        void* handle = ops->m_open("data/file.bin", fiOpen_Existing, fiKind_Read);
        // Exact sizes, so that a write past the request is seen.
        for (size_t length : {size_t(1), size_t(16), size_t(5000)})
        {
            std::vector<uint8_t> buffer(length);
            const size_t got = ops->m_read(handle, buffer.data(), length);
            if (got > length)
                __builtin_trap();
        }
        ops->m_getHandleSize(handle);
        ops->m_getFileSize("data/file.bin");
        ops->m_fileExists("data/file.bin");
        ops->m_seek(handle, 100, 0);
        std::vector<uint8_t> out(1500, 0x5A);
        if (ops->m_write(handle, out.data(), out.size()) > out.size())
            __builtin_trap();
        ops->m_close(handle);
    }
    fiRemote_Shutdown();
    close(pair[1]);
    return 0;
}
