/*
 * Converts, constrains, serializes and copies typed property values, and keeps the registry of
 * definitions they are made from. The manager holds one list of definitions for game details and
 * one for players; a set is filled by walking a list in order, so a value's position equals its
 * definition's index. Sets travel as a count followed by bare values, which works only if both
 * ends registered the same definitions in the same order. Values keep a plain pointer to their
 * definition for names, constraints and defaults, so definitions must be registered before sets
 * are built and must outlive them.
 */
#include "Network/NG_Properties.h"

#include "Network/NG_DataChunk.h"
#include "kit/ClientUI/UIFlow.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Owner types' list indices in the manager's registry (-1 until first used).
int32_t s_gameDetailsList = -1;
// List indices are given out in order of first registration: if a player property comes first,
// this becomes 0 and the game details list gets 1.
int32_t s_playerList = -1;

std::string FormatInt(int32_t value)
{
    // The longest result, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    return text;
}

std::string FormatFloat(float value)
{
    // The largest finite float has 39 digits before the point; with sign, point, six decimals and
    // terminator that makes 48 bytes.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", double(value));
    return text;
}

// Truncates toward zero; values outside the integer range (and NaN) saturate, 0 for NaN.
int32_t Truncate(float value)
{
    // Tested first because both range comparisons are false for NaN, which would then reach the
    // cast, and casting it is undefined.
    if (std::isnan(value))
        return 0;
    // The bound is 2^31 with >=, since INT32_MAX itself has no exact float representation.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

// A value without a definition, or whose definition has no constraint, accepts every integer.
bool Accepts(const ngPropertyDefinition* definition, int32_t value)
{
    const ngPropertyConstraint* constraint = definition ? definition->GetConstraint() : nullptr;
    return !constraint || constraint->Accepts(value);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

template <>
ngPropertyKind ngPropertyValueInstance<int32_t>::GetType() const
{
    return ngPropertyKind_Integer;
}
template <>
ngPropertyKind ngPropertyValueInstance<float>::GetType() const
{
    return ngPropertyKind_Float;
}
template <>
ngPropertyKind ngPropertyValueInstance<std::string>::GetType() const
{
    return ngPropertyKind_String;
}
template <>
void ngPropertyValueInstance<int32_t>::GetTypeName(std::string& name) const
{
    name = "integer";
}
template <>
void ngPropertyValueInstance<float>::GetTypeName(std::string& name) const
{
    name = "float";
}
template <>
void ngPropertyValueInstance<std::string>::GetTypeName(std::string& name) const
{
    name = "string";
}

// The specializations above must stay ahead of these instantiations, which would otherwise need a
// generic body for GetType and GetTypeName.
template class ngPropertyValueInstance<int32_t>;
template class ngPropertyValueInstance<float>;
template class ngPropertyValueInstance<std::string>;

// The kind reported by GetType selects the static_cast here and in the other conversions, so a
// class may report a built-in kind only if it is the matching ngPropertyValueInstance. Custom
// kinds answer through their virtual hooks.
void ngPropertyValue::GetAsString(std::string& text) const
{
    switch (GetType())
    {
    case ngPropertyKind_Integer: text = FormatInt(static_cast<const ngPropertyIntValue*>(this)->Get()); break;
    case ngPropertyKind_Float: text = FormatFloat(static_cast<const ngPropertyFloatValue*>(this)->Get()); break;
    case ngPropertyKind_String: text = static_cast<const ngPropertyStringValue*>(this)->Get(); break;
    case ngPropertyKind_Custom: CustomGetAsString(text); break;
    default: text.clear(); break;
    }
}

std::string ngPropertyValue::GetAsString() const
{
    std::string text;
    GetAsString(text);
    return text;
}

int32_t ngPropertyValue::GetAsInt() const
{
    switch (GetType())
    {
    case ngPropertyKind_Integer: return static_cast<const ngPropertyIntValue*>(this)->Get();
    // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    case ngPropertyKind_Float: return Truncate(static_cast<const ngPropertyFloatValue*>(this)->Get());
    // Leading digits count and the rest is ignored: "12abc" gives 12, and text without a leading
    // number gives 0.
    case ngPropertyKind_String: return std::atoi(static_cast<const ngPropertyStringValue*>(this)->Get().c_str());
    case ngPropertyKind_Custom: return CustomGetAsInt();
    default: return 0;
    }
}

float ngPropertyValue::GetAsFloat() const
{
    switch (GetType())
    {
    // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.0.
    case ngPropertyKind_Integer: return float(static_cast<const ngPropertyIntValue*>(this)->Get());
    case ngPropertyKind_Float: return static_cast<const ngPropertyFloatValue*>(this)->Get();
    case ngPropertyKind_String:
        return float(std::atof(static_cast<const ngPropertyStringValue*>(this)->Get().c_str()));
    case ngPropertyKind_Custom: return CustomGetAsFloat();
    default: return 0.0f;
    }
}

// Converts the text to the value's own kind. An integer the constraint refuses is dropped
// silently: the old value and its changed flag stay as they were, and the caller is not told.
// Floats and strings have no such test.
void ngPropertyValue::SetFromString(const std::string& text)
{
    switch (GetType())
    {
    case ngPropertyKind_Integer:
    {
        const int32_t value = std::atoi(text.c_str());
        if (Accepts(m_definition, value))
            static_cast<ngPropertyIntValue*>(this)->Set(value);
        break;
    }
    case ngPropertyKind_Float: static_cast<ngPropertyFloatValue*>(this)->Set(float(std::atof(text.c_str()))); break;
    case ngPropertyKind_String: static_cast<ngPropertyStringValue*>(this)->Set(text); break;
    case ngPropertyKind_Custom:
        CustomSetFromString(text);
        // Custom setters do not go through Set, which raises the flag for the built-in kinds, so
        // it is raised here, even if the hook stored nothing.
        m_changed = 1;
        break;
    default: break;
    }
}

// Follows the same rules as SetFromString: only an integer value is tested against the constraint,
// and a refusal changes nothing.
void ngPropertyValue::SetFromInt(int32_t value)
{
    switch (GetType())
    {
    case ngPropertyKind_Integer:
        if (Accepts(m_definition, value))
            static_cast<ngPropertyIntValue*>(this)->Set(value);
        break;
    case ngPropertyKind_Float: static_cast<ngPropertyFloatValue*>(this)->Set(float(value)); break;
    case ngPropertyKind_String: static_cast<ngPropertyStringValue*>(this)->Set(FormatInt(value)); break;
    case ngPropertyKind_Custom:
        CustomSetFromInt(value);
        m_changed = 1;
        break;
    default: break;
    }
}

void ngPropertyValue::SetFromFloat(float value)
{
    switch (GetType())
    {
    case ngPropertyKind_Integer:
    {
        // The constraint sees the truncated number, so with a range of 0 to 3 an input of 3.9 is
        // stored as 3 and -0.5 as 0, while 4.0 is refused.
        const int32_t truncated = Truncate(value);
        if (Accepts(m_definition, truncated))
            static_cast<ngPropertyIntValue*>(this)->Set(truncated);
        break;
    }
    case ngPropertyKind_Float: static_cast<ngPropertyFloatValue*>(this)->Set(value); break;
    case ngPropertyKind_String: static_cast<ngPropertyStringValue*>(this)->Set(FormatFloat(value)); break;
    case ngPropertyKind_Custom:
        CustomSetFromFloat(value);
        m_changed = 1;
        break;
    default: break;
    }
}

namespace
{
void WriteText(ngChunkWriter& writer, const std::string& text)
{
    writer.WriteValue(uint32_t(text.size()), 0xFFFFFFFFu);
    // The cast to uint8_t matters where char is signed: a byte such as 0xE9 would otherwise widen
    // to a huge number instead of 233, beyond the stated maximum of 255.
    for (const char c : text)
        writer.WriteValue(uint8_t(c), 255);
}
}  // namespace

// Writes no name and no kind, so the reader must already hold a value of the same kind at this
// point of the stream. A change to the layout here needs the same change in Read.
void ngPropertyValue::Write(ngChunkWriter& writer) const
{
    switch (GetType())
    {
    case ngPropertyKind_Integer:
        // Negative numbers travel as their two's complement pattern: -1 is sent as 0xFFFFFFFF and
        // Read casts it back to -1.
        writer.WriteValue(uint32_t(static_cast<const ngPropertyIntValue*>(this)->Get()), 0xFFFFFFFFu);
        break;
    case ngPropertyKind_Float:
        // Sends the float's exact bits, so no precision is lost on the way.
        writer.WriteValue(std::bit_cast<uint32_t>(static_cast<const ngPropertyFloatValue*>(this)->Get()), 0xFFFFFFFFu);
        break;
    case ngPropertyKind_String: WriteText(writer, static_cast<const ngPropertyStringValue*>(this)->Get()); break;
    default: break;
    }
}

bool ngPropertyValue::Read(ngChunkReader& reader)
{
    switch (GetType())
    {
    case ngPropertyKind_Integer:
        static_cast<ngPropertyIntValue*>(this)->Set(int32_t(reader.ReadValue(0xFFFFFFFFu)));
        break;
    case ngPropertyKind_Float:
        static_cast<ngPropertyFloatValue*>(this)->Set(std::bit_cast<float>(reader.ReadValue(0xFFFFFFFFu)));
        break;
    case ngPropertyKind_String:
    {
        std::string text;
        // Leaves before anything is stored, so after a refusal the old string and its changed flag
        // remain.
        if (!ngReadText(reader, text, MaxTextLength))
            return false;
        static_cast<ngPropertyStringValue*>(this)->Set(std::move(text));
        break;
    }
    default: break;
    }
    // Set has just raised the flag; a value that came from the stream does not count as changed
    // here.
    m_changed = 0;
    return true;
}

bool ngReadText(ngChunkReader& reader, std::string& text, uint32_t limit)
{
    const uint32_t count = reader.ReadValue(0xFFFFFFFFu);
    // Both tests come before the resize, so a bad count neither allocates memory nor touches the
    // caller's text. A count equal to the limit is still accepted.
    if (count > limit || !reader.CanHold(count))
    {
        reader.Refuse();
        return false;
    }
    text.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        text[i] = char(reader.ReadValue(255));
    return true;
}

// Gives other code the same text format that string values use, the one ngReadText expects.
void ngWriteText(ngChunkWriter& writer, const std::string& text)
{
    WriteText(writer, text);
}

// ---------------------------------------------------------------------------------------------
// Definitions

ngPropertyDefinition::ngPropertyDefinition(std::string name, ngPropertyKind kind, const ngPropertyValue* defaultValue,
                                           const ngPropertyConstraint* constraint,
                                           const ngPropertyMatchMaking* matchMaking, int32_t flags)
    : m_kind(kind), m_flags(flags), m_name(std::move(name))
{
    if (matchMaking)
        m_matchMaking.reset(matchMaking->Clone());
    if (constraint)
        m_constraint.reset(constraint->Clone());
    if (defaultValue)
    {
        m_default.reset(defaultValue->Clone());
        // A clone carries over the definition pointer of the value it was made from, so it has to
        // be pointed at this definition.
        m_default->SetDefinition(this);
    }
}

// Written out because the unique_ptr members cannot be copied; CopyParts clones what they hold.
ngPropertyDefinition::ngPropertyDefinition(const ngPropertyDefinition& other)
    : m_kind(other.m_kind), m_flags(other.m_flags), m_name(other.m_name)
{
    CopyParts(other);
}

ngPropertyDefinition& ngPropertyDefinition::operator=(const ngPropertyDefinition& other)
{
    if (this != &other)
    {
        m_kind = other.m_kind;
        m_flags = other.m_flags;
        m_name = other.m_name;
        CopyParts(other);
    }
    return *this;
}

ngPropertyDefinition::~ngPropertyDefinition() = default;

// Replaces each owned part with a clone, or with null where the other definition has none, so the
// two definitions share nothing.
void ngPropertyDefinition::CopyParts(const ngPropertyDefinition& other)
{
    m_matchMaking.reset(other.m_matchMaking ? other.m_matchMaking->Clone() : nullptr);
    m_constraint.reset(other.m_constraint ? other.m_constraint->Clone() : nullptr);
    m_default.reset(other.m_default ? other.m_default->Clone() : nullptr);
    // Without this the cloned default would still point at the other definition, which may be a
    // caller's temporary that was only passed in for registration.
    if (m_default)
        m_default->SetDefinition(this);
}

namespace
{
// Builds a value of type T holding the default. With no default, or one of another kind, it keeps
// T's empty value: 0, 0.0 or an empty string.
template <class T>
ngPropertyValue* MakeValue(const ngPropertyDefinition& definition)
{
    auto* value = new ngPropertyValueInstance<T>();
    if (const ngPropertyValue* fallback = definition.GetDefault())
    {
        if (fallback->GetType() == value->GetType())
            *value = *static_cast<const ngPropertyValueInstance<T>*>(fallback);
    }
    // The assignment above copies the base fields too, so the flag and the definition are set
    // after it. That also binds a value that had no default to copy.
    value->ClearChanged();
    value->SetDefinition(&definition);
    return value;
}
}  // namespace

// The caller owns the result. A custom value depends on the manager's factory, so it is null
// without a manager or an installed factory.
ngPropertyValue* ngPropertyDefinition::CreateValue() const
{
    switch (m_kind)
    {
    case ngPropertyKind_Integer: return MakeValue<int32_t>(*this);
    case ngPropertyKind_Float: return MakeValue<float>(*this);
    case ngPropertyKind_String: return MakeValue<std::string>(*this);
    case ngPropertyKind_Custom:
    {
        const ngPropertyManager* manager = ngPropertyManager::GetInstance();
        return manager ? manager->CreateCustomValue(*this) : nullptr;
    }
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Matchmaking fields

void ngPropertyMatchMaking::RegisterField(const ngPropertyDefinition& definition) const
{
    Ostrel::UIFlow* flow = Ostrel::UIFlow::GetInstance();
    if (!flow)
        return;
    Ostrel::UIEnumField* field = nullptr;
    std::unique_ptr<Ostrel::UIEnumField> made;
    // The map field already exists among the flow's prototypes and is only filled in; for other
    // ids a new field is made and held by the unique_ptr until it is handed over.
    if (m_uiFieldId == MapFieldId)
        field = dynamic_cast<Ostrel::UIEnumField*>(flow->GetFieldPrototypes().Find(uint32_t(MapFieldId)));
    else
    {
        made = std::make_unique<Ostrel::UIEnumField>(uint32_t(m_uiFieldId));
        field = made.get();
    }
    if (!field)
        return;
    // Null for a plain range or no constraint; the options are then added without setting their
    // texts.
    const auto* enumeration = dynamic_cast<const ngPropertyConstraint_Enumeration*>(definition.GetConstraint());
    for (size_t i = 0; i < m_options.size(); ++i)
    {
        const ngPropertyMatchMakingOption& option = m_options[i];
        field->AddValue(option.m_attributeValue, uint32_t(option.m_textId));
        // Labels pair with options by position, so options past the last label get no text from
        // here.
        if (enumeration && i < enumeration->GetLabels().size())
            flow->GetEnglishLocalization().SetMessage(uint32_t(option.m_textId), enumeration->GetLabels()[i].c_str());
    }
    if (const ngPropertyValue* fallback = definition.GetDefault())
    {
        // The default is used as a position in the options, not compared with their property
        // values: a default of 2 preselects the third option. A position outside the list selects
        // nothing.
        const int32_t position = fallback->GetAsInt();
        if (position >= 0 && size_t(position) < m_options.size())
            field->Select(m_options[size_t(position)].m_attributeValue);
    }
    // Only a field made here is added, and release gives up ownership of it. The map field was
    // filled in place and needs no adding.
    if (made)
        flow->GetCustomization().AddEnumField(Ostrel::String(m_name.c_str()), made.release());
}

// ---------------------------------------------------------------------------------------------
// Sets

ngPropertySet& ngPropertySet::operator=(const ngPropertySet& other)
{
    if (this != &other)
    {
        // CopyFrom keeps surplus values, so the set is emptied first to end with the same length:
        // assigning 3 values to a set of 5 leaves 3.
        m_values.clear();
        CopyFrom(other);
    }
    return *this;
}

// Searches in order and returns the first match, so with duplicate names the later value can be
// reached only by index. Values without a definition are skipped. The set keeps ownership of the
// result.
ngPropertyValue* ngPropertySet::FindValue(const std::string& name) const
{
    for (const auto& value : m_values)
        if (value && value->GetDefinition() && value->GetDefinition()->GetName() == name)
            return value.get();
    return nullptr;
}

// Replaces the value objects instead of resetting them in place, so pointers obtained earlier from
// GetValue or FindValue are no longer valid. The new values start unchanged, and those without a
// definition are left alone.
void ngPropertySet::ResetToDefaults()
{
    for (auto& value : m_values)
    {
        if (!value || !value->GetDefinition())
            continue;
        const ngPropertyDefinition* definition = value->GetDefinition();
        // Cloning the default comes first because it also serves custom kinds without asking the
        // factory. CreateValue covers definitions without a default and may return null, in which
        // case the position stays but holds nothing.
        ngPropertyValue* fresh = definition->GetDefault() ? definition->GetDefault()->Clone() : definition->CreateValue();
        if (fresh)
            fresh->SetDefinition(definition);
        value.reset(fresh);
    }
}

// Copies by position: 3 values copied into a set of 5 replace positions 0 to 2 and leave 3 and 4.
// Built-in clones start with the changed flag clear, so changes pending in the source are not
// marked in the copy. Replaced values are destroyed, along with the use of pointers to them.
void ngPropertySet::CopyFrom(const ngPropertySet& other)
{
    for (size_t i = 0; i < other.m_values.size(); ++i)
    {
        ngPropertyValue* clone = other.m_values[i] ? other.m_values[i]->Clone() : nullptr;
        if (i < m_values.size())
            m_values[i].reset(clone);
        else
            m_values.emplace_back(clone);
    }
}

bool ngPropertySet::AnyChanged() const
{
    for (const auto& value : m_values)
        if (value && value->IsChanged())
            return true;
    return false;
}

void ngPropertySet::ClearChanged()
{
    for (auto& value : m_values)
        if (value)
            value->ClearChanged();
}

void ngPropertySet::Write(ngChunkWriter& writer) const
{
    // The count includes null positions, although they write nothing. Read skips its own null
    // positions, so both ends must have them in the same places.
    writer.WriteValue(uint32_t(m_values.size()), 0xFFFFFFFFu);
    for (const auto& value : m_values)
        if (value)
            value->Write(writer);
}

bool ngPropertySet::Read(ngChunkReader& reader)
{
    const uint32_t count = reader.ReadValue(0xFFFFFFFFu);
    // Values carry no names or positions on the wire, so with a different count the rest could not
    // be matched to this set.
    if (count != m_values.size())
    {
        reader.Refuse();
        return false;
    }
    for (auto& value : m_values)
        if (value && !value->Read(reader))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Game details

ngLobby_GameDetails::ngLobby_GameDetails()
{
    // Without a manager the value set stays empty.
    if (const ngPropertyManager* manager = ngPropertyManager::GetInstance())
    {
        m_values.Reserve(uint32_t(manager->GetGameDetailsPropertyCount()));
        manager->CreateGameDetailsValues(m_values);
    }
}

void ngLobby_GameDetails::Reset()
{
    m_hostAddress = 0;
    m_hostPort = 0;
    std::memset(m_name, 0, sizeof(m_name));
    m_publicSlots = m_publicSlotsFilled = m_privateSlots = m_privateSlotsFilled = 0;
    m_inUse = 0;
    m_values.ResetToDefaults();
}

void ngLobby_GameDetails::SetName(const char* name)
{
    // Clearing the whole array first leaves the last byte as terminator, since at most NameSize -
    // 1 bytes are copied. A null name therefore gives an empty one, and the argument must not
    // point into m_name.
    std::memset(m_name, 0, sizeof(m_name));
    if (name)
        std::memcpy(m_name, name, strnlen(name, NameSize - 1));
}

void ngLobby_GameDetails::CopyFrom(const ngLobby_GameDetails& other)
{
    // Needed for the name: SetName clears m_name before reading its argument, so copying an object
    // onto itself would erase it.
    if (this == &other)
        return;
    m_hostAddress = other.m_hostAddress;
    m_hostPort = other.m_hostPort;
    m_reserved = other.m_reserved;
    SetName(other.m_name);
    m_publicSlots = other.m_publicSlots;
    m_publicSlotsFilled = other.m_publicSlotsFilled;
    m_privateSlots = other.m_privateSlots;
    m_privateSlotsFilled = other.m_privateSlotsFilled;
    m_inUse = other.m_inUse;
    // Uses the set's CopyFrom and not assignment, so values beyond the other set's length are
    // kept.
    m_values.CopyFrom(other.m_values);
}

// ---------------------------------------------------------------------------------------------
// Manager

ngPropertyManager::ngPropertyManager() : ngNamedService("property manager")
{
    // The first manager becomes the shared instance; one created while it exists does not displace
    // it.
    if (!GetInstance())
        SetInstance(this);
}

ngPropertyManager::~ngPropertyManager()
{
    // A new manager starts with fresh list indices.
    s_gameDetailsList = -1;
    s_playerList = -1;
    // Destroys the definitions, after which the definition pointers of values made from them must
    // no longer be used.
    m_lists.clear();
    if (GetInstance() == this)
        SetInstance(nullptr);
}

// Creates the list on first use and stores its index in the caller's variable. The reference holds
// only until another list is added, as m_lists may then reallocate; the definitions themselves
// stay in place because each is held by a unique_ptr.
ngPropertyManager::List& ngPropertyManager::ListFor(int32_t& index)
{
    if (index < 0)
    {
        m_lists.emplace_back();
        index = int32_t(m_lists.size()) - 1;
    }
    return m_lists[size_t(index)];
}

// Unlike ListFor it never creates a list; an index still at -1 gives null, which the callers treat
// as an empty list.
const ngPropertyManager::List* ngPropertyManager::FindList(int32_t index) const
{
    return index >= 0 && size_t(index) < m_lists.size() ? &m_lists[size_t(index)] : nullptr;
}

// Stores a copy and returns its position, which is also the position of its value in sets built
// later. Sets built earlier do not grow, so their count would no longer match that of newer sets
// in ngPropertySet::Read.
int32_t ngPropertyManager::AddGameDetailsProperty(const ngPropertyDefinition& definition)
{
    List& list = ListFor(s_gameDetailsList);
    list.push_back(std::make_unique<ngPropertyDefinition>(definition));
    return int32_t(list.size()) - 1;
}

int32_t ngPropertyManager::AddPlayerProperty(const ngPropertyDefinition& definition)
{
    List& list = ListFor(s_playerList);
    list.push_back(std::make_unique<ngPropertyDefinition>(definition));
    return int32_t(list.size()) - 1;
}

const ngPropertyDefinition* ngPropertyManager::GetGameDetailsProperty(int32_t index) const
{
    const List* list = FindList(s_gameDetailsList);
    return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)].get() : nullptr;
}

const ngPropertyDefinition* ngPropertyManager::GetPlayerProperty(int32_t index) const
{
    const List* list = FindList(s_playerList);
    return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)].get() : nullptr;
}

// Names are not checked for duplicates at registration; the first match in registration order
// wins.
const ngPropertyDefinition* ngPropertyManager::Find(const List* list, const std::string& name)
{
    if (list)
        for (const auto& definition : *list)
            if (definition->GetName() == name)
                return definition.get();
    return nullptr;
}

const ngPropertyDefinition* ngPropertyManager::FindGameDetailsProperty(const std::string& name) const
{
    return Find(FindList(s_gameDetailsList), name);
}

const ngPropertyDefinition* ngPropertyManager::FindPlayerProperty(const std::string& name) const
{
    return Find(FindList(s_playerList), name);
}

int32_t ngPropertyManager::GetGameDetailsPropertyCount() const
{
    const List* list = FindList(s_gameDetailsList);
    return list ? int32_t(list->size()) : 0;
}

int32_t ngPropertyManager::GetPlayerPropertyCount() const
{
    const List* list = FindList(s_playerList);
    return list ? int32_t(list->size()) : 0;
}

// Appends to the set without clearing it, so filling the same set twice doubles its values. A null
// from CreateValue is added as well, which keeps later values aligned with their definitions'
// indices.
void ngPropertyManager::CreateValues(const List* list, ngPropertySet& set)
{
    if (list)
        for (const auto& definition : *list)
            set.AddValue(definition->CreateValue());
}

void ngPropertyManager::CreateGameDetailsValues(ngPropertySet& set) const
{
    CreateValues(FindList(s_gameDetailsList), set);
}

void ngPropertyManager::CreatePlayerValues(ngPropertySet& set) const
{
    CreateValues(FindList(s_playerList), set);
}

// Hands the installed object back to the factory as its first argument. The result, null without a
// factory, belongs to the caller.
ngPropertyValue* ngPropertyManager::CreateCustomValue(const ngPropertyDefinition& definition) const
{
    return m_factory ? m_factory(m_factoryObject, definition) : nullptr;
}

// Keeps the object as a plain pointer, so it must stay valid for as long as the factory may be
// called. Passing a null factory turns custom values off.
void ngPropertyManager::SetFactory(void* object, Factory factory)
{
    m_factoryObject = object;
    m_factory = factory;
}

// Covers game details and player definitions alike, in list order. Each call registers the fields
// anew, as nothing here records an earlier one.
void ngPropertyManager::RegisterMatchMakingFields() const
{
    for (const List& list : m_lists)
        for (const auto& definition : list)
            if (const ngPropertyMatchMaking* matchMaking = definition->GetMatchMaking())
                matchMaking->RegisterField(*definition);
}
