/*
 * Stores a folder tree with its objects as one binary stream: a header, a table describing the
 * types used, then nested folder records. The same Exchange functions serve both directions, and
 * the mode (0 reads, 1 writes) decides which way the bytes move, so the field order is laid down
 * only once. A save first collects the types reachable from the folder; a load turns the table
 * into temporary types that say how to step through the bytes, while the program's own types,
 * matched by name, receive the values. Pointers travel as text, and the load function keeps the
 * pointer binder suspended until the tree is in place. Data that no program type or member can
 * take is still read, because the records carry no length to skip by.
 */
#include "Database/DB_BinaryFile.h"

#include "Database/DB_AttributeType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_PointerBinder.h"
#include "Database/DB_SerialiserInfo.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "FileIO/FI_File.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Written into each file and compared as a whole on loading: changing a single character here
// makes the loader refuse files saved before the change.
const char* const dbSerialiser_VersionText = "Database Version $Revision: #4 $";

namespace
{
// Smallest encodings, used to check counts against the bytes left in a file.
constexpr uint64_t kMinTypeDescription = 20;      // four texts' counts and the size
// With both texts empty: kind 4, name length 4, offset 4, owned flag 1, depth 4 and target length
// 4 make 21. A new field in the description must be added here too; a figure that is too high
// would refuse good files.
constexpr uint64_t kMinAttributeDescription = 21; // kind, name, offset, owned, depth, target
// Two empty texts cost their 4-byte lengths, and the smallest object adds one 4-byte value count
// for a type without attributes or base.
constexpr uint64_t kMinObjectRecord = 12;         // name, type name, one level count
constexpr uint64_t kMinFolderRecord = 13;         // name, flag, two counts
// Folders nest at most this deep in a file.
constexpr int32_t kMaxFolderDepth = 256;
// A vector's stored capacity is reserved only up to this many elements beyond its size.
constexpr uint32_t kMaxExtraCapacity = 65536;

void ReverseBytes(void* data, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    std::reverse(bytes, bytes + size);
}

// Relies on the kinds being numbered without gaps from Bool to StdString. The parameter is
// unsigned so that a negative kind read from a file, such as -1, becomes a huge number and fails
// the upper limit.
bool IsKnownKind(uint32_t kind)
{
    return kind >= dbAttributeKind_Bool && kind <= dbAttributeKind_StdString;
}

// A name that reaches exactly one attribute: no path steps inside it.
bool IsPlainAttributeName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strpbrk(name, ".[]") == nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// dbSerialiser

dbSerialiser::dbSerialiser(dbTypeManager* types, dbObjectManager* objects, const char* fileName, int32_t mode,
                           int32_t byteOrder, int32_t memoryPool)
    : m_types(types), m_objects(objects), m_file(nullptr), m_mode(mode), m_currentFolder(nullptr),
      m_topFolder(nullptr), m_memoryPool(memoryPool), m_position(0), m_fileSize(0)
{
    // The default is turned into the native order at once, so later code only has to compare with
    // native.
    m_header.byteOrder = uint8_t(byteOrder == dbByteOrder_Default ? dbByteOrder_Native : byteOrder);
    m_header.version = crString(dbSerialiser_VersionText);
    // Writing replaces the file, so that no tail of a longer older file is left behind.
    m_file = mode == 0 ? new fiFile(fileName, fiOpen_Existing, fiKind_Read)
                       : new fiFile(fileName, fiCreate_Always, fiKind_Write);
    // The size is fetched for reading only and stays 0 when writing, which is why the checks
    // against the bytes left are made in mode 0 alone.
    if (m_file != nullptr && m_file->IsOpen() && mode == 0)
        m_fileSize = m_file->GetSize();
}

// Frees the temporary types built from a file's table. The types gathered for a save sit in
// m_writeTypes and belong to the program, so they are not deleted here. Loaded objects are
// instances of program types and do not depend on the ones freed.
dbSerialiser::~dbSerialiser()
{
    for (dbObjectType* type : m_fileTypes)
        delete type;
    m_fileTypes.clear();
    delete m_file;
}

bool dbSerialiser::IsValid() const
{
    return m_file != nullptr && m_file->IsOpen();
}

// Moves raw bytes in the direction of the mode and advances m_position by the same amount. The
// position has to follow the file exactly, since every check of a stored count or length depends
// on it.
bool dbSerialiser::ExchangeBytes(void* data, size_t size)
{
    if (!IsValid())
        return false;
    if (m_mode == 0)
    {
        // A request that runs past the end is refused before the file is touched.
        if (size > Remaining() || m_file->Read(data, size) != size)
            return false;
        m_position += size;
        return true;
    }
    if (m_file->Write(data, size) != size)
    {
        crLog_Error("Write failed. Out of storage space?");
        return false;
    }
    m_position += size;
    return true;
}

// Swaps bytes on writing only. Reading needs no swap, because ExchangeHeader refuses a file whose
// order is not the native one.
template <class T>
bool dbSerialiser::ExchangeNumber(T* value)
{
    if (m_mode == 1 && m_header.byteOrder != dbByteOrder_Native && sizeof(T) > 1)
    {
        // The reversal is done on a copy, so the caller's value stays in native order and can
        // still be used after the call.
        T copy = *value;
        ReverseBytes(&copy, sizeof(copy));
        return ExchangeBytes(&copy, sizeof(copy));
    }
    return ExchangeBytes(value, sizeof(T));
}

// Exchanges a count and, on reading, refuses one that the rest of the file cannot hold, before a
// caller loops or allocates by it. With 100 bytes left and a minimum of 20, a count of 5 passes
// and 6 is refused, as it needs 120. The product is formed in 64 bits so that a large count cannot
// wrap around. A minimum of 0 lets any count through.
bool dbSerialiser::ExchangeCount(uint32_t* count, uint64_t minimumBytes, const char* what)
{
    if (!ExchangeU32(count))
        return false;
    if (m_mode == 0 && uint64_t(*count) * minimumBytes > Remaining())
    {
        crLog_Error("dbSerialiser: %s count %u is more than the file holds", what, *count);
        return false;
    }
    return true;
}

// A text is stored as a 4-byte length and its characters without a terminator: "abc" takes 7 bytes
// and an empty text 4.
bool dbSerialiser::ExchangeStdString(std::string* value)
{
    uint32_t count = m_mode == 1 ? uint32_t(value->size()) : 0;
    if (!ExchangeU32(&count))
        return false;
    if (m_mode == 1)
        return count == 0 || ExchangeBytes(value->data(), count);
    // Checked before the resize, so that a damaged length cannot ask for gigabytes of memory.
    if (count > Remaining())
    {
        crLog_Error("dbSerialiser: text length %u is more than the file holds", count);
        return false;
    }
    value->resize(count);
    if (count != 0 && !ExchangeBytes(value->data(), count))
        return false;
    // A zero byte ends the text: what follows it is dropped, the file reads on.
    const size_t zero = value->find('\0');
    if (zero != std::string::npos)
    {
        crLog_Warning("dbSerialiser: a text of %u characters holds a zero byte; it is cut to %zu", count, zero);
        value->resize(zero);
    }
    return true;
}

// Uses the same stored form as ExchangeStdString, so a member may change between the two string
// classes without changing the bytes of its value.
bool dbSerialiser::ExchangeCrString(crString* value)
{
    if (m_mode == 1)
    {
        std::string text = value->c_str();
        return ExchangeStdString(&text);
    }
    std::string text;
    if (!ExchangeStdString(&text))
        return false;
    // The whole text has been read by now, so cutting it shortens only the value; the file already
    // stands at the next field.
    if (text.size() > crString::kMaxCharacters)
    {
        crLog_Warning("dbSerialiser: a text of %zu characters is cut to the %u a string holds", text.size(),
                      uint32_t(crString::kMaxCharacters));
        text.resize(crString::kMaxCharacters);
    }
    *value = crString(text.c_str());
    return true;
}

// The order comes first and as a single byte, so it can be read whatever the order of the rest.
// After it come the version's 4-byte length and its characters.
bool dbSerialiser::ExchangeHeader()
{
    uint8_t byteOrder = m_header.byteOrder;
    if (!ExchangeBytes(&byteOrder, 1))
        return false;
    if (m_mode == 1)
    {
        crString version = m_header.version;
        return ExchangeCrString(&version);
    }
    // A wrong order does not end the check at once: the version is still examined, and both
    // problems can be logged by one attempt. In the other order the version's length of 32 reads
    // as 536870912, which is over the limit, so the version then counts as empty and is reported
    // too.
    bool ok = true;
    if (byteOrder != dbByteOrder_Native)
    {
        crLog_Error("dbSerialiser endian mismatch.");
        ok = false;
    }
    // The version is read as stored; a length that does not fit the file reads as an empty text.
    uint32_t length = 0;
    std::string version;
    if (ExchangeBytes(&length, 4) && length <= Remaining() && length <= 1023)
    {
        version.resize(length);
        if (length > 0 && !ExchangeBytes(version.data(), length))
            version.clear();
    }
    if (version != dbSerialiser_VersionText)
    {
        crLog_Error("dbSerialiser version string mismatch, file: \"%s\" expected: \"%s\"", version.c_str(),
                    dbSerialiser_VersionText);
        ok = false;
    }
    // On reading, the file's own order replaces the one given to the constructor; the attribute
    // descriptions are then read with it.
    m_header.byteOrder = byteOrder;
    return ok;
}

// ---------------------------------------------------------------------------
// Type table

dbObjectType* dbSerialiser::FindFileType(const char* name) const
{
    // A null name is looked up as an empty text. After a type table has been read, a key may be a
    // type's name or its display name, so two keys can lead to one type.
    auto found = m_fileTypesByName.find(name != nullptr ? name : "");
    return found != m_fileTypesByName.end() ? found->second : nullptr;
}

// Visits the folder's objects, then its subfolders at every depth. Objects that are not valid are
// included although ExchangeObjects skips them, so the table may describe a type that no record
// uses.
void dbSerialiser::CollectTypes(dbFolder* folder)
{
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        CollectType((*it)->GetObjectType());
    for (dbFolder* sub : folder->GetSubFolders())
        CollectTypes(sub);
}

// Adds a type, its bases and the types its members refer to, each name once. The table must be
// complete in this sense, because the records are read by these descriptions alone.
void dbSerialiser::CollectType(const dbObjectType* type)
{
    if (type == nullptr)
        return;
    const bool present = m_fileTypesByName.count(type->GetTypeName()) != 0;
    if (!present)
    {
        // The type is entered before its members are followed, which ends cycles: when A refers to
        // B and B refers to A, the second visit to A finds it present and does not go through its
        // attributes again.
        m_writeTypes.push_back(type);
        m_fileTypesByName.emplace(type->GetTypeName(), const_cast<dbObjectType*>(type));
    }
    CollectType(type->GetBaseType());
    if (present)
        return;
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
    {
        const dbAttributeType* attribute = type->GetAttribute(i);
        // Follow vectors down to their innermost element.
        while (attribute != nullptr && attribute->GetKind() == dbAttributeKind_Vector)
            attribute = static_cast<const dbVectorType*>(attribute)->GetElementType();
        // Pointers are followed as well as embedded objects, since ResolveTypeTable fails the load
        // when a target type named by an attribute is not in the table.
        if (attribute != nullptr && attribute->GetKind() == dbAttributeKind_Object)
            CollectType(attribute->GetObjectType());
    }
}

// When reading, m_writeTypes is empty and the count comes from the file. A null type tells
// ExchangeTypeDescription to build a new one. The descriptions refer to each other by name and in
// any order, so ResolveTypeTable has to run after the last of them.
bool dbSerialiser::ExchangeTypeTable()
{
    uint32_t count = uint32_t(m_writeTypes.size());
    if (!ExchangeCount(&count, kMinTypeDescription, "type"))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ExchangeTypeDescription(m_mode == 1 ? m_writeTypes[i] : nullptr))
            return false;
    }
    return true;
}

