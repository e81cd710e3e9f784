/*
 * Builds databases and tables from XML elements through an object factory, and moves the resulting
 * tables into a long-lived database that owns them. Each entry remembers the file and database
 * element its table came from, which is what lets a single table be written back later. Loading,
 * unloading and saving back all go through fwDatabase_BuildNamed, which yields temporary objects
 * whose tables are either handed over or deleted. The set at the end searches its three databases
 * in a fixed order and passes loads and saves on to them.
 */
#include "Database/FW_Database.h"

#include <cstring>

#include "Database/FW_XmlAccess.h"
#include "Tracing/CR_Log.h"

// ---------------------------------------------------------------------------
// Building through the object factory

namespace
{
utlObject* CreateDatabase(const utlObjectDefinition&)
{
    return new fwDatabase();
}

utlObject* CreateTable(const utlObjectDefinition& initialiser)
{
    return new fwTable(initialiser.GetElement());
}

// The fallback factory is made on the first call that finds no program factory, and is kept for
// the rest of the run. A program factory that appears later takes precedence again.
utlObjectFactory_Base* Factory()
{
    if (utlObjectFactory* factory = utlObjectFactory::GetInstance())
        return factory;
    static utlObjectFactory_Base* s_own = [] {
        utlObjectFactory_Base* own = new utlObjectFactory_Base();
        // The factory is passed explicitly: with null, the registration would look for the
        // program's factory, which is absent here, and register nothing.
        fwDatabase_RegisterTypes(own);
        return own;
    }();
    return s_own;
}
}

void fwDatabase_RegisterTypes(utlObjectFactory_Base* factory)
{
    if (factory == nullptr)
        factory = utlObjectFactory::GetInstance();
    if (factory == nullptr)
        return;
    factory->RegisterType(crString("fwDatabase"), CreateDatabase);
    factory->RegisterType(crString("fwTable"), CreateTable);
}

void fwDatabase_UnregisterTypes(utlObjectFactory_Base* factory)
{
    if (factory == nullptr)
        factory = utlObjectFactory::GetInstance();
    if (factory == nullptr)
        return;
    factory->UnregisterType(crString("fwTable"));
    factory->UnregisterType(crString("fwDatabase"));
}

// At most one of the two pointers is set, and the caller owns that object. A null document, a null
// name or an element that builds nothing leaves both null.
fwDatabaseObject fwDatabase_BuildNamed(const utlXmlElement* document, const char* name)
{
    fwDatabaseObject built;
    if (document == nullptr || name == nullptr)
        return built;
    utlObject* object = Factory()->CreateNamed(document, crString(name));
    if (object == nullptr)
        return built;
    // The kind number decides which cast is valid, so it has to be checked first. An object of
    // another kind has no place in the result and is deleted here.
    if (object->GetKind() == fwDatabase::kKind)
        built.m_database = static_cast<fwDatabase*>(object);
    else if (object->GetKind() == fwTable::kKindXml)
        built.m_table = static_cast<fwTable*>(object);
    else
        delete object;
    return built;
}

namespace
{
fwDatabaseObject BuildNamedFromFile(const char* path, const char* name)
{
    utlXmlElement* document = path != nullptr ? utlXmlElement::CreateFromFile(crString(path)) : nullptr;
    fwDatabaseObject built = fwDatabase_BuildNamed(document, name);
    // The document goes away before the caller sees the built objects, so these must not keep
    // pointers into it.
    fwXml_Free(document);
    return built;
}
}

// ---------------------------------------------------------------------------
// fwDatabase

fwDatabase::fwDatabase()
{
    // fwDatabase_BuildNamed recognises a database by this kind.
    SetKind(kKind);
}

// Deletes every table still listed. Code that hands tables to another owner must take them out of
// the entries first, as TakeIn and SaveTableToSource do.
fwDatabase::~fwDatabase()
{
    for (Entry& entry : m_entries)
        delete entry.m_table;
    m_entries.clear();
}

// Takes ownership of the table. Names are not compared, so two tables of the same name can stand
// side by side.
void fwDatabase::Append(const crString& sourceFile, const crString& sourceName, fwTable* table)
{
    Entry entry;
    entry.m_sourceFile = sourceFile;
    entry.m_sourceName = sourceName;
    entry.m_table = table;
    m_entries.push_back(entry);
}

fwTable* fwDatabase::CreateTable(const crString& name, const fwDataDefinition& definition)
{
    fwTable* table = new fwTable(name, definition);
    // Without a source file, SaveTableToSource passes over this table. The returned pointer stays
    // owned by the database.
    Append(crString(), crString(), table);
    return table;
}

fwTable* fwDatabase::FindTable(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // With duplicate names the table appended first wins and hides the later ones.
    for (const Entry& entry : m_entries)
    {
        if (entry.m_table != nullptr && std::strcmp(entry.m_table->GetName().c_str(), name) == 0)
            return entry.m_table;
    }
    return nullptr;
}

void fwDatabase::RemoveTable(const char* name)
{
    if (name == nullptr)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        if (it->m_table != nullptr && std::strcmp(it->m_table->GetName().c_str(), name) == 0)
        {
            // The pointer is copied out because erase destroys the entry that holds it. Only the
            // first match goes: with two tables named "A", the second is found from then on.
            fwTable* table = it->m_table;
            m_entries.erase(it);
            delete table;
            return;
        }
    }
}

void fwDatabase::AddChild(utlObject* child, const crString&)
{
    // The source stays empty here; TakeIn fills it in when it moves the table to its final
    // database.
    if (child != nullptr && child->GetKind() == fwTable::kKindXml)
        Append(crString(), crString(), static_cast<fwTable*>(child));
    else
        delete child;
}

