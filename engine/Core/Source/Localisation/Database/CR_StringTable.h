#pragma once
// String tables: two-column CSV files (key, text) loaded as database objects
// into one folder, and the manager that answers look-ups over all of them.

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Utility/CR_Singleton.h"

#include <cstddef>

struct crStringEntry
{
    crString key;
    crString value;
};

class crStringTable : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Appends an entry (both texts copied).
    void AddEntry(const char* key, const char* value);
    size_t GetEntryCount() const { return tableData.size(); }
    const crStringEntry& GetEntry(size_t index) const { return tableData[index]; }

    dbVector<crStringEntry> tableData;
};

// A new table named name, empty when the file could not be read or is refused (CSV that does not
// parse, or a key or text longer than a crString holds: an error names the file). The caller
// adds it to the manager or deletes it.
crStringTable* crStringTable_Load(const char* name, const char* path);
// Adds the rows of a CSV text (size bytes; path names it in messages) to table: all of them, or
// none when the text is refused (false).
bool crStringTable_ReadText(crStringTable* table, const char* path, const char* text, size_t size);
// Reads the whole file into a new zeroed buffer of its length + 1 bytes (delete[] it). A file
// that does not open reads as empty; a short read logs an error and answers false.
bool crStringTable_ReadWholeFile(const char* path, size_t* size, char** buffer);

class dbFolder;

class crStringTableManager : public crSingleton<crStringTableManager>
{
public:
    crStringTableManager() = default;
    // Deletes every table in the folder (the folder stays).
    ~crStringTableManager() override;

    void SetFolder(dbFolder* folder) { m_folder = folder; }
    dbFolder* GetFolder() const { return m_folder; }

    // Refused (and left with the caller) when a table of that name is already in the folder.
    bool AddTable(crStringTable* table);
    void RemoveTable(const char* name);
    crStringTable* FindTable(const char* name) const;
    // The value of the first entry whose key equals key ignoring case, over the tables in order.
    const crString* FindString(const char* key) const;
    // The first entry whose value equals text exactly.
    const crStringEntry* ReverseLookup(const char* text) const;

private:
    bool CheckFolder() const;

    dbFolder* m_folder = nullptr;
};