// The order is name, display name, size, base type name, then the attributes. With empty texts and
// no attributes that is five 4-byte numbers, the 20 bytes of kMinTypeDescription.
bool dbSerialiser::ExchangeTypeDescription(const dbObjectType* type)
{
    std::string name = type != nullptr ? type->GetTypeName() : "";
    std::string displayName = type != nullptr ? type->GetDisplayName() : "";
    uint32_t size = type != nullptr ? uint32_t(type->GetSize()) : 0;
    const dbObjectType* base = type != nullptr ? type->GetBaseType() : nullptr;
    crString baseName(base != nullptr ? base->GetTypeName() : "");
    if (!ExchangeStdString(&name) || !ExchangeStdString(&displayName) || !ExchangeU32(&size) ||
        !ExchangeCrString(&baseName))
        return false;
    if (m_mode == 1)
        return ExchangeAttributeDescriptions(const_cast<dbObjectType*>(type));

    m_fileTypeInfos.emplace_back(name.c_str(), int32_t(size), false);
    dbObjectType* fileType = new dbObjectType(nullptr, &m_fileTypeInfos.back(), displayName.c_str());
    if (fileType == nullptr)
        return false;
    // Listed before its attributes are read, so that the destructor frees the type even if the
    // rest of the description is broken.
    m_fileTypes.push_back(fileType);
    m_fileTypesByName.emplace(name, fileType);
    // Records may name a type by its display name; the first type of a name wins.
    if (!displayName.empty())
        m_fileTypesByName.emplace(displayName, fileType);
    // Only the name is kept for now: the base may stand later in the table, so ResolveTypeTable
    // makes the link.
    if (baseName.c_str()[0] != '\0')
        fileType->SetBaseTypeName(baseName.c_str());
    return ExchangeAttributeDescriptions(fileType);
}

