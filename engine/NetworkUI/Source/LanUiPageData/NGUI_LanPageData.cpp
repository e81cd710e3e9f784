/*
 * Holds the contents of the LAN pages as plain data: fields, menu and action items, a table and
 * the focused element. ngUiLanPageData_Create builds the page kind for a page ID from a stored
 * record, and the page's own methods then fill it from the active lobby or the player manager.
 * Field values are kept as text whatever their type, and the field methods convert to and from
 * numbers. The browse page depends on AddColumns and RefreshPageData listing their values in the
 * same order.
 */
#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "Database/DB_Registration.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_NetworkValues.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Tracing/CR_Log.h"

// Converts the number to the text form of the field's type. An EnumID that is not listed, or a
// type without a number form such as String, leaves Value as it was.
void ngUiFieldItem::SetValueInt(int32_t value)
{
    switch (Type)
    {
    case ngUiFieldType_Integer:
        Value = crString::Printf("%i", int(value));
        break;
    case ngUiFieldType_Enumeration:
        for (const ngUiFieldEnumeration& choice : Enumerations)
            if (choice.EnumID == value)
            {
                Value = choice.EnumValue;
                // This leaves only the loop, so the first choice with the ID wins; the next break
                // ends the case.
                break;
            }
        break;
    case ngUiFieldType_Boolean:
        Value = value == 0 ? "false" : "true";
        break;
    default:
        break;
    }
}

int32_t ngUiFieldItem::GetValueInt() const
{
    switch (Type)
    {
    case ngUiFieldType_Integer:
        return int32_t(std::atoi(Value.c_str()));
    case ngUiFieldType_Enumeration:
        for (const ngUiFieldEnumeration& choice : Enumerations)
            if (choice.EnumValue == Value)
                return choice.EnumID;
        // Text that matches no choice reads as 0, the same result as a choice whose EnumID is 0.
        return 0;
    case ngUiFieldType_Boolean:
        // Any text other than "false", in upper or lower case, counts as true, including empty
        // text.
        return strcasecmp(Value.c_str(), "false") == 0 ? 0 : 1;
    default:
        return 0;
    }
}

void ngUiFieldItem::SetValueText(const char* text)
{
    switch (Type)
    {
    case ngUiFieldType_Integer:
        // Passing through atoi normalises the text: "12abc" is stored as "12" and "abc" as "0".
        Value = crString::Printf("%i", std::atoi(text));
        break;
    case ngUiFieldType_Enumeration:
        // Only text equal to a listed choice, letter case included, is accepted; anything else
        // keeps the old Value.
        for (const ngUiFieldEnumeration& choice : Enumerations)
            if (choice.EnumValue == text)
            {
                Value = text;
                break;
            }
        break;
    case ngUiFieldType_Boolean:
        Value = strcasecmp(text, "false") == 0 ? "false" : "true";
        break;
    case ngUiFieldType_String:
    case ngUiFieldType_Password:
    case ngUiFieldType_Date:
        Value = text;
        break;
    default:
        break;
    }
}

// Gives the first field with the ID, or null. The pointer leads into FieldItems, so do not keep it
// while fields are being added.
ngUiFieldItem* ngUiLanPageData::FindField(uint32_t id)
{
    for (ngUiFieldItem& field : FieldItems)
        if (field.ID == id)
            return &field;
    return nullptr;
}

// The base is default-constructed, so the copy takes the page's contents but not the record's
// name.
ngUiLanPageData::ngUiLanPageData(const ngUiLanPageData& record)
    : dbNamedObject(), MenuItems(record.MenuItems), ActionItems(record.ActionItems), FieldItems(record.FieldItems),
      Table(record.Table), FocusID(record.FocusID)
{
}

ngUiLanPageData& ngUiLanPageData::operator=(const ngUiLanPageData& record)
{
    // The name and folder stay this object's own.
    MenuItems = record.MenuItems;
    ActionItems = record.ActionItems;
    FieldItems = record.FieldItems;
    Table = record.Table;
    FocusID = record.FocusID;
    return *this;
}

