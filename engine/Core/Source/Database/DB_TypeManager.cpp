/*
 * Keeps the registry of types: reduced descriptions of compiler type names, the object types built
 * on them, and hash indexes for finding both. Instance builds the registry on first use and
 * registers the built-in types; after Shutdown, a later Instance starts a new generation. Object
 * types enter through AddObjectType, which numbers and indexes them; ResolveBaseTypes links
 * pending base names later, and Renumber can reassign the ids in a requested order. The indexes
 * hold views into names owned by the records and types, so entries must go before their owners do.
 */
#include "Database/DB_TypeManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "Database/DB_EnumType.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"
#include "Tracing/CR_Log.h"

void dbTypeManager_RegisterBuiltInTypes(dbTypeManager* manager);

// ---------------------------------------------------------------------------
// dbTypeInfo

namespace
{
bool dbTypeInfo_StartsWith(const char* text, const char* word)
{
    return std::strncmp(text, word, std::strlen(word)) == 0;
}
}  // namespace

// Reduces a compiler spelling to a database name. "class dbNode * const" gives the name dbNode
// with depth 1, and "dbVector<struct dbNode *>" gives the same with isVector set. The scan reads
// the compilerName member, which keeps the full spelling even when the scanned text is cut to the
// limit.
dbTypeInfo::dbTypeInfo(const char* compilerTypeName, int32_t byteSize)
    : size(byteSize), compilerName(compilerTypeName != nullptr ? compilerTypeName : "")
{
    std::string_view text = compilerName.size() < dbText_Size ? std::string_view(compilerName)
                                                               : std::string_view(compilerName).substr(0, dbText_Size - 1);
    const size_t vectorAt = text.find("dbVector");
    if (vectorAt != std::string_view::npos)
    {
        isVector = true;
        const size_t open = text.find('<', vectorAt);
        // The last '>' is paired with the first '<' after dbVector, so only the outer vector is
        // peeled: dbVector<dbVector<int>> leaves dbVector<int> as the element name. Without a
        // proper pair the text becomes empty, and so does the name.
        const size_t close = text.rfind('>');
        if (open != std::string_view::npos && close != std::string_view::npos && close > open)
            text = text.substr(open + 1, close - open - 1);
        else
            text = text.substr(text.size());
    }
    // Keep a terminated copy to scan with the word tests.
    std::string kept(text);
    static const char* const dropped[] = {"class", "struct", "enum", "const", "static"};
    name.reserve(kept.size());
    for (size_t at = 0; at < kept.size();)
    {
        const char* here = kept.c_str() + at;
        bool skipped = false;
        for (const char* word : dropped)
        {
            if (dbTypeInfo_StartsWith(here, word))
            {
                at += std::strlen(word);
                skipped = true;
                break;
            }
        }
        if (skipped)
            continue;
        // Blanks are dropped further down, so the one after unsigned is put back by hand;
        // otherwise "unsigned int" would become "unsignedint".
        if (dbTypeInfo_StartsWith(here, "unsigned"))
        {
            name += "unsigned ";
            at += 8;
            continue;
        }
        const char c = *here;
        if (c == '*')
            ++pointerDepth;
        else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            name += c;
        ++at;
    }
    // The added space can make the result longer than the capped input, so the limit is applied
    // again.
    if (name.size() >= dbText_Size)
        name.resize(dbText_Size - 1);
}

dbTypeInfo::dbTypeInfo(bool vector, int32_t depth, int32_t byteSize, const char* compilerTypeName,
                       const char* databaseName)
    : isVector(vector), pointerDepth(depth), size(byteSize), compilerName(compilerTypeName ? compilerTypeName : ""),
      name(databaseName ? databaseName : "")
{
}

dbTypeInfo::dbTypeInfo(const char* databaseName, int32_t byteSize, bool vector)
    : isVector(vector), pointerDepth(0), size(byteSize), name(databaseName ? databaseName : "")
{
}

// The size takes part here but not in FindTypeInfo's key, and the compiler's spelling is ignored
// in both.
bool dbTypeInfo::IsSameType(const dbTypeInfo& other) const
{
    return this == &other || (pointerDepth == other.pointerDepth && isVector == other.isVector &&
                              size == other.size && name == other.name);
}

// ---------------------------------------------------------------------------
// Default factory

dbAttributeType* dbDefaultAttributeTypeFactory::CreateAttributeType(dbObjectType* owner, const char* name,
                                                                    int32_t offset, int32_t kind,
                                                                    dbObjectType* objectType)
{
    return new dbAttributeType(owner, name, offset, kind, objectType);
}

