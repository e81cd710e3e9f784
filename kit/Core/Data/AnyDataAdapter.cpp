#include "kit/Core/Data/AnyDataAdapter.h"

#include "kit/Calls/Core/DynamicData.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
namespace
{
void LogFatal(const char* before, const char* kind, const String& name, const char* after)
{
    if (EventLog::GetLevel() > EventLog::Fatal)
        return;
    StringStream text;
    text << before << kind << name << after;
    EventLog::Log(EventLog::Fatal, "%s", text.CStr());
}
}  // namespace

AnyDataAdapter* AnyDataAdapter::GetInstance()
{
    static AnyDataAdapter adapter;
    return &adapter;
}

bool AnyDataAdapter::RegisterPrototype(Data* prototype)
{
    if (prototype == nullptr)
        return false;
    const String typeName = prototype->GetDataType();
    if (FindPrototype(typeName) != nullptr)
        return false;
    Data* test = prototype->CreateInstance();
    const bool clones = test != nullptr && test->GetDataType() == typeName;
    delete test;
    if (!clones)
    {
        LogFatal("Prototype for ", m_kind, " " + typeName, " wasn't registered.  It produces invalid clones");
        return false;
    }
    m_prototypes.push_back(prototype);
    return true;
}

bool AnyDataAdapter::UnregisterPrototype(const String& typeName)
{
    for (auto it = m_prototypes.begin(); it != m_prototypes.end(); ++it)
        if ((*it)->GetDataType() == typeName)
        {
            delete *it;
            m_prototypes.erase(it);
            return true;
        }
    return false;
}

void AnyDataAdapter::UnregisterAll()
{
    for (Data* prototype : m_prototypes)
        delete prototype;
    m_prototypes.clear();
}

Data* AnyDataAdapter::FindPrototype(const String& typeName) const
{
    for (Data* prototype : m_prototypes)
        if (prototype->GetDataType() == typeName)
            return prototype;
    return nullptr;
}

Data* AnyDataAdapter::CreateInstance(const String& typeName) const
{
    if (const Data* prototype = FindPrototype(typeName))
        return prototype->CreateInstance();
    if (Data* made = CreateDynamic(typeName))
        return made;
    LogFatal("Prototype for ", m_kind, " of type " + typeName, " wasn't found");
    return nullptr;
}

Data* AnyDataAdapter::CreateDynamic(const String& typeName) const
{
    const Data* dynamic = FindPrototype(DynamicData::TypeName);
    if (dynamic == nullptr)
        return nullptr;
    Data* made = dynamic->CreateInstance();
    if (DynamicData* record = dynamic_cast<DynamicData*>(made))
        record->SetDataType(typeName);
    return made;
}

bool AnyDataAdapter::Write(ByteStream& stream, const Data& record)
{
    Message fields;
    record.WriteTo(fields);
    return stream.WriteString(record.GetDataType()) && stream.WriteBuffer(*fields.GetBuffer());
}

bool AnyDataAdapter::Read(ByteStream& stream, Data*& record)
{
    record = nullptr;
    String typeName;
    if (!stream.ReadString(typeName))
        return false;
    record = CreateInstance(typeName);
    // The length is checked against what remains before anything is copied; when it does not
    // hold, nothing more is taken and the record keeps the values it was made with.
    Buffer* bytes = new Buffer(ByteStream::DefaultCapacity);
    const bool complete = stream.ReadBuffer(*bytes);
    bool read = false;
    if (complete && record != nullptr)
    {
        // The body length then reads as what the outer count leaves for it.
        if (!m_compareBodyLength && bytes->GetLength() >= 4)
        {
            const uint32_t body = bytes->GetLength() - 4;
            const uint8_t header[4] = {uint8_t(body), uint8_t(body >> 8), uint8_t(body >> 16), uint8_t(body >> 24)};
            bytes->WriteAt(header, 4, 0);
        }
        Message fields(bytes);
        record->ExtractFrom(fields);
        read = !fields.HasError();
    }
    bytes->Release();
    return read;
}
}  // namespace Ostrel
