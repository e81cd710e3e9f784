#pragma once
// The remote debug tool's view of one metagame table: its field descriptions and one
// record tweaker per record slot (removed records included), which sends the record's
// values and stores the values the tool sends back.
//
// A tweaker finds its table by name at each use, so records added later (which move
// the table's storage) or a table unloaded since do not leave it pointing at old memory.

#include <cstdint>
#include <vector>

#include "DebugTweaker/FW_DebugElement.h"

class fwTable;

class fwRecordTweaker : public fwDebugElement
{
public:
    fwRecordTweaker(const crString& tableName, uint32_t slot);

    // One value message per field, in field order.
    void SendFieldValues(fwDebugConnection& connection);
    // Type 0 stores an integer, 1 a text, 2 a float; each payload starts with the field index.
    void HandleMessage(uint8_t type, uint32_t length, const uint8_t* payload) override;

    uint32_t GetSlot() const { return m_slot; }

private:
    crString m_tableName;
    uint32_t m_slot;
};

class fwDebugTableView : public fwDebugElement
{
public:
    explicit fwDebugTableView(const crString& name);
    ~fwDebugTableView() override;

    // Field descriptions, then each record's tweaker id and values.
    void SendTable(fwDebugConnection& connection);
    // Type 2 names a table (no terminator) to write back to its source file.
    void HandleMessage(uint8_t type, uint32_t length, const uint8_t* payload) override;

    const std::vector<fwRecordTweaker*>& GetTweakers() const { return m_tweakers; }

private:
    std::vector<fwRecordTweaker*> m_tweakers;
};

// The table of that name in the database set (game, then state, then first), or null.
fwTable* fwDebugTableView_FindTable(const char* name);
// A field description: name, 0, size, type code, enumerated table name, 0.
std::vector<uint8_t> fwDebugTableView_DescribeField(const char* name, uint32_t size, int32_t type,
                                                    const char* enumeration);
