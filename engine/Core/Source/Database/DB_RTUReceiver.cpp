/*
 * Carries out edits that a development tool sends over a debug connection to the running game's
 * database. Connect makes the link with a short greeting. Update then decodes one waiting message
 * through a dbRTUByteSource and hands it to Apply, which passes it to the handler for its type.
 * Messages have no length prefix, so a failed decode loses the position in the stream and ends the
 * link. The type and object managers are borrowed, and Update checks that they are still the
 * current instances before it reads anything. The functions at the end read the command line
 * options and create or destroy the single receiver.
 */
#include "Database/DB_RTUReceiver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Database/DB_Folder.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "Network/NET_DebugSocket.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_PathText.h"
#include "Utility/EN_Environment.h"

// ---------------------------------------------------------------------------
// Decoding

bool dbRTUMemorySource::Read(void* buffer, size_t length)
{
    // Compares with what is left instead of adding to m_at, so a huge length cannot wrap round.
    // m_at never passes m_size, so the subtraction cannot wrap either.
    if (length > m_size - m_at)
    {
        // A failed read uses up the source, so a later read of one or more bytes fails too instead
        // of resuming in the middle of a field.
        m_at = m_size;
        return false;
    }
    if (length > 0)
        std::memcpy(buffer, m_data + m_at, length);
    m_at += length;
    return true;
}

