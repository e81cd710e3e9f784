#pragma once
// Session properties: named, typed values of a network game (its game details) and of each
// network player. The application registers the definitions once; every peer builds its value
// sets from the same registrations, so a value travels by its position in the set.

#include "Network/NG_System.h"
#include "Utility/CR_Delegate.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ngChunkReader;
struct ngChunkWriter;
class ngPropertyDefinition;

enum ngPropertyKind : int32_t
{
    ngPropertyKind_Integer = 0,
    ngPropertyKind_Float = 1,
    ngPropertyKind_String = 2,
    ngPropertyKind_Custom = 3
};

// Constraints apply to integer values only.
class ngPropertyConstraint
{
public:
    virtual ~ngPropertyConstraint() = default;
    virtual int32_t GetMin() const = 0;
    virtual int32_t GetMax() const = 0;
    virtual bool Accepts(int32_t value) const = 0;
    virtual bool IsEnumeration() const = 0;
    virtual ngPropertyConstraint* Clone() const = 0;
};

// Both ends inclusive.
class ngPropertyConstraint_MinMax : public ngPropertyConstraint
{
public:
    ngPropertyConstraint_MinMax(int32_t minimum, int32_t maximum) : m_min(minimum), m_max(maximum) {}
    int32_t GetMin() const override { return m_min; }
    int32_t GetMax() const override { return m_max; }
    bool Accepts(int32_t value) const override { return m_min <= value && value <= m_max; }
    bool IsEnumeration() const override { return false; }
    ngPropertyConstraint* Clone() const override { return new ngPropertyConstraint_MinMax(*this); }

protected:
    int32_t m_min;
    int32_t m_max;
};

// One label per allowed value, in order (values 0 to labels - 1).
class ngPropertyConstraint_Enumeration : public ngPropertyConstraint_MinMax
{
public:
    explicit ngPropertyConstraint_Enumeration(std::vector<std::string> labels)
        : ngPropertyConstraint_MinMax(0, int32_t(labels.size()) - 1), m_labels(std::move(labels))
    {
    }
    bool IsEnumeration() const override { return true; }
    ngPropertyConstraint* Clone() const override { return new ngPropertyConstraint_Enumeration(*this); }
    const std::vector<std::string>& GetLabels() const { return m_labels; }

private:
    std::vector<std::string> m_labels;
};

struct ngPropertyMatchMakingOption
{
    int32_t m_textId = 0;
    int32_t m_attributeValue = 0;  // positive; the online UI field ignores others
    int32_t m_propertyValue = 0;
};

// How an integer property maps onto a search field of the online-services UI.
class ngPropertyMatchMaking
{
public:
    static constexpr int32_t MapFieldId = 1020;

    std::string m_name;
    int32_t m_uiFieldId = 0;
    int32_t m_attributeId = 0;
    std::vector<ngPropertyMatchMakingOption> m_options;

    ngPropertyMatchMaking* Clone() const { return new ngPropertyMatchMaking(*this); }
    // Adds (or fills) the UI field of the property; nothing without the online UI flow.
    void RegisterField(const ngPropertyDefinition& definition) const;
};

class ngPropertyValue
{
public:
    // Longest text a string value (or a received name) may hold.
    static constexpr uint32_t MaxTextLength = 255;

    virtual ~ngPropertyValue() = default;
    virtual ngPropertyKind GetType() const = 0;
    virtual void GetTypeName(std::string& name) const = 0;
    virtual ngPropertyValue* Clone() const = 0;
    // Custom kinds answer these; the built-in kinds are converted below.
    virtual void CustomGetAsString(std::string& text) const { text.clear(); }
    virtual void CustomSetFromString(const std::string&) {}
    virtual int32_t CustomGetAsInt() const { return 0; }
    virtual void CustomSetFromInt(int32_t) {}
    virtual float CustomGetAsFloat() const { return 0.0f; }
    virtual void CustomSetFromFloat(float) {}