// The three page kinds name their base, which the registry resolves by name.
DB_REGISTER_CLASS(ngUiLanPageDataCreateMatch, ngUiLanPageData) {}
DB_REGISTER_CLASS(ngUiLanPageDataBrowseMatchesResult, ngUiLanPageData) {}
DB_REGISTER_CLASS(ngUiLanPageDataWaitingForPlayers, ngUiLanPageData) {}

DB_REGISTER_STRUCT(ngUiMenuItem)
{
    DB_ATTRIBUTE(ID);
    DB_ATTRIBUTE(Label);
}

DB_REGISTER_STRUCT(ngUiActionItem)
{
    DB_ATTRIBUTE(ID);
    DB_ATTRIBUTE(InputID);
    DB_ATTRIBUTE(Label);
}

DB_REGISTER_ENUM(ngUiFieldType, "String", "Integer", "Enumeration", "Boolean", "Password", "Date")

DB_REGISTER_STRUCT(ngUiFieldEnumeration)
{
    DB_ATTRIBUTE(EnumID);
    DB_ATTRIBUTE(EnumValue);
}

DB_REGISTER_STRUCT(ngUiFieldItem)
{
    DB_ATTRIBUTE(ID);
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(Label);
    DB_ATTRIBUTE(Value);
    DB_ATTRIBUTE(Enumerations);
}

DB_REGISTER_STRUCT(ngUiTableItem)
{
    DB_ATTRIBUTE(ID);
    DB_ATTRIBUTE(Values);
}

DB_REGISTER_STRUCT(ngUiTableColumn)
{
    DB_ATTRIBUTE(Label);
    DB_ATTRIBUTE(Width);
}

DB_REGISTER_STRUCT(ngUiTable)
{
    DB_ATTRIBUTE(Header);
    DB_ATTRIBUTE(Rows);
}

// The three page kinds register no attributes of their own; these five belong to their shared
// base.
DB_REGISTER_CLASS(ngUiLanPageData, dbNamedObject)
{
    DB_ATTRIBUTE(MenuItems);
    DB_ATTRIBUTE(ActionItems);
    DB_ATTRIBUTE(FieldItems);
    DB_ATTRIBUTE(Table);
    DB_ATTRIBUTE(FocusID);
}

// Each page class has its own version of this function, because the template argument selects
// whose type is looked up.
dbObjectType* ngUiLanPageData::GetStaticObjectType()
{
    return dbClassTypeCache<ngUiLanPageData>::Get();
}


dbObjectType* ngUiLanPageDataCreateMatch::GetStaticObjectType()
{
    return dbClassTypeCache<ngUiLanPageDataCreateMatch>::Get();
}

dbObjectType* ngUiLanPageDataBrowseMatchesResult::GetStaticObjectType()
{
    return dbClassTypeCache<ngUiLanPageDataBrowseMatchesResult>::Get();
}

dbObjectType* ngUiLanPageDataWaitingForPlayers::GetStaticObjectType()
{
    return dbClassTypeCache<ngUiLanPageDataWaitingForPlayers>::Get();
}