dbVectorType* dbDefaultAttributeTypeFactory::CreateVectorType(dbObjectType* owner, const char* name, int32_t offset,
                                                              dbAttributeType* elementType)
{
    return new dbVectorType(owner, name, offset, elementType);
}

dbEnumType* dbDefaultAttributeTypeFactory::CreateEnumType(dbObjectType* owner, const char* name, int32_t offset,
                                                          dbEnumType* enumeration)
{
    return new dbEnumType(owner, name, enumeration, offset);
}

// ---------------------------------------------------------------------------
// dbTypeManager

size_t dbTypeManager::InfoKeyHash::operator()(const InfoKey& key) const
{
    // Uses the same three fields as the key's equality. Depth is doubled to leave the lowest step
    // to the vector flag: for one name, a plain vector adds 1 and a single pointer adds 2.
    return std::hash<std::string_view>()(key.name) * 31u + size_t(key.pointerDepth) * 2u + (key.isVector ? 1u : 0u);
}

dbTypeManager* dbTypeManager::Instance()
{
    if (s_instance == nullptr)
    {
        dbDefaultAttributeTypeFactory::CreateInstance();
        // Raised before the constructor runs, so the first registry already sees generation 1.
        ++s_generation;
        // The pointer is set before the built-in types register, so registration code that calls
        // Instance gets this registry instead of starting another.
        s_instance = new dbTypeManager();
        s_instance->RegisterBuiltInTypes();
    }
    return s_instance;
}

void dbTypeManager::Shutdown()
{
    delete s_instance;
    s_instance = nullptr;
    dbDefaultAttributeTypeFactory::DestroyInstance();
}

dbTypeManager::dbTypeManager()
{
    m_rootType = new dbObjectType(this);
}

dbTypeManager::~dbTypeManager()
{
    m_objectManager = nullptr;
    m_builtInTypes.clear();
    m_typesByName.clear();
    PoolVector<dbObjectType*> types;
    // The list is emptied into a local first, and each type is detached before its deletion, so no
    // registry list or name index still holds a type that is being destroyed.
    types.swap(m_types);
    for (dbObjectType* type : types)
    {
        type->SetTypeManager(nullptr);
        delete type;
    }
    m_rootType->SetTypeManager(nullptr);
    delete m_rootType;
    m_rootType = nullptr;
    // The keys are views into the names of the records, so the index is cleared before the records
    // are.
    m_infosByKey.clear();
    m_typeInfos.clear();
}

void dbTypeManager::RegisterBuiltInTypes()
{
    // The records of the basic value types and the two strings come first, so that the
    // attributes of the built-in object types find their kinds.
    const int32_t kinds[] = {dbAttributeKind_Bool,  dbAttributeKind_Char,     dbAttributeKind_UnsignedChar,
                             dbAttributeKind_Short, dbAttributeKind_UnsignedShort, dbAttributeKind_Int,
                             dbAttributeKind_UnsignedInt, dbAttributeKind_Float, dbAttributeKind_Double,
                             dbAttributeKind_CrString, dbAttributeKind_StdString};
    const dbTypeInfo* infos[] = {GetTypeInfoOf<bool>(),         GetTypeInfoOf<char>(),  GetTypeInfoOf<unsigned char>(),
                                 GetTypeInfoOf<short>(),        GetTypeInfoOf<unsigned short>(),
                                 GetTypeInfoOf<int>(),          GetTypeInfoOf<unsigned int>(),
                                 GetTypeInfoOf<float>(),        GetTypeInfoOf<double>(),
                                 GetTypeInfoOf<crString>(),     GetTypeInfoOf<std::string>()};
    // Entry i of both arrays must describe the same type. The stored c_str pointers stay valid
    // because std::list does not move its elements and the records are dropped only when the
    // registry is destroyed.
    for (size_t i = 0; i < sizeof(kinds) / sizeof(kinds[0]); ++i)
        m_kindTypeNames[kinds[i]] = infos[i]->name.c_str();
    dbTypeManager_RegisterBuiltInTypes(this);
}

const char* dbTypeManager::GetKindTypeName(int32_t kind) const
{
    return kind >= 0 && kind < dbAttributeKind_Count ? m_kindTypeNames[kind] : nullptr;
}

// The key borrows info.name only for the look-up, so a temporary record may be passed.
const dbTypeInfo* dbTypeManager::FindTypeInfo(const dbTypeInfo& info) const
{
    auto found = m_infosByKey.find(InfoKey{info.name, info.pointerDepth, info.isVector});
    return found != m_infosByKey.end() ? found->second : nullptr;
}