    void GetAsString(std::string& text) const;
    std::string GetAsString() const;
    int32_t GetAsInt() const;
    float GetAsFloat() const;
    void SetFromString(const std::string& text);
    void SetFromInt(int32_t value);
    void SetFromFloat(float value);

    bool IsChanged() const { return m_changed != 0; }
    void ClearChanged() { m_changed = 0; }
    const ngPropertyDefinition* GetDefinition() const { return m_definition; }
    void SetDefinition(const ngPropertyDefinition* definition) { m_definition = definition; }

    // The wire form: integer and float as a 32-bit pattern, a string as its count and characters,
    // a custom value as nothing. Reading refuses a text past the packet or the length limit.
    void Write(ngChunkWriter& writer) const;
    bool Read(ngChunkReader& reader);

protected:
    uint8_t m_changed = 0;
    const ngPropertyDefinition* m_definition = nullptr;
};

// A text on the wire: its character count (32-bit), then each character (max 255). Reading
// refuses a count above the limit or past the data (the reader is marked refused).
void ngWriteText(ngChunkWriter& writer, const std::string& text);
bool ngReadText(ngChunkReader& reader, std::string& text, uint32_t limit);

template <class T>
class ngPropertyValueInstance : public ngPropertyValue
{
public:
    ngPropertyValueInstance() = default;
    explicit ngPropertyValueInstance(T value) : m_value(std::move(value)) {}

    ngPropertyKind GetType() const override;
    void GetTypeName(std::string& name) const override;
    ngPropertyValue* Clone() const override
    {
        auto* clone = new ngPropertyValueInstance<T>(m_value);
        clone->SetDefinition(m_definition);
        return clone;
    }

    const T& Get() const { return m_value; }
    // Stores the value and flags it changed (no constraint test).
    void Set(T value)
    {
        m_value = std::move(value);
        m_changed = 1;
    }

private:
    T m_value{};
};

using ngPropertyIntValue = ngPropertyValueInstance<int32_t>;
using ngPropertyFloatValue = ngPropertyValueInstance<float>;
using ngPropertyStringValue = ngPropertyValueInstance<std::string>;

class ngPropertyDefinition
{
public:
    // Stores clones of the default, the constraint and the descriptor (the caller keeps its own).
    ngPropertyDefinition(std::string name, ngPropertyKind kind, const ngPropertyValue* defaultValue = nullptr,
                         const ngPropertyConstraint* constraint = nullptr,
                         const ngPropertyMatchMaking* matchMaking = nullptr, int32_t flags = 0);
    ngPropertyDefinition(const ngPropertyDefinition& other);
    ngPropertyDefinition& operator=(const ngPropertyDefinition& other);
    ngPropertyDefinition(ngPropertyDefinition&&) = delete;
    ~ngPropertyDefinition();

    // A new value of the definition's kind holding the default; null for a kind without a maker.
    ngPropertyValue* CreateValue() const;

    ngPropertyKind GetKind() const { return m_kind; }
    int32_t GetFlags() const { return m_flags; }
    const std::string& GetName() const { return m_name; }
    const ngPropertyValue* GetDefault() const { return m_default.get(); }
    const ngPropertyConstraint* GetConstraint() const { return m_constraint.get(); }
    const ngPropertyMatchMaking* GetMatchMaking() const { return m_matchMaking.get(); }

private:
    void CopyParts(const ngPropertyDefinition& other);

    ngPropertyKind m_kind;
    int32_t m_flags;
    std::unique_ptr<ngPropertyMatchMaking> m_matchMaking;
    std::unique_ptr<ngPropertyConstraint> m_constraint;
    std::string m_name;
    std::unique_ptr<ngPropertyValue> m_default;
};