namespace
{
bool dbRTU_ReadWord(dbRTUByteSource* source, uint32_t* value)
{
    // The low byte comes first whatever the host's byte order: 0x10 0x27 0x00 0x00 gives 0x2710,
    // which is 10000.
    uint8_t bytes[4];
    if (!source->Read(bytes, sizeof(bytes)))
        return false;
    *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// A length and that many bytes; the first 1023 are kept, the rest consumed.
dbRTUReadResult dbRTU_ReadText(dbRTUByteSource* source, char* buffer)
{
    // Terminated before anything is read, so a missing or oversized length leaves an empty text.
    buffer[0] = '\0';
    uint32_t length = 0;
    if (!dbRTU_ReadWord(source, &length))
        return dbRTURead_Truncated;
    // Tested before any of the text is read: 1048576 is accepted, 1048577 is refused.
    if (length > dbRTU_MaxTextLength)
        return dbRTURead_TooLong;
    const uint32_t kept = length < dbText_Size - 1 ? length : uint32_t(dbText_Size - 1);
    if (!source->Read(buffer, kept))
        return dbRTURead_Truncated;
    buffer[kept] = '\0';
    char dropped[1024];
    // The surplus has to be read off, or the next field would start inside this text. With a
    // length of 3000, 1023 bytes are kept and the other 1977 go in parts of 1024 and 953.
    for (uint32_t left = length - kept; left > 0;)
    {
        const uint32_t part = left < sizeof(dropped) ? left : uint32_t(sizeof(dropped));
        if (!source->Read(dropped, part))
            return dbRTURead_Truncated;
        left -= part;
    }
    return dbRTURead_Ok;
}

dbRTUReadResult dbRTU_ReadTexts(dbRTUByteSource* source, dbRTUMessage* message, int count)
{
    // Stops at the first text that fails and passes its result on; the texts after it stay as
    // dbRTUMessage_Read cleared them.
    for (int i = 0; i < count; ++i)
    {
        const dbRTUReadResult result = dbRTU_ReadText(source, message->text[i]);
        if (result != dbRTURead_Ok)
            return result;
    }
    return dbRTURead_Ok;
}
}  // namespace

dbRTUReadResult dbRTUMessage_Read(dbRTUByteSource* source, dbRTUMessage* message)
{
    // Clears what an earlier decode may have left, so fields that this message type does not carry
    // read as empty or zero.
    for (char* text : message->text)
        text[0] = '\0';
    message->start = message->end = 0;
    if (!source->Read(&message->type, 1))
        return dbRTURead_Truncated;
    switch (message->type)
    {
    case dbRTUMessage_SetAttribute:
        return dbRTU_ReadTexts(source, message, 3);
    case dbRTUMessage_InsertVectorElements:
    case dbRTUMessage_DeleteVectorElements: {
        const dbRTUReadResult result = dbRTU_ReadTexts(source, message, 2);
        if (result != dbRTURead_Ok)
            return result;
        // The start index comes before the end index on the wire, and both follow the two texts.
        if (!dbRTU_ReadWord(source, &message->start) || !dbRTU_ReadWord(source, &message->end))
            return dbRTURead_Truncated;
        return dbRTURead_Ok;
    }
    case dbRTUMessage_CreateObject:
        return dbRTU_ReadTexts(source, message, 2);
    case dbRTUMessage_DeleteObject:
    case dbRTUMessage_CallMethod:
        return dbRTU_ReadTexts(source, message, 1);
    default:
        // Only the type byte has been consumed here. The size of the rest is unknown, so the
        // caller cannot skip to the next message.
        return dbRTURead_Unknown;
    }
}

// ---------------------------------------------------------------------------
// Connection

namespace
{
// Reads from the tool's connection, waiting for the rest of a message as the client does.
class dbRTUClientSource : public dbRTUByteSource
{
public:
    // The client is borrowed: the receiver keeps ownership and must not destroy it while this
    // source is in use.
    explicit dbRTUClientSource(netDebugClient* client) : m_client(client) {}
    bool Read(void* buffer, size_t length) override
    {
        // An empty text asks for zero bytes, which succeeds without touching the connection.
        return length == 0 || netDebugClient_Receive(m_client, buffer, length);
    }

private:
    netDebugClient* m_client;
};
}  // namespace

// The managers are only forgotten, not deleted, because the receiver does not own them.
dbRTUReceiver::~dbRTUReceiver()
{
    m_types = nullptr;
    m_objects = nullptr;
    Disconnect();
}

// Leaves the manager pointers in place, so Apply can still be used without a link. Connect also
// calls this on a receiver that has no client yet.
void dbRTUReceiver::Disconnect()
{
    m_connected = 0;
    netDebugClient_Destroy(m_client);
    m_client = nullptr;
}

bool dbRTUReceiver::Connect(dbTypeManager* types, dbObjectManager* objects, const char* address, uint16_t port)
{
    // Any earlier link is closed first, so connecting again does not leak the old client. The
    // managers are stored even if the attempt then fails.
    Disconnect();
    SetManagers(types, objects);
    if (types == nullptr || objects == nullptr)
        return false;
    m_client = netDebugClient_Create(address, port, 1, false);
    if (netDebugClient_IsConnected(m_client))
    {
        uint8_t answer = 0;
        // The steps run strictly in this order and stop at the first failure: send 2, expect 2
        // back, send 1, then send the platform name. m_connected is set only once all have
        // succeeded, so a half-finished greeting never counts as connected.
        if (netDebugClient_SendByte(m_client, 2) && netDebugClient_ReceiveByte(m_client, &answer) && answer == 2 &&
            netDebugClient_SendByte(m_client, 1) && netDebugClient_SendText(m_client, "Win32"))
        {
            m_connected = 1;
            return true;
        }
    }
    // Also reached when the connection opened but the greeting failed, so the client is released
    // on either path.
    Disconnect();
    return false;
}

bool dbRTUReceiver::ManagersAreLive() const
{
    // The managers may be deleted before the receiver: edits must not reach freed ones.
    return m_types != nullptr && m_objects != nullptr && m_types == dbTypeManager::GetInstance() &&
           m_objects == dbObjectManager::GetInstance();
}

bool dbRTUReceiver::IsMessageWaiting() const
{
    // Only asks whether data is there and consumes nothing, so the message stays for Update.
    return m_connected == 1 && netDebugClient_HasData(m_client);
}

void dbRTUReceiver::Update()
{
    // With nothing waiting, this returns at once and the frame is not held up. Once a message has
    // begun, though, the reads below wait for the rest of it.
    if (m_connected != 1 || !ManagersAreLive() || !netDebugClient_HasData(m_client))
        return;
    dbRTUClientSource source(m_client);
    dbRTUMessage message;
    switch (dbRTUMessage_Read(&source, &message))
    {
    case dbRTURead_Ok:
        // Returns instead of breaking, because every break leads to the Disconnect at the end. An
        // edit that cannot be applied is logged by its handler and does not close the link.
        Apply(message);
        return;
    case dbRTURead_Unknown:
        // Messages carry no length: nothing after an unknown one can be read in step.
        crLog_Error("Received unknown database network message");
        break;
    case dbRTURead_Truncated:
        // A closed connection also shows up as a truncated message, so the state of the client
        // decides between a warning and an error.
        if (netDebugClient_IsConnected(m_client))
            crLog_Error("Database network message ended early");
        else
            crLog_Warning("The real time update connection closed");
        break;
    case dbRTURead_TooLong:
        crLog_Error("Database network message holds a text longer than %u bytes", dbRTU_MaxTextLength);
        break;
    }
    Disconnect();
}

// ---------------------------------------------------------------------------
// Messages

void dbRTUReceiver::SetManagers(dbTypeManager* types, dbObjectManager* objects)
{
    m_types = types;
    m_objects = objects;
}

void dbRTUReceiver::Apply(const dbRTUMessage& message)
{
    // Tests for null only. Code that calls Apply directly must make sure the managers still exist,
    // as Update does through ManagersAreLive.
    if (m_types == nullptr || m_objects == nullptr)
        return;
    switch (message.type)
    {
    case dbRTUMessage_SetAttribute:
        SetAttribute(message);
        break;
    case dbRTUMessage_InsertVectorElements:
        InsertVectorElements(message);
        break;
    case dbRTUMessage_DeleteVectorElements:
        DeleteVectorElements(message);
        break;
    case dbRTUMessage_CreateObject:
        CreateObject(message);
        break;
    case dbRTUMessage_DeleteObject:
        DeleteObject(message);
        break;
    case dbRTUMessage_CallMethod:
        crLog_Info("Got call function - %s\n", message.text[0]);
        m_objects->CallMethod(message.text[0]);
        break;
    default:
        crLog_Error("Received unknown database network message");
        break;
    }
}

void dbRTUReceiver::SetAttribute(const dbRTUMessage& message)
{
    const char* path = message.text[0];
    const char* name = message.text[1];
    const char* value = message.text[2];
    crLog_Info("Got set attribute - obj path: %s, attribute name: %s, value: %s\n", path, name, value);
    // The path is looked up afresh for each message, so no object pointer is kept from one edit to
    // the next.
    dbNamedObject* object = m_objects->FindObjectByPath(path);
    if (object == nullptr)
    {
        crLog_Error("Failed to find object with path: %s", path);
        return;
    }
    if (!object->SetAttributeText(name, value))
        crLog_Error("Failed to set attribute '%s' to value '%s'", name, value);
}

// The result points into the object's own data: the caller does not own it, and it must not be
// used after the object is gone.
dbVectorBase* dbRTUFindVector(const char* path, dbObjectManager* objects, const char* name)
{
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(path) : nullptr;
    if (object == nullptr)
    {
        crLog_Error("Failed to find object with path: %s", path);
        return nullptr;
    }
    dbObjectType* type = object->GetObjectType();
    dbAttributeType* attribute = type != nullptr ? type->FindAttribute(name) : nullptr;
    if (!dbAttributeType_IsVector(attribute))
    {
        crLog_Error("Failed to find attribute with name: %s", name);
        return nullptr;
    }
    // Taken from GetData and not from the object pointer, because a plain structure's data is held
    // apart from the dbNakedObject that wraps it.
    void* address = type->GetAttributeAddress(object->GetData(), name);
    if (address == nullptr)
    {
        crLog_Error("Failed to find attribute with name: %s", name);
        return nullptr;
    }
    // The cast relies on the vector check above; the address alone does not tell what kind of
    // attribute it belongs to.
    return static_cast<dbVectorBase*>(address);
}

void dbRTUReceiver::InsertVectorElements(const dbRTUMessage& message)
{
    const char* path = message.text[0];
    const char* name = message.text[1];
    crLog_Info("Got insert vector elements - obj path: %s, attribute name: %s, startIndex: %d, endIndex: %d\n", path,
               name, int32_t(message.start), int32_t(message.end));
    dbVectorBase* vector = dbRTUFindVector(path, m_objects, name);
    // A reversed range is ignored without a log entry. Ruling it out here also keeps the
    // subtraction below from wrapping.
    if (vector == nullptr || message.start > message.end)
        return;
    // Bounded, so that a stray index can neither loop for ever nor make a huge vector.
    const uint64_t size = uint64_t(vector->GetSize());
    // The end index is inclusive, so 0..65535 is the largest range that passes and adds 65536
    // elements. The second test limits the gap past the end: with size 10, the highest accepted
    // end is 65545. The sums are done in 64 bits so that they cannot wrap.
    if (uint64_t(message.end) - message.start >= dbRTU_MaxInsertCount || message.end >= size + dbRTU_MaxInsertCount)
    {
        crLog_Error("Vector insert %u..%u into '%s' of size %u is too large", message.start, message.end, name,
                    uint32_t(size));
        return;
    }
    // The exit test follows the insertion, so start equal to end still inserts one element. With
    // size 2 and range 4..5, the vector is first resized to 4 to fill the gap, then elements go in
    // at 4 and 5.
    for (uint32_t i = message.start;; ++i)
    {
        if (i > uint32_t(vector->GetSize()))
            vector->Resize(int32_t(i));
        vector->InsertDefault(int32_t(i));
        if (i == message.end)
            break;
    }
}

void dbRTUReceiver::DeleteVectorElements(const dbRTUMessage& message)
{
    const char* path = message.text[0];
    const char* name = message.text[1];
    crLog_Info("Got delete vector elements - obj path: %s, attribute name: %s, startIndex: %d, endIndex: %d\n", path,
               name, int32_t(message.start), int32_t(message.end));
    dbVectorBase* vector = dbRTUFindVector(path, m_objects, name);
    if (vector == nullptr)
        return;
    if (message.end < message.start)
    {
        crLog_Error("Vector delete %u..%u of '%s' has its end before its start", message.start, message.end, name);
        return;
    }
    // Every removal is at the start index: the later elements move down each time.
    for (uint64_t left = uint64_t(message.end) - message.start + 1; left > 0; --left)
    {
        // Checked on every pass because the vector shrinks. With size 3 and range 1..5, two
        // elements are erased, then the error is logged and the loop ends; the two removals stand.
        if (message.start >= uint32_t(vector->GetSize()))
        {
            crLog_Error("Vector index %u is too large", message.start);
            break;
        }
        vector->Erase(int32_t(message.start));
    }
}

void dbRTUReceiver::CreateObject(const dbRTUMessage& message)
{
    const char* typeName = message.text[0];
    const char* objectName = message.text[1];
    crLog_Info("Got create database object - type: %s, name: %s\n", typeName, objectName);
    // The object goes into the folder its name leads through (the root folder for a plain
    // name), so that later messages can find it and it is not lost.
    char folderPath[dbText_Size];
    // A copy is cut at the last separator while objectName stays whole, so the same index serves
    // both. For "Levels/Cave/Door" it is 11, giving the folder path "Levels/Cave" and the name
    // "Door".
    crCStr_Copy(folderPath, objectName, sizeof(folderPath));
    const int last = crCStr_FindLastOf(folderPath, "/\\");
    const char* name = last >= 0 ? objectName + last + 1 : objectName;
    if (last >= 0)
        folderPath[last] = '\0';
    dbFolder* folder = last >= 0 ? m_objects->FindObject(folderPath) : m_objects->GetRootFolder();
    // The folder is settled before the object is made, so a bad path leaves nothing to clean up.
    if (folder == nullptr)
    {
        crLog_Error("Failed to find folder with path: %s", folderPath);
        return;
    }
    dbNamedObject* object = m_types->CreateObject(typeName, name);
    if (object == nullptr)
    {
        crLog_Error("Failed to create database object of type '%s'", typeName);
        return;
    }
    folder->AddObject(object, false);
    // The object's own folder pointer shows whether it was accepted. A refused object has no owner
    // and must be destroyed here.
    if (object->GetFolder() != folder)
    {
        crLog_Error("Folder '%s' refused the new object '%s'", folderPath, name);
        dbObjectType* type = object->GetObjectType();
        // A type with a create function also holds the matching destroy function. That matters for
        // plain structures, where dbStruct_Create allocates the wrapper and the data separately
        // and dbStruct_Destroy releases both.
        if (type != nullptr && type->GetCreateFunction() != nullptr)
            type->DestroyInstance(object, false);
        else
            delete object;
    }
}

namespace
{
void dbRTU_ClearReferencesIn(dbObjectType* type, void* data, const dbNamedObject* target, int32_t depth);

void dbRTU_ClearSlot(dbNamedObject** slot, const dbNamedObject* target)
{
    // The reference is given up through the slot itself, so this has to come before the slot is
    // nulled.
    if (slot != nullptr && *slot == target)
    {
        (*slot)->RemoveReference();
        *slot = nullptr;
    }
}

// Nulls every pointer to target held in the attributes of the data, through embedded
// objects and vector elements.
void dbRTU_ClearReferencesIn(dbObjectType* type, void* data, const dbNamedObject* target, int32_t depth)
{
    // The depth counts embedded objects and vector elements nested in one another; data more than
    // 64 levels down is not visited.
    if (type == nullptr || data == nullptr || depth > 64)
        return;
    // Limits the walk up the base types, so a chain that loops back on itself still ends.
    size_t steps = 4096;
    // Each type lists its own attributes, so the base types are walked as well to reach inherited
    // pointers.
    for (dbObjectType* level = type; level != nullptr && steps-- > 0; level = level->GetBaseType())
    {
        for (size_t i = 0; i < level->GetAttributeCount(); ++i)
        {
            dbAttributeType* attribute = level->GetAttribute(i);
            if (dbAttributeType_IsObjectPointer(attribute))
                dbRTU_ClearSlot(static_cast<dbNamedObject**>(attribute->GetAddress(data)), target);
            else if (dbAttributeType_IsEmbeddedObject(attribute))
                dbRTU_ClearReferencesIn(attribute->GetObjectType(), attribute->GetAddress(data), target, depth + 1);
            else if (dbAttributeType_IsVector(attribute))
            {
                dbVectorType* vectorType = static_cast<dbVectorType*>(attribute);
                dbAttributeType* element = vectorType->GetElementType();
                dbVectorBase* vector = vectorType->GetVector(data);
                if (vector == nullptr || !dbAttributeType_IsObject(element))
                    continue;
                for (int32_t e = 0; e < vector->GetSize(); ++e)
                {
                    // Elements that are pointers are slots to compare with the target; elements
                    // held by value are searched like embedded objects.
                    if (element->GetPointerDepth() != 0)
                        dbRTU_ClearSlot(static_cast<dbNamedObject**>(vector->At(e)), target);
                    else
                        dbRTU_ClearReferencesIn(element->GetObjectType(), vector->At(e), target, depth + 1);
                }
            }
        }
    }
}

void dbRTU_ClearReferencesBelow(dbFolder* folder, const dbNamedObject* target)
{
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        // The target is about to be destroyed, so pointers inside it are left alone.
        if (object != target)
            dbRTU_ClearReferencesIn(object->GetObjectType(), object->GetData(), target, 0);
    }
    for (uint32_t i = 0; i < folder->GetSubFolderCount(); ++i)
        dbRTU_ClearReferencesBelow(folder->GetSubFolderAt(i), target);
}
}  // namespace