const dbTypeInfo* dbTypeManager::AddTypeInfo(const dbTypeInfo& info)
{
    // A linear walk, because equality includes the size and the index does not. Two records that
    // differ only in size are therefore both stored.
    for (const dbTypeInfo& stored : m_typeInfos)
    {
        if (stored.IsSameType(info))
            return &stored;
    }
    // Makes the list's own pool current while the record is copied in; the pop must follow so that
    // the pool stack stays balanced.
    mem_PushPool(m_typeInfos.get_allocator().GetPool());
    m_typeInfos.push_back(info);
    mem_PopPool();
    const dbTypeInfo* stored = &m_typeInfos.back();
    // The key views the stored copy's name, not the argument's, which may die after the call. If
    // the key is already present, emplace keeps the earlier record, and FindTypeInfo goes on
    // returning that one.
    m_infosByKey.emplace(InfoKey{stored->name, stored->pointerDepth, stored->isVector}, stored);
    return stored;
}

// The size matters only when a record is added: a later call with the same reduced name, depth and
// vector flag gets the first record, whatever size it passes.
const dbTypeInfo* dbTypeManager::GetTypeInfo(const char* compilerTypeName, int32_t size)
{
    const dbTypeInfo info(compilerTypeName, size);
    if (const dbTypeInfo* found = FindTypeInfo(info))
        return found;
    return AddTypeInfo(info);
}

dbObjectType* dbTypeManager::FindObjectType(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_typesByName.find(std::string_view(name));
    return found != m_typesByName.end() ? found->second : nullptr;
}

// The index stores views of the type's own texts, so those names must not change or be freed while
// the type is indexed.
void dbTypeManager::IndexObjectType(dbObjectType* type)
{
    // The first type of a name wins, as a walk of the list in order would find it.
    m_typesByName.emplace(std::string_view(type->GetTypeName()), type);
    if (type->GetDisplayName()[0] != '\0')
        m_typesByName.emplace(std::string_view(type->GetDisplayName()), type);
}

void dbTypeManager::RebuildTypeIndex()
{
    m_typesByName.clear();
    for (dbObjectType* type : m_types)
        IndexObjectType(type);
}

dbObjectType* dbTypeManager::CreateObjectType(const dbTypeInfo* info, const char* registeredName, bool builtIn)
{
    // The registered name is kept as a display name only when it differs from the reduced one;
    // equal or null leaves the type without a display name.
    const char* display = registeredName != nullptr && info->name != registeredName ? registeredName : nullptr;
    dbObjectType* type = new dbObjectType(this, info, display);
    AddObjectType(type, builtIn);
    return type;
}

void dbTypeManager::AddObjectType(dbObjectType* type, bool builtIn)
{
    m_types.push_back(type);
    // Ids start at 1 and the counter is not lowered on removal, so a freed id is not handed out
    // again unless Renumber restarts the count.
    type->SetTypeId(++m_typeIdCounter);
    if (builtIn)
        m_builtInTypes.push_back(type);
    type->SetTypeManager(this);
    IndexObjectType(type);
}

// The look-up goes by the type name but can also hit another type's display name. The argument
// itself is never registered: on a miss a copy is added as a type that is not built in, and found
// may be null.
dbObjectType* dbTypeManager::AddOrFindObjectType(const dbObjectType* type, bool* found)
{
    if (dbObjectType* registered = FindObjectType(type->GetTypeName()))
    {
        if (found != nullptr)
            *found = true;
        return registered;
    }
    if (found != nullptr)
        *found = false;
    dbObjectType* copy = type->Copy();
    AddObjectType(copy, false);
    return copy;
}

// Detaches the type without deleting it; the pointer is still valid afterwards.
void dbTypeManager::RemoveObjectType(dbObjectType* type)
{
    type->SetTypeManager(nullptr);
    m_types.erase(std::remove(m_types.begin(), m_types.end(), type), m_types.end());
    m_builtInTypes.erase(std::remove(m_builtInTypes.begin(), m_builtInTypes.end(), type), m_builtInTypes.end());
    // A full rebuild rather than an erase, since another type with the same name may have been
    // hidden behind this one and must now be found.
    RebuildTypeIndex();
}

