#include "QVServe/FI_Remote.h"

#include "Debugging/CR_Debug.h"
#include "Network/NET_DebugSocket.h"
#include "SY_Mutex.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct fiRemoteState
{
    netDebugClient* client = nullptr;
    uint8_t* transfer = nullptr;
    syMutex* mutex = nullptr;
    uint16_t port = fiRemote_DefaultPort;
    uint32_t timeoutMs = netDebugClient_DefaultTimeoutMs;
    fiRemoteFailureHandler onFailure = nullptr;
    bool failed = false; // this connection's failure was reported
};

fiRemoteState s_remote;

const fiPlatformOps s_remoteOps = {
    fiRemote_GetFileSize, fiRemote_FileExists, fiRemote_GetHandleSize, fiRemote_Open,
    fiRemote_Read,        fiRemote_Write,      fiRemote_Seek,          fiRemote_Close,
    nullptr, // positioned reads go through a seek and a read
};

// Holds the connection's mutex for one exchange.
class fiRemoteLock
{
public:
    fiRemoteLock()
    {
        if (s_remote.mutex)
            syMutex_Lock(s_remote.mutex);
    }
    ~fiRemoteLock()
    {
        if (s_remote.mutex)
            syMutex_Unlock(s_remote.mutex);
    }
    fiRemoteLock(const fiRemoteLock&) = delete;
    fiRemoteLock& operator=(const fiRemoteLock&) = delete;
};

void fiRemote_DropConnection()
{
    if (s_remote.client && s_remote.client->socket)
        s_remote.client->socket->connected = false;
}

// Sends the command byte and requires its echo.
bool fiRemote_Command(uint8_t command)
{
    if (!netDebugClient_BeginCommand(s_remote.client, command))
    {
        fiRemote_ReportFailure("File server can't perform operation");
        return false;
    }
    return true;
}

// Sends a block through the transfer buffer, in pieces of at most its size.
bool SendBlock(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0)
    {
        const size_t piece = length < fiRemote_TransferBufferSize ? length : fiRemote_TransferBufferSize;
        std::memcpy(s_remote.transfer, bytes, piece);
        if (!netDebugClient_Send(s_remote.client, s_remote.transfer, piece))
            return false;
        bytes += piece;
        length -= piece;
    }
    return true;
}

bool SendText(const char* text)
{
    return netDebugClient_SendText(s_remote.client, text);
}

bool SendWord64(uint64_t value)
{
    return netDebugClient_SendWord(s_remote.client, static_cast<uint32_t>(value)) &&
           netDebugClient_SendWord(s_remote.client, static_cast<uint32_t>(value >> 32));
}

bool ReceiveWord64(uint64_t* value)
{
    uint32_t low = 0;
    uint32_t high = 0;
    if (!netDebugClient_ReceiveWord(s_remote.client, &low) || !netDebugClient_ReceiveWord(s_remote.client, &high))
        return false;
    *value = static_cast<uint64_t>(high) << 32 | low;
    return true;
}

// A reply that breaks the framing leaves the stream out of step: the connection is
// dropped, so that the next exchange fails at its echo instead of reading garbage.
void Malformed(const char* what, uint32_t a, uint32_t b)
{
    fiRemote_ReportFailure("File server sent a malformed reply (%s: %u, %u); connection dropped", what, a, b);
}

void LostConnection(const char* operation)
{
    fiRemote_ReportFailure("File server connection lost during %s", operation);
}

uint32_t ToWireHandle(void* handle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

// One read exchange of at most 0xFFFFFFFF bytes. Returns the bytes stored.
size_t ReadExchange(uint32_t handle, uint8_t* buffer, uint32_t length)
{
    if (!fiRemote_Command(fiRemoteCommand_Read))
        return 0;
    uint32_t total = 0;
    if (!netDebugClient_SendWord(s_remote.client, handle) || !netDebugClient_SendWord(s_remote.client, length) ||
        !netDebugClient_ReceiveWord(s_remote.client, &total))
    {
        LostConnection("read");
        return 0;
    }
    if (total > length)
    {
        Malformed("read total beyond the request", total, length);
        return 0;
    }
    uint32_t got = 0;
    while (got < total)
    {
        uint32_t piece = 0;
        if (!netDebugClient_ReceiveWord(s_remote.client, &piece))
        {
            LostConnection("read");
            return got;
        }
        if (piece == 0 || piece > total - got)
        {
            Malformed("read piece length", piece, total - got);
            return got;
        }
        if (!netDebugClient_Receive(s_remote.client, buffer + got, piece))
        {
            LostConnection("read");
            return got;
        }
        got += piece;
    }
    return got;
}
} // namespace

