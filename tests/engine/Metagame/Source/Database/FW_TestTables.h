#pragma once
// Shared fixtures of the record-table tests.

#include <gtest/gtest.h>

#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"

// A definition of (name, type, size, unique, primary, extra) rows.
struct fwTestField
{
    const char* name;
    int32_t type;
    uint32_t size;
    bool unique;
    bool primary;
    const char* extra;
};

inline fwDataDefinition fwTest_Definition(std::initializer_list<fwTestField> fields)
{
    fwDataDefinition definition;
    for (const fwTestField& field : fields)
        definition.AddField(crString(field.name), fwFieldType(field.type), field.size, field.unique, field.primary,
                            crString(field.extra != nullptr ? field.extra : ""));
    return definition;
}

// The database set and the record-set linker pool for one test.
class fwTestSetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    }
    void TearDown() override
    {
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }

    fwDatabaseSet& Set() { return *fwDatabaseSet::GetInstance(); }
};