// Example: with built-in X, then A, C and B registered, and the order {"B", "A"}, the ids become X
// 1, B 2, A 3 and C 4. Names in the order that match no type have no effect.
void dbTypeManager::Renumber(const char* const* order, size_t count)
{
    std::unordered_map<std::string_view, size_t> rank;
    // Null entries are skipped, and a name listed twice keeps its first position.
    for (size_t i = 0; i < count; ++i)
        if (order[i] != nullptr)
            rank.emplace(std::string_view(order[i]), i);
    // The registered name: the display name, or the type name when the two are the same.
    const auto nameOf = [](const dbObjectType* type) {
        return std::string_view(type->GetDisplayName()[0] != '\0' ? type->GetDisplayName() : type->GetTypeName());
    };
    struct Key
    {
        size_t group;
        size_t rank;
    };
    // Keys are worked out once per type, so the sort does not repeat the built-in search and the
    // name look-up at each comparison.
    std::unordered_map<const dbObjectType*, Key> keys;
    for (const dbObjectType* type : m_types)
    {
        const auto found = rank.find(nameOf(type));
        keys[type] = IsBuiltInType(type) ? Key{0, 0} : found != rank.end() ? Key{1, found->second} : Key{2, 0};
    }
    // Built-in types compare as equal to each other, so the sort must be stable to keep their
    // present order. The last group falls back on the type name when the registered names are
    // equal.
    std::stable_sort(m_types.begin(), m_types.end(), [&](const dbObjectType* a, const dbObjectType* b) {
        const Key& ka = keys.at(a);
        const Key& kb = keys.at(b);
        if (ka.group != kb.group)
            return ka.group < kb.group;
        if (ka.group == 1)
            return ka.rank < kb.rank;
        if (ka.group == 2)
            return nameOf(a) != nameOf(b) ? nameOf(a) < nameOf(b)
                                          : std::string_view(a->GetTypeName()) < std::string_view(b->GetTypeName());
        return false;
    });
    // Only the list order and the ids change. The name index is left alone, so each name still
    // finds the same type as before.
    m_typeIdCounter = 0;
    for (dbObjectType* type : m_types)
        type->SetTypeId(++m_typeIdCounter);
}

bool dbTypeManager::IsBuiltInType(const dbObjectType* type) const
{
    return std::find(m_builtInTypes.begin(), m_builtInTypes.end(), type) != m_builtInTypes.end();
}

// Walks up the chain of bases and links each one known only by name. It stops quietly at a type
// without a base name or at one whose base is not registered yet, so it can be called again later.
void dbTypeManager::ResolveBaseTypes(dbObjectType* type)
{
    // Bounded by the number of types, so that a cycle of names cannot loop.
    size_t steps = m_types.size() + 1;
    for (dbObjectType* current = type; current != nullptr && steps-- > 0;)
    {
        if (current->GetBaseType() == nullptr)
        {
            const char* pending = current->GetBaseTypeName();
            if (pending == nullptr || pending[0] == '\0')
                return;
            dbObjectType* base = FindObjectType(pending);
            // Refuses a base that already derives from the current type, since linking it would
            // close a loop.
            if (base == nullptr || base->IsA(current))
                return;
            current->SetBaseType(base);
        }
        current = current->GetBaseType();
    }
}

void dbTypeManager::ResolveAll()
{
    // Goes by index and reads the size anew on each pass, so types appended during the walk would
    // be covered too and would not invalidate it.
    for (size_t i = 0; i < m_types.size(); ++i)
        m_types[i]->SortAttributes();
}

// An unknown or null type name gives null; otherwise the type itself makes the object, with no
// further arguments supplied.
dbNamedObject* dbTypeManager::CreateObject(const char* typeName, const char* objectName)
{
    dbObjectType* type = FindObjectType(typeName);
    return type != nullptr ? type->CreateInstance(objectName, nullptr, nullptr) : nullptr;
}

// ---------------------------------------------------------------------------
// Static registrations

namespace
{
// Constant-initialised, so usable from the first static initialiser.
dbStaticRegistration* s_firstRegistration = nullptr;
dbStaticRegistration* s_lastRegistration = nullptr;
}  // namespace

// Links the record in place through its next field, so it must outlive the list and be added only
// once. Its function runs at once, after the linking.
void dbStaticRegistration_Add(dbStaticRegistration* record)
{
    record->next = nullptr;
    if (s_lastRegistration != nullptr)
        s_lastRegistration->next = record;
    else
        s_firstRegistration = record;
    s_lastRegistration = record;
    record->function();
}

// Repeats the registrations in the order they were added, which fills a registry made after a
// Shutdown, when the functions' first run went into the deleted one.
void dbStaticRegistration_RunAll()
{
    for (dbStaticRegistration* record = s_firstRegistration; record != nullptr; record = record->next)
        record->function();
}
