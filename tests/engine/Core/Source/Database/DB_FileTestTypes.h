#pragma once
// The fixture shared by the folder, binder, object-manager and file tests.

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DB_AllKindsTypes.h"
#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Starts the file system, resolves the types and gives every test an empty object tree.
class tdbFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        root = objects->GetRootFolder();
    }
    void TearDown() override { objects->Clear(); }

    template <class T>
    T* Make(dbFolder* folder, const char* name)
    {
        T* object = static_cast<T*>(types->CreateObject(T::GetStaticObjectType()->GetTypeName(), name));
        if (folder != nullptr)
            folder->AddObject(object, false);
        return object;
    }

    twScopedTempDir dir;
    fiTestSystem files;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    dbFolder* root = nullptr;
};
