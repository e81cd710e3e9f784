#pragma once
// What one page of the local-network flow shows: menu items, actions, fields, a table and the
// focused element. The records are database types: the game data defines a page's starting
// content as a named object of "/global/ui/network/lan" named after the page; the flow works on a
// copy (or an empty page when the data has none).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "String/CR_String.h"

struct ngUiMenuItem
{
    uint32_t ID = 0;
    crString Label;
};

struct ngUiActionItem
{
    uint32_t ID = 0;
    uint32_t InputID = 0;
    crString Label;
};

struct ngUiFieldEnumeration
{
    int32_t EnumID = 0;
    crString EnumValue;
};

struct ngUiFieldItem
{
    uint32_t ID = 0;
    ngUiFieldType Type = ngUiFieldType_String;
    crString Label;
    crString Value;
    dbVector<ngUiFieldEnumeration> Enumerations;

    // By the field's type: integers as "%i" text, enumerations by EnumID, booleans as
    // "true"/"false"; texts and other types keep their value.
    void SetValueInt(int32_t value);
    int32_t GetValueInt() const;
    void SetValueText(const char* text);
};

struct ngUiTableColumn
{
    crString Label;
    uint32_t Width = 0;
};

// One row of a page's table.
struct ngUiTableItem
{
    uint32_t ID = 0;
    dbVector<crString> Values;
};
using ngUiTableRow = ngUiTableItem;

struct ngUiTable
{
    dbVector<ngUiTableColumn> Header;
    dbVector<ngUiTableItem> Rows;
};

class ngUiLanPageData : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ngUiLanPageData() = default;
    // The record's items and focus; the copy has an empty name and belongs to no folder.
    explicit ngUiLanPageData(const ngUiLanPageData& record);
    ngUiLanPageData& operator=(const ngUiLanPageData& record);
    ~ngUiLanPageData() override = default;

    // Rebuilds what the page shows from the lobby (the kinds of page that have such content).
    virtual void RefreshPageData() {}

    // First match by id; null when none.
    ngUiFieldItem* FindField(uint32_t id);

    dbVector<ngUiMenuItem> MenuItems;
    dbVector<ngUiActionItem> ActionItems;
    dbVector<ngUiFieldItem> FieldItems;
    ngUiTable Table;
    uint32_t FocusID = 0;
};

// The pages whose content comes from the network: the create page (4008), the games found
// (4010) and the players waiting (4022). Each is its own database type over the page data.
class ngUiLanPageDataCreateMatch : public ngUiLanPageData
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    // The database's record: only what the game data gives (the page's own fields are added to
    // the flow's copy, so a record read from the data never carries them into the page twice).
    ngUiLanPageDataCreateMatch() = default;
    explicit ngUiLanPageDataCreateMatch(const ngUiLanPageData& record) : ngUiLanPageData(record)
    {
        AddGamePropertyFields();
    }

private:
    // A field per game property with a UI mapping, unless the record already has the mapping's
    // field: enumerations with the mapping's choices, integers and texts with their defaults.
    // Built once; later visits show what the user last entered.
    void AddGamePropertyFields();
};

class ngUiLanPageDataBrowseMatchesResult : public ngUiLanPageData
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    // At most this many found games are shown.
    static constexpr uint32_t kMaxRows = 30;
    // The database's record: only the game data's columns (the page's own are added to the flow's
    // copy, behind the record's; a record read from the data never shows them twice).
    ngUiLanPageDataBrowseMatchesResult() = default;
    explicit ngUiLanPageDataBrowseMatchesResult(const ngUiLanPageData& record) : ngUiLanPageData(record) { AddColumns(); }
    // One row per found game (ids from 1): its property texts, name, players, and three fixed
    // cells; the focus stays on a row, clamped into the rows.
    void RefreshPageData() override;

private:
    // The local game's property names, then the five fixed columns.
    void AddColumns();
};

class ngUiLanPageDataWaitingForPlayers : public ngUiLanPageData
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ngUiLanPageDataWaitingForPlayers() = default;
    explicit ngUiLanPageDataWaitingForPlayers(const ngUiLanPageData& record) : ngUiLanPageData(record) {}
    // One row per active player in index order, the player's name in its first cell.
    void RefreshPageData() override;
};

// The page data of the kind the page id takes, a copy of the record when one is given.
ngUiLanPageData* ngUiLanPageData_Create(int32_t pageId, const ngUiLanPageData* record);