// Adds one field for each lobby property that has a matchmaking mapping. Without an active lobby
// the page keeps the fields it has.
void ngUiLanPageDataCreateMatch::AddGamePropertyFields()
{
    ngLobby* lobby = ngUi_ActiveLobby();
    if (lobby == nullptr)
        return;
    const ngPropertySet& values = lobby->GetGameDetails().m_values;
    FieldItems.reserve(FieldItems.size() + values.GetValueCount() + 4);
    for (uint32_t i = 0; i < values.GetValueCount(); ++i)
    {
        const ngPropertyValue* value = values.GetValue(i);
        const ngPropertyDefinition* definition = value != nullptr ? value->GetDefinition() : nullptr;
        const ngPropertyMatchMaking* mapping = definition != nullptr ? definition->GetMatchMaking() : nullptr;
        // A field ID already on the page is skipped, whether it came from the record or from an
        // earlier property, so a repeated call adds no duplicates.
        if (mapping == nullptr || FindField(uint32_t(mapping->m_uiFieldId)) != nullptr)
            continue;
        ngUiFieldItem field;
        field.ID = uint32_t(mapping->m_uiFieldId);
        field.Label = crString(definition->GetName().c_str());
        // The default, or the game's current value when the property has none.
        const ngPropertyValue& start = definition->GetDefault() != nullptr ? *definition->GetDefault() : *value;
        const ngPropertyConstraint* constraint = definition->GetConstraint();
        switch (value->GetType())
        {
        case ngPropertyKind_Integer:
            if (constraint != nullptr && constraint->IsEnumeration())
            {
                // The cast relies on the IsEnumeration test above. Choice IDs come from the
                // mapping and their texts from the constraint, paired by index.
                const auto& labels = static_cast<const ngPropertyConstraint_Enumeration*>(constraint)->GetLabels();
                field.Type = ngUiFieldType_Enumeration;
                for (size_t k = 0; k < mapping->m_options.size(); ++k)
                {
                    ngUiFieldEnumeration choice;
                    choice.EnumID = mapping->m_options[k].m_attributeValue;
                    // A mapping with more choices than names gives the extra ones no text.
                    if (k < labels.size())
                        choice.EnumValue = crString(labels[k].c_str());
                    field.Enumerations.push_back(choice);
                }
                // The start value is a position in the choice list, not an EnumID: with IDs 10, 20
                // and 30, a start of 1 selects the choice with ID 20. A position outside the list
                // selects nothing.
                const int32_t position = start.GetAsInt();
                if (position >= 0 && size_t(position) < field.Enumerations.size())
                    field.Value = field.Enumerations[size_t(position)].EnumValue;
            }
            else
            {
                field.Type = ngUiFieldType_Integer;
                field.Value = crString::Printf("%d", int(start.GetAsInt()));
            }
            break;
        case ngPropertyKind_String:
            // Type is not assigned here, so the field keeps the one a new ngUiFieldItem starts
            // with.
            field.Value = crString(start.GetAsString().c_str());
            break;
        // Other kinds still get a field, with ID and label but no value.
        default:
            break;
        }
        FieldItems.push_back(field);
    }
}

// Appends one column per lobby property and then five fixed ones, without clearing the header, so
// a second call would repeat them all.
void ngUiLanPageDataBrowseMatchesResult::AddColumns()
{
    if (ngLobby* lobby = ngUi_ActiveLobby())
    {
        const ngPropertySet& values = lobby->GetGameDetails().m_values;
        for (uint32_t i = 0; i < values.GetValueCount(); ++i)
        {
            const ngPropertyValue* value = values.GetValue(i);
            const ngPropertyDefinition* definition = value != nullptr ? value->GetDefinition() : nullptr;
            // A property without a definition still gets a column, with an empty label, so the
            // columns after it stay in line with the row values.
            Table.Header.push_back({crString(definition != nullptr ? definition->GetName().c_str() : ""), 10});
        }
    }
    for (const char* label : {"Description", "Players", "Ranked", "Ping Time", "Avg Rating"})
        Table.Header.push_back({crString(label), 10});
    FocusID = 0;
}

