#pragma once
// Live database updates: the game's end of a development tool's link. The receiver
// connects to the tool, announces the platform, and then applies at most one edit
// message per frame: set an attribute from text, insert or delete vector elements,
// create or delete an object, or call a method.
//
// Use by the game (development runs only):
//   start-up, after the database is loaded:  dbRTUReceiver_Start(types, objects, dbRTUReceiver_GetPortOption());
//   each frame:                               if (dbRTUReceiver* r = dbRTUReceiver::GetInstance()) r->Update();
//   shut-down, before the managers go:        dbRTUReceiver_Stop();

#include <cstddef>
#include <cstdint>

#include "Database/DB_Types.h"
#include "Utility/CR_Singleton.h"

struct netDebugClient;
class dbVectorBase;

constexpr uint16_t dbRTU_DefaultPort = 5010;
// Longest text a message may carry; a longer one ends the link rather than being read.
constexpr uint32_t dbRTU_MaxTextLength = 1u << 20;
// Most elements one insert message may add, and most a vector may grow beyond its size.
constexpr uint32_t dbRTU_MaxInsertCount = 1u << 16;

enum dbRTUMessageType : uint8_t
{
    dbRTUMessage_SetAttribute = 3,
    dbRTUMessage_InsertVectorElements = 4,
    dbRTUMessage_DeleteVectorElements = 5,
    dbRTUMessage_CreateObject = 6,
    dbRTUMessage_DeleteObject = 7,
    dbRTUMessage_CallMethod = 8,
};

// One decoded message. Texts keep at most 1023 characters, always terminated.
struct dbRTUMessage
{
    uint8_t type = 0;
    // Set attribute: path, attribute name, value. Vector messages: path, attribute name.
    // Create: type name, object name. Delete: path. Call: the method call text.
    char text[3][dbText_Size] = {};
    uint32_t start = 0;
    uint32_t end = 0;
};

enum dbRTUReadResult
{
    dbRTURead_Ok = 0,
    dbRTURead_Unknown,   // an unknown message type (its fields cannot be found)
    dbRTURead_Truncated, // the bytes ended inside the message
    dbRTURead_TooLong,   // a text longer than dbRTU_MaxTextLength
};

// Where the decoder reads from.
class dbRTUByteSource
{
public:
    virtual ~dbRTUByteSource() {}
    // Exactly length bytes; false when they cannot all be had.
    virtual bool Read(void* buffer, size_t length) = 0;
};

// A byte source over memory.
class dbRTUMemorySource : public dbRTUByteSource
{
public:
    dbRTUMemorySource(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    bool Read(void* buffer, size_t length) override;
    size_t GetRemaining() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Reads one message: its type byte, then its fields.
dbRTUReadResult dbRTUMessage_Read(dbRTUByteSource* source, dbRTUMessage* message);

class dbRTUReceiver : public crSingleton<dbRTUReceiver>
{
public:
    dbRTUReceiver() = default;
    ~dbRTUReceiver() override;

    // Connects to the tool and exchanges the greeting; false (and inert) when either manager
    // is missing, the connection fails or the tool answers the greeting wrongly.
    bool Connect(dbTypeManager* types, dbObjectManager* objects, const char* address, uint16_t port);
    // Applies at most one waiting message. After an unknown, truncated or oversized message,
    // or a lost connection, the link is closed and nothing more is read.
    void Update();
    bool IsConnected() const { return m_connected != 0; }
    // True when the tool has sent something not read yet (or closed the link).
    bool IsMessageWaiting() const;

    // The managers edits go through, without a connection (Connect sets them too).
    void SetManagers(dbTypeManager* types, dbObjectManager* objects);
    // Applies one decoded message to the database; nothing without both managers.
    void Apply(const dbRTUMessage& message);

private:
    void Disconnect();
    bool ManagersAreLive() const;
    void SetAttribute(const dbRTUMessage& message);
    void InsertVectorElements(const dbRTUMessage& message);
    void DeleteVectorElements(const dbRTUMessage& message);
    void CreateObject(const dbRTUMessage& message);
    void DeleteObject(const dbRTUMessage& message);

    int32_t m_connected = 0;
    netDebugClient* m_client = nullptr;
    dbTypeManager* m_types = nullptr;
    dbObjectManager* m_objects = nullptr;
};

// The vector of the named attribute of the object at the path, or null (logged).
dbVectorBase* dbRTUFindVector(const char* path, dbObjectManager* objects, const char* name);

// The tool's address when the command line asks for live updates: the value of "rtu", else
// that of "serve" unless "forcecd" is given; null otherwise and in retail runs.
const char* dbRTUReceiver_GetAddressOption();
// The tool's port: the value of "rtuport" (0 turns the link off), else dbRTU_DefaultPort; a value
// that is not a port number is logged and the default kept.
uint16_t dbRTUReceiver_GetPortOption();
// Creates the receiver and connects it to the address the command line names at the port; null
// (nothing created) when the options ask for none or the port is 0. A receiver that cannot connect is kept, inert, and
// the failure is logged.
dbRTUReceiver* dbRTUReceiver_Start(dbTypeManager* types, dbObjectManager* objects, uint16_t port);
// Closes the link and deletes the receiver (when there is one).
void dbRTUReceiver_Stop();
