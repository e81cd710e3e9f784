#pragma once
// The fixture of tests that work on the object database: the file system in a scratch folder,
// the resolved types and an empty object tree for every test.

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

    // Writes /global as XML and runs the database tool over it both ways: "global.db.w32" and
    // "back.xml" are left in the scratch folder.
    void RoundTripGlobalThroughTool()
    {
        std::filesystem::create_directories(Path("xml"));
        ASSERT_TRUE(dbXmlObjectWriter_WriteFolderDirectory(root->FindFolder("global"), Path("xml").c_str(), true));
        const std::string twdb = twBinaryDir() + "/tools/twdb ";
        ASSERT_EQ(std::system((twdb + "xml2db /global " + Path("xml") + " " + Path("global.db.w32")).c_str()), 0);
        ASSERT_EQ(std::system((twdb + "db2xml /global " + Path("global.db.w32") + " " + Path("back.xml")).c_str()), 0);
    }

    twScopedTempDir dir;
    fiTestSystem files;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    dbFolder* root = nullptr;
};