// Moves the tables of the built object into this database, behind those already there. Tables of
// the same name are not replaced.
void fwDatabase::TakeIn(const utlXmlElement* document, const char* path, const char* name)
{
    fwDatabaseObject built = fwDatabase_BuildNamed(document, name);
    const crString source(path != nullptr ? path : "");
    if (built.m_database != nullptr)
    {
        for (Entry& entry : built.m_database->m_entries)
            Append(source, crString(name), entry.m_table);
        // The tables belong to this database now. Without the clear, the temporary database's
        // destructor would delete them.
        built.m_database->m_entries.clear();
        delete built.m_database;
    }
    else if (built.m_table != nullptr)
    {
        // A table that is itself the named element has no enclosing database, so its source name
        // stays empty and SaveTableToSource will not write it back.
        Append(source, crString(), built.m_table);
    }
}

void fwDatabase::LoadFromFile(const char* path, const char* name)
{
    if (path == nullptr || name == nullptr)
        return;
    utlXmlElement* document = utlXmlElement::CreateFromFile(crString(path));
    TakeIn(document, path, name);
    fwXml_Free(document);
}

void fwDatabase::LoadFromText(const utlXmlElement* document, const char* name)
{
    // The null path gives the tables an empty source file, so tables loaded from text are not
    // saved back.
    if (name != nullptr)
        TakeIn(document, nullptr, name);
}

void fwDatabase::UnloadFromFile(const char* path, const char* name)
{
    // The file is built again in full just to learn its table names; the copies are deleted at the
    // end. For each name the first table here is removed, whichever file that one came from.
    fwDatabaseObject built = BuildNamedFromFile(path, name);
    if (built.m_database != nullptr)
    {
        for (const Entry& entry : built.m_database->m_entries)
            RemoveTable(entry.m_table->GetName().c_str());
    }
    delete built.m_database;
    delete built.m_table;
}

// Rebuilds the source database from its file, swaps the live table in for the file's copy and
// writes the result. The other tables therefore keep what the file says, even if their live
// versions have changed.
void fwDatabase::SaveTableToSource(const char* tableName)
{
    if (tableName == nullptr)
        return;
    const Entry* live = nullptr;
    for (const Entry& entry : m_entries)
    {
        if (entry.m_table != nullptr && std::strcmp(entry.m_table->GetName().c_str(), tableName) == 0)
        {
            live = &entry;
            break;
        }
    }
    if (live == nullptr || live->m_sourceFile.empty() || live->m_sourceName.empty())
        return;
    // Copies: the entry belongs to this database, the file is rewritten below.
    const crString path = live->m_sourceFile;
    const crString sourceName = live->m_sourceName;
    fwTable* table = live->m_table;

    fwDatabaseObject built = BuildNamedFromFile(path.c_str(), sourceName.c_str());
    delete built.m_table;
    fwDatabase* database = built.m_database;
    if (database == nullptr)
        return;
    // A table that the file no longer defines is not added to it, and the file is left untouched.
    if (database->FindTable(tableName) != nullptr)
    {
        database->RemoveTable(tableName);
        // The temporary database only borrows the live table for the save. It goes to the end, so
        // a file with A, B and C comes out as A, C, B after saving B.
        database->Append(crString(), crString(), table);
        database->SaveToFile(path.c_str(), sourceName.c_str());
        // Must come before the delete below, which would otherwise destroy the table that this
        // database still owns.
        database->m_entries.pop_back();
    }
    delete database;
}

// ---------------------------------------------------------------------------
// fwDatabaseSet

fwTable* fwDatabaseSet::FindIn(const fwDatabase* const (&order)[3], const char* name)
{
    // The array sets the precedence: the first database that knows the name answers, and later
    // ones are not asked.
    for (const fwDatabase* database : order)
    {
        if (fwTable* table = database->FindTable(name))
            return table;
    }
    return nullptr;
}

fwTable* fwDatabaseSet::FindTable(const char* name) const
{
    const fwDatabase* const order[3] = {&m_game, &m_state, &m_first};
    return FindIn(order, name);
}

fwTable* fwDatabaseSet::FindTableForward(const char* name) const
{
    const fwDatabase* const order[3] = {&m_first, &m_state, &m_game};
    return FindIn(order, name);
}

void fwDatabaseSet::LoadText(fwDatabase& database, const char* text, const char* name)
{
    if (text == nullptr)
        return;
    utlXmlElement* document = utlXmlElement::CreateFromBuffer(text, uint32_t(std::strlen(text)), name);
    if (document == nullptr)
        return;
    database.LoadFromText(document, name);
    // The document was made here and is freed here; the database keeps only the tables built from
    // it.
    fwXml_Free(document);
}

// Only one database is written, even if both hold a table of that name.
void fwDatabaseSet::SaveTableToSource(const char* tableName)
{
    if (m_first.FindTable(tableName) != nullptr)
        m_first.SaveTableToSource(tableName);
    else if (m_state.FindTable(tableName) != nullptr)
        m_state.SaveTableToSource(tableName);
}

void fwDatabaseSet::SaveAllTablesToSource(fwDatabase& database)
{
    // Each table is a separate read and rewrite of its file, so three tables from one file rewrite
    // it three times.
    for (uint32_t i = 0; i < database.GetTableCount(); ++i)
    {
        // A copy: saving may not change the entries, but the name must outlive the call.
        const crString name = database.GetEntry(i).m_table->GetName();
        database.SaveTableToSource(name.c_str());
    }
}
