#pragma once
// Record databases: ordered collections of record tables, loaded from and saved to
// XML database files; and the set of the metagame's three databases.

#include <cstdint>
#include <vector>

#include "Database/FW_Table.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class fwDatabase : public utlObject
{
public:
    static constexpr int32_t kKind = 6;

    struct Entry
    {
        crString m_sourceFile;   // the XML file the table came from; empty for tables made by code
        crString m_sourceName;   // the database element's name in that file
        fwTable* m_table = nullptr;
    };

    fwDatabase();
    ~fwDatabase() override;

    fwDatabase(const fwDatabase&) = delete;
    fwDatabase& operator=(const fwDatabase&) = delete;

    uint32_t GetTableCount() const { return uint32_t(m_entries.size()); }
    const Entry& GetEntry(uint32_t index) const { return m_entries[index]; }

    fwTable* CreateTable(const crString& name, const fwDataDefinition& definition);
    fwTable* FindTable(const char* name) const;
    void RemoveTable(const char* name);

    // Take in the database or table element of that name (the root element, else one
    // of its children). Nothing happens when there is none.
    void LoadFromFile(const char* path, const char* name);
    void LoadFromText(const utlXmlElement* document, const char* name);
    // Removes the tables that the named database of a file defines.
    void UnloadFromFile(const char* path, const char* name);

    // Writes the whole database as an XML file; false when the file cannot be opened.
    bool SaveToFile(const char* path, const char* rootName) const;
    // Writes one table back into the file it was loaded from.
    void SaveTableToSource(const char* tableName);

    // Takes ownership of a table built from a child element; other objects are not kept.
    void AddChild(utlObject* child, const crString& name) override;

private:
    void Append(const crString& sourceFile, const crString& sourceName, fwTable* table);
    void TakeIn(const utlXmlElement* document, const char* path, const char* name);

    std::vector<Entry, memPoolSTLAllocator<Entry>> m_entries;
};

// The constructor types "fwDatabase" and "fwTable" of the object factory (the program's
// factory when none is given).
void fwDatabase_RegisterTypes(utlObjectFactory_Base* factory = nullptr);
void fwDatabase_UnregisterTypes(utlObjectFactory_Base* factory = nullptr);

// What a database file's named element builds: a database or a table (or neither). Built by
// the program's factory, or by one of this module's own while the program has none.
struct fwDatabaseObject
{
    fwDatabase* m_database = nullptr;
    fwTable* m_table = nullptr;
};
fwDatabaseObject fwDatabase_BuildNamed(const utlXmlElement* document, const char* name);

class fwDatabaseSet : public crSingleton<fwDatabaseSet>
{
public:
    fwDatabaseSet() = default;
    ~fwDatabaseSet() override = default;

    fwDatabase& GetFirstDatabase() { return m_first; }
    fwDatabase& GetStateDatabase() { return m_state; }
    fwDatabase& GetGameDatabase() { return m_game; }

    // Game database, then state, then first; the forward search the other way round.
    fwTable* FindTable(const char* name) const;
    fwTable* FindTableForward(const char* name) const;

    void LoadIntoFirst(const char* path, const char* name) { m_first.LoadFromFile(path, name); }
    void LoadIntoState(const char* path, const char* name) { m_state.LoadFromFile(path, name); }
    void LoadIntoGame(const char* path, const char* name) { m_game.LoadFromFile(path, name); }
    void LoadIntoFirstFromText(const char* text, const char* name) { LoadText(m_first, text, name); }
    void LoadIntoStateFromText(const char* text, const char* name) { LoadText(m_state, text, name); }
    void LoadIntoGameFromText(const char* text, const char* name) { LoadText(m_game, text, name); }
    void UnloadFromState(const char* path, const char* name) { m_state.UnloadFromFile(path, name); }
    bool SaveState(const char* path) { return m_state.SaveToFile(path, "GameState"); }

    // First database when it holds the table, else the state database; game tables
    // are never written back.
    void SaveTableToSource(const char* tableName);
    void SaveAllTablesToSource(fwDatabase& database);

private:
    static void LoadText(fwDatabase& database, const char* text, const char* name);
    static fwTable* FindIn(const fwDatabase* const (&order)[3], const char* name);

    // Built in this order, destroyed in the reverse.
    fwDatabase m_first;
    fwDatabase m_state;
    fwDatabase m_game;
};

// The game database of the program's set; null before the set is made.
inline fwDatabase* fwDatabaseSet_GameDatabase()
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    return set != nullptr ? &set->GetGameDatabase() : nullptr;
}
