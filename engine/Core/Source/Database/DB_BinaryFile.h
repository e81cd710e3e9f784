#pragma once
// Binary database files: a header, a table describing every object type whose
// objects the file holds, and one folder record with everything below it.
// One set of exchange routines reads (mode 0) and writes (mode 1), so the
// reader and the writer share one description of the format. Every count and
// length read is checked against the bytes left in the file.

#include "String/CR_String.h"

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class fiFile;
class dbAttributeType;
class dbFolder;
class dbNamedObject;
class dbObjectManager;
class dbObjectType;
class dbTypeManager;
struct dbTypeInfo;

// The version text every file carries.
extern const char* const dbSerialiser_VersionText;

// Byte-order codes: 1 the program's own (little-endian), 2 reversed; 3 given to the
// serialiser means the program's own and is stored as 1.
enum
{
    dbByteOrder_Native = 1,
    dbByteOrder_Reversed = 2,
    dbByteOrder_Default = 3,
};

struct dbSerialiserHeader
{
    uint8_t byteOrder;
    crString version;
};

class dbSerialiser
{
public:
    dbSerialiser(dbTypeManager* types, dbObjectManager* objects, const char* fileName, int32_t mode, int32_t byteOrder,
                 int32_t memoryPool);
    ~dbSerialiser();

    bool IsValid() const;
    bool Load(dbFolder** topFolder);
    bool Save(dbFolder* folder);
    void SetCurrentFolder(dbFolder* folder) { m_currentFolder = folder; }

    // Deepest nesting of embedded objects and vectors a file may use.
    static constexpr int32_t kMaxNesting = 64;

private:
    dbSerialiser(const dbSerialiser&) = delete;
    dbSerialiser& operator=(const dbSerialiser&) = delete;

    bool ExchangeHeader();
    bool ExchangeTypeTable();
    bool ExchangeTypeDescription(const dbObjectType* type);
    bool ExchangeAttributeDescriptions(dbObjectType* type);
    bool ResolveTypeTable();
    bool ExchangeFolder(dbFolder** folder);
    bool ExchangeObjects();
    bool ExchangeSubFolders();
    bool ExchangeObject(dbNamedObject* object);
    bool ExchangeAttributes(void* sourceData, const dbObjectType* sourceType, void* destinationData,
                            const dbObjectType* destinationType, int32_t nesting);
    bool ExchangeValue(void* sourceData, dbAttributeType* source, void* destinationData, dbAttributeType* destination,
                       int32_t nesting);
    bool ExchangePointer(void* sourceData, dbAttributeType* source, void* destinationData, dbAttributeType* destination);
    bool ExchangeEmbeddedObject(void* sourceData, dbAttributeType* source, void* destinationData,
                                dbAttributeType* destination, int32_t nesting);
    bool ExchangeVector(void* sourceData, dbAttributeType* source, void* destinationData, dbAttributeType* destination,
                        int32_t nesting);
    bool ExchangeTypedValue(void* sourceData, dbAttributeType* source, void* destinationData,
                            dbAttributeType* destination);
    bool ExchangeStdString(std::string* value);
    bool ExchangeCrString(crString* value);
    bool ExchangeBytes(void* data, size_t size);
    // Numbers: their bytes reversed on writing whenever the header's code is not the native order.
    template <class T>
    bool ExchangeNumber(T* value);
    bool ExchangeU8(uint8_t* value) { return ExchangeBytes(value, 1); }
    bool ExchangeU16(uint16_t* value) { return ExchangeNumber(value); }
    bool ExchangeU32(uint32_t* value) { return ExchangeNumber(value); }
    bool ExchangeU64(uint64_t* value) { return ExchangeNumber(value); }
    // Reads a count of records of at least minimumBytes each; false when the file cannot hold them.
    bool ExchangeCount(uint32_t* count, uint64_t minimumBytes, const char* what);

    void CollectTypes(dbFolder* folder);
    void CollectType(const dbObjectType* type);
    dbNamedObject* CreateObjectInFolder(const char* name, dbObjectType* programType, dbFolder* folder);
    dbObjectType* FindFileType(const char* name) const;
    void ForgetObject(dbNamedObject* object);
    void ForgetFolder(dbFolder* folder);
    uint64_t Remaining() const { return m_position < m_fileSize ? m_fileSize - m_position : 0; }
    uint64_t MinimumValueBytes(const dbAttributeType* attribute) const;

    dbTypeManager* m_types;
    dbObjectManager* m_objects;
    fiFile* m_file;
    int32_t m_mode;
    dbSerialiserHeader m_header;
    dbFolder* m_currentFolder;
    dbFolder* m_topFolder;
    int32_t m_memoryPool;
    uint64_t m_position;
    uint64_t m_fileSize;

    // The file's own type descriptions (read) or the program types to describe (write).
    std::list<dbTypeInfo> m_fileTypeInfos;
    std::vector<dbObjectType*> m_fileTypes;     // owned when reading
    std::vector<const dbObjectType*> m_writeTypes;
    std::unordered_map<std::string, dbObjectType*> m_fileTypesByName;
};

// Loads a file into the folder a path names ("/global": the file's top folder goes below
// the root). Callers pass byte order 3 and a pool index or -1.
bool dbSerialiser_LoadFile(dbTypeManager* types, dbObjectManager* objects, const char* path, const char* fileName,
                           int32_t byteOrder, int32_t memoryPool);
// Writes the folder a path names (from the root) with everything below it. The file is
// replaced, never left with the tail of a longer older file.
bool dbSerialiser_SaveFile(dbTypeManager* types, dbObjectManager* objects, const char* folderPath, const char* fileName,
                           int32_t byteOrder, int32_t memoryPool);
