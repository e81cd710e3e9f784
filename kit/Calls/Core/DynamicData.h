#pragma once
// A record of a type the program has no class for: it carries the type name it was read under
// and keeps its marshalled fields as bytes, which it writes back unchanged.

#include "kit/Calls/Core/Data.h"
#include "kit/Core/Data/Buffer.h"

namespace Ostrel
{
class DynamicData : public Data
{
public:
    static const char* const TypeName;

    DynamicData();
    ~DynamicData() override;
    DynamicData(const DynamicData&) = delete;
    DynamicData& operator=(const DynamicData&) = delete;

    Data* CreateInstance() const override { return new DynamicData(); }
    String GetDataType() const override { return m_typeName; }
    void SetDataType(const String& typeName) { m_typeName = typeName; }
    void WriteTo(Message& message) const override;
    // Keeps every byte after the message's position (the record's fields), nothing more.
    void ExtractFrom(Message& message) override;
    const Buffer& GetFields() const { return *m_fields; }

private:
    String m_typeName;
    Buffer* m_fields;
};
}  // namespace Ostrel
