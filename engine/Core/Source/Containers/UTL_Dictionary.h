// Fixed-size dictionary from byte-string keys to pointers.
//
// One block, allocated at initialisation from the calling thread's current
// pool, holds the bucket array, the free-entry stack and the entries, so
// Insert and Remove never allocate. Keys are not copied: the caller's key
// bytes must stay valid while their entry exists. A case-insensitive
// dictionary compares and hashes zero-terminated keys through the fold map
// (A-Z to a-z, "\" to "/"), so "Textures\Sky" finds "textures/sky".
#pragma once

#include "String/CR_NameKey.h"

#include <cstddef>
#include <cstdint>

class crDictionary
{
public:
    struct Entry
    {
        Entry* next;
        uint32_t hash;
        const void* key;
        uint32_t keyLength;
        void* value;
    };

    typedef void (*ForEachFunction)(const void* key, uint32_t keyLength, void* value, void* userData);

    crDictionary() = default;
    ~crDictionary();
    crDictionary(const crDictionary&) = delete;
    crDictionary& operator=(const crDictionary&) = delete;

    // Bucket count is rounded up to a power of two (0 becomes 1).
    void Initialise(uint32_t bucketCount, uint32_t capacity, bool caseSensitive);
    // Frees the block; the dictionary may be initialised again afterwards.
    void Deinitialise();

    // Hash of a zero-terminated key as the zero-terminated forms compute it.
    uint32_t HashKey(const char* key, uint32_t* outLength) const
    {
        return crCrc32_ComputeMapped(key, m_caseMap, outLength);
    }

    void Insert(const char* key, void* value);
    void Insert(const void* key, uint32_t keyLength, void* value);
    void Insert(uint32_t hash, const void* key, uint32_t keyLength, void* value);

    // Answers the index of the freed entry, or -1 when the key is absent.
    int32_t Remove(const char* key);
    int32_t Remove(const void* key, uint32_t keyLength);
    int32_t Remove(uint32_t hash, const void* key, uint32_t keyLength);

    void* Find(const char* key) const;
    void* Find(const void* key, uint32_t keyLength) const;
    void* Find(uint32_t hash, const void* key, uint32_t keyLength) const;

    void ForEach(ForEachFunction function, void* userData) const;
    float GetChainDeviation() const;

    uint32_t GetBucketCount() const { return m_bucketMask + 1; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsed() const { return m_used; }
    bool IsCaseSensitive() const { return m_caseMap == nullptr; }

private:
    bool KeysEqual(const Entry* e, uint32_t hash, const void* key, uint32_t keyLength) const;

    const unsigned char* m_caseMap = nullptr;
    uint32_t m_bucketMask = 0;
    Entry** m_buckets = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    Entry** m_freeStack = nullptr;
    Entry* m_entries = nullptr;
};
