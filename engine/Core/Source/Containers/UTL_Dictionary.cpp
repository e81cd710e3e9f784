/*
 * Chained hash table that lives in one memory block: Initialise carves it into buckets, a free
 * stack and entries, and Deinitialise releases it whole. The Insert, Remove and Find forms without
 * a hash compute one and end in the form that takes it, which picks the bucket by mask and walks
 * its chain with KeysEqual. m_used is both the number of live entries and the position in the free
 * stack: Insert takes the entry found there, Remove steps back and stores the freed one.
 */
#include "Containers/UTL_Dictionary.h"

#include "Tracing/CR_Log.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
uint32_t RoundUpToPowerOfTwo(uint32_t n)
{
    if (n <= 1)
        return 1;
    if ((n & (n - 1)) == 0)
        return n;
    // 5 gives 8. The second test stops at the top bit: for a larger n one more shift would make p
    // zero and the loop would not end.
    uint32_t p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}
} // namespace

crDictionary::~crDictionary()
{
    Deinitialise();
}

void crDictionary::Initialise(uint32_t bucketCount, uint32_t capacity, bool caseSensitive)
{
    Deinitialise();
    const uint32_t buckets = RoundUpToPowerOfTwo(bucketCount);
    // 5 buckets and a capacity of 10 need room for 8 bucket pointers, 10 stack pointers and 10
    // entries, laid out in that order.
    const size_t bytes = size_t(buckets) * sizeof(Entry*) + size_t(capacity) * (sizeof(Entry*) + sizeof(Entry));
    void* block = ::operator new(bytes, std::nothrow);
    if (!block)
    {
        crLog_Fatal("crDictionary::Initialise - out of memory allocating %zu bytes\n", bytes);
        return;
    }
    m_buckets = static_cast<Entry**>(block);
    m_freeStack = m_buckets + buckets;
    m_entries = reinterpret_cast<Entry*>(m_freeStack + capacity);
    for (uint32_t i = 0; i < buckets; ++i)
        m_buckets[i] = nullptr;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        new (&m_entries[i]) Entry{nullptr, 0, nullptr, 0, nullptr};
        m_freeStack[i] = &m_entries[i];
    }
    // Works as a mask because the count is a power of two: 8 buckets give 7, and hash & 7 is a
    // bucket index.
    m_bucketMask = buckets - 1;
    m_capacity = capacity;
    m_used = 0;
    m_caseMap = caseSensitive ? nullptr : crNameKey_FoldMap;
}

void crDictionary::Deinitialise()
{
    if (m_buckets)
        ::operator delete(m_buckets);
    m_buckets = nullptr;
    m_freeStack = nullptr;
    m_entries = nullptr;
    m_bucketMask = 0;
    m_capacity = 0;
    m_used = 0;
}

// Cheap tests come first: hash and length, then the same address, then equal bytes. The fold map
// is consulted last, and only in a case-insensitive dictionary.
bool crDictionary::KeysEqual(const Entry* e, uint32_t hash, const void* key, uint32_t keyLength) const
{
    if (e->hash != hash || e->keyLength != keyLength)
        return false;
    const unsigned char* a = static_cast<const unsigned char*>(e->key);
    const unsigned char* b = static_cast<const unsigned char*>(key);
    if (a == b)
        return true;
    if (std::memcmp(a, b, keyLength) == 0)
        return true;
    if (!m_caseMap)
        return false;
    for (uint32_t i = 0; i < keyLength; ++i)
    {
        if (m_caseMap[a[i]] != m_caseMap[b[i]])
            return false;
    }
    return true;
}

void crDictionary::Insert(const char* key, void* value)
{
    uint32_t length = 0;
    const uint32_t hash = HashKey(key, &length);
    Insert(hash, key, length, value);
}

void crDictionary::Insert(const void* key, uint32_t keyLength, void* value)
{
    // Hashes the raw bytes without the fold map, so spellings that differ in case normally get
    // different hashes here and do not match.
    Insert(crCrc32_Compute(key, keyLength), key, keyLength, value);
}

