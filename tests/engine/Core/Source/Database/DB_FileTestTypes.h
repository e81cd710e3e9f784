#pragma once
// Types and fixtures shared by the folder, binder, object-manager and file tests.

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <string>

struct tdbPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

enum tdbColour
{
    tdbColour_Red,
    tdbColour_Green,
    tdbColour_Blue
};

// One attribute of every kind.
class tdbAllKinds : public dbNamedObject
{
    DB_DECLARE_CLASS(tdbAllKinds);

    bool Flag = false;
    tdbColour Colour = tdbColour_Red;
    char Letter = 0;
    unsigned char Byte = 0;
    short Short = 0;
    unsigned short Word = 0;
    int Count = 0;
    unsigned int Mask = 0;
    float Speed = 0.0f;
    double Precise = 0.0;
    tdbPoint Position;
    tdbAllKinds* Link = nullptr;
    dbVector<int> Numbers;
    dbVector<tdbPoint> Route;
    dbVector<tdbAllKinds*> Links;
    dbVector<crString> Words;
    crString Label;
    std::string Text;
};

class tdbDerived : public tdbAllKinds
{
    DB_DECLARE_CLASS(tdbDerived);
    int Extra = 0;
};

class tdbOther : public dbNamedObject
{
    DB_DECLARE_CLASS(tdbOther);
    int Value = 0;
    int Calls = 0;
    int LastArgument = 0;
    void Poke(int amount)
    {
        ++Calls;
        LastArgument = amount;
    }
};

// An object that the writers leave out.
class tdbInvalid : public dbNamedObject
{
    DB_DECLARE_CLASS(tdbInvalid);
    int Value = 0;
    bool IsValid() const override { return false; }
};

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
