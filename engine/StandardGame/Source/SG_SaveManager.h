#pragma once
// The save service: a client fills a save descriptor (a small summary block and a large data
// block) and runs operations on it (probe, load, save, delete); each operation finishes inside
// the call and leaves a status the client polls once a frame. Files live under
// $XDG_DATA_HOME/Tarnwing2 (~/.local/share/Tarnwing2 when unset), then the descriptor's vendor
// folder and title folder (each left out when empty); saves are atomic.

#include <cstdint>
#include <string>

#include "GameFlow/FW_FocusStack.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class memPool;

// A block of bytes from a memory pool (the current pool when none is given), with optional
// room for a trailing checksum: the wrapping 32-bit sum of every byte before the last four,
// stored little-endian in them.
class sgSaveBuffer
{
public:
    sgSaveBuffer() = default;
    ~sgSaveBuffer() { Release(); }
    sgSaveBuffer(const sgSaveBuffer&) = delete;
    sgSaveBuffer& operator=(const sgSaveBuffer&) = delete;

    // Length = size, plus 4 with checksum room. The bytes are not cleared.
    void Init(memPool* pool, uint32_t size, bool checksumRoom);
    void Clear();
    uint8_t* GetData() const { return m_data; }
    uint32_t GetLength() const { return m_length; }
    uint32_t ComputeChecksum() const;
    void WriteChecksum();
    bool VerifyChecksum() const;
    void Release();

private:
    memPool* m_pool = nullptr;
    uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
};

struct sgSaveDescriptor
{
    crString title;
    crString vendorFolder;
    crString description;
    sgSaveBuffer* data = nullptr;
    crString fileName;
    uint8_t* summary = nullptr;
    uint32_t summaryLength = 0;
    uint8_t exists = 0;
};

// The question a platform would put to the player about saving; nothing is shown here and it
// stands answered (done 1, answer 6) from the start.
class sgSystemMessage
{
public:
    int32_t IsDone() const { return m_done; }
    int32_t GetAnswer() const { return m_answer; }
    void Show(const char* caption, const char* text);
    void Show(const char* caption, const char* text, int32_t extra);

private:
    int32_t m_done = 1;
    int32_t m_answer = 6;
};

enum sgSaveStatus : int32_t
{
    sgSaveStatus_Idle = 0,
    sgSaveStatus_Busy = 1,
    sgSaveStatus_Done = 2,
    sgSaveStatus_Failed = 3,
};

enum sgSaveOperation : uint32_t
{
    sgSaveOperation_Probe = 0,
    sgSaveOperation_Load = 1,
    sgSaveOperation_Save = 2,
    sgSaveOperation_Delete = 4,
    sgSaveOperation_Retry = 5,
};

struct sgSaveImplementorState
{
    int32_t status = sgSaveStatus_Idle;
    uint8_t enabled = 1;
};

class sgSaveImplementor
{
public:
    sgSaveImplementor();
    ~sgSaveImplementor();
    sgSaveImplementor(const sgSaveImplementor&) = delete;
    sgSaveImplementor& operator=(const sgSaveImplementor&) = delete;

    sgSaveImplementorState* GetState() const { return m_state; }

private:
    sgSaveImplementorState* m_state;
};

bool sgSaveImplementor_Execute(sgSaveImplementor& implementor, uint32_t kind, sgSaveDescriptor& descriptor);

class sgSaveManager : public crSingleton<sgSaveManager>
{
public:
    explicit sgSaveManager(void* parameter = nullptr);
    ~sgSaveManager() override;

    // Runs one operation (sgSaveOperation; other kinds do nothing); true when it finished done.
    bool Execute(uint32_t kind, sgSaveDescriptor& descriptor);
    // The status; a done or failed one is reported once, then it is idle again.
    int32_t GetStatus();
    // 0: this platform reports no error kinds.
    int32_t GetErrorKind() const { return 0; }
    // While off, every operation finishes done at once and touches nothing.
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void Update() {}
    sgSystemMessage& GetSystemMessage() { return m_systemMessage; }

private:
    sgSaveImplementor* m_implementor;
    sgSystemMessage m_systemMessage;
};

// The save service's tick on the focus stack: the service's update once a frame (nothing without
// the service).
class sgSaveFocusObject : public fwFocusObject
{
public:
    void Update() override;
};

// The folder saves go under: $XDG_DATA_HOME/Tarnwing2 ($HOME/.local/share when the variable is
// unset or relative); empty when neither is an absolute path.
std::string sgSave_GetDataFolder();
// The path of a descriptor's file (its vendor and title folders left out when empty); empty
// when there is no data folder.
std::string sgSave_GetFilePath(const sgSaveDescriptor& descriptor);
// Moves a descriptor's file aside to its path with the suffix added (replacing an earlier one);
// false when there is no file or it cannot be moved.
bool sgSave_KeepAside(const sgSaveDescriptor& descriptor, const char* suffix);
