#pragma once
// The fixture of tests that work on the object database: the file system in a scratch folder,
// the resolved types and an empty object tree for every test.

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class tdbFixture : public ::testing::Test
{
protected:
    tdbFixture() = default;
    // A file system allowing only so many open files.
    explicit tdbFixture(int32_t maxOpenFiles) : files(fiChunkSource_None, maxOpenFiles) {}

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

    // A new object of the class made by the database, attached to the folder when one is given.
    template <class T>
    T* Make(dbFolder* folder, const char* name)
    {
        T* object = static_cast<T*>(types->CreateObject(T::GetStaticObjectType()->GetTypeName(), name));
        if (object != nullptr && folder != nullptr)
            folder->AddObject(object, false);
        return object;
    }

    // The file of that name in the scratch folder.
    std::string Path(const char* name) const { return dir.Path() + "/" + name; }

    twScopedTempDir dir;
    fiTestSystem files;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    dbFolder* root = nullptr;
};
