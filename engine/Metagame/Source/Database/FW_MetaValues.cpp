/*
 * Keeps named texts as two-column records of a table that the game database owns; this class only
 * borrows the pointer. Reading, setting and removing all turn the name into its stored form first,
 * so that long names meet the record they were saved under. If the database set was missing at
 * construction, the table pointer stays null and every call becomes a no-op or gives an empty
 * result.
 */
#include "Database/FW_MetaValues.h"

#include <cstring>
#include <string.h>

#include "Database/FW_Database.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

namespace
{
const char* const kTableName = "MetaValues";

// A name as it is stored: names longer than the field are kept cut, so they are
// looked up cut as well. A key naming a field (with a colon) is left as it is.
struct StoredName
{
    // A name of 40 characters becomes a key of its first 31. The key can point into this object's
    // own buffer, so it must not outlive the object, and a copied object would still point into
    // the old one.
    explicit StoredName(const char* name)
    {
        if (name == nullptr)
            name = "";
        std::strncpy(m_text, name, sizeof(m_text) - 1);
        // strncpy adds no terminator when the name fills the space.
        m_text[sizeof(m_text) - 1] = 0;
        m_key = std::strchr(name, ':') != nullptr ? name : m_text;
    }
    char m_text[fwMetaValues::kTextSize];
    const char* m_key;
};
}

fwMetaValues::fwMetaValues() : m_table(nullptr), m_warnOnAdd(0)
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    if (set == nullptr)
    {
        crLog_Fatal("fwMetaValues needs the database set");
        return;
    }
    fwDataDefinition definition;
    // Name takes bytes 0 to 31 and Value 32 to 63, which makes records of 64 bytes.
    definition.AddField(crString("Name"), fwFieldType(fwFieldType_String), kTextSize, true, true, crString());
    definition.AddField(crString("Value"), fwFieldType(fwFieldType_String), kTextSize, false, false, crString());
    m_table = set->GetGameDatabase().CreateTable(crString(kTableName), definition);
}

fwMetaValues::~fwMetaValues()
{
    // The set may already be gone, and its databases delete their tables themselves.
    if (fwDatabaseSet* set = fwDatabaseSet::GetInstance())
        set->GetGameDatabase().RemoveTable(kTableName);
}

const char* fwMetaValues::GetMetaValue(const char* name) const
{
    if (m_table == nullptr)
        return "";
    const StoredName stored(name);
    const fwRecordItem item = m_table->FindRecord(stored.m_key);
    return item.IsValid() ? item.GetText("Value") : "";
}

void fwMetaValues::SetMetaValue(const char* name, const char* value)
{
    if (m_table == nullptr)
        return;
    if (name == nullptr)
        name = "";
    if (value == nullptr)
        value = "";
    const StoredName stored(name);
    fwRecordItem item = m_table->FindRecord(stored.m_key);
    if (!item.IsValid())
    {
        if (m_warnOnAdd == 1)
            crLog_Info("Warning : Setting meta value that didn't previously exist so adding record.\n");
        // The table's pool is current only while the record is added; the pop comes before the
        // validity check so that the early return cannot leave it pushed.
        mem_PushPool(m_table->GetMemoryPool());
        item = m_table->AddRecord();
        mem_PopPool();
        if (!item.IsValid())
            return;
        item.SetFieldFromString("Name", name);
    }
    // Only a changed value is logged, but the store below happens either way.
    if (std::strcmp(value, item.GetText("Value")) != 0)
    {
        // A password (the remembered login's "pamPassword") is never written to the log.
        if (strcasestr(name, "password") != nullptr)
            crLog_Trace("qa", "Setting metavalue '%s' (hidden).", name);
        else
            crLog_Trace("qa", "Setting metavalue '%s' to '%s'.", name, value);
    }
    item.SetFieldFromString("Value", value);
}

void fwMetaValues::RemoveMetaValue(const char* name)
{
    // The temporary lives until the call returns, which keeps its key valid.
    if (m_table != nullptr)
        m_table->RemoveRecord(StoredName(name).m_key);
}

uint32_t fwMetaValues::GetMetaValueCount() const { return m_table != nullptr ? m_table->GetRecordCount() : 0; }

const char* fwMetaValues::GetMetaValueName(uint32_t index) const
{
    return m_table != nullptr ? m_table->GetRecordAt(index).GetText("Name") : "";
}