// Rebuilds the rows from the games the lobby has found, reusing existing rows and their IDs, then
// brings the focus back into range.
void ngUiLanPageDataBrowseMatchesResult::RefreshPageData()
{
    const ngLobby* lobby = ngUi_ActiveLobby();
    const int32_t found = lobby != nullptr ? lobby->GetFoundGameCount() : 0;
    // No lobby or a negative count gives 0 rows, so the loop below never touches a null lobby.
    const uint32_t wanted = found <= 0 ? 0u : std::min(uint32_t(found), kMaxRows);
    while (Table.Rows.size() < wanted)
    {
        ngUiTableItem row;
        // Row IDs start at 1, which leaves 0 in FocusID to mean that no row is focused.
        row.ID = uint32_t(Table.Rows.size() + 1);
        Table.Rows.push_back(row);
    }
    for (uint32_t i = 0; i < wanted; ++i)
    {
        ngUiTableItem& row = Table.Rows[i];
        row.Values.clear();
        const ngLobby_GameDetails* game = lobby->GetFoundGame(int32_t(i));
        // The row stays in the table without values, so the rows after it still match their game
        // index.
        if (game == nullptr)
            continue;
        for (uint32_t k = 0; k < game->m_values.GetValueCount(); ++k)
        {
            const ngPropertyValue* value = game->m_values.GetValue(k);
            row.Values.push_back(value != nullptr ? crString(ngUi_PropertyDisplayText(*value).c_str()) : crString());
        }
        row.Values.push_back(crString::Printf("%s", game->GetName()));
        // Public and private slots are counted together: 3 and 1 filled out of 6 and 2 shows
        // "4/8".
        row.Values.push_back(crString::Printf("%u/%u", unsigned(game->m_publicSlotsFilled + game->m_privateSlotsFilled),
                                              unsigned(game->m_publicSlots + game->m_privateSlots)));
        // Constant texts fill the Ranked, Ping Time and Avg Rating columns, keeping the five fixed
        // columns complete.
        row.Values.push_back(crString("false"));
        row.Values.push_back(crString("0"));
        row.Values.push_back(crString("0"));
    }
    // The table already has at least this many rows, so this only cuts off those left from a
    // longer list.
    Table.Rows.resize(wanted);
    if (wanted == 0)
    {
        FocusID = 0;
        return;
    }
    // The return above guarantees at least one row, as std::clamp needs its lower bound not to
    // exceed the upper. With 3 rows, a focus of 5 becomes 3 and 0 becomes 1.
    const uint32_t clamped = std::clamp(FocusID, 1u, wanted);
    if (clamped == FocusID)
        return;
    // With a manager the change is requested through it; FocusID is written directly only when
    // there is none.
    if (ngUiManager* manager = ngUiManager::GetInstance())
        manager->FocusOnElement(int32_t(clamped));
    else
        FocusID = clamped;
}

// Lists the active players afresh on each call. Rows are cleared before the manager is looked up,
// so without one the table ends up empty.
void ngUiLanPageDataWaitingForPlayers::RefreshPageData()
{
    const size_t columns = Table.Header.size();
    Table.Rows.clear();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (players == nullptr)
        return;
    // Counted apart from the player index so that IDs have no gaps: active players at indexes 0
    // and 3 get rows 1 and 2.
    uint32_t row = 1;
    for (int32_t index = 0; index < ngPlayerManager::MaxPlayers; ++index)
    {
        const ngPlayer* player = players->GetPlayer(uint32_t(index));
        if (player == nullptr || !player->m_active)
            continue;
        ngUiTableItem item;
        item.ID = row;
        // Each row is as wide as the header, with the name in the first column and the others
        // blank; a header without columns gives rows without values.
        item.Values.resize(columns);
        const char* name = player->m_name.c_str();
        if (columns > 0)
            item.Values[0] = crString(name);
        Table.Rows.push_back(item);
        crLog_Info("ngUiLanPageDataWaitingForPlayers::RefreshPageData() Filled Row %d with Player Name = %s\n", int(row),
                   name);
        ++row;
    }
}

// Returns a newly allocated page that the caller takes over. An ID without a page kind of its own
// gets the base class, and a null record gives a blank page.
ngUiLanPageData* ngUiLanPageData_Create(int32_t pageId, const ngUiLanPageData* record)
{
    const ngUiLanPageData empty;
    const ngUiLanPageData& from = record != nullptr ? *record : empty;
    switch (pageId)
    {
    case ngUiPageID_CreateMatch:
        return new ngUiLanPageDataCreateMatch(from);
    case ngUiPageID_BrowseMatchesResult:
        return new ngUiLanPageDataBrowseMatchesResult(from);
    case ngUiPageID_WaitingForPlayers:
        return new ngUiLanPageDataWaitingForPlayers(from);
    default:
        return new ngUiLanPageData(from);
    }
}
