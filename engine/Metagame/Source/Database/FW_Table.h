#pragma once
// Record tables: a name, a field definition and one block of fixed-size records,
// each with a valid flag. Records are appended, never sorted and never moved
// apart from whole-storage growth; a removed record keeps its slot.
//
// A record item names one record. It notices when its table's storage has moved
// since it was made (every growth by AddRecord); using it then is a fatal error.

#include <cstdint>
#include <vector>

#include "Database/FW_DataDefinition.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"
#include "UTL_ObjectFactory.h"

class fwTable;
class fwRecordSet;

class fwRecordItem
{
public:
    fwRecordItem() = default;
    fwRecordItem(fwTable* table, uint8_t* record);
    fwRecordItem(const fwRecordItem& other) { *this = other; }
    fwRecordItem& operator=(const fwRecordItem& other);

    void Clear() { *this = fwRecordItem(); }
    bool IsValid() const { return m_record != nullptr; }
    bool IsReadOnly() const { return m_readOnly != 0; }
    fwTable* GetTable() const { return m_table; }
    const fwDataDefinition* GetDataDefinition() const;

    // Type and size read the definition only.
    int32_t GetFieldType(uint32_t index) const;
    int32_t GetFieldType(const char* name) const;
    uint32_t GetFieldSize(uint32_t index) const;
    uint32_t GetFieldSize(const char* name) const;

    int32_t GetInt(uint32_t index) const;
    int32_t GetInt(const char* name) const;
    float GetFloat(uint32_t index) const;
    float GetFloat(const char* name) const;
    maVector3D GetVector3(uint32_t index) const;
    maVector4D GetVector4(uint32_t index) const;
    maVector4D GetVector4(const char* name) const;
    crString GetStringField(uint32_t index) const;
    crString GetStringField(const char* name) const;
    // Characters valid until the field or the table changes; never null.
    const char* GetText(uint32_t index) const;
    const char* GetText(const char* name) const;
    const char* GetVariableString(uint32_t index) const;
    crString GetFieldAsText(uint32_t index) const;
    // A copy of the field's bytes (its whole size); empty for a text field.
    std::vector<uint8_t> GetVariant(uint32_t index) const;

    void SetInt(uint32_t index, int32_t value);
    void SetInt(const char* name, int32_t value);
    void SetFloat(uint32_t index, float value);
    void SetFloat(const char* name, float value);
    void SetVector3(uint32_t index, const maVector3D& value);
    void SetVector4(uint32_t index, const maVector4D& value);
    void SetVariant(uint32_t index, const void* bytes, uint32_t count);
    void SetFieldFromString(uint32_t index, const char* text);
    void SetFieldFromString(const char* name, const char* text);
    void CopyFrom(const fwRecordItem& other);

    // The record as a short XML text for display.
    crString WriteXmlText() const;

private:
    friend class fwTable;

    // The record's bytes after the staleness check; null (after the fatal report) for
    // a stale item or one that names no record.
    uint8_t* Access() const;
    // The field's definition, null (with an error) for an index past the fields.
    const fwFieldDefinition* Field(uint32_t index) const;
    uint32_t IndexOf(const char* name) const;
    uint8_t* FastField(uint32_t index, uint32_t bytes) const;
    template <class T>
    T ReadValue(uint32_t index) const;
    template <class T>
    void WriteValue(uint32_t index, const T& value);
    void ReadRaw(uint32_t index, void* out, uint32_t bytes) const;
    void WriteRaw(uint32_t index, const void* in, uint32_t bytes);

    fwTable* m_table = nullptr;
    uint8_t* m_record = nullptr;
    uint8_t* m_storage = nullptr;   // the table's storage when the item was made
    uint32_t m_generation = 0;      // the table's storage generation then (tells a reused address apart)
    uint8_t m_readOnly = 0;
};

class fwTable : public utlObject
{
public:
    // Kind codes the database loader tells objects apart by.
    static constexpr int32_t kKindCode = 0;
    static constexpr int32_t kKindXml = 7;

    fwTable(const crString& name, const fwDataDefinition& definition);
    // From the "initialiser" element of a table element (or null for an empty one).
    explicit fwTable(const utlXmlElement* initialiser);
    ~fwTable() override;

    fwTable(const fwTable&) = delete;
    fwTable& operator=(const fwTable&) = delete;

    const crString& GetName() const { return m_name; }
    const fwDataDefinition& GetDataDefinition() const { return m_definition; }
    const crString& GetDefinitionFile() const { return m_definitionFile; }
    uint32_t GetDefaultField() const { return m_defaultField; }
    uint32_t GetRecordCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    int32_t GetMemoryPool() const { return m_pool; }
    bool IsRecordValid(uint32_t index) const { return index < m_count && m_valid[index] != 0; }

    fwRecordItem AddRecord();
    fwRecordItem GetRecordAt(uint32_t index);
    fwRecordItem GetConstRecordAt(uint32_t index);

    fwRecordItem FindRecord(const char* key);
    int32_t FindRecordIndex(const char* key) const;
    void FindRecords(const char* key, fwRecordSet& set);
    void RemoveRecord(const char* key);
    void RemoveRecord(const fwRecordItem& item);

    // -1, 0 or 1 as the field's value orders against the search value: an int32_t for
    // Integer and Enumeration, a float for Float, a zero-terminated text for String and
    // VariableString. The other types compare equal.
    static int32_t CompareFieldValue(const uint8_t* field, const void* value, uint32_t size, int32_t type);

    // Reads a "Record" element into a new record; other elements are ignored.
    void ReadElement(const utlXmlElement* element);
    // The factory hands over each child element that built no object.
    void ReadElement(const utlObjectDefinition& definition) override { ReadElement(definition.GetElement()); }
    // Objects built from child elements are not kept.
    void AddChild(utlObject* child, const crString& name) override;
    // Writes the table's block of a database file.
    void WriteXml(struct sfFile* file) const;

private:
    friend class fwRecordItem;

    // Calls visit(index) for each present record matching the key, in slot order,
    // until it returns false.
    template <class Visitor>
    void ScanKey(const char* key, Visitor&& visit) const;
    void ReadFields(const utlXmlElement* definition, int32_t depth);
    void Reserve(int32_t capacity);
    void ReleaseVariableStrings();

    crString m_name;
    fwDataDefinition m_definition;
    crString m_definitionFile;
    uint32_t m_defaultField;
    uint8_t* m_storage;
    uint8_t* m_valid;
    uint32_t m_capacity;
    uint32_t m_count;
    uint32_t m_recordSize;
    uint32_t m_generation;
    int32_t m_pool;
};

// The decimal integer at the start of a text (white space, a sign, digits; 0 without
// digits; clamped to 32 bits), and the float at the start of a text (0 without one).
int32_t fwTable_ParseInt(const char* text);
float fwTable_ParseFloat(const char* text);

uint32_t fwTable_NextGeneration();
// An engine string of a text of any length: texts past the engine string's limit are cut.
crString fwTable_MakeString(const char* text, size_t length);
crString fwTable_MakeString(const char* text);

// Definition files named by tables are parsed once per path while caching is on.
void fwTable_SetDefinitionFileCaching(bool on);
void fwTable_ClearDefinitionFileCache();
// How many definition files have been parsed (cache misses included); for checks.
uint32_t fwTable_GetDefinitionFileParseCount();