// The order matters: take the object out of its folder, clear the pointers to it, announce its
// destruction while it is still whole, and only then free it.
void dbRTUReceiver::DeleteObject(const dbRTUMessage& message)
{
    const char* path = message.text[0];
    crLog_Info("Got delete database object - name: %s\n", path);
    dbNamedObject* object = m_objects->FindObjectByPath(path);
    if (object == nullptr)
    {
        crLog_Error("Failed to find object with path: %s", path);
        return;
    }
    // Deleting an object its folder still lists would leave the folder pointing at freed memory.
    dbFolder* folder = dbNamedObject_GetFolder(object);
    if (folder != nullptr)
        folder->RemoveObject(object);
    // Both directions are checked, the object's folder pointer and the folder's list. Giving up
    // here comes before any reference to the object has been cleared.
    if (object->GetFolder() != nullptr || (folder != nullptr && folder->ContainsObject(object)))
    {
        crLog_Error("Object '%s' could not be removed from its folder and is not deleted", path);
        return;
    }
    // Nor may the attributes of other objects keep pointing at it.
    dbRTU_ClearReferencesBelow(m_objects->GetRootFolder(), object);
    object->NotifyDestroyed();
    dbObjectType* type = object->GetObjectType();
    if (type != nullptr && type->GetCreateFunction() != nullptr)
        type->DestroyInstance(object, false);
    else
        delete object;
}

