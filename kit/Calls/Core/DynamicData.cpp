#include "kit/Calls/Core/DynamicData.h"

#include "kit/Core/Data/Message.h"

namespace Ostrel
{
const char* const DynamicData::TypeName = "DynamicData";

DynamicData::DynamicData() : m_typeName(TypeName), m_fields(new Buffer()) {}

DynamicData::~DynamicData()
{
    m_fields->Release();
}

void DynamicData::WriteTo(Message& message) const
{
    message.WriteBytes(m_fields->GetContent(), 1, m_fields->GetLength());
}

void DynamicData::ExtractFrom(Message& message)
{
    m_fields->Clear();
    message.ReadRemaining(*m_fields);
}
}  // namespace Ostrel
