// The network UI's statics: the fourteen script functions made before the entry runs (with their
// handlers and no names, bound by the manager in its order, each refusing a wrong parameter count
// with its text) and the twelve data types in the object database and its type files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Database/DB_AttributeType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlTypeFile.h"
#include "FE_ScriptMachine.h"
#include "FileIO/FI_TestSupport.h"
#include "NetworkUI/NGUI_ScriptMethods.h"
#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"
#include "TW_TestSupport.h"

namespace
{
TEST(ngUiStaticsTest, ScriptFunctionsExistBeforeTheyAreBound)
{
    ScriptMachine script;
    uint32_t count = 0;
    const ngUiScriptMethod* methods = ngUiScriptMethods_Get(count);
    ASSERT_EQ(count, 14u);
    const char* const names[] = {
        "NetworkFocusOnElement", "NetworkExecuteAction", "NetworkGetCurrentFocus", "NetworkSetFieldValue",
        "NetworkSetPlayerProperty", "NetworkGetPlayerProperty", "NetworkSetGameProperty", "NetworkGetGameProperty",
        "NetworkGetGamePropertyStringFromIntWithTextId", "NetworkGetSelectedPlayer", "NetworkSetSelectedPlayer",
        "NetworkGetPlayerIndexFromLocalIndex", "NetworkGetLocalPlayerName", "toNumber",
    };
    const uint32_t parameters[] = {1, 1, 0, 2, 3, 2, 2, 1, 2, 0, 1, 1, 0, 1};
    for (uint32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(methods[i].name, names[i]);
        EXPECT_EQ(methods[i].parameters, parameters[i]);
        const pdrNativeMethod& method = *methods[i].method;
        EXPECT_EQ(method.GetKind(), uint32_t(pdrNativeMethod_Native));
        EXPECT_EQ(method.GetBoundObject(), nullptr);
        EXPECT_EQ(method.GetMemberCallback(), nullptr);
        EXPECT_NE(method.GetFreeCallback(), nullptr);
        // Made in this order: each value after the one before it.
        if (i > 0)
        {
            EXPECT_NE(methods[i].method, methods[i - 1].method);
        }
        // Not a UI global until the manager binds it.
        EXPECT_EQ(ScriptMachine::Published(names[i]), nullptr);
    }

    uint32_t bound = 0;
    const uint32_t* order = ngUiScriptMethods_GetBindingOrder(bound);
    EXPECT_EQ(std::vector<uint32_t>(order, order + bound),
              std::vector<uint32_t>({0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 8, 13}));
}

TEST(ngUiStaticsTest, HandlersRefuseAWrongParameterCountWithTheirText)
{
    ScriptMachine script;
    ngUiScriptMethods_Publish();
    uint32_t count = 0;
    const ngUiScriptMethod* methods = ngUiScriptMethods_Get(count);
    const char* const fixed[] = {"Expected 0 parameters, received %d\n", "Expected 1 parameter, received %d\n",
                                 "Expected 2 parameters, received %d\n", "Expected 3 parameters, received %d\n"};
    // The property functions and the local player's name word the count in a fixed text.
    const bool fixedText[] = {false, false, false, false, true, true, true, true, true, false, false, false, true, false};
    for (uint32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(methods[i].name);
        ASSERT_EQ(ScriptMachine::Published(methods[i].name), methods[i].method);
        // The right count passes without a count report.
        std::vector<pdrOperand> right(methods[i].parameters, pdrOperand(int32_t(1)));
        script.reports.clear();
        script.CallWith(methods[i].name, right);
        EXPECT_TRUE(script.reports.empty());
        // One more is reported with the text of the expected count, and nothing else is done.
        std::vector<pdrOperand> wrong(methods[i].parameters + 1, pdrOperand(int32_t(1)));
        const auto [done, result] = script.CallWith(methods[i].name, wrong);
        EXPECT_TRUE(done);
        EXPECT_TRUE(result.IsNull());
        ASSERT_EQ(script.reports.size(), 1u);
        char expected[64];
        if (fixedText[i])
            std::snprintf(expected, sizeof(expected), fixed[methods[i].parameters], int(methods[i].parameters + 1));
        else
            std::snprintf(expected, sizeof(expected), "Expected %d parameter(s), received %d\n",
                          int(methods[i].parameters), int(methods[i].parameters + 1));
        EXPECT_NE(script.reports[0].find(expected), std::string::npos) << script.reports[0];
    }
    ngUiScriptMethods_Withdraw();
    EXPECT_EQ(ScriptMachine::Published("toNumber"), nullptr);
}

std::vector<std::string> AttributeNames(const dbObjectType* type)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        names.push_back(type->GetAttribute(i)->GetName());
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ngUiStaticsTest, DataTypesAreRegisteredInOrderWithFieldsAndBases)
{
    dbTypeManager* types = dbTypeManager::Instance();
    types->ResolveAll();
    struct Expected
    {
        const char* name;
        const char* base;
        std::vector<std::string> fields;
    };
    const Expected expected[] = {
        {"ngUiLanPageDataCreateMatch", "ngUiLanPageData", {}},
        {"ngUiLanPageDataBrowseMatchesResult", "ngUiLanPageData", {}},
        {"ngUiLanPageDataWaitingForPlayers", "ngUiLanPageData", {}},
        {"ngUiMenuItem", nullptr, {"ID", "Label"}},
        {"ngUiActionItem", nullptr, {"ID", "InputID", "Label"}},
        {"ngUiFieldEnumeration", nullptr, {"EnumID", "EnumValue"}},
        {"ngUiFieldItem", nullptr, {"ID", "Type", "Label", "Value", "Enumerations"}},
        {"ngUiTableItem", nullptr, {"ID", "Values"}},
        {"ngUiTableColumn", nullptr, {"Label", "Width"}},
        {"ngUiTable", nullptr, {"Header", "Rows"}},
        {"ngUiLanPageData", "dbNamedObject", {"MenuItems", "ActionItems", "FieldItems", "Table", "FocusID"}},
    };
    size_t previous = 0;
    for (const Expected& row : expected)
    {
        SCOPED_TRACE(row.name);
        const dbObjectType* type = types->FindObjectType(row.name);
        ASSERT_NE(type, nullptr);
        // The registry keeps a type's fields by name.
        std::vector<std::string> sorted = row.fields;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(AttributeNames(type), sorted);
        if (row.base != nullptr)
        {
            EXPECT_STREQ(type->GetBaseTypeName(), row.base);
        }
        // The registry keeps them in the order they were made.
        size_t position = 0;
        while (position < types->GetObjectTypeCount() && types->GetObjectType(position) != type)
            ++position;
        EXPECT_GT(position, previous);
        previous = position;
    }
    EXPECT_EQ(ngUiLanPageDataWaitingForPlayers::GetStaticObjectType(),
              types->FindObjectType("ngUiLanPageDataWaitingForPlayers"));

    // The type files hold every one of them, the enumeration with its six names.
    twScopedTempDir scratch;
    fiTestSystem files;
    const std::string directory = scratch.Path();
    dbXmlTypeWriter_WriteTypeFolders(types, directory.c_str());
    for (const Expected& row : expected)
    {
        const std::string file = ReadAll(directory + "/Objects/" + row.name + ".db.xml");
        EXPECT_FALSE(file.empty()) << row.name;
        for (const std::string& field : row.fields)
            EXPECT_NE(file.find("\"" + field + "\""), std::string::npos) << row.name << " " << field;
    }
    const std::string enumeration = ReadAll(directory + "/Enums/ngUiFieldType.db.xml");
    for (const char* value : {"String", "Integer", "Enumeration", "Boolean", "Password", "Date"})
        EXPECT_NE(enumeration.find(value), std::string::npos) << value;
}
}  // namespace
