#pragma once
// What one page of the local-network flow shows: menu items, actions, fields, a table and the
// focused element. Made from the page's record of the game data, or empty.

#include <cstdint>
#include <string>
#include <vector>

struct ngUiMenuItem
{
    uint32_t ID = 0;
    std::string Label;
};

struct ngUiActionItem
{
    uint32_t ID = 0;
    std::string Label;
    int32_t InputID = 0;
};

struct ngUiFieldEnumeration
{
    int32_t EnumID = 0;
    std::string EnumValue;
};

struct ngUiFieldItem
{
    uint32_t ID = 0;
    int32_t Type = 0;
    std::string Label;
    std::string Value;
    std::vector<ngUiFieldEnumeration> Enumerations;

    // By the field's type: integers as "%i" text, enumerations by EnumID, booleans as
    // "true"/"false"; texts and other types keep their value.
    void SetValueInt(int32_t value);
    int32_t GetValueInt() const;
    void SetValueText(const std::string& text);
};

struct ngUiTableColumn
{
    std::string Label;
    int32_t Width = 0;
};

struct ngUiTableRow
{
    uint32_t ID = 0;
    std::vector<std::string> Values;
};

struct ngUiTable
{
    std::vector<ngUiTableColumn> Header;
    std::vector<ngUiTableRow> Rows;
};

class ngUiLanPageData
{
public:
    virtual ~ngUiLanPageData() = default;
    // Rebuilds what the page shows from the lobby (the kinds of page that have such content).
    virtual void RefreshPageData() {}

    // First match by id; null when none.
    ngUiFieldItem* FindField(uint32_t id);

    std::vector<ngUiMenuItem> MenuItems;
    std::vector<ngUiActionItem> ActionItems;
    std::vector<ngUiFieldItem> FieldItems;
    ngUiTable Table;
    uint32_t FocusID = 0;
};
