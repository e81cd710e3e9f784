#pragma once
// The network UI's data types, registered with the object database by type name, base and
// fields: the items of a page (menu items, actions, fields with their enumerations, a table of
// columns and rows) and the LAN page data that holds them, with one type per LAN page.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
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

enum ngUiFieldType : int32_t
{
    ngUiFieldType_String = 0,
    ngUiFieldType_Integer = 1,
    ngUiFieldType_Enumeration = 2,
    ngUiFieldType_Boolean = 3,
    ngUiFieldType_Password = 4,
    ngUiFieldType_Date = 5,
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
};

struct ngUiTableItem
{
    uint32_t ID = 0;
    dbVector<crString> Values;
};

struct ngUiTableColumn
{
    crString Label;
    uint32_t Width = 0;
};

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
    ~ngUiLanPageData() override {}

    dbVector<ngUiMenuItem> MenuItems;
    dbVector<ngUiActionItem> ActionItems;
    dbVector<ngUiFieldItem> FieldItems;
    ngUiTable Table;
    uint32_t FocusID = 0;
};

class ngUiLanPageDataCreateMatch : public ngUiLanPageData
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
};

class ngUiLanPageDataBrowseMatchesResult : public ngUiLanPageData
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
};

class ngUiLanPageDataWaitingForPlayers : public ngUiLanPageData
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
};
