// The ten bindings of the UI global object: the host's hook, the meta values and the metagame
// record tables. Every failed check is reported and leaves the tables and meta values as they
// were; a binding with a result then answers Null (0 for the counts).

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Core/QLN_Scope.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{

// Reports a failed argument check through the calling machine's assertion (checks of this form
// always fail: the caller tested the condition).
#define QLN_BINDING_REPORT(context, ...)                                        \
    do                                                                          \
    {                                                                           \
        if (pdrVirtualMachine* reportMachine = (context).GetVirtualMachine())   \
            reportMachine->Assert(false, __VA_ARGS__);                          \
    } while (false)

bool CheckExactly(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t expected)
{
    if (arguments.GetCount() == expected)
        return true;
    QLN_BINDING_REPORT(context, "Expected %d parameter(s), received %d\n", int32_t(expected),
                       int32_t(arguments.GetCount()));
    return false;
}

// "Expected <n> parameters, received %d": the form of the table readers.
bool CheckReader(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t expected)
{
    if (arguments.GetCount() == expected)
        return true;
    if (expected == 3)
        QLN_BINDING_REPORT(context, "Expected 3 parameters, received %d\n", int32_t(arguments.GetCount()));
    else
        QLN_BINDING_REPORT(context, "Expected 2 parameters, received %d\n", int32_t(arguments.GetCount()));
    return false;
}

fwTable* FindTable(const pdrOperand& name)
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    return set != nullptr ? set->FindTable(qlnTextOf(name)) : nullptr;
}

// The field's index, or fwField_None with the invalid-field report.
uint32_t FindField(const fwTable& table, const pdrOperand& field)
{
    const uint32_t index = table.GetDataDefinition().FindField(qlnTextOf(field));
    if (index == fwField_None)
        qlnDebugError("Invalid field %s specified for table %s", qlnTextOf(field), table.GetName().c_str());
    return index;
}

// The record at the row, or an invalid item with the invalid-row report.
fwRecordItem RecordAtRow(fwTable& table, uint32_t row)
{
    fwRecordItem record;
    if (row < table.GetRecordCount())
        record = table.GetRecordAt(row);
    if (!record.IsValid())
        qlnDebugError("Invalid row index %d specified for table %s", int32_t(row), table.GetName().c_str());
    return record;
}

// A text result in the calling machine's heap (Null, reported, when it has no room).
pdrOperand TextResult(pdrCallContext& context, const char* text)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    pdrOperand result = qlnMakeStringOperand(machine != nullptr ? machine->GetHeap() : nullptr, text);
    if (result.IsNull())
        QLN_BINDING_REPORT(context, "Ran out of space allocating from a Quillane script heap.");
    return result;
}

pdrOperand FieldValue(pdrCallContext& context, const fwRecordItem& record, uint32_t field)
{
    switch (record.GetFieldType(field))
    {
    case fwFieldType_Integer:
        return pdrOperand(uint32_t(record.GetInt(field)));
    case fwFieldType_String:
    case fwFieldType_VariableString:
        return TextResult(context, record.GetText(field));
    case fwFieldType_Float:
        return pdrOperand(record.GetFloat(field));
    default:
        qlnDebugError("No support for retrieving current type from the database");
        return pdrOperand();
    }
}

bool BindingHook(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("qlnHookFunction");
    if (arguments.GetCount() < 1)
    {
        QLN_BINDING_REPORT(context, "hook function requires at least one parameter");
        return true;
    }
    qlnCallHook(qlnTextOf(arguments.Get(0)));
    return true;
}

bool BindingGetMetaValue(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("qlnGetMetaValue");
    if (arguments.GetCount() != 1)
    {
        QLN_BINDING_REPORT(context, "getMetaValue requires a single parameter");
        return true;
    }
    fwMetaValues* values = fwMetaValues::GetInstance();
    const char* text = values != nullptr ? values->GetMetaValue(qlnTextOf(arguments.Get(0))) : nullptr;
    // A name without a value reads as the empty text.
    context.SetReturnValue(TextResult(context, text != nullptr ? text : ""));
    return true;
}

bool BindingSetMetaValue(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("setMetaValue");
    if (!CheckExactly(context, arguments, 2))
        return true;
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(qlnTextOf(arguments.Get(0)), qlnTextOf(arguments.Get(1)));
    return true;
}

bool BindingGetRecordCount(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("getDatabaseRecordCount");
    if (!CheckExactly(context, arguments, 1))
        return true;
    const fwTable* table = FindTable(arguments.Get(0));
    context.SetReturnValue(pdrOperand(table != nullptr ? table->GetRecordCount() : 0u));
    return true;
}