// Each attribute describes itself through a SerialiserInfo that works on the file directly, past
// ExchangeBytes. Any failure ends the loop and, through the callers, the load or save.
bool dbSerialiser::ExchangeAttributeDescriptions(dbObjectType* type)
{
    uint32_t count = uint32_t(type->GetAttributeCount());
    if (!ExchangeCount(&count, kMinAttributeDescription, "attribute"))
        return false;
    SerialiserInfo info(m_mode, m_file, m_header.byteOrder);
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        if (m_mode == 1)
        {
            ok = type->GetAttribute(i)->Serialise(info);
            continue;
        }
        // The kind decides which class to create, so it is looked at without being consumed;
        // Serialise then reads it again as the first field of the description.
        uint32_t kind = 0;
        if (!info.PeekU32(&kind))
        {
            ok = false;
            break;
        }
        dbAttributeType* attribute = dbAttributeType_CreateOfKind(int32_t(kind), type);
        if (attribute == nullptr || !attribute->Serialise(info))
        {
            crLog_Error("dbSerialiser: bad description of attribute %u of type '%s'", i, type->GetTypeName());
            // Until AppendAttribute takes it, the attribute belongs to this loop and must be freed
            // here. When no attribute could be created the pointer is null, and deleting null does
            // nothing.
            delete attribute;
            ok = false;
            break;
        }
        type->AppendAttribute(attribute);
    }
    // The descriptions were exchanged through the file directly.
    const int64_t position = m_file->Tell();
    // Without this, m_position would still stand before the descriptions, and the later count
    // checks would believe more bytes are left than there are. It is done after a failure as well.
    if (position >= 0)
        m_position = uint64_t(position);
    return ok;
}

// Turns the names kept while reading into links, first the bases and then the attribute targets. A
// base that is not in the file is passed over, but a missing target makes the load fail, because
// an object attribute without its target type cannot be read.
bool dbSerialiser::ResolveTypeTable()
{
    int32_t missing = 0;
    for (dbObjectType* type : m_fileTypes)
    {
        const char* baseName = type->GetBaseTypeName();
        if (baseName == nullptr || baseName[0] == '\0' || type->GetBaseType() != nullptr)
            continue;
        dbObjectType* base = FindFileType(baseName);
        if (base == nullptr)
            continue;
        // A chain that leads back to the type would never end.
        for (dbObjectType* up = base; up != nullptr; up = up->GetBaseType())
        {
            // The walk ends because the links made so far were checked in the same way. If A names
            // B as base and B names A, A is linked to B first; then, for B, the walk from A
            // reaches B itself and the file is refused.
            if (up == type)
            {
                crLog_Error("dbSerialiser: type '%s' is its own base type", type->GetTypeName());
                return false;
            }
        }
        type->SetBaseType(base);
    }
    for (dbObjectType* type : m_fileTypes)
    {
        for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        {
            for (dbAttributeType* attribute = type->GetAttribute(i); attribute != nullptr;
                 attribute = attribute->GetKind() == dbAttributeKind_Vector
                                 ? static_cast<dbVectorType*>(attribute)->GetElementType()
                                 : nullptr)
            {
                // This runs the loop's step, which goes from a vector to its element type and ends
                // the loop for any other kind. A vector of vectors of objects is therefore
                // resolved at its innermost element.
                if (attribute->GetKind() != dbAttributeKind_Object)
                    continue;
                const char* targetName = attribute->GetObjectTypeName();
                if (targetName == nullptr || targetName[0] == '\0')
                    continue;
                dbObjectType* target = FindFileType(targetName);
                if (target == nullptr)
                {
                    crLog_Error("dbSerialiser: type '%s' named by attribute '%s' is not in the file", targetName,
                                attribute->GetName());
                    // Counted rather than returned at once, so that one load reports all the
                    // missing targets.
                    ++missing;
                }
                else if (target != attribute->GetObjectType())
                    attribute->SetObjectType(target);
            }
        }
    }
    return missing == 0;
}

// ---------------------------------------------------------------------------
// Folders and objects

