/*
 * Shows the metagame's tables to the debug tool and stores its edits. A view makes one tweaker per
 * record slot when it is constructed; SendTable sends the field descriptions first, then each
 * tweaker's id followed by its values, so the tool knows the layout before the first value
 * arrives. Edits come back through the HandleMessage of the tweaker they are addressed to. Tables
 * and records are looked up afresh for each call, and one that is gone makes the call do nothing.
 * The session owns the views, and the views own their tweakers.
 */
#include "DebugTweaker/FW_DebugTableView.h"

#include <cstring>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "DebugTweaker/FW_RemoteDebugSession.h"
#include "Tracing/CR_Log.h"

namespace
{
// Field descriptions are assembled in a buffer of this size.
constexpr size_t kDescriptionSize = 4096;
// Room a description needs besides its two texts: two terminators, the size and the type.
constexpr size_t kDescriptionFixed = 1 + 4 + 1 + 1;
// Field indices travel as one byte.
constexpr uint32_t kMaxFieldIndex = 255;

void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first whatever the platform's own order: 300 goes out as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t ReadLittleEndian(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void AppendText(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
    out.push_back(0);
}

// The record of that slot, or an empty item when the table or the slot is gone.
fwRecordItem FindRecord(const crString& tableName, uint32_t slot)
{
    // The slot is checked against the current record count, since it was fixed when the tweaker
    // was made and the table may have changed since. Callers test IsValid on the result.
    fwTable* table = fwDebugTableView_FindTable(tableName.c_str());
    if (!table || slot >= table->GetRecordCount())
        return fwRecordItem();
    return table->GetRecordAt(slot);
}
} // namespace

fwTable* fwDebugTableView_FindTable(const char* name)
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    return set ? set->FindTable(name) : nullptr;
}

std::vector<uint8_t> fwDebugTableView_DescribeField(const char* name, uint32_t size, int32_t type,
                                                    const char* enumeration)
{
    std::vector<uint8_t> out;
    // Cuts the name to at most 4089 bytes, which leaves room for the other parts even when the
    // size takes four bytes.
    const size_t nameLength = std::min(std::strlen(name), kDescriptionSize - kDescriptionFixed);
    out.insert(out.end(), name, name + nameLength);
    out.push_back(0);
    fwVarUInt::Encode(size).AppendTo(out);
    out.push_back(uint8_t(type));
    // What is left after the name, size and type, less the final terminator. A two-letter name
    // with size 4 has used 5 bytes, so 4096 - 5 - 1 = 4090 remain; the longest name with a
    // four-byte size leaves 0.
    const size_t room = kDescriptionSize - out.size() - 1;
    const size_t enumerationLength = std::min(std::strlen(enumeration), room);
    out.insert(out.end(), enumeration, enumeration + enumerationLength);
    out.push_back(0);
    return out;
}

// ---------------------------------------------------------------------------
// Record tweaker

fwRecordTweaker::fwRecordTweaker(const crString& tableName, uint32_t slot)
    : fwDebugElement(crString("anonymous record"), fwDebugKind_RecordTweaker, true, fwDebugUpdate_Ask),
      m_tableName(tableName), m_slot(slot)
{
}

void fwRecordTweaker::SendFieldValues(fwDebugConnection& connection)
{
    const fwRecordItem item = FindRecord(m_tableName, m_slot);
    if (!item.IsValid())
        return;
    const fwDataDefinition& definition = *item.GetDataDefinition();
    for (uint32_t index = 0; index < definition.GetFieldCount() && index <= kMaxFieldIndex; ++index)
    {
        const fwFieldDefinition& field = definition.GetField(index);
        std::vector<uint8_t> payload(1, uint8_t(index));
        uint8_t type = 0;
        switch (field.m_type)
        {
        case fwFieldType_Integer:
            type = 0;
            AppendLittleEndian(payload, uint32_t(item.GetInt(index)));
            break;
        case fwFieldType_String:
        case fwFieldType_VariableString:
        case fwFieldType_Enumeration:
            type = 1;
            AppendText(payload, item.GetText(index));
            break;
        case fwFieldType_Float:
        {
            type = 2;
            const float value = item.GetFloat(index);
            uint32_t bits = 0;
            // Copies the bit pattern, so the value arrives exactly: 1.0 is 0x3F800000 and goes out
            // as 00 00 80 3F.
            std::memcpy(&bits, &value, sizeof(bits));
            AppendLittleEndian(payload, bits);
            break;
        }
        case fwFieldType_Variant:
        {
            type = 3;
            const std::vector<uint8_t> bytes = item.GetVariant(index);
            payload.insert(payload.end(), bytes.begin(), bytes.end());
            break;
        }
        default:
            continue; // vectors are not shown
        }
        fwDebugMessage::Send(connection, GetId(), type, payload);
    }
}