void crDictionary::Insert(uint32_t hash, const void* key, uint32_t keyLength, void* value)
{
    // Also stops an insert before Initialise, when both are 0 and there are no buckets.
    if (m_used == m_capacity)
    {
        crLog_Fatal("Dicionary out of entries (max = %i)", static_cast<int>(m_capacity));
        return;
    }
    Entry** link = &m_buckets[hash & m_bucketMask];
    for (Entry* e = *link; e; e = e->next)
    {
        if (KeysEqual(e, hash, key, keyLength))
        {
            // The new key pointer is stored too, so the earlier key's bytes are no longer needed
            // by this entry.
            e->key = key;
            e->value = value;
            return;
        }
        link = &e->next;
    }
    Entry* e = m_freeStack[m_used++];
    e->next = nullptr;
    e->hash = hash;
    e->key = key;
    e->keyLength = keyLength;
    e->value = value;
    *link = e;
}

int32_t crDictionary::Remove(const char* key)
{
    uint32_t length = 0;
    const uint32_t hash = HashKey(key, &length);
    return Remove(hash, key, length);
}

int32_t crDictionary::Remove(const void* key, uint32_t keyLength)
{
    return Remove(crCrc32_Compute(key, keyLength), key, keyLength);
}

int32_t crDictionary::Remove(uint32_t hash, const void* key, uint32_t keyLength)
{
    if (!m_buckets)
        return -1;
    // link points at whatever points to e, the bucket or the previous entry's next, so unlinking
    // needs no special case for the head.
    Entry** link = &m_buckets[hash & m_bucketMask];
    for (Entry* e = *link; e; e = e->next)
    {
        if (KeysEqual(e, hash, key, keyLength))
        {
            *link = e->next;
            e->next = nullptr;
            // The freed entry goes on top of the stack and is the next one Insert takes.
            m_freeStack[--m_used] = e;
            return static_cast<int32_t>(e - m_entries);
        }
        link = &e->next;
    }
    crLog_Info("Couldn't remove '%.*s' from the dictionary", static_cast<int>(keyLength), static_cast<const char*>(key));
    return -1;
}

void* crDictionary::Find(const char* key) const
{
    uint32_t length = 0;
    const uint32_t hash = HashKey(key, &length);
    return Find(hash, key, length);
}

void* crDictionary::Find(const void* key, uint32_t keyLength) const
{
    return Find(crCrc32_Compute(key, keyLength), key, keyLength);
}

void* crDictionary::Find(uint32_t hash, const void* key, uint32_t keyLength) const
{
    if (!m_buckets)
        return nullptr;
    for (const Entry* e = m_buckets[hash & m_bucketMask]; e; e = e->next)
    {
        if (KeysEqual(e, hash, key, keyLength))
            return e->value;
    }
    return nullptr;
}

void crDictionary::ForEach(ForEachFunction function, void* userData) const
{
    if (!m_buckets)
        return;
    for (uint32_t b = 0; b <= m_bucketMask; ++b)
    {
        for (const Entry* e = m_buckets[b]; e;)
        {
            const Entry* next = e->next; // the function may remove the entry it is given
            function(e->key, e->keyLength, e->value, userData);
            e = next;
        }
    }
}

// Measures how unevenly the chains are filled. 8 entries in 4 buckets give 0 when each chain holds
// 2, and sqrt(48 / 8), about 2.45, when one chain holds them all.
float crDictionary::GetChainDeviation() const
{
    if (!m_buckets || m_used == 0)
        return 0.0f;
    const float buckets = static_cast<float>(m_bucketMask + 1);
    const float mean = static_cast<float>(m_used) / buckets;
    float sum = 0.0f;
    for (uint32_t b = 0; b <= m_bucketMask; ++b)
    {
        uint32_t length = 0;
        for (const Entry* e = m_buckets[b]; e; e = e->next)
            ++length;
        const float d = static_cast<float>(length) - mean;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<float>(m_used));
}
