// The serialiser's file layer: a replaceable table of twelve fopen-style file
// functions, and the basic file manager that can be installed over it so that
// paths may name a device ("gameroot:data/x.bin").
#pragma once

#include <cstddef>
#include <cstdint>

// An open file of the table: an engine file handle without the manager, a
// device file (sfDeviceFile) with it.
struct sfFile;

struct sfFileFunctionTable
{
    int32_t (*m_exists)(const char* path);
    sfFile* (*m_open)(const char* path, const char* mode);
    int32_t (*m_close)(sfFile* file);
    size_t (*m_read)(void* buffer, size_t itemSize, size_t count, sfFile* file);    // items read
    size_t (*m_write)(const void* buffer, size_t itemSize, size_t count, sfFile* file);
    char* (*m_readLine)(char* buffer, int32_t capacity, sfFile* file);
    int32_t (*m_writeText)(const char* text, sfFile* file);
    int32_t (*m_endTest)(sfFile* file);
    int32_t (*m_seek)(sfFile* file, int32_t offset, int32_t whence);  // 0 on success
    int32_t (*m_flush)(sfFile* file);
    int32_t (*m_tell)(sfFile* file);
    int32_t (*m_size)(sfFile* file);
};

// The table every user calls (never a device directly). Replaceable.
sfFileFunctionTable& sfFileFunctions();
// The engine file-system functions the table starts with.
const sfFileFunctionTable& sfFileFunctions_Base();

// Short forms of the slots.
inline int32_t sfFile_Exists(const char* path) { return sfFileFunctions().m_exists(path); }
inline sfFile* sfFile_Open(const char* path, const char* mode) { return sfFileFunctions().m_open(path, mode); }
inline int32_t sfFile_Close(sfFile* f) { return sfFileFunctions().m_close(f); }
inline size_t sfFile_Read(void* b, size_t s, size_t n, sfFile* f) { return sfFileFunctions().m_read(b, s, n, f); }
inline size_t sfFile_Write(const void* b, size_t s, size_t n, sfFile* f) { return sfFileFunctions().m_write(b, s, n, f); }
inline int32_t sfFile_Seek(sfFile* f, int32_t offset, int32_t whence) { return sfFileFunctions().m_seek(f, offset, whence); }
inline int32_t sfFile_Tell(sfFile* f) { return sfFileFunctions().m_tell(f); }
inline int32_t sfFile_Size(sfFile* f) { return sfFileFunctions().m_size(f); }
inline int32_t sfFile_EndTest(sfFile* f) { return sfFileFunctions().m_endTest(f); }

// ---------------------------------------------------------------------------
// Devices of the file manager.

class sfFileDevice;

// Every file a device opens begins with its device.
struct sfDeviceFile
{
    sfFileDevice* m_device;
};

class sfFileDevice
{
public:
    virtual ~sfFileDevice() = default;
    virtual int32_t Exists(const char* path) = 0;
    virtual sfDeviceFile* Open(const char* path, const char* mode) = 0;
    // Per-file operations; devices that only forward never receive them.
    virtual int32_t Close(sfDeviceFile*) { return -1; }
    virtual size_t Read(void*, size_t, size_t, sfDeviceFile*) { return 0; }
    virtual size_t Write(const void*, size_t, size_t, sfDeviceFile*) { return 0; }
    virtual char* ReadLine(char*, int32_t, sfDeviceFile*) { return nullptr; }
    virtual int32_t WriteText(const char*, sfDeviceFile*) { return 0; }
    virtual int32_t EndTest(sfDeviceFile*) { return 0; }
    virtual int32_t Seek(sfDeviceFile*, int32_t, int32_t) { return -1; }
    virtual int32_t Flush(sfDeviceFile*) { return 0; }
    virtual int32_t Tell(sfDeviceFile*) { return -1; }
    virtual int32_t Size(sfDeviceFile*) { return -1; }
    // 1 when output is the final file path, 0 when it must be resolved again.
    virtual int32_t Resolve(const char* path, char* output, size_t capacity) = 0;
};

sfFileDevice* sfDevice_Basic();
sfFileDevice* sfDevice_Prefix(const char* prefix = "");
sfFileDevice* sfDevice_Alias(const char* text);
// Devices named in text (cut at commas and spaces; prefix rule), asked in turn.
sfFileDevice* sfDevice_SearchList(const char* list);
sfFileDevice* sfDevice_CdRom();

// ---------------------------------------------------------------------------
// The basic file manager ("sfMan_Basic").

void sfFileManager_InstallBasic(int32_t registryCapacity);
void sfFileManager_Uninstall();
bool sfFileManager_IsInstalled();
const char* sfFileManager_GetName();

// The manager owns registered devices and destroys them when they leave.
bool sfFileManager_RegisterDevice(sfFileDevice* device, const char* name);
void sfFileManager_UnregisterDevice(const char* name);
sfFileDevice* sfFileManager_FindDevice(const char* name);
// The first device whose name starts with text (without case); text ends at
// end, or at its terminator when end is null.
sfFileDevice* sfFileManager_FindDevicePrefix(const char* end, const char* text);
bool sfFileManager_SetDefaultDevice(const char* name);
void sfFileManager_SetForwardDevice(const char* name);
sfFileDevice* sfFileManager_GetBasicDevice();
sfFileDevice* sfFileManager_GetForwardDevice();
sfFileDevice* sfFileManager_GetDefaultDevice();
int32_t sfFileManager_ForwardExists(const char* path);
sfDeviceFile* sfFileManager_ForwardOpen(const char* path, const char* mode);

// The device a path names and the rest of the path (the default device and the
// whole path when it names none).
sfFileDevice* sfFileManager_PickDevice(const char* path, const char** rest);
void sfFileManager_ResolvePath(const char* path, char* output, size_t capacity);

// Copies text into output (capacity bytes, at most keep characters).
void sfCopyText(char* output, size_t capacity, const char* text, size_t keep = size_t(-1));