void fiRemote_ReportFailure(const char* format, ...)
{
    fiRemote_DropConnection();
    if (s_remote.failed)
        return;
    s_remote.failed = true;
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    crLog_Error("%s\n", message);
    // Without a log the run would end without its reason.
    if (!enEnvironment_IsLoggingEnabled())
        enMain_PrintError("%s", message);
    if (s_remote.onFailure)
    {
        s_remote.onFailure(message);
        return;
    }
    crDebug_FlushMemoryTrace();
    std::fflush(nullptr);
    std::_Exit(fiRemote_FailureExitCode);
}

void fiRemote_SetFailureHandler(fiRemoteFailureHandler handler)
{
    s_remote.onFailure = handler;
}

void fiRemote_Startup(int32_t, const char*)
{
}

void fiRemote_SetServerPort(uint16_t port)
{
    s_remote.port = port ? port : fiRemote_DefaultPort;
}

void fiRemote_SetTimeout(uint32_t timeoutMs)
{
    s_remote.timeoutMs = timeoutMs;
    if (s_remote.client)
        netDebugClient_SetReceiveTimeout(s_remote.client, timeoutMs);
}

bool fiRemote_IsConnected()
{
    return netDebugClient_IsConnected(s_remote.client);
}

const fiPlatformOps* fiRemote_GetPlatformOps()
{
    return &s_remoteOps;
}

void fiRemote_Connect(const fiStartupOptions* options)
{
    if (!options || !(options->m_flags & fiStartupFlag_FileService) || s_remote.client)
        return;

    const char* address = options->m_serverAddress ? options->m_serverAddress : "(null)";
    netDebugClient* client = netDebugClient_Create(options->m_serverAddress, s_remote.port, 1, false);
    if (!netDebugClient_IsConnected(client))
    {
        netDebugClient_Destroy(client);
        s_remote.failed = false;
        fiRemote_ReportFailure("Can't connect to file server at %s:%d", address, static_cast<int>(s_remote.port));
        return;
    }
    fiRemote_ConnectClient(client, options->m_projectName);
}

bool fiRemote_ConnectClient(netDebugClient* client, const char* projectName)
{
    if (!client || s_remote.client)
    {
        if (client != s_remote.client)
            netDebugClient_Destroy(client);
        return false;
    }
    s_remote.client = client;
    s_remote.failed = false;
    const uint32_t helloTimeout = s_remote.timeoutMs != 0 && s_remote.timeoutMs < netDebugClient_HelloTimeoutMs
                                      ? s_remote.timeoutMs
                                      : netDebugClient_HelloTimeoutMs;
    netDebugClient_SetReceiveTimeout(s_remote.client, helloTimeout);
    netDebugSocket_SetNoDelay(s_remote.client->socket, true);
    s_remote.transfer = new uint8_t[fiRemote_TransferBufferSize];
    s_remote.mutex = syMutex_Create();

    fiRemoteLock lock;
    if (!fiRemote_Command(fiRemoteCommand_Hello))
        return false;
    const char* project = projectName ? projectName : "";
    uint8_t answer = 0;
    if (!netDebugClient_SendByte(s_remote.client, 1) || !SendText(project) ||
        !netDebugClient_ReceiveByte(s_remote.client, &answer))
    {
        LostConnection("hello");
        return false;
    }
    if (answer != 1)
    {
        fiRemote_ReportFailure("QVServe doesn't recognise project '%s'", project);
        return false;
    }
    netDebugClient_SetReceiveTimeout(s_remote.client, s_remote.timeoutMs);
    return true;
}

void fiRemote_Shutdown()
{
    netDebugClient_Destroy(s_remote.client);
    s_remote.client = nullptr;
    s_remote.failed = false;
    delete[] s_remote.transfer;
    s_remote.transfer = nullptr;
    if (s_remote.mutex)
        syMutex_Destroy(s_remote.mutex);
    s_remote.mutex = nullptr;
}

