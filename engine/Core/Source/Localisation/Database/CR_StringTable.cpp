/*
 * Loads key and text pairs from CSV files into tables and looks them up across all the tables in
 * one database folder. Loading reads the file into a zero-terminated buffer, parses it, checks the
 * rows and only then appends entries. The manager keeps no list of its own: adding, removing and
 * finding go through the folder it was given, which has to be set first. Look-ups are linear scans
 * in folder order, then entry order, so the first match wins.
 */
#include "Localisation/CR_StringTable.h"

#include "Database/DB_Folder.h"
#include "Database/DB_Registration.h"
#include "FileIO/FI_File.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Csv.h"

#include <cstring>

DB_REGISTER_STRUCT(crStringEntry)
{
    DB_ATTRIBUTE(key);
    DB_ATTRIBUTE(value);
}

DB_REGISTER_CLASS(crStringTable, dbNamedObject)
{
    DB_ATTRIBUTE(tableData);
}

dbObjectType* crStringTable::GetStaticObjectType()
{
    return dbClassTypeCache<crStringTable>::Get();
}

// A null key or text is stored as an empty string. Duplicate keys are not checked for; FindString
// answers the earliest, so a later duplicate is never reached through it.
void crStringTable::AddEntry(const char* key, const char* value)
{
    crStringEntry entry;
    entry.key = crString(key != nullptr ? key : "");
    entry.value = crString(value != nullptr ? value : "");
    tableData.push_back(entry);
}

bool crStringTable_ReadWholeFile(const char* path, size_t* size, char** buffer)
{
    fiFile file(path, fiOpen_Existing, fiKind_Read);
    // The size passed back counts the extra zero byte: a 10-byte file gives 11, and a file that
    // does not open gives 1, with a buffer holding just the terminator.
    const uint64_t length = file.IsOpen() ? file.GetSize() : 0;
    *size = size_t(length) + 1;
    *buffer = new char[*size]();
    if (*buffer == nullptr)
        return false;
    if (length > 0 && file.Read(*buffer, size_t(length)) != size_t(length))
    {
        crLog_Error("Failed to read all of: %s", path);
        delete[] *buffer;
        *buffer = nullptr;
        return false;
    }
    return true;
}

bool crStringTable_ReadText(crStringTable* table, const char* path, const char* text, size_t size)
{
    utlCSVParser::Rows rows;
    // A table is whole or refused: a parse that stopped would leave its rows cut short (the last
    // text among them), and a key or text longer than a string holds cannot be kept.
    if (!utlCSVParser::Parse(text, size, rows))
    {
        crLog_Error("failed to load stringtable %s: the file is not well-formed CSV\n", path);
        return false;
    }
    // Row 0 is taken as the column headings and never stored. This pass checks all lengths before
    // the next one adds anything; merging the two would leave a table half filled when a late row
    // is too long.
    for (size_t row = 1; row < rows.size(); ++row)
    {
        const utlCSVParser::Row& fields = rows[row];
        for (size_t field = 0; field < fields.size() && field < 2; ++field)
        {
            if (fields[field].size() > crString::kMaxCharacters)
            {
                crLog_Error("failed to load stringtable %s: row %d holds a field of %zu characters (a string holds at "
                            "most %u)\n",
                            path, int(row), fields[field].size(), unsigned(crString::kMaxCharacters));
                return false;
            }
        }
    }
    for (size_t row = 1; row < rows.size(); ++row)
    {
        const utlCSVParser::Row& fields = rows[row];
        // A row with too few fields is skipped without refusing the file; a single empty field is
        // dropped without a message.
        if (fields.size() >= 2)
            table->AddEntry(fields[0].c_str(), fields[1].c_str());
        else if (fields.size() == 1 && !fields[0].empty())
            crLog_Error("String table '%s' row %d doesn't have enough fields, skipping.", path, int(row));
    }
    return true;
}