// ---------------------------------------------------------------------------
// Start-up

const char* dbRTUReceiver_GetAddressOption()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    // Retail runs, and runs that pose as retail, get no link whatever the other options say.
    if (environment == nullptr || environment->IsRetail() || environment->HasOption("forceretail"))
        return nullptr;
    const char* rtu = environment->GetOptionValue("rtu");
    if (rtu != nullptr && rtu[0] != '\0')
        return rtu;
    // Tested after "rtu", so "forcecd" blocks only the "serve" fallback and an explicit "rtu"
    // value still wins.
    if (environment->HasOption("forcecd"))
        return nullptr;
    const char* serve = environment->GetOptionValue("serve");
    return serve != nullptr && serve[0] != '\0' ? serve : nullptr;
}

uint16_t dbRTUReceiver_GetPortOption()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* text = environment != nullptr ? environment->GetOptionValue("rtuport") : nullptr;
    if (text == nullptr)
        return dbRTU_DefaultPort;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not reset it on success, so an old value would make
    // a good port look bad.
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    // strtoul by itself accepts leading spaces and a sign, so the first character must be a digit;
    // this also refuses an empty text. The end test refuses "80x" and the range test refuses
    // "70000". "0" is valid and makes dbRTUReceiver_Start leave the link off.
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value > 65535ul)
    {
        crLog_Warning("Database real time update port \"%s\" is not a port number; using %u\n", text,
                      unsigned(dbRTU_DefaultPort));
        return dbRTU_DefaultPort;
    }
    return uint16_t(value);
}

dbRTUReceiver* dbRTUReceiver_Start(dbTypeManager* types, dbObjectManager* objects, uint16_t port)
{
    const char* address = dbRTUReceiver_GetAddressOption();
    if (address == nullptr)
        return nullptr;
    if (port == 0)
    {
        crLog_Info("Database real time updates are off (port 0)\n");
        return nullptr;
    }
    // Starting again reuses the existing receiver, and its Connect closes the old link before
    // opening the new one.
    dbRTUReceiver* receiver = dbRTUReceiver::GetInstance();
    if (receiver == nullptr)
        receiver = dbRTUReceiver::CreateInstance();
    if (receiver == nullptr)
        return nullptr;
    if (!receiver->Connect(types, objects, address, port))
        crLog_Warning("Database could not connect to the real time update server");
    // A non-null result does not mean the link is up; IsConnected tells that.
    return receiver;
}

void dbRTUReceiver_Stop()
{
    // The receiver's destructor closes the link, so no separate disconnect is needed.
    dbRTUReceiver::DestroyInstance();
}