void* fiRemote_Open(const char* path, int32_t creationMode, int32_t kind)
{
    uint32_t handle = 0;
    {
        fiRemoteLock lock;
        if (!fiRemote_Command(fiRemoteCommand_Open))
            return nullptr;
        if (!SendText(path) || !netDebugClient_SendWord(s_remote.client, static_cast<uint32_t>(creationMode)) ||
            !netDebugClient_SendWord(s_remote.client, static_cast<uint32_t>(kind)) ||
            !netDebugClient_ReceiveWord(s_remote.client, &handle))
        {
            LostConnection("open");
            return nullptr;
        }
    }
    if (handle == 0)
        return nullptr;
    if (!path || std::strncmp(path, "chunks", 6) != 0)
        crLog_Trace("fileio", "===> Opened file %s, ", path ? path : "");
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

void fiRemote_Close(void* handle)
{
    fiRemoteLock lock;
    if (!fiRemote_Command(fiRemoteCommand_Close))
        return;
    if (!netDebugClient_SendWord(s_remote.client, ToWireHandle(handle)))
        LostConnection("close");
}

size_t fiRemote_Read(void* handle, void* buffer, size_t length)
{
    if (!buffer || length == 0)
        return 0;
    fiRemoteLock lock;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    do
    {
        const size_t left = length - done;
        const uint32_t ask = left > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(left);
        const size_t got = ReadExchange(ToWireHandle(handle), bytes + done, ask);
        done += got;
        if (got < ask)
            break;
    } while (done < length);
    return done;
}

size_t fiRemote_Write(void* handle, const void* buffer, size_t length)
{
    if (!buffer && length)
        return 0;
    fiRemoteLock lock;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < length)
    {
        const size_t left = length - done;
        const uint32_t piece = static_cast<uint32_t>(left < fiRemote_WritePieceSize ? left : fiRemote_WritePieceSize);
        if (!fiRemote_Command(fiRemoteCommand_Write))
            break;
        uint32_t written = 0;
        if (!netDebugClient_SendWord(s_remote.client, ToWireHandle(handle)) ||
            !netDebugClient_SendWord(s_remote.client, piece) || !SendBlock(bytes + done, piece) ||
            !netDebugClient_ReceiveWord(s_remote.client, &written))
        {
            LostConnection("write");
            break;
        }
        if (written > piece)
        {
            Malformed("write count beyond the piece", written, piece);
            break;
        }
        done += written;
        if (written < piece)
            break;
    }
    return done;
}

int32_t fiRemote_Seek(void* handle, int64_t offset, int32_t whence)
{
    fiRemoteLock lock;
    if (!fiRemote_Command(fiRemoteCommand_Seek))
        return -1;
    uint32_t result = 0;
    if (!netDebugClient_SendWord(s_remote.client, ToWireHandle(handle)) || !SendWord64(static_cast<uint64_t>(offset)) ||
        !netDebugClient_SendWord(s_remote.client, static_cast<uint32_t>(whence)) ||
        !netDebugClient_ReceiveWord(s_remote.client, &result))
    {
        LostConnection("seek");
        return -1;
    }
    return static_cast<int32_t>(result);
}

uint64_t fiRemote_GetHandleSize(void* handle)
{
    fiRemoteLock lock;
    if (!fiRemote_Command(fiRemoteCommand_HandleSize))
        return 0;
    uint64_t size = 0;
    if (!netDebugClient_SendWord(s_remote.client, ToWireHandle(handle)) || !ReceiveWord64(&size))
    {
        LostConnection("size");
        return 0;
    }
    return size;
}

uint64_t fiRemote_GetFileSize(const char* path)
{
    fiRemoteLock lock;
    if (!fiRemote_Command(fiRemoteCommand_FileSize))
        return 0;
    uint64_t size = 0;
    if (!SendText(path) || !ReceiveWord64(&size))
    {
        LostConnection("size");
        return 0;
    }
    return size;
}

bool fiRemote_FileExists(const char* path)
{
    fiRemoteLock lock;
    if (!fiRemote_Command(fiRemoteCommand_Exists))
        return false;
    uint32_t exists = 0;
    if (!SendText(path) || !netDebugClient_ReceiveWord(s_remote.client, &exists))
    {
        LostConnection("exists");
        return false;
    }
    return exists != 0;
}