bool BindingGetFieldCount(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("getDatabaseFieldCount");
    if (!CheckExactly(context, arguments, 1))
        return true;
    const fwTable* table = FindTable(arguments.Get(0));
    context.SetReturnValue(pdrOperand(table != nullptr ? table->GetDataDefinition().GetFieldCount() : 0u));
    return true;
}

bool BindingIsFieldValid(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("isDatabaseFieldValid");
    if (!CheckExactly(context, arguments, 2))
        return true;
    const fwTable* table = FindTable(arguments.Get(0));
    const bool valid = table != nullptr && table->GetDataDefinition().HasField(qlnTextOf(arguments.Get(1)));
    context.SetReturnValue(pdrOperand(valid ? 1u : 0u));
    return true;
}

bool BindingGetValueByKey(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("pdrBinding_getDatabaseValueByKey");
    if (!CheckReader(context, arguments, 3))
        return true;
    fwTable* table = FindTable(arguments.Get(0));
    if (table == nullptr)
        return true;
    const uint32_t field = FindField(*table, arguments.Get(1));
    if (field == fwField_None)
        return true;
    const char* key = qlnTextOf(arguments.Get(2));
    const fwRecordItem record = table->FindRecord(key);
    if (!record.IsValid())
    {
        qlnDebugError("Invalid record '%s' specified for table %s", key, table->GetName().c_str());
        return true;
    }
    context.SetReturnValue(FieldValue(context, record, field));
    return true;
}

bool BindingGetValue(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("pdrBinding_getDatabaseValue");
    if (!CheckReader(context, arguments, 3))
        return true;
    const pdrOperand& row = arguments.Get(2);
    if (!row.IsNumeric())
    {
        QLN_BINDING_REPORT(context, "getDatabaseValue's third parameter must be an integer.");
        return true;
    }
    fwTable* table = FindTable(arguments.Get(0));
    if (table == nullptr)
        return true;
    const uint32_t index = row.GetUInt();
    if (index >= table->GetRecordCount())
    {
        qlnDebugError("Invalid row index %d specified for table %s", int32_t(index), table->GetName().c_str());
        return true;
    }
    const uint32_t field = FindField(*table, arguments.Get(1));
    if (field == fwField_None)
        return true;
    const fwRecordItem record = RecordAtRow(*table, index);
    if (record.IsValid())
        context.SetReturnValue(FieldValue(context, record, field));
    return true;
}

bool BindingSetValue(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("pdrBinding_setDatabaseValue");
    if (!CheckExactly(context, arguments, 4))
        return true;
    fwTable* table = FindTable(arguments.Get(0));
    if (table == nullptr)
        return true;
    fwRecordItem record = RecordAtRow(*table, arguments.Get(2).GetUInt());
    if (!record.IsValid())
        return true;
    const uint32_t field = FindField(*table, arguments.Get(1));
    if (field == fwField_None)
        return true;
    const pdrOperand& value = arguments.Get(3);
    switch (record.GetFieldType(field))
    {
    case fwFieldType_Integer:
        record.SetInt(field, int32_t(value.GetUInt()));
        break;
    case fwFieldType_String:
    case fwFieldType_VariableString:
        record.SetFieldFromString(field, qlnTextOf(value));
        break;
    case fwFieldType_Float:
        record.SetFloat(field, value.GetFloat());
        break;
    default:
        qlnDebugError("No support for storing current type into the database");
        break;
    }
    return true;
}

bool BindingGetFieldName(pdrArgumentList& arguments, pdrCallContext& context)
{
    qlnNamedScope scope("pdrBinding_getDatabaseFieldName");
    if (!CheckReader(context, arguments, 2))
        return true;
    const fwTable* table = FindTable(arguments.Get(0));
    if (table == nullptr)
        return true;
    const fwDataDefinition& definition = table->GetDataDefinition();
    const uint32_t index = arguments.Get(1).GetUInt();
    if (index >= definition.GetFieldCount())
    {
        qlnDebugError("Invalid field index %d specified for table %s", int32_t(index), table->GetName().c_str());
        return true;
    }
    // The definition's own text: it lives as long as the table.
    context.SetReturnValue(pdrOperand(definition.GetField(index).m_name.c_str()));
    return true;
}
}  // namespace

const qlnNamedMethod qlnBindingMethods[qlnGlobalObjects::BindingCount] = {
    {"hook", &BindingHook},
    {"getMetaValue", &BindingGetMetaValue},
    {"setMetaValue", &BindingSetMetaValue},
    {"getDatabaseRecordCount", &BindingGetRecordCount},
    {"getDatabaseValueByKey", &BindingGetValueByKey},
    {"getDatabaseValue", &BindingGetValue},
    {"setDatabaseValue", &BindingSetValue},
    {"getDatabaseFieldCount", &BindingGetFieldCount},
    {"isDatabaseFieldValid", &BindingIsFieldValid},
    {"getDatabaseFieldName", &BindingGetFieldName},
};