void fwRecordTweaker::HandleMessage(uint8_t type, uint32_t length, const uint8_t* payload)
{
    // Variants go out as type 3 but are not taken back, hence the bound of 2.
    if (length < 1 || type > 2)
        return;
    const uint32_t index = payload[0];
    // Integers and floats need the index and four value bytes, five in all; a text may be empty,
    // so for it the index alone is enough.
    if (type != 1 && length < 5)
        return;
    fwRecordItem item = FindRecord(m_tableName, m_slot);
    if (!item.IsValid() || index >= item.GetDataDefinition()->GetFieldCount())
        return;
    switch (type)
    {
    case 0:
        item.SetInt(index, int32_t(ReadLittleEndian(payload + 1)));
        break;
    case 1:
    {
        const char* text = reinterpret_cast<const char*>(payload + 1);
        // The text need not end in 0: strnlen stays within the payload, and the copy adds the
        // terminator that c_str hands on.
        const std::string value(text, strnlen(text, length - 1));
        item.SetFieldFromString(index, value.c_str());
        break;
    }
    case 2:
    {
        const uint32_t bits = ReadLittleEndian(payload + 1);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        crLog_Info("Changed float to %0.4f.\n", double(value));
        item.SetFloat(index, value);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Table view

fwDebugTableView::fwDebugTableView(const crString& name)
    : fwDebugElement(name, fwDebugKind_TableView, true, fwDebugUpdate_Ask)
{
    // No tweakers are made when the table is absent. Records added after this point get none and
    // are not sent, as SendTable walks this list and not the table.
    if (fwTable* table = fwDebugTableView_FindTable(name.c_str()))
    {
        const uint32_t count = table->GetRecordCount();
        m_tweakers.reserve(count);
        for (uint32_t slot = 0; slot < count; ++slot)
            m_tweakers.push_back(new fwRecordTweaker(name, slot));
    }
}

fwDebugTableView::~fwDebugTableView()
{
    for (fwRecordTweaker* tweaker : m_tweakers)
        delete tweaker;
}

void fwDebugTableView::SendTable(fwDebugConnection& connection)
{
    fwTable* table = fwDebugTableView_FindTable(GetName().c_str());
    if (!table)
        return;
    const fwDataDefinition& definition = table->GetDataDefinition();
    // A description carries no index, so the order sent here is what matches it to the index byte
    // of the value messages.
    for (uint32_t index = 0; index < definition.GetFieldCount(); ++index)
    {
        const fwFieldDefinition& field = definition.GetField(index);
        const crString enumeration = definition.GetEnumerationName(index);
        fwDebugMessage::Send(connection, GetId(), 0,
                             fwDebugTableView_DescribeField(field.m_name.c_str(), field.m_size, field.m_type,
                                                            enumeration.c_str()));
    }
    for (fwRecordTweaker* tweaker : m_tweakers)
    {
        std::vector<uint8_t> payload;
        fwVarUInt::Encode(tweaker->GetId()).AppendTo(payload);
        fwDebugMessage::Send(connection, GetId(), 1, payload);
        tweaker->SendFieldValues(connection);
    }
}

void fwDebugTableView::HandleMessage(uint8_t type, uint32_t length, const uint8_t* payload)
{
    if (type != 2)
        return;
    // The payload has no terminator, so the length bounds the copy. The table saved is the one
    // named here, which need not be this view's.
    const std::string name(reinterpret_cast<const char*>(payload), length);
    if (fwDatabaseSet* set = fwDatabaseSet::GetInstance())
        set->SaveTableToSource(name.c_str());
}

// ---------------------------------------------------------------------------
// The session's table views

fwDebugTableView* fwRemoteDebugSession::AddTableView(const crString& name)
{
    fwDebugTableView* view = new fwDebugTableView(name);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_tableViews.push_back(view);
    return view;
}

void fwRemoteDebugSession::SendTables(fwDebugConnection& connection)
{
    // Takes no lock, as OnClientConnected already holds m_lock when it calls this.
    for (fwDebugTableView* view : m_tableViews)
        view->SendTable(connection);
}

void fwRemoteDebugSession::DeleteTableViews()
{
    std::vector<fwDebugTableView*> views;
    {
        // Empties the list under the lock and deletes afterwards, so a thread that walks the list
        // under the lock can't meet a view that is being destroyed.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        views.swap(m_tableViews);
    }
    for (fwDebugTableView* view : views)
        delete view;
}

void fwRemoteDebugSession::SaveTables()
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    if (!set)
        return;
    set->SaveAllTablesToSource(set->GetFirstDatabase());
    set->SaveAllTablesToSource(set->GetStateDatabase());
}