void dbSerialiser::ForgetObject(dbNamedObject* object)
{
    // ExchangeObject names the loaded object to the binder as the current owner. An object that is
    // to be destroyed must be withdrawn here first, or the binding at the end of the load could
    // meet an owner that no longer exists.
    if (dbPointerBinder* binder = m_objects != nullptr ? m_objects->GetPointerBinder() : nullptr)
        binder->ForgetOwner(object);
}

// Covers the objects at every depth, and must run before the folder is deleted, while its lists
// can still be walked.
void dbSerialiser::ForgetFolder(dbFolder* folder)
{
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        ForgetObject(*it);
    for (dbFolder* sub : folder->GetSubFolders())
        ForgetFolder(sub);
}

// Writes the folder in the slot, or reads one record and puts the resulting folder into the slot.
// On reading, a subfolder of the same name is filled further instead of duplicated. A new folder
// is attached to its parent only when its whole content has been read, so a broken record leaves
// no half-filled new folder in the tree. The slot is null after a failure, and also when the
// parent refused the folder, which does not count as a failure.
bool dbSerialiser::ExchangeFolder(dbFolder** folderSlot)
{
    // The depth of the folder being exchanged, counted through the recursion.
    static thread_local int32_t depth = 0;
    // The top folder is entered at depth 0, so 256 nested folders pass and the next one is refused
    // before any of its bytes are exchanged.
    if (depth >= kMaxFolderDepth)
    {
        crLog_Error("dbSerialiser: folders nest deeper than %d levels", kMaxFolderDepth);
        return false;
    }
    dbFolder* folder = *folderSlot;
    crString name(folder != nullptr ? folder->GetName() : "");
    if (!ExchangeCrString(&name))
        return false;
    bool constructed = false;
    if (m_mode == 0)
    {
        // The record's name is one folder name, dots included.
        folder = m_currentFolder->FindSubFolder(name.c_str());
        if (folder == nullptr)
        {
            folder = new dbFolder(name.c_str());
            if (folder == nullptr)
                return false;
            constructed = true;
        }
    }
    // While the content is exchanged this folder is the current one, as the functions for objects
    // and subfolders work on m_currentFolder. The parent is put back below whether the content
    // succeeded or not, and so are the depth and the indexed lookups; an early return in between
    // would break that.
    dbFolder* previous = m_currentFolder;
    m_currentFolder = folder;
    ++depth;
    // Objects are looked up by name once each while the folder fills.
    if (m_mode == 0)
        folder->BeginIndexedLookups();
    // The order of the three calls is the order in the file, and the first failure stops the rest.
    // The flag is read straight into the folder, so a folder that already existed takes the file's
    // value.
    bool ok = ExchangeU8(&folder->persistedFlag) && ExchangeObjects() && ExchangeSubFolders();
    if (m_mode == 0)
        folder->EndIndexedLookups();
    --depth;
    m_currentFolder = previous;
    if (m_mode == 0)
    {
        if (!ok)
        {
            // Only a folder made by this call is deleted. One that existed before stays, along
            // with whatever was loaded into it before the failure.
            if (constructed)
            {
                ForgetFolder(folder);
                delete folder;
            }
            *folderSlot = nullptr;
            return false;
        }
        // A folder found under the parent already has its place and is passed over here.
        if (folder->GetFolder() == nullptr && folder != previous)
        {
            previous->AddSubFolder(folder);
            if (folder->GetFolder() == nullptr && constructed)
            {
                // Refused by a listener: nothing of it can be reached.
                ForgetFolder(folder);
                delete folder;
                folder = nullptr;
            }
        }
        *folderSlot = folder;
    }
    return ok;
}

// The stored count has to match the records that follow, so both writing loops apply the same
// validity test: with five objects of which two are not valid, the count is 3 and three records
// follow.
bool dbSerialiser::ExchangeObjects()
{
    if (m_mode == 1)
    {
        uint32_t count = 0;
        for (dbFolder::ObjectIterator it = m_currentFolder->ObjectsBegin(); it != m_currentFolder->ObjectsEnd(); ++it)
            count += (*it)->IsValid() ? 1 : 0;
        if (!ExchangeU32(&count))
            return false;
        for (dbFolder::ObjectIterator it = m_currentFolder->ObjectsBegin(); it != m_currentFolder->ObjectsEnd(); ++it)
        {
            if ((*it)->IsValid() && !ExchangeObject(*it))
                return false;
        }
        return true;
    }
    uint32_t count = 0;
    if (!ExchangeCount(&count, kMinObjectRecord, "object"))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ExchangeObject(nullptr))
            return false;
    }
    return true;
}

bool dbSerialiser::ExchangeSubFolders()
{
    // The count comes from GetSubFolderCount and the records from GetSubFolders; the two must
    // agree, or a reader would take the following bytes for something else.
    uint32_t count = m_mode == 1 ? m_currentFolder->GetSubFolderCount() : 0;
    if (!ExchangeCount(&count, kMinFolderRecord, "folder"))
        return false;
    if (m_mode == 1)
    {
        dbFolder::FolderList folders = m_currentFolder->GetSubFolders();
        for (dbFolder* sub : folders)
        {
            if (!ExchangeFolder(&sub))
                return false;
        }
        return true;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // ExchangeFolder attaches the folder itself, so the slot is not used further. A null in it
        // after success only means that the folder was refused.
        dbFolder* sub = nullptr;
        if (!ExchangeFolder(&sub))
            return false;
    }
    return true;
}

