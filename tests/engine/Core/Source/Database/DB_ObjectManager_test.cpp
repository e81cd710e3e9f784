/*
 * Checks that the object manager finds folders and objects by path from its root and calls methods
 * written as "path.Method(arguments)". The tests on tdbFixture share its manager and root folder
 * and build the tree they search, while the last one destroys and recreates the manager itself.
 */
#include "Database/DB_ObjectManager.h"
#include "DB_FileTestTypes.h"

class dbObjectManagerTest : public tdbFixture
{
};

TEST_F(dbObjectManagerTest, FindsFoldersAndObjectsFromTheRoot)
{
    for (const char* path : {"", "/", ".", "\\"})
        EXPECT_EQ(objects->FindObject(path), root) << path;
    EXPECT_EQ(objects->FindObjectByPath("global/stringtables"), nullptr);
    dbFolder* global = root->CreateFolderPath("global");
    // An existing folder is not enough; the object has to be in it.
    EXPECT_EQ(objects->FindObjectByPath("global/stringtables"), nullptr);
    dbNamedObject* tables = Make<tdbOther>(global, "stringtables");
    EXPECT_EQ(objects->FindObjectByPath("global/stringtables"), tables);
    EXPECT_EQ(objects->FindObject("/global"), global);

    // Clearing empties the tree but keeps the root object, so pointers to the root stay valid.
    objects->Clear();
    EXPECT_EQ(root->GetSubFolderCount(), 0u);
    EXPECT_EQ(objects->GetRootFolder(), root);
    dbFolder* created = objects->CreateFolder("loose");
    // The new folder is attached to nothing, so the caller deletes it.
    EXPECT_EQ(created->GetFolder(), nullptr);
    delete created;
}

TEST_F(dbObjectManagerTest, CallsMethodsFromText)
{
    tdbOther* target = Make<tdbOther>(root->CreateFolderPath("things"), "target");
    objects->CallMethod("things/target.Poke(5)");
    EXPECT_EQ(target->Calls, 1);
    EXPECT_EQ(target->LastArgument, 5);
    objects->CallMethod("things/target.Poke");   // no parentheses: the argument's default
    EXPECT_EQ(target->Calls, 2);
    EXPECT_EQ(target->LastArgument, 0);
    // An unknown object, an unknown method and a path without a method call nothing.
    objects->CallMethod("things/missing.Poke(1)");
    objects->CallMethod("things/target.Missing(1)");
    objects->CallMethod("things/target");
    EXPECT_EQ(target->Calls, 2);
}

TEST(dbObjectManager, DestroyThenInstanceGivesAnEmptyTree)
{
    dbObjectManager* manager = dbObjectManager::Instance();
    manager->GetRootFolder()->CreateFolderPath("x");
    dbObjectManager::Destroy();
    EXPECT_EQ(dbObjectManager::GetInstance(), nullptr);
    manager = dbObjectManager::Instance();
    EXPECT_EQ(manager->GetRootFolder()->GetSubFolderCount(), 0u);
    // The type manager is given the new object manager because the earlier one is gone.
    dbTypeManager::Instance()->SetObjectManager(manager);
}
