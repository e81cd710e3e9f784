/*
 * Keeps records as fixed-size rows in one storage block beside an array of valid flags, and reads,
 * writes, searches and copies their fields through record items. An item remembers the storage
 * address and generation it was made with, and these must match the table's before its bytes are
 * used, so growth in AddRecord makes earlier items stale. Typed access tries FastField first and
 * falls back on ReadRaw or WriteRaw, which report problems. A VariableString field holds a pointer
 * to a text owned by its record. Lookups by key run through ScanKey, which passes over removed
 * slots.
 */
#include "Database/FW_Table.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Database/FW_Database.h"
#include "Database/FW_RecordSet.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

namespace
{
// Occurrences of the truncation warning, process-wide.
std::atomic<int32_t> s_truncationCount{0};

// Returned wherever there is no text to show, so callers of GetText get a pointer they can read
// without a null test.
const char* const kEmptyText = "";
// Limits how many enumeration fields one GetText call may follow on a thread. Sixteen hops are
// taken; a seventeenth nested enumeration yields the empty text, which ends a loop of tables that
// refer to each other.
constexpr int32_t kMaxEnumerationDepth = 16;

// The copy, terminator included, comes from mem_Allocate so that the record owning it can release
// it with mem_Free. A failed allocation gives null, which the readers treat as a field without
// text.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(mem_Allocate(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

// Copying the bytes instead of dereferencing a cast pointer keeps this valid at whatever offset
// the field has, aligned for a pointer or not. StorePointer does the same for writes.
char* LoadPointer(const uint8_t* field)
{
    char* pointer;
    std::memcpy(&pointer, field, sizeof(pointer));
    return pointer;
}

void StorePointer(uint8_t* field, const char* pointer)
{
    std::memcpy(field, &pointer, sizeof(pointer));
}

// Must be true before a field is passed to LoadPointer or StorePointer. A VariableString field
// declared smaller than a pointer, say 4 bytes where pointers take 8, counts as holding no text;
// using it anyway would run into the bytes of its neighbours.
bool HoldsPointer(const fwFieldDefinition& field)
{
    return field.m_type == fwFieldType_VariableString && field.m_size >= sizeof(char*);
}
}

// Storage generations are unique in the process: storage that moves, or a table made
// where a deleted one was, never looks like what an old item saw.
uint32_t fwTable_NextGeneration()
{
    static std::atomic<uint32_t> s_generation{0};
    // The first number handed out is 1, while an item made without a table carries 0. Relaxed
    // order is enough, since only the uniqueness of the number matters and no other data is
    // published with it.
    return s_generation.fetch_add(1, std::memory_order_relaxed) + 1;
}

crString fwTable_MakeString(const char* text, size_t length)
{
    if (text == nullptr)
        return crString();
    return crString(text, text + (length < crString::kMaxCharacters ? length : crString::kMaxCharacters));
}

crString fwTable_MakeString(const char* text)
{
    return text != nullptr ? fwTable_MakeString(text, std::strlen(text)) : crString();
}

