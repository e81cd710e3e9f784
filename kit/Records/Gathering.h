#pragma once
// The gathering records of matchmaking: one multiplayer match players find, join and leave. A
// gathering travels by its type name through the gathering adapter; the kinds derived from it write
// its fields (32 bytes, then the description) before their own. GameSession adds nothing but its
// name; DynamicGathering stands for a kind the program has no class for and keeps the rest of the
// body as bytes it writes back unchanged.

#include "kit/Core/Data/Buffer.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Records/DataRecord.h"

namespace Ostrel
{
class _DDL_Gathering : public DataRecord<_DDL_Gathering>
{
public:
    static const char* const TypeName;

    auto Fields() const { return std::tie(m_id, m_ownerValue, m_hostValue, m_minValue, m_maxValue, m_participationPolicy, m_policyArgument, m_flags, m_stateValue, m_description); }
    auto Fields() { return std::tie(m_id, m_ownerValue, m_hostValue, m_minValue, m_maxValue, m_participationPolicy, m_policyArgument, m_flags, m_stateValue, m_description); }

    uint32_t m_id = 0;
    // The service's values: carried, copied and compared only.
    uint32_t m_ownerValue = 0;
    uint32_t m_hostValue = 0;
    uint16_t m_minValue = 0;
    uint16_t m_maxValue = 0;
    uint32_t m_participationPolicy = 1;
    uint32_t m_policyArgument = 0;
    uint32_t m_flags = 0;
    uint32_t m_stateValue = 0;
    String m_description;
};

class Gathering : public DataRecord<Gathering, _DDL_Gathering>
{
public:
    static const char* const TypeName;
    // The policy the game's own gatherings use, and the flag it sets on them.
    static constexpr uint32_t GamePolicy = 99;
    static constexpr uint32_t GameFlag = 0x10;
    static constexpr uint32_t HashedPolicy = 4;

    String GetTypeName() const { return GetDataType(); }
    uint32_t GetID() const { return m_id; }
    void SetID(uint32_t id) { m_id = id; }
    // Every field back to its value after construction but the description.
    void Reset();
    void SetDescription(const String& description) { m_description = description; }
    const String& GetDescription() const { return m_description; }
    void SetParticipationPolicy(uint32_t policy, uint32_t argument)
    {
        m_participationPolicy = policy;
        m_policyArgument = argument;
    }
    // Policy 4 with the first four bytes of the text's MD5 digest, most significant first.
    void SetHashedParticipationPolicy(const String& text);
    // The base fields (the kinds' own are not compared).
    bool operator==(const Gathering& other) const { return Fields() == other.Fields(); }
    // A hook for the kinds; the base does nothing.
    virtual void OnUpdate(uint32_t) {}
};

class GameSession : public DataRecord<GameSession, Gathering>
{
public:
    static const char* const TypeName;
};

class DynamicGathering : public DataRecord<DynamicGathering, Gathering>
{
public:
    static const char* const TypeName;
    static constexpr uint32_t InitialCapacity = 1024;

    DynamicGathering();
    ~DynamicGathering() override;
    DynamicGathering(const DynamicGathering& other);
    DynamicGathering& operator=(const DynamicGathering& other);

    // The name it carries; its kind tests still answer for "DynamicGathering".
    String GetDataType() const override { return m_typeName; }
    bool IsA(const String& typeName) const override { return typeName == TypeName; }
    void SetTypeName(const String& typeName) { m_typeName = typeName; }
    void WriteTo(Message& message) const override;
    // The gathering's fields, then every byte left in the message (the holder bounds it).
    void ExtractFrom(Message& message) override;
    const Buffer& GetData() const { return *m_data; }
    Buffer& GetData() { return *m_data; }

private:
    Buffer* m_data;
    String m_typeName;
};

// Owns at most one gathering of any kind; moving takes it over.
typedef AnyObjectHolder<Gathering, String> GatheringHolder;
}  // namespace Ostrel
