#pragma once
// The asset server's file service: platform file operations carried out by the
// server over one TCP connection. Every exchange sends a one-byte command that
// the server echoes before the arguments follow; words are 32-bit little-endian
// and a text is a word length followed by its bytes.

#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

#include <cstddef>
#include <cstdint>

struct netDebugClient;

constexpr uint16_t fiRemote_DefaultPort = 5001;
// Writes go out in pieces of at most this many bytes, one exchange each.
constexpr size_t fiRemote_WritePieceSize = 1024;
constexpr size_t fiRemote_TransferBufferSize = 65536;

// File-service commands.
enum : uint8_t
{
    fiRemoteCommand_Hello = 1,
    fiRemoteCommand_Open = 2,
    fiRemoteCommand_Close = 3,
    fiRemoteCommand_Read = 4,
    fiRemoteCommand_Write = 5,
    fiRemoteCommand_Seek = 6,
    fiRemoteCommand_HandleSize = 7,
    fiRemoteCommand_FileSize = 8,
    fiRemoteCommand_Exists = 9,
};

// Connects when options->m_flags has fiStartupFlag_FileService: to m_serverAddress on the
// file-service port, announcing m_projectName. A failure goes to the failure handler.
void fiRemote_Connect(const fiStartupOptions* options);
// Takes over a connected client and announces the project on it (tests, tools); the
// service owns the client from here on, also when this fails. False on failure.
bool fiRemote_ConnectClient(netDebugClient* client, const char* projectName);

// A failed connection, a refused project, a command the server does not echo, a lost
// connection or a malformed reply: the message is logged as one error line, once per
// connection, and given to the handler. The default handler (null) ends the process
// with exit status 1, since a development run cannot go on without its files. A
// handler that returns leaves the operations failing softly (null, 0, -1).
typedef void (*fiRemoteFailureHandler)(const char* message);
void fiRemote_SetFailureHandler(fiRemoteFailureHandler handler);
// Reports a failure of the asset server's services as above (printf-style).
void fiRemote_ReportFailure(const char* format, ...) CR_LOG_PRINTF(1, 2);
// Exit status of the default handler.
constexpr int fiRemote_FailureExitCode = 1;
// Closes the connection and frees its state (nothing when never connected).
void fiRemote_Shutdown();
// Start-up hook; does nothing.
void fiRemote_Startup(int32_t mode, const char* serverAddress);
bool fiRemote_IsConnected();

// The port the next fiRemote_Connect uses; 0 restores the default.
void fiRemote_SetServerPort(uint16_t port);
// Longest an exchange waits for the server without progress (0: no limit).
void fiRemote_SetTimeout(uint32_t timeoutMs);

// The platform operations over the file service (the served file mode's table).
const fiPlatformOps* fiRemote_GetPlatformOps();

uint64_t fiRemote_GetFileSize(const char* path);
bool fiRemote_FileExists(const char* path);
uint64_t fiRemote_GetHandleSize(void* handle);
void* fiRemote_Open(const char* path, int32_t creationMode, int32_t kind);
size_t fiRemote_Read(void* handle, void* buffer, size_t length);
size_t fiRemote_Write(void* handle, const void* buffer, size_t length);
int32_t fiRemote_Seek(void* handle, int64_t offset, int32_t whence);
void fiRemote_Close(void* handle);
