#pragma once
// Meta values: the metagame's global named texts, kept as the records of the table
// "MetaValues" in the game database (names and values of at most 31 characters).

#include <cstdint>

#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class fwTable;

class fwMetaValues : public crSingleton<fwMetaValues>
{
public:
    static constexpr uint32_t kTextSize = 32;   // bytes of a name or value, terminator included

    // Needs the database set: the table goes into its game database.
    fwMetaValues();
    ~fwMetaValues() override;

    // The value, or the empty text when there is none.
    const char* GetMetaValue(const char* name) const;
    void SetMetaValue(const char* name, const char* value);
    void RemoveMetaValue(const char* name);
    void SetWarnOnAdd(bool on) { m_warnOnAdd = on ? 1 : 0; }

    // Removed meta values are counted too.
    uint32_t GetMetaValueCount() const;
    const char* GetMetaValueName(uint32_t index) const;

    fwTable* GetTable() const { return m_table; }

private:
    fwTable* m_table;
    int32_t m_warnOnAdd;
};
