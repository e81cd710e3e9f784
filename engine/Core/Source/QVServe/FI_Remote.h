#pragma once
// The asset server's file service: platform file operations carried out by the
// server over one TCP connection. Every exchange sends a one-byte command that
// the server echoes before the arguments follow; words are 32-bit little-endian
// and a text is a word length followed by its bytes.

#include "FileIO/FI_FileSystem.h"

#include <cstddef>
#include <cstdint>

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
// file-service port, announcing m_projectName. Failures are fatal.
void fiRemote_Connect(const fiStartupOptions* options);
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