// Returns the object that is to receive a record's values, or null when the record must be read
// without being kept. An object of the same name and type is reused, so its address stays the
// same. One of another type is removed and destroyed, and a new instance takes its place.
dbNamedObject* dbSerialiser::CreateObjectInFolder(const char* name, dbObjectType* programType, dbFolder* folder)
{
    // The name is the object's own name in this folder, never a path to somewhere else.
    dbNamedObject* existing = folder->FindObject(name);
    if (existing != nullptr)
    {
        dbObjectType* existingType = existing->GetObjectType();
        const char* existingName = existingType != nullptr ? existingType->GetTypeName() : "";
        if (std::strcmp(existingName, programType->GetTypeName()) == 0)
            return existing;
        char path[1024];
        existing->GetPath(path, sizeof(path));
        crLog_Warning("Replacing '%s' of type '%s' with one of type '%s'.", path, existingName,
                      programType->GetTypeName());
        // The binder has to be told while the object still exists; the destruction follows below.
        ForgetObject(existing);
        folder->RemoveObject(existing);
        if (existing->GetFolder() != nullptr)
            return nullptr;   // a listener kept it: the file's object is dropped
        // An instance whose type has a create function goes back through that type; any other
        // object is simply deleted.
        if (existingType != nullptr && existingType->GetCreateFunction() != nullptr)
            existingType->DestroyInstance(existing, false);
        else
            delete existing;
    }
    dbNamedObject* object = programType->CreateInstance(name, nullptr, nullptr);
    if (object == nullptr)
    {
        crLog_Warning("Unable to create object '%s' of type '%s'.", name, programType->GetTypeName());
        return nullptr;
    }
    folder->AddObject(object, false);
    // Adding can be refused. The new instance then has no folder to hold it and is destroyed at
    // once.
    if (object->GetFolder() != folder)
    {
        programType->DestroyInstance(object, false);
        return nullptr;
    }
    return object;
}