// Values by position; a copy holds clones.
class ngPropertySet
{
public:
    ngPropertySet() = default;
    ngPropertySet(const ngPropertySet& other) { CopyFrom(other); }
    ngPropertySet& operator=(const ngPropertySet& other);
    ngPropertySet(ngPropertySet&&) = default;
    ngPropertySet& operator=(ngPropertySet&&) = default;

    ngPropertyValue* GetValue(uint32_t index) const { return index < m_values.size() ? m_values[index].get() : nullptr; }
    uint32_t GetValueCount() const { return uint32_t(m_values.size()); }
    ngPropertyValue* FindValue(const std::string& name) const;
    // Takes ownership (a null value takes its position all the same).
    void AddValue(ngPropertyValue* value) { m_values.emplace_back(value); }
    void Reserve(uint32_t count) { m_values.reserve(count); }
    void ResetToDefaults();
    // Clones of the other set's values replace (or extend) this set's; a longer set keeps its surplus.
    void CopyFrom(const ngPropertySet& other);
    bool AnyChanged() const;
    void ClearChanged();
    void Clear() { m_values.clear(); }

    // The value count, then each value. Reading refuses a count unlike this set's, and anything
    // the values refuse; the values read before a refusal keep what they read.
    void Write(ngChunkWriter& writer) const;
    bool Read(ngChunkReader& reader);

private:
    std::vector<std::unique_ptr<ngPropertyValue>> m_values;
};

// The description of one game: its property values, where its host is and its slots.
class ngLobby_GameDetails
{
public:
    static constexpr uint32_t NameSize = 32;

    // Values of every game-details definition registered so far.
    ngLobby_GameDetails();
    void Reset();
    void CopyFrom(const ngLobby_GameDetails& other);
    // Stores at most 31 characters.
    void SetName(const char* name);
    const char* GetName() const { return m_name; }

    ngPropertySet m_values;
    uint32_t m_hostAddress = 0;
    uint16_t m_hostPort = 0;
    uint32_t m_reserved = 0;
    char m_name[NameSize] = {};
    uint8_t m_publicSlots = 0;
    uint8_t m_publicSlotsFilled = 0;
    uint8_t m_privateSlots = 0;
    uint8_t m_privateSlotsFilled = 0;
    uint8_t m_inUse = 0;
};

class ngPropertyManager : public ngNamedService, public crSingleton<ngPropertyManager>
{
public:
    // Makes custom-kind values (empty unless the application installs one).
    using Factory = ngPropertyValue* (*)(void* object, const ngPropertyDefinition& definition);

    ngPropertyManager();
    ~ngPropertyManager() override;

    int32_t AddGameDetailsProperty(const ngPropertyDefinition& definition);
    int32_t AddPlayerProperty(const ngPropertyDefinition& definition);
    const ngPropertyDefinition* GetGameDetailsProperty(int32_t index) const;
    const ngPropertyDefinition* GetPlayerProperty(int32_t index) const;
    const ngPropertyDefinition* FindGameDetailsProperty(const std::string& name) const;
    const ngPropertyDefinition* FindPlayerProperty(const std::string& name) const;
    int32_t GetGameDetailsPropertyCount() const;
    int32_t GetPlayerPropertyCount() const;
    void CreateGameDetailsValues(ngPropertySet& set) const;
    void CreatePlayerValues(ngPropertySet& set) const;
    ngPropertyValue* CreateCustomValue(const ngPropertyDefinition& definition) const;
    void SetFactory(void* object, Factory factory);
    // The online UI fields of every property with a matchmaking descriptor.
    void RegisterMatchMakingFields() const;

private:
    using List = std::vector<std::unique_ptr<ngPropertyDefinition>>;
    List& ListFor(int32_t& index);
    const List* FindList(int32_t index) const;
    static const ngPropertyDefinition* Find(const List* list, const std::string& name);
    static void CreateValues(const List* list, ngPropertySet& set);

    void* m_factoryObject = nullptr;
    Factory m_factory = nullptr;
    std::vector<List> m_lists;
};