// The decimal integer at the start of a text: white space, a sign, digits; 0 without digits.
int32_t fwTable_ParseInt(const char* text)
{
    if (text == nullptr)
        return 0;
    errno = 0;
    // Parsing in 64 bits lets the range tests below see values that do not fit the result:
    // "3000000000" becomes 2147483647 instead of wrapping. Text after the digits is ignored, so
    // "12abc" gives 12.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

float fwTable_ParseFloat(const char* text)
{
    return text != nullptr ? std::strtof(text, nullptr) : 0.0f;
}

// ---------------------------------------------------------------------------
// fwRecordItem

fwRecordItem::fwRecordItem(fwTable* table, uint8_t* record)
    : m_table(table), m_record(record), m_storage(table != nullptr ? table->m_storage : nullptr),
      m_generation(table != nullptr ? table->m_generation : 0), m_readOnly(0)
{
}

// Storage and generation are taken from the other item, not read afresh from the table. A copy of
// a stale item is therefore still stale and cannot slip past the check in Access.
fwRecordItem& fwRecordItem::operator=(const fwRecordItem& other)
{
    m_table = other.m_table;
    m_record = other.m_record;
    m_storage = other.m_storage;
    m_generation = other.m_generation;
    m_readOnly = 0;
    return *this;
}

const fwDataDefinition* fwRecordItem::GetDataDefinition() const
{
    return m_table != nullptr ? &m_table->m_definition : nullptr;
}

uint8_t* fwRecordItem::Access() const
{
    if (m_table == nullptr || m_record == nullptr)
    {
        crLog_Fatal("fwRecordItem used without a record.");
        return nullptr;
    }
    // The address alone is not enough, because an allocator may hand out the same block again
    // after a growth; the generation differs even then.
    if (m_storage != m_table->m_storage || m_generation != m_table->m_generation)
    {
        crLog_Fatal("fwRecordItem referenced invalid memory in table which has since moved or been destroyed.");
        return nullptr;
    }
    return m_record;
}

// An item without a table gives null with no message, whereas an index past the fields is logged.
// Callers must test the result before going on to Access.
const fwFieldDefinition* fwRecordItem::Field(uint32_t index) const
{
    if (m_table == nullptr)
        return nullptr;
    if (index >= m_table->m_definition.GetFieldCount())
    {
        crLog_Error("fwRecordItem - table '%s' has no field %d\n", m_table->m_name.c_str(), int32_t(index));
        return nullptr;
    }
    return &m_table->m_definition.GetField(index);
}

uint32_t fwRecordItem::IndexOf(const char* name) const
{
    if (m_table == nullptr)
        return fwField_None;
    const uint32_t index = m_table->m_definition.FindField(name);
    if (index == fwField_None)
        crLog_Error("fwRecordItem - table '%s' has no field '%s'\n", m_table->m_name.c_str(), name ? name : "");
    return index;
}

int32_t fwRecordItem::GetFieldType(uint32_t index) const
{
    const fwFieldDefinition* field = Field(index);
    return field != nullptr ? field->m_type : fwFieldType_Unknown;
}

int32_t fwRecordItem::GetFieldType(const char* name) const { return GetFieldType(IndexOf(name)); }

uint32_t fwRecordItem::GetFieldSize(uint32_t index) const
{
    const fwFieldDefinition* field = Field(index);
    return field != nullptr ? field->m_size : 0;
}

uint32_t fwRecordItem::GetFieldSize(const char* name) const { return GetFieldSize(IndexOf(name)); }

// The field's bytes when the item is current and the field holds bytes bytes of plain data;
// null sends the caller down the checked path, which reports what is wrong.
inline uint8_t* fwRecordItem::FastField(uint32_t index, uint32_t bytes) const
{
    if (m_table == nullptr || m_record == nullptr || m_storage != m_table->m_storage ||
        m_generation != m_table->m_generation || index >= m_table->m_definition.GetFieldCount())
        return nullptr;
    const fwFieldDefinition& field = m_table->m_definition.GetField(index);
    // A field narrower than the value is refused here. A 4-byte read of a 2-byte field thus goes
    // on to ReadRaw, which copies two bytes and leaves the others zero.
    if (field.m_size < bytes || field.m_type == fwFieldType_VariableString)
        return nullptr;
    return m_record + field.m_offset;
}

// Raw reads and writes touch at most the field's own bytes; a text pointer is never
// overwritten by them.
void fwRecordItem::ReadRaw(uint32_t index, void* out, uint32_t bytes) const
{
    // Clearing the output first means that every failure below reads as zero, and so does the part
    // a short field cannot fill: a Vector3 read from an 8-byte field gets x and y, with z as 0.
    std::memset(out, 0, bytes);
    const fwFieldDefinition* field = Field(index);
    const uint8_t* record = field != nullptr ? Access() : nullptr;
    if (record != nullptr && field->m_type != fwFieldType_VariableString)
        std::memcpy(out, record + field->m_offset, bytes < field->m_size ? bytes : field->m_size);
}

void fwRecordItem::WriteRaw(uint32_t index, const void* in, uint32_t bytes)
{
    const fwFieldDefinition* field = Field(index);
    uint8_t* record = field != nullptr ? Access() : nullptr;
    if (record == nullptr)
        return;
    // Raw bytes over a text pointer would lose the owned text and leave a bogus address for a
    // later mem_Free.
    if (field->m_type == fwFieldType_VariableString)
    {
        crLog_Error("fwRecordItem - field '%s' holds a text; set it from a text\n", field->m_name.c_str());
        return;
    }
    std::memcpy(record + field->m_offset, in, bytes < field->m_size ? bytes : field->m_size);
}

// Plain values: straight from the record when the item is current and the field can hold
// the value, else through the checked path.
template <class T>
T fwRecordItem::ReadValue(uint32_t index) const
{
    T value;
    if (const uint8_t* at = FastField(index, sizeof(value)))
        std::memcpy(&value, at, sizeof(value));
    else
        ReadRaw(index, &value, sizeof(value));
    return value;
}

template <class T>
void fwRecordItem::WriteValue(uint32_t index, const T& value)
{
    if (uint8_t* at = FastField(index, sizeof(value)))
        std::memcpy(at, &value, sizeof(value));
    else
        WriteRaw(index, &value, sizeof(value));
}

// No conversion by field type takes place in the typed getters; the bytes are taken as they are.
// GetInt on a Float field holding 1.0 returns its bit pattern, 1065353216.
int32_t fwRecordItem::GetInt(uint32_t index) const { return ReadValue<int32_t>(index); }
int32_t fwRecordItem::GetInt(const char* name) const { return GetInt(IndexOf(name)); }
float fwRecordItem::GetFloat(uint32_t index) const { return ReadValue<float>(index); }
float fwRecordItem::GetFloat(const char* name) const { return GetFloat(IndexOf(name)); }
maVector3D fwRecordItem::GetVector3(uint32_t index) const { return ReadValue<maVector3D>(index); }
maVector4D fwRecordItem::GetVector4(uint32_t index) const { return ReadValue<maVector4D>(index); }
maVector4D fwRecordItem::GetVector4(const char* name) const { return GetVector4(IndexOf(name)); }

// The text still belongs to the record, so callers must not free it. Null comes back for a field
// of another type as well as for a text that was never set.
const char* fwRecordItem::GetVariableString(uint32_t index) const
{
    const fwFieldDefinition* field = Field(index);
    const uint8_t* record = field != nullptr ? Access() : nullptr;
    if (record == nullptr || !HoldsPointer(*field))
        return nullptr;
    return LoadPointer(record + field->m_offset);
}

crString fwRecordItem::GetStringField(uint32_t index) const
{
    const fwFieldDefinition* field = Field(index);
    const uint8_t* record = field != nullptr ? Access() : nullptr;
    if (record == nullptr)
        return crString();
    if (field->m_type == fwFieldType_VariableString)
    {
        const char* text = GetVariableString(index);
        return fwTable_MakeString(text);
    }
    const char* bytes = reinterpret_cast<const char*>(record + field->m_offset);
    // The length is bounded by the field size because a field filled by raw bytes may have no
    // terminator. A 4-byte field holding "abcd" gives all four characters here, while GetText
    // gives an empty text for it.
    return fwTable_MakeString(bytes, strnlen(bytes, field->m_size));
}

crString fwRecordItem::GetStringField(const char* name) const { return GetStringField(IndexOf(name)); }

const char* fwRecordItem::GetText(uint32_t index) const
{
    const fwFieldDefinition* field = Field(index);
    const uint8_t* record = field != nullptr ? Access() : nullptr;
    if (record == nullptr)
        return kEmptyText;
    switch (field->m_type)
    {
    case fwFieldType_String:
    {
        // A full field has no terminator of its own; such a text is not handed out.
        const char* text = reinterpret_cast<const char*>(record + field->m_offset);
        return field->m_size > 0 && std::memchr(text, 0, field->m_size) != nullptr ? text : kEmptyText;
    }
    case fwFieldType_VariableString:
    {
        const char* text = GetVariableString(index);
        // This text lives in an allocation of its own, so growth of the table does not move it,
        // unlike the String case above, whose pointer leads into the storage block.
        return text != nullptr ? text : kEmptyText;
    }
    case fwFieldType_Enumeration:
    {
        // The referenced record's primary field may itself be an enumeration: a chain of
        // them (or a loop back) is followed only so far.
        static thread_local int32_t s_depth = 0;
        fwDatabaseSet* set = fwDatabaseSet::GetInstance();
        fwTable* other = set != nullptr ? set->FindTable(field->m_extra.c_str()) : nullptr;
        // The field stores a slot number in the table named by m_extra, not a key. This works
        // because records are never reordered and removal keeps the slot, so the number goes on
        // naming the same record.
        const int32_t slot = GetInt(index);
        if (other == nullptr || other->m_defaultField == fwField_None || slot < 0 || uint32_t(slot) >= other->m_count ||
            s_depth >= kMaxEnumerationDepth)
            return kEmptyText;
        // The counter is raised only around the nested call, so it is back at its old value on
        // return and one long chain does not shorten the next lookup.
        ++s_depth;
        const char* text = other->GetRecordAt(uint32_t(slot)).GetText(other->m_defaultField);
        --s_depth;
        return text;
    }
    default:
        return kEmptyText;
    }
}

const char* fwRecordItem::GetText(const char* name) const { return GetText(IndexOf(name)); }

std::vector<uint8_t> fwRecordItem::GetVariant(uint32_t index) const
{
    const fwFieldDefinition* field = Field(index);
    // The bytes of a text field are an owned pointer, which would be meaningless to a caller and
    // could dangle, so they are not given out.
    if (field == nullptr || field->m_type == fwFieldType_VariableString)
        return {};
    std::vector<uint8_t> bytes(field->m_size);
    ReadRaw(index, bytes.data(), field->m_size);
    return bytes;
}

// Makes display text according to the field's own type; a Vector3 of 1, 2.5 and 0 becomes
// "<1.0000, 2.5000, 0.0000>". A bad index has the type Unknown and ends in the default case as an
// empty string.
crString fwRecordItem::GetFieldAsText(uint32_t index) const
{
    switch (GetFieldType(index))
    {
    case fwFieldType_Integer:
        return crString::Printf("%d", GetInt(index));
    case fwFieldType_String:
    case fwFieldType_VariableString:
        return GetStringField(index);
    case fwFieldType_Float:
        return crString::Printf("%f", double(GetFloat(index)));
    case fwFieldType_Vector3:
    {
        const maVector3D v = GetVector3(index);
        return crString::Printf("<%0.4f, %0.4f, %0.4f>", double(v.x), double(v.y), double(v.z));
    }
    case fwFieldType_Vector4:
    {
        const maVector4D v = GetVector4(index);
        return crString::Printf("<%0.4f, %0.4f, %0.4f, %0.4f>", double(v.x), double(v.y), double(v.z), double(v.w));
    }
    case fwFieldType_Variant:
        return crString("This type not supported.");
    case fwFieldType_Enumeration:
        return fwTable_MakeString(GetText(index));
    default:
        return crString();
    }
}

void fwRecordItem::SetInt(uint32_t index, int32_t value) { WriteValue(index, value); }
void fwRecordItem::SetInt(const char* name, int32_t value) { SetInt(IndexOf(name), value); }
void fwRecordItem::SetFloat(uint32_t index, float value) { WriteValue(index, value); }
void fwRecordItem::SetFloat(const char* name, float value) { SetFloat(IndexOf(name), value); }
void fwRecordItem::SetVector3(uint32_t index, const maVector3D& value) { WriteValue(index, value); }
void fwRecordItem::SetVector4(uint32_t index, const maVector4D& value) { WriteValue(index, value); }

// Bytes beyond the field size are dropped. With fewer bytes than the field holds, the rest of the
// field keeps its former content.
void fwRecordItem::SetVariant(uint32_t index, const void* bytes, uint32_t count)
{
    if (bytes != nullptr)
        WriteRaw(index, bytes, count);
}

void fwRecordItem::SetFieldFromString(uint32_t index, const char* text)
{
    const fwFieldDefinition* field = Field(index);
    if (field == nullptr)
        return;
    if (text == nullptr)
        text = kEmptyText;
    switch (field->m_type)
    {
    case fwFieldType_Integer:
        SetInt(index, fwTable_ParseInt(text));
        return;
    case fwFieldType_String:
    case fwFieldType_Variant:
    {
        uint8_t* record = Access();
        if (record == nullptr)
            return;
        uint8_t* bytes = record + field->m_offset;
        // The terminator counts towards the size, so a 4-byte field takes at most three characters
        // before the text is cut.
        const size_t needed = std::strlen(text) + 1;
        if (field->m_size < needed)
        {
            crLog_WarningRepeated(++s_truncationCount, "Truncating value of field '%s' (%d > %d): '%s'\n",
                                  field->m_name.c_str(), int32_t(needed), int32_t(field->m_size), text);
            if (field->m_size > 0)
            {
                std::memcpy(bytes, text, field->m_size);
                // A text is not cut inside a UTF-8 character: half a character would make
                // the table's XML file unreadable.
                uint32_t end = field->m_size - 1;
                if (field->m_type == fwFieldType_String)
                {
                    // Bytes of the form 10xxxxxx continue a UTF-8 character. In a 4-byte field the
                    // text "abéd" has the bytes a, b, C3, A9, d: end starts at 3 on A9, steps back
                    // to 2 on C3, and clearing from there leaves "ab".
                    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
                        --end;
                }
                std::memset(bytes + end, 0, field->m_size - end);
            }
        }
        else
        {
            // Bytes behind the terminator keep what an earlier, longer text left there, so
            // comparisons of String fields must stop at the terminator.
            std::memcpy(bytes, text, needed);
        }
        return;
    }
    case fwFieldType_VariableString:
    {
        uint8_t* record = Access();
        if (record == nullptr || !HoldsPointer(*field))
            return;
        uint8_t* slot = record + field->m_offset;
        mem_Free(LoadPointer(slot));
        StorePointer(slot, CopyText(text));
        return;
    }
    default:
        return;
    }
}

void fwRecordItem::SetFieldFromString(const char* name, const char* text) { SetFieldFromString(IndexOf(name), text); }

// Copies by byte offset, not by field name, so two tables with different definitions exchange
// whatever lies at the same positions. Both items must be current, and text fields end up with
// separate copies.
void fwRecordItem::CopyFrom(const fwRecordItem& other)
{
    uint8_t* record = Access();
    const uint8_t* source = other.Access();
    // Copying a record onto itself has to stop here, since the loop below would free the very
    // texts that are to be duplicated.
    if (record == nullptr || source == nullptr || record == source)
        return;
    const fwDataDefinition& mine = m_table->m_definition;
    const fwDataDefinition& theirs = other.m_table->m_definition;
    // Only the part both records have is copied. With record sizes of 24 and 16, the first 16
    // bytes are taken over and a larger destination keeps its last 8.
    const uint32_t bytes = m_table->m_recordSize < other.m_table->m_recordSize ? m_table->m_recordSize
                                                                                : other.m_table->m_recordSize;
    // Text pointers of this record go after the copy; pointers that come over get texts
    // of their own, and bytes that land on a text field without being a text become none.
    for (uint32_t i = 0; i < mine.GetFieldCount(); ++i)
    {
        const fwFieldDefinition& field = mine.GetField(i);
        // Only texts whose pointers are about to be overwritten are freed; fields that start past
        // the copied bytes keep theirs.
        if (HoldsPointer(field) && field.m_offset < bytes)
            mem_Free(LoadPointer(record + field.m_offset));
    }
    // From here until the loop below has run, text fields hold the source's own pointers. Left
    // like that, both records would free the same text.
    std::memcpy(record, source, bytes);
    for (uint32_t i = 0; i < mine.GetFieldCount(); ++i)
    {
        const fwFieldDefinition& field = mine.GetField(i);
        if (!HoldsPointer(field) || field.m_offset >= bytes)
            continue;
        const char* text = nullptr;
        for (uint32_t j = 0; j < theirs.GetFieldCount(); ++j)
        {
            const fwFieldDefinition& from = theirs.GetField(j);
            if (HoldsPointer(from) && from.m_offset == field.m_offset)
                text = LoadPointer(source + from.m_offset);
        }
        // A null pointer stays null here and does not turn into an allocated empty text.
        StorePointer(record + field.m_offset, text != nullptr ? CopyText(text) : nullptr);
    }
}

// ---------------------------------------------------------------------------
// fwTable

fwTable::fwTable(const crString& name, const fwDataDefinition& definition)
    : m_name(name), m_definition(definition), m_defaultField(definition.FindFirstPrimaryField()),
      m_storage(nullptr), m_valid(nullptr), m_capacity(0), m_count(0), m_recordSize(definition.GetRecordSize()),
      m_generation(fwTable_NextGeneration()), m_pool(mem_GetCurrentPool())
{
    // A new table has no storage at all; the first AddRecord allocates it.
    SetKind(kKindCode);
}

// The table takes ownership only to delete the child, so the caller must not use it after this
// call.
void fwTable::AddChild(utlObject* child, const crString&)
{
    delete child;
}

fwTable::~fwTable()
{
    // Must come before the storage is freed, because the pointers to the texts are stored inside
    // it.
    ReleaseVariableStrings();
    mem_Free(m_storage);
    mem_Free(m_valid);
    m_storage = nullptr;
    m_valid = nullptr;
    m_generation = fwTable_NextGeneration();
}

void fwTable::ReleaseVariableStrings()
{
    for (uint32_t i = 0; i < m_definition.GetFieldCount(); ++i)
    {
        const fwFieldDefinition& field = m_definition.GetField(i);
        if (!HoldsPointer(field))
            continue;
        // Runs over all slots up to m_count, removed ones included, because removal clears only
        // the valid flag and leaves the text allocated.
        for (uint32_t slot = 0; slot < m_count; ++slot)
        {
            uint8_t* at = m_storage + size_t(slot) * m_recordSize + field.m_offset;
            mem_Free(LoadPointer(at));
            StorePointer(at, nullptr);
        }
    }
}

// Moves the records to new blocks of the given capacity, which must not be below m_count because
// that many rows are copied. The old blocks are released only once both new ones exist, so a
// failed allocation leaves the table as it was.
void fwTable::Reserve(int32_t capacity)
{
    // Capacity-sized blocks on the current pool; at least one byte, so storage is never null.
    const size_t bytes = size_t(capacity) * m_recordSize;
    uint8_t* storage = static_cast<uint8_t*>(mem_Allocate(bytes > 0 ? bytes : 1));
    uint8_t* valid = static_cast<uint8_t*>(mem_Allocate(size_t(capacity) > 0 ? size_t(capacity) : 1));
    if (storage == nullptr || valid == nullptr)
    {
        mem_Free(storage);
        mem_Free(valid);
        crLog_Fatal("fwTable (%s) could not allocate %d records", m_name.c_str(), capacity);
        return;
    }
    if (m_count > 0)
    {
        // Text pointers move along as plain bytes. Only the old block is freed afterwards, so each
        // text still has one owner.
        std::memcpy(storage, m_storage, size_t(m_count) * m_recordSize);
        std::memcpy(valid, m_valid, m_count);
    }
    mem_Free(m_storage);
    mem_Free(m_valid);
    m_storage = storage;
    m_valid = valid;
    m_capacity = uint32_t(capacity);
    // Makes items created before the move fail the check in Access instead of reading freed
    // memory.
    m_generation = fwTable_NextGeneration();
}

fwRecordItem fwTable::AddRecord()
{
    if (m_count >= m_capacity)
    {
        // Keeps m_count + 5 within the signed 32-bit capacity that Reserve takes.
        if (m_count > uint32_t(INT32_MAX) - 5)
        {
            crLog_Fatal("fwTable (%s) is full", m_name.c_str());
            return fwRecordItem();
        }
        // Storage grows by five records at a time: the first record makes room for 5, the sixth
        // for 10. Each such step makes the items handed out so far stale, so callers adding many
        // records must fetch items again.
        Reserve(int32_t(m_count + 5));
        // Reserve reports failure only by leaving the capacity unchanged, hence the second test
        // before anything is written.
        if (m_count >= m_capacity)
            return fwRecordItem();
    }
    uint8_t* record = m_storage + size_t(m_count) * m_recordSize;
    for (uint32_t i = 0; i < m_definition.GetFieldCount(); ++i)
    {
        const fwFieldDefinition& field = m_definition.GetField(i);
        if (field.m_size == 0)
            continue;
        uint8_t* at = record + field.m_offset;
        switch (field.m_type)
        {
        case fwFieldType_Integer:
        case fwFieldType_Float:
        case fwFieldType_Enumeration:
            std::memset(at, 0, field.m_size < 4 ? field.m_size : 4);
            break;
        case fwFieldType_String:
            at[0] = 0;
            break;
        case fwFieldType_VariableString:
            // New storage holds arbitrary bytes, so the pointer must be null before
            // SetFieldFromString or the destructor passes it to mem_Free.
            if (HoldsPointer(field))
                StorePointer(at, nullptr);
            break;
        default:
            // Vectors and variants start cleared rather than with what the storage held.
            std::memset(at, 0, field.m_size);
            break;
        }
    }
    m_valid[m_count] = 1;
    ++m_count;
    return fwRecordItem(this, record);
}

// Checks the index against the number of slots, not the valid flag, so a removed record can still
// be reached. Callers that walk a table ask IsRecordValid as well.
fwRecordItem fwTable::GetRecordAt(uint32_t index)
{
    if (index >= m_count)
    {
        crLog_Fatal("Invalid fwTable (%s) access: %d >= %d", m_name.c_str(), int32_t(index), int32_t(m_count));
        return fwRecordItem();
    }
    return fwRecordItem(this, m_storage + size_t(index) * m_recordSize);
}

fwRecordItem fwTable::GetConstRecordAt(uint32_t index)
{
    fwRecordItem item = GetRecordAt(index);
    item.m_readOnly = 1;
    return item;
}

int32_t fwTable::CompareFieldValue(const uint8_t* field, const void* value, uint32_t size, int32_t type)
{
    switch (type)
    {
    case fwFieldType_Integer:
    case fwFieldType_Enumeration:
    {
        int32_t mine = 0;
        std::memcpy(&mine, field, size < 4 ? size : 4);
        const int32_t theirs = *static_cast<const int32_t*>(value);
        return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
    }
    case fwFieldType_Float:
    {
        float mine = 0.0f;
        std::memcpy(&mine, field, size < 4 ? size : 4);
        const float theirs = *static_cast<const float*>(value);
        return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
    }
    case fwFieldType_String:
    case fwFieldType_VariableString:
    {
        const unsigned char* a;
        size_t limit = size;
        if (type == fwFieldType_VariableString)
        {
            const char* text = size >= sizeof(char*) ? LoadPointer(field) : nullptr;
            a = reinterpret_cast<const unsigned char*>(text != nullptr ? text : kEmptyText);
            // The pointed-to text ends at its terminator, so the field size, which is merely that
            // of the pointer, must not limit the comparison.
            limit = SIZE_MAX;
        }
        else
        {
            a = field;
        }
        const unsigned char* b = static_cast<const unsigned char*>(value);
        // Bytes compare as unsigned values, which puts non-ASCII characters after ASCII ones. A
        // fixed field ends at its size: a full 4-byte "abcd" compares equal to "abcdef", because
        // the limit is reached before a difference.
        for (size_t i = 0; i < limit; ++i)
        {
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
            if (a[i] == 0)
                return 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// A key is either a bare value, looked up in the default field, or a field name and a value split
// at the first colon. "Kind:a:b" searches the field Kind for "a:b", so a value that contains a
// colon needs the field name in front.
template <class Visitor>
void fwTable::ScanKey(const char* key, Visitor&& visit) const
{
    if (key == nullptr)
        key = kEmptyText;
    uint32_t fieldIndex = m_defaultField;
    const char* text = key;
    if (const char* colon = std::strchr(key, ':'))
    {
        const size_t nameLength = size_t(colon - key);
        // Leaves room for the terminator in the 256-byte buffer; a longer name simply matches
        // nothing.
        if (nameLength > 255)
            return;
        char name[256];
        std::memcpy(name, key, nameLength);
        name[nameLength] = 0;
        fieldIndex = m_definition.FindField(name);
        text = colon + 1;
    }
    // An unknown field name, or a bare value in a table without a primary field, ends the search
    // as no match and without a message.
    if (fieldIndex == fwField_None)
        return;
    const fwFieldDefinition& field = m_definition.GetField(fieldIndex);
    int32_t intValue = 0;
    float floatValue = 0.0f;
    // CompareFieldValue casts this pointer by field type, so numeric fields must point it at a
    // parsed number of the matching type. Text without digits parses as 0 and therefore finds
    // records whose number is 0.
    const void* value = text;
    if (field.m_type == fwFieldType_Integer || field.m_type == fwFieldType_Enumeration)
    {
        intValue = fwTable_ParseInt(text);
        value = &intValue;
    }
    else if (field.m_type == fwFieldType_Float)
    {
        floatValue = fwTable_ParseFloat(text);
        value = &floatValue;
    }
    if (field.m_size == 0)
        return;
    if (field.m_type == fwFieldType_String)
    {
        // Equality only: the text with its terminator, or the whole field when the text
        // is as long as the field or longer (what CompareFieldValue calls equal).
        const size_t length = std::strlen(text);
        // In an 8-byte field, "oak" compares 4 bytes, and the terminator among them keeps "oaken"
        // from matching. A 10-character text compares just the 8 bytes that the field can hold.
        const size_t compared = length < field.m_size ? length + 1 : field.m_size;
        for (uint32_t slot = 0; slot < m_count; ++slot)
        {
            const uint8_t* at = m_storage + size_t(slot) * m_recordSize + field.m_offset;
            // The first-byte test spares most mismatches the memcmp call. The visitor stands last
            // so that it runs for matches only, and its false result ends the scan.
            if (m_valid[slot] != 0 && at[0] == uint8_t(text[0]) && std::memcmp(at, text, compared) == 0 && !visit(slot))
                return;
        }
        return;
    }
    for (uint32_t slot = 0; slot < m_count; ++slot)
    {
        if (m_valid[slot] == 0)
            continue;
        const uint8_t* at = m_storage + size_t(slot) * m_recordSize + field.m_offset;
        if (CompareFieldValue(at, value, field.m_size, field.m_type) == 0 && !visit(slot))
            return;
    }
}

// The visitor stops at its first match, so among duplicates the record in the lowest slot wins; -1
// means none matched.
int32_t fwTable::FindRecordIndex(const char* key) const
{
    int32_t found = -1;
    ScanKey(key, [&](uint32_t slot) {
        found = int32_t(slot);
        return false;
    });
    return found;
}

fwRecordItem fwTable::FindRecord(const char* key)
{
    const int32_t index = FindRecordIndex(key);
    // A miss still returns an item that names the table, so its definition can be read, but
    // IsValid is false and access to field data is reported as fatal.
    return index >= 0 ? fwRecordItem(this, m_storage + size_t(index) * m_recordSize) : fwRecordItem(this, nullptr);
}

// Matches are appended to whatever the set already holds. If the linker pool runs dry, PushBack
// drops the item and the scan carries on, so the set may hold fewer records than matched.
void fwTable::FindRecords(const char* key, fwRecordSet& set)
{
    ScanKey(key, [&](uint32_t slot) {
        set.PushBack(fwRecordItem(this, m_storage + size_t(slot) * m_recordSize));
        return true;
    });
}

// Removes the first match only. Clearing the flag hides the record from searches, while the slot,
// its texts and the record count stay, so slot numbers held elsewhere keep their meaning.
void fwTable::RemoveRecord(const char* key)
{
    const int32_t index = FindRecordIndex(key);
    if (index >= 0)
        m_valid[index] = 0;
}

void fwTable::RemoveRecord(const fwRecordItem& item)
{
    if (!item.IsValid() || item.m_table != this)
        return;
    const uint8_t* record = item.Access();
    if (record == nullptr)
        return;
    // The slot follows from the distance to the start of the storage: 72 bytes in, with records of
    // 24 bytes, is slot 3. The test for a zero record size avoids dividing by zero.
    m_valid[size_t(record - m_storage) / (m_recordSize > 0 ? m_recordSize : 1)] = 0;
}
