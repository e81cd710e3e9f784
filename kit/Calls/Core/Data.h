#pragma once
// Base of the data records that travel polymorphically (the data adapter writes the type name in
// front of the fields). A record makes empty copies of its own class, names its type and writes
// and reads its fields in a message; the base has no fields.

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class Message;

class Data : public RootObject
{
public:
    static const char* const TypeName;

    Data() = default;
    virtual ~Data() = default;
    // A new, empty record of the same class (the caller owns it).
    virtual Data* CreateInstance() const { return new Data(); }
    virtual String GetDataType() const { return TypeName; }
    // The record's own type is the name.
    virtual bool IsA(const String& typeName) const { return GetDataType() == typeName; }
    // The record's type or one it derives from is the name.
    virtual bool IsAKindOf(const String& typeName) const { return typeName == TypeName || IsA(typeName); }
    virtual void WriteTo(Message&) const {}
    virtual void ExtractFrom(Message&) {}

protected:
    Data(const Data&) = default;
    Data& operator=(const Data&) = default;
};

class PublicData : public Data
{
public:
    static const char* const TypeName;
    Data* CreateInstance() const override { return new PublicData(); }
    String GetDataType() const override { return TypeName; }
    bool IsAKindOf(const String& typeName) const override { return typeName == TypeName || Data::IsAKindOf(typeName); }
};

class PrivateData : public Data
{
public:
    static const char* const TypeName;
    Data* CreateInstance() const override { return new PrivateData(); }
    String GetDataType() const override { return TypeName; }
    bool IsAKindOf(const String& typeName) const override { return typeName == TypeName || Data::IsAKindOf(typeName); }
};
}  // namespace Ostrel