crStringTable* crStringTable_Load(const char* name, const char* path)
{
    crStringTable* table = new crStringTable();
    table->SetName(name);
    size_t size = 0;
    char* buffer = nullptr;
    if (!crStringTable_ReadWholeFile(path, &size, &buffer))
    {
        crLog_Warning("Tried to load stringtable <%s>, from file <%s> but failed.\n", name, path);
        return table;
    }
    // The answer can be ignored: a refused text has added nothing, so the caller gets an empty,
    // named table just as after a failed read.
    crStringTable_ReadText(table, path, buffer, size);
    delete[] buffer;
    return table;
}

// ---------------------------------------------------------------------------

crStringTableManager::~crStringTableManager()
{
    if (m_folder != nullptr)
        m_folder->Clear();
}

bool crStringTableManager::CheckFolder() const
{
    if (m_folder == nullptr)
        crLog_Error("crStringTableManager's string table folder is NULL!");
    return m_folder != nullptr;
}

bool crStringTableManager::AddTable(crStringTable* table)
{
    if (!CheckFolder() || table == nullptr)
        return false;
    // Names compare without case, so "Menu" is refused when "menu" is present.
    if (FindTable(table->GetName()) != nullptr)
    {
        crLog_Error("A string table with the name '%s' already exists.", table->GetName());
        return false;
    }
    m_folder->AddObject(table, false);
    // Success is judged by the folder the table now reports, not by the add call itself.
    return table->GetFolder() == m_folder;
}

void crStringTableManager::RemoveTable(const char* name)
{
    if (!CheckFolder())
        return;
    crStringTable* table = FindTable(name);
    if (table == nullptr)
        return;
    m_folder->RemoveObject(table);
    // Deleted only once it reports no folder, so that a table still held by one is not freed under
    // it.
    if (table->GetFolder() == nullptr)
        delete table;
}

crStringTable* crStringTableManager::FindTable(const char* name) const
{
    if (m_folder == nullptr || name == nullptr)
        return nullptr;
    dbObjectType* tableType = crStringTable::GetStaticObjectType();
    for (dbFolder::ObjectIterator it = m_folder->ObjectsBegin(); it != m_folder->ObjectsEnd(); ++it)
    {
        if ((*it)->GetObjectType() == tableType && crCStr_EqualNoCase((*it)->GetName(), name))
            return static_cast<crStringTable*>(*it);
    }
    return nullptr;
}

namespace
{
// Visits the entries of every table in the folder's order until the visitor answers an entry.
template <class Match>
const crStringEntry* crStringTable_FindEntry(dbFolder* folder, Match match)
{
    // The answer points into a table's own storage, so it must not be kept past the removal of
    // that table or a change to its entries.
    dbObjectType* tableType = crStringTable::GetStaticObjectType();
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
    {
        if ((*it)->GetObjectType() != tableType)
            continue;
        for (const crStringEntry& entry : static_cast<crStringTable*>(*it)->tableData)
        {
            if (match(entry))
                return &entry;
        }
    }
    return nullptr;
}
}  // namespace

const crString* crStringTableManager::FindString(const char* key) const
{
    if (!CheckFolder())
        return nullptr;
    const char* wanted = key != nullptr ? key : "";
    const crStringEntry* entry =
        crStringTable_FindEntry(m_folder, [wanted](const crStringEntry& e) { return crCStr_EqualNoCase(e.key.c_str(), wanted); });
    if (entry != nullptr)
        return &entry->value;
    // One counter serves all missing keys, so the number passed on is the total of misses, not
    // that of this key.
    static int32_t misses = 0;
    crLog_WarningRepeated(++misses, "Unable to find string for key: %s", wanted);
    return nullptr;
}

// Compares case exactly, unlike FindString. When several keys share a text, the first in folder
// order is answered, so it may differ from the key the text was fetched with.
const crStringEntry* crStringTableManager::ReverseLookup(const char* text) const
{
    if (!CheckFolder())
        return nullptr;
    const char* wanted = text != nullptr ? text : "";
    const crStringEntry* entry =
        crStringTable_FindEntry(m_folder, [wanted](const crStringEntry& e) { return std::strcmp(e.value.c_str(), wanted) == 0; });
    if (entry == nullptr)
    {
        static int32_t misses = 0;
        crLog_WarningRepeated(++misses, "StringTable::ReverseLookup: Unable to find key for string: \"%s\"", wanted);
    }
    return entry;
}