// Two types are at work when reading. The file's type says which bytes follow, and the program's
// type, if there is one, says where the values go. When the program lacks the type or no object
// could be made, the record is read all the same, so that the next record starts at the right
// byte.
bool dbSerialiser::ExchangeObject(dbNamedObject* object)
{
    if (m_mode == 1)
    {
        dbObjectType* type = object->GetObjectType();
        crString name(object->GetName());
        crString typeName(type != nullptr ? type->GetTypeName() : "");
        // An object without a type cannot be described, and its record was already counted, so the
        // whole save fails instead of skipping it.
        if (type == nullptr)
        {
            crLog_Error("dbSerialiser: object '%s' has no object type", object->GetName());
            return false;
        }
        return ExchangeCrString(&name) && ExchangeCrString(&typeName) &&
               ExchangeAttributes(object->GetData(), type, nullptr, nullptr, 0);
    }

    crString name, typeName;
    if (!ExchangeCrString(&name) || !ExchangeCrString(&typeName))
        return false;
    dbObjectType* fileType = FindFileType(typeName.c_str());
    if (fileType == nullptr)
    {
        crLog_Error("dbSerialiser: object '%s' has type '%s', which is not in the file's type table", name.c_str(),
                    typeName.c_str());
        return false;
    }
    // The program's type by the file type's own name, else by the name the record gives.
    dbObjectType* programType = m_types != nullptr ? m_types->FindObjectType(fileType->GetTypeName()) : nullptr;
    // A record may name its type by the display name, under which the program may know it, so the
    // record's name is the second try.
    if (programType == nullptr && m_types != nullptr)
        programType = m_types->FindObjectType(typeName.c_str());
    dbNamedObject* target = nullptr;
    bool created = false;
    if (programType != nullptr)
    {
        dbNamedObject* before = m_currentFolder->FindObject(name.c_str());
        target = CreateObjectInFolder(name.c_str(), programType, m_currentFolder);
        created = target != nullptr && target != before;
    }
    else
        crLog_Warning("Unable to find object type \"%s\", have you got this class in your code?", typeName.c_str());

    dbPointerBinder* binder = m_objects != nullptr ? m_objects->GetPointerBinder() : nullptr;
    // Pointer members set during the next call belong to this object. The owner is cleared before
    // the result is checked, so a failure cannot leave a stale one behind.
    if (binder != nullptr)
        binder->currentOwner = target;
    const bool ok = ExchangeAttributes(nullptr, fileType, target != nullptr ? target->GetData() : nullptr,
                                       target != nullptr ? programType : nullptr, 0);
    if (binder != nullptr)
        binder->currentOwner = nullptr;
    if (!ok)
    {
        // A new object whose record is broken is not left half-filled in the folder.
        if (created)
        {
            ForgetObject(target);
            m_currentFolder->RemoveObject(target);
            if (target->GetFolder() == nullptr)
                programType->DestroyInstance(target, false);
        }
        return false;
    }
    // Sent once per record, after all its values are in.
    if (target != nullptr)
        target->NotifyChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Attribute data

bool dbSerialiser::ExchangeAttributes(void* sourceData, const dbObjectType* sourceType, void* destinationData,
                                      const dbObjectType* destinationType, int32_t nesting)
{
    // Goes from the type up through its bases and exchanges a value count and the values for each
    // level. Destination members are found by name, so the program may order them differently or
    // lack some; a value without a destination is read and dropped. Embedded objects and vectors
    // raise the nesting by one, which bounds the recursion.
    if (nesting > kMaxNesting)
    {
        crLog_Error("dbSerialiser: values nest deeper than %d levels", kMaxNesting);
        return false;
    }
    // Guards against a base chain that loops (levels are never more than the types known).
    size_t levels = 0;
    const size_t maxLevels = m_fileTypes.size() + (m_types != nullptr ? m_types->GetObjectTypeCount() : 0) + 1;
    for (; sourceType != nullptr; sourceType = sourceType->GetBaseType())
    {
        if (++levels > maxLevels)
            return false;
        uint32_t count = uint32_t(sourceType->GetAttributeCount());
        if (!ExchangeU32(&count))
            return false;
        // The values carry no names or kinds of their own. If their number differs from the
        // description, nothing can tell which value is which, so the load stops.
        if (m_mode == 0 && count != sourceType->GetAttributeCount())
        {
            crLog_Error("dbSerialiser: type '%s' stores %u values where its description has %zu",
                        sourceType->GetTypeName(), count, sourceType->GetAttributeCount());
            return false;
        }
        for (size_t i = 0; i < sourceType->GetAttributeCount(); ++i)
        {
            dbAttributeType* source = sourceType->GetAttribute(i);
            dbAttributeType* destination = nullptr;
            if (destinationType != nullptr && IsPlainAttributeName(source->GetName()))
            {
                destination = const_cast<dbObjectType*>(destinationType)->FindAttribute(source->GetName());
                // Only an attribute of this level or its bases: never one reached through a member.
                if (destination != nullptr && destination->GetOwner() != nullptr &&
                    !destinationType->IsA(destination->GetOwner()))
                    destination = nullptr;
            }
            if (!ExchangeValue(sourceData, source, destinationData, destination, nesting))
                return false;
        }
        // Both sides climb together. When the program's type has fewer levels than the file's, the
        // destination becomes null and the values of the remaining levels are dropped.
        if (destinationType != nullptr)
            destinationType = destinationType->GetBaseType();
    }
    return true;
}

// Gives the fewest bytes one value can take, for checking a vector's size: 1000 doubles need at
// least 8000 bytes. Texts and pointers have a 4-byte length, an embedded object at least one
// 4-byte value count, and a vector its size and capacity. These figures must follow any change to
// the stored form. Unknown kinds store nothing and give 0.
uint64_t dbSerialiser::MinimumValueBytes(const dbAttributeType* attribute) const
{
    if (attribute == nullptr)
        return 1;
    if (!IsKnownKind(uint32_t(attribute->GetKind())))
        return 0;
    switch (attribute->GetKind())
    {
        case dbAttributeKind_Short:
        case dbAttributeKind_UnsignedShort: return 2;
        case dbAttributeKind_Enum:
        case dbAttributeKind_Int:
        case dbAttributeKind_UnsignedInt:
        case dbAttributeKind_Float:
        case dbAttributeKind_Object:
        case dbAttributeKind_CrString:
        case dbAttributeKind_StdString: return 4;
        case dbAttributeKind_Double:
        case dbAttributeKind_Vector: return 8;
        default: return 1;
    }
}

// Chooses the stored form by the kind of the source alone, because on reading that is the kind the
// file was written with. The destination may be null or of another kind; it never affects how many
// bytes are read.
bool dbSerialiser::ExchangeValue(void* sourceData, dbAttributeType* source, void* destinationData,
                                 dbAttributeType* destination, int32_t nesting)
{
    if (source->GetKind() == dbAttributeKind_Object)
    {
        // This applies to pointers too, although their text could be read without knowing the
        // target.
        if (source->GetObjectType() == nullptr)
        {
            crLog_Error("dbSerialiser: object attribute '%s' has no target type", source->GetName());
            return false;
        }
        if (source->GetPointerDepth() != 0)
            return ExchangePointer(sourceData, source, destinationData, destination);
        return ExchangeEmbeddedObject(sourceData, source, destinationData, destination, nesting);
    }
    switch (source->GetKind())
    {
        case dbAttributeKind_Vector: return ExchangeVector(sourceData, source, destinationData, destination, nesting);
        case dbAttributeKind_Bool:
        case dbAttributeKind_Enum:
        case dbAttributeKind_Char:
        case dbAttributeKind_UnsignedChar:
        case dbAttributeKind_Short:
        case dbAttributeKind_UnsignedShort:
        case dbAttributeKind_Int:
        case dbAttributeKind_UnsignedInt:
        case dbAttributeKind_Float:
        case dbAttributeKind_Double:
        case dbAttributeKind_CrString:
        case dbAttributeKind_StdString:
            return ExchangeTypedValue(sourceData, source, destinationData, destination);
        // A kind outside the list takes no bytes in either direction, which agrees with the 0 from
        // MinimumValueBytes.
        default: return true;
    }
}

bool dbSerialiser::ExchangePointer(void* sourceData, dbAttributeType* source, void* destinationData,
                                   dbAttributeType* destination)
{
    if (m_mode == 1)
    {
        // Starts as an empty text, so a pointer that cannot be printed still stores a text and the
        // fields after it keep their places.
        char text[1024] = "";
        source->GetAsText(sourceData, text, sizeof(text));
        crString value(text);
        return ExchangeCrString(&value);
    }
    crString value;
    if (!ExchangeCrString(&value))
        return false;
    if (destination == nullptr || destinationData == nullptr)
        return true;
    // A target that does not fit the member leaves the pointer as it was, and the load goes on. A
    // setter that refuses the text fails the load, unlike the setters in ExchangeTypedValue, whose
    // refusal is only logged.
    if (!dbPointerBinder_IsFitTarget(destination, value.c_str()))
        return true;
    if (!destination->SetFromText(destinationData, value.c_str(), nullptr))
    {
        crLog_Error("dbSerialiser: unable to set pointer attribute '%s' to '%s'", destination->GetName(), value.c_str());
        return false;
    }
    return true;
}

bool dbSerialiser::ExchangeEmbeddedObject(void* sourceData, dbAttributeType* source, void* destinationData,
                                          dbAttributeType* destination, int32_t nesting)
{
    // There is no source object when reading, so no address may be formed from it; only the type
    // is used then.
    void* held = m_mode == 1 ? source->GetAddress(sourceData) : nullptr;
    void* destinationHeld = nullptr;
    const dbObjectType* destinationType = nullptr;
    // The program's member must be an embedded object as well. If it has become a pointer or
    // another kind, the stored members are read and dropped.
    if (destination != nullptr && destinationData != nullptr && dbAttributeType_IsEmbeddedObject(destination) &&
        destination->GetObjectType() != nullptr)
    {
        destinationHeld = destination->GetAddress(destinationData);
        destinationType = destination->GetObjectType();
    }
    return ExchangeAttributes(held, source->GetObjectType(), destinationHeld, destinationType, nesting + 1);
}

// Stores the size, the capacity and then the elements. An element is exchanged as if its address
// were the object that holds it, so the element type works like any other attribute type.
bool dbSerialiser::ExchangeVector(void* sourceData, dbAttributeType* source, void* destinationData,
                                  dbAttributeType* destination, int32_t nesting)
{
    if (nesting > kMaxNesting)
    {
        crLog_Error("dbSerialiser: values nest deeper than %d levels", kMaxNesting);
        return false;
    }
    dbVectorType* sourceVector = static_cast<dbVectorType*>(source);
    dbAttributeType* sourceElement = sourceVector->GetElementType();
    if (sourceElement == nullptr)
        return false;
    uint32_t size = m_mode == 1 ? uint32_t(sourceVector->GetSize(sourceData)) : 0;
    uint32_t capacity = m_mode == 1 ? uint32_t(sourceVector->GetCapacity(sourceData)) : 0;
    // Only the size can be checked against the bytes left. The capacity stands for no stored data
    // and is limited separately below.
    if (!ExchangeCount(&size, MinimumValueBytes(sourceElement), "vector element") || !ExchangeU32(&capacity))
        return false;
    // Elements of a kind this program does not know store nothing: there is nothing to read or set.
    if (!IsKnownKind(uint32_t(sourceElement->GetKind())))
        return true;
    if (m_mode == 1)
    {
        for (uint32_t i = 0; i < size; ++i)
        {
            if (!ExchangeValue(sourceVector->GetElementAddress(sourceData, int32_t(i)), sourceElement, nullptr, nullptr,
                               nesting + 1))
                return false;
        }
        return true;
    }
    dbVectorType* destinationVector = nullptr;
    if (destination != nullptr && destinationData != nullptr && dbAttributeType_IsVector(destination) &&
        static_cast<dbVectorType*>(destination)->GetElementType() != nullptr)
        destinationVector = static_cast<dbVectorType*>(destination);
    // The vector functions take signed 32-bit sizes and indexes, so a larger size would turn
    // negative in the casts below.
    if (size > uint32_t(INT32_MAX))
        return false;
    if (destinationVector != nullptr)
    {
        // The stored capacity is kept, but never grows the vector far beyond its elements.
        uint32_t reserve = std::max(size, capacity);
        // With size 10 and capacity 64, room for 64 is reserved. With size 10 and capacity 100000
        // the excess of 99990 is over the limit, so only 10 are reserved. The maximum above keeps
        // the subtraction from wrapping when the stored capacity is below the size.
        if (reserve - size > kMaxExtraCapacity)
            reserve = size;
        destinationVector->Reserve(destinationData, int32_t(reserve));
        // All elements exist before the first is filled, so the addresses taken in the loop are
        // not moved by growth.
        destinationVector->Resize(destinationData, int32_t(size));
    }
    for (uint32_t i = 0; i < size; ++i)
    {
        void* element = destinationVector != nullptr ? destinationVector->GetElementAddress(destinationData, int32_t(i))
                                                     : nullptr;
        if (!ExchangeValue(nullptr, sourceElement, element,
                           element != nullptr ? destinationVector->GetElementType() : nullptr, nesting + 1))
            return false;
    }
    return true;
}

// The source's kind fixes the width in the file and also the setter. A typed setter refuses a
// member of another kind, so an integer in the file does not reach a member that is now a float:
// the mismatch is logged, the member keeps its value and the load continues. The result is false
// only when the bytes themselves could not be exchanged.
bool dbSerialiser::ExchangeTypedValue(void* sourceData, dbAttributeType* source, void* destinationData,
                                      dbAttributeType* destination)
{
    const bool writing = m_mode == 1;
    const bool setting = !writing && destination != nullptr && destinationData != nullptr;
    bool got = true;
    bool set = true;
    bool exchanged = false;

    // Each kind: read the value from the source when writing, exchange it, set it when reading.
#define DB_TYPED_CASE(Kind, Type, Getter, Setter)                          \
    case Kind:                                                             \
    {                                                                      \
        Type value{};                                                      \
        if (writing)                                                       \
            got = source->Getter(sourceData, &value);                      \
        if (writing && !got)                                               \
            value = Type{};                                                \
        exchanged = ExchangeNumber(&value);                                \
        if (exchanged && setting)                                          \
            set = destination->Setter(destinationData, value);             \
        break;                                                             \
    }

    switch (source->GetKind())
    {
        case dbAttributeKind_Bool:
        {
            bool value = false;
            if (writing)
                got = source->GetBool(sourceData, &value);
            // Stored as one byte, 0 or 1; on reading, any byte other than 0 counts as true.
            uint8_t byte = value ? 1 : 0;
            exchanged = ExchangeU8(&byte);
            if (exchanged && setting)
                set = destination->SetBool(destinationData, byte != 0);
            break;
        }
        // An enumeration is stored like an integer, by its 4-byte number and not by name, so
        // renumbering its values changes what existing files mean.
        DB_TYPED_CASE(dbAttributeKind_Enum, int32_t, GetInt, SetInt)
        DB_TYPED_CASE(dbAttributeKind_Int, int32_t, GetInt, SetInt)
        DB_TYPED_CASE(dbAttributeKind_Char, int8_t, GetChar, SetChar)
        DB_TYPED_CASE(dbAttributeKind_UnsignedChar, uint8_t, GetUnsignedChar, SetUnsignedChar)
        DB_TYPED_CASE(dbAttributeKind_Short, int16_t, GetShort, SetShort)
        DB_TYPED_CASE(dbAttributeKind_UnsignedShort, uint16_t, GetUnsignedShort, SetUnsignedShort)
        DB_TYPED_CASE(dbAttributeKind_UnsignedInt, uint32_t, GetUnsignedInt, SetUnsignedInt)
        case dbAttributeKind_Float:
        {
            float value = 0.0f;
            if (writing)
                got = source->GetFloat(sourceData, &value);
            // The bits travel as an integer, so that reversed bytes are never handled as a float,
            // where some patterns might be altered: 1.0f goes out as 0x3F800000. The double below
            // is treated the same way.
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            exchanged = ExchangeNumber(&bits);
            std::memcpy(&value, &bits, 4);
            if (exchanged && setting)
                set = destination->SetFloat(destinationData, value);
            break;
        }
        case dbAttributeKind_Double:
        {
            double value = 0.0;
            if (writing)
                got = source->GetDouble(sourceData, &value);
            uint64_t bits;
            std::memcpy(&bits, &value, 8);
            exchanged = ExchangeNumber(&bits);
            std::memcpy(&value, &bits, 8);
            if (exchanged && setting)
                set = destination->SetDouble(destinationData, value);
            break;
        }
        case dbAttributeKind_CrString:
        {
            crString value;
            if (writing)
                got = source->GetCrString(sourceData, &value);
            // A value that could not be read from the object is stored as an empty text instead of
            // being left out, since a missing value would shift everything after it in the record.
            if (writing && !got)
                value = crString();
            exchanged = ExchangeCrString(&value);
            if (exchanged && setting)
                set = destination->SetCrString(destinationData, value);
            break;
        }
        case dbAttributeKind_StdString:
        {
            std::string value;
            if (writing)
                got = source->GetStdString(sourceData, &value);
            if (writing && !got)
                value.clear();
            exchanged = ExchangeStdString(&value);
            if (exchanged && setting)
                set = destination->SetStdString(destinationData, value);
            break;
        }
        default: return true;
    }
#undef DB_TYPED_CASE
    if (writing && !got)
        crLog_Error("Unable to get value of attribute '%s'; Wrong data-type?", source->GetName());
    if (!set)
        crLog_Error("Unable to set value on attribute '%s'; Wrong data-type?", destination->GetName());
    return exchanged;
}


// ---------------------------------------------------------------------------
// Load and save

bool dbSerialiser::Load(dbFolder** topFolder)
{
    // The caller must have set the current folder, as the file's top folder is looked up and
    // attached under it. The order of the steps is fixed by the file, and no folder can be read
    // before the type table is resolved.
    if (!IsValid() || m_mode != 0 || m_currentFolder == nullptr)
        return false;
    if (!ExchangeHeader())
        return false;
    // The pool covers the temporary type descriptions only. It is popped before the result is
    // tested, so that a failure cannot leave it on the stack.
    if (m_memoryPool != -1)
        mem_PushPool(m_memoryPool);
    const bool typesOk = ExchangeTypeTable() && ResolveTypeTable();
    if (m_memoryPool != -1)
        mem_PopPool();
    if (!typesOk)
        return false;
    dbFolder* top = nullptr;
    const bool ok = ExchangeFolder(&top);
    // Null when the folder could not be read or was refused by its parent, so success alone does
    // not promise a folder.
    m_topFolder = top;
    if (topFolder != nullptr)
        *topFolder = top;
    return ok;
}

// Follows the order of Load: header, type table, folders. The types have to be collected before
// the table is written, as the table starts with their count.
bool dbSerialiser::Save(dbFolder* folder)
{
    if (!IsValid() || m_mode != 1 || folder == nullptr)
        return false;
    if (!ExchangeHeader())
        return false;
    if (m_memoryPool != -1)
        mem_PushPool(m_memoryPool);
    // Leftovers of an earlier save would be described again, and a name still in the map would
    // keep its type from being collected.
    m_writeTypes.clear();
    m_fileTypesByName.clear();
    CollectTypes(folder);
    const bool typesOk = ExchangeTypeTable();
    if (m_memoryPool != -1)
        mem_PopPool();
    if (!typesOk)
        return false;
    // Writing takes the folder from the argument; the value set here is only what ExchangeFolder
    // puts back when it is done.
    m_currentFolder = folder->GetFolder() != nullptr ? static_cast<dbFolder*>(folder->GetFolder()) : folder;
    return ExchangeFolder(&folder);
}

// Loads a file into the folder above the last step of the path: for "a/b/c" the content goes under
// "a/b", which must exist. The loaded folder's name comes from the file, not from the "c". A path
// without a slash is used whole.
bool dbSerialiser_LoadFile(dbTypeManager* types, dbObjectManager* objects, const char* path, const char* fileName,
                           int32_t byteOrder, int32_t memoryPool)
{
    if (path == nullptr || fileName == nullptr || objects == nullptr)
        return false;
    if (memoryPool != -1)
        mem_PushPool(memoryPool);
    dbPointerBinder* binder = objects->CreatePointerBinder();
    if (memoryPool != -1)
        mem_PopPool();
    char folderPath[1024];
    crCStr_Copy(folderPath, path, sizeof(folderPath));
    if (char* last = std::strrchr(folderPath, '/'))
        *last = '\0';
    // A pointer may name an object that stands later in the file, so binding is held back until
    // everything has been read.
    if (binder != nullptr)
        ++binder->suspendCount;
    bool loaded = false;
    {
        // The inner block closes the file and frees the temporary types before the pointers are
        // bound.
        dbSerialiser serialiser(types, objects, fileName, 0, byteOrder, memoryPool);
        if (serialiser.IsValid())
        {
            if (dbFolder* folder = objects->FindObject(folderPath))
            {
                serialiser.SetCurrentFolder(folder);
                dbFolder* top = nullptr;
                loaded = serialiser.Load(&top);
            }
        }
        else
            crLog_Error("dbSerialiser: unable to open '%s'", fileName);
    }
    // The binder is touched only if the manager still holds the same one. Binding also follows a
    // failed load, because existing folders may have kept objects from the part that was read.
    if (binder != nullptr && objects->GetPointerBinder() == binder)
    {
        --binder->suspendCount;
        binder->Bind();
        objects->DestroyPointerBinder();
    }
    return loaded;
}

bool dbSerialiser_SaveFile(dbTypeManager* types, dbObjectManager* objects, const char* folderPath, const char* fileName,
                           int32_t byteOrder, int32_t memoryPool)
{
    if (folderPath == nullptr || fileName == nullptr || objects == nullptr)
        return false;
    // The folder is looked up before the file is opened. Opening for writing replaces the file, so
    // a wrong folder path must be found out first to leave an existing file as it is.
    dbFolder* folder = objects->FindObject(folderPath);
    if (folder == nullptr)
        return false;
    dbSerialiser serialiser(types, objects, fileName, 1, byteOrder, memoryPool);
    if (!serialiser.IsValid())
    {
        crLog_Error("dbSerialiser: unable to create '%s'", fileName);
        return false;
    }
    return serialiser.Save(folder);
}
