/*
 * Describes the data of the LAN pages to the object database: entries for menus, actions, fields
 * and tables, gathered in one page record from which three page types derive. Each page type then
 * hands out its database type through GetStaticObjectType, which reads the class type cache.
 */
#include "FrontEnd/NG_UiTypes.h"

#include "Database/DB_Registration.h"

// In this order: the three page types name their base before it is registered.
DB_REGISTER_CLASS(ngUiLanPageDataCreateMatch, ngUiLanPageData) {}
// The empty body means this type lists no attributes beyond those of its base.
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

// The attributes shared by the three derived page types are listed once, here.
DB_REGISTER_CLASS(ngUiLanPageData, dbNamedObject)
{
    DB_ATTRIBUTE(MenuItems);
    DB_ATTRIBUTE(ActionItems);
    DB_ATTRIBUTE(FieldItems);
    DB_ATTRIBUTE(Table);
    DB_ATTRIBUTE(FocusID);
}

// NG_UiManager.cpp holds this function's address, which keeps this file, and so its registrations,
// in programs that reach the types only through the database.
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
