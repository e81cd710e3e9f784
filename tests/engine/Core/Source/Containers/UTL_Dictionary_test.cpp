/*
 * Checks crDictionary, a chained hash table with a fixed number of entries, by comparing the
 * pointers that come back after keys are inserted, removed and walked. Initialise comes first and
 * takes the wanted bucket count, the entry capacity and whether keys are case-sensitive. The hash
 * picks the bucket and the bytes decide the match. The dictionary keeps the caller's key pointer,
 * not a copy, so key strings have to outlive their entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "Containers/UTL_Dictionary.h"
#include "TW_TestSupport.h"

namespace
{
int g_values[64];
// Gives a distinct non-null address for i from 0 to 63, so that a result shows which insert it
// came from.
void* V(int i) { return &g_values[i]; }
} // namespace

TEST(crDictionaryTest, BucketCountsArePowersOfTwo)
{
    const struct
    {
        // Requests round up to the next power of two: 100 becomes 128 and 257 becomes 512, while
        // 256 stays and 0 still gets one bucket.
        uint32_t requested, actual;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {256, 256}, {257, 512}};
    for (const auto& c : cases)
    {
        crDictionary d;
        d.Initialise(c.requested, 4, true);
        EXPECT_EQ(c.actual, d.GetBucketCount()) << c.requested;
        EXPECT_EQ(4u, d.GetCapacity());
        EXPECT_EQ(0u, d.GetUsed());
    }
}

TEST(crDictionaryTest, CaseAndSeparatorInsensitiveLookup)
{
    crDictionary insensitive;
    insensitive.Initialise(16, 8, false);
    insensitive.Insert("textures/sky", V(1));
    EXPECT_EQ(V(1), insensitive.Find("Textures\\Sky"));
    EXPECT_EQ(V(1), insensitive.Find("TEXTURES/SKY"));
    // One character short or one too many both miss, so a prefix is not a match.
    EXPECT_EQ(nullptr, insensitive.Find("textures/sk"));
    EXPECT_EQ(nullptr, insensitive.Find("textures/skyy"));
    // The stored hash is the name key of the path.
    EXPECT_EQ(crNameKey_FromPath("Textures\\Sky"), insensitive.HashKey("textures/sky", nullptr));

    crDictionary sensitive;
    sensitive.Initialise(16, 8, true);
    sensitive.Insert("textures/sky", V(1));
    EXPECT_EQ(V(1), sensitive.Find("textures/sky"));
    EXPECT_EQ(nullptr, sensitive.Find("Textures\\Sky"));
    EXPECT_EQ(nullptr, sensitive.Find("Textures/sky"));
}

TEST(crDictionaryTest, ExplicitLengthAndHashForms)
{
    crDictionary d;
    d.Initialise(8, 8, true);
    const char bytes[] = {'k', 0, 'e', 'y'}; // keys are byte strings, zeros included
    d.Insert(bytes, 4, V(2));
    EXPECT_EQ(V(2), d.Find(bytes, 4));
    EXPECT_EQ(nullptr, d.Find(bytes, 3));
    EXPECT_EQ(V(2), d.Find(crCrc32_Compute(bytes, 4), bytes, 4));

    // A caller-supplied hash decides the bucket; equality still needs the bytes.
    d.Insert(7u, "abc", 3, V(3));
    EXPECT_EQ(V(3), d.Find(7u, "abc", 3));
    EXPECT_EQ(nullptr, d.Find(7u, "abd", 3));
    // This form works out the hash itself and so does not reach the entry filed under 7.
    EXPECT_EQ(nullptr, d.Find("abc", 3));
}

TEST(crDictionaryTest, InsertReplacesExistingKeys)
{
    crDictionary d;
    d.Initialise(4, 4, false);
    // Two separate strings that differ in case, so that they match as keys while their addresses
    // tell which pointer is stored.
    const std::string first = "Models/Plane";
    const std::string second = "models/plane";
    d.Insert(first.c_str(), V(1));
    d.Insert(second.c_str(), V(2));
    EXPECT_EQ(1u, d.GetUsed());
    EXPECT_EQ(V(2), d.Find("MODELS/PLANE"));

    // The stored key pointer is replaced too.
    struct Seen
    {
        const void* key = nullptr;
        int count = 0;
    } seen;
    d.ForEach(
        [](const void* key, uint32_t, void*, void* user) {
            auto* s = static_cast<Seen*>(user);
            s->key = key;
            ++s->count;
        },
        &seen);
    EXPECT_EQ(1, seen.count);
    EXPECT_EQ(second.c_str(), seen.key);
}

TEST(crDictionaryTest, RemoveReusesTheFreedEntry)
{
    crDictionary d;
    d.Initialise(1, 3, true); // one chain holds everything
    d.Insert("a", V(1));
    d.Insert("b", V(2));
    d.Insert("c", V(3));
    // Remove returns the index of the freed entry: a, b and c took 0, 1 and 2, so b gives 1.
    EXPECT_EQ(1, d.Remove("b"));
    EXPECT_EQ(2u, d.GetUsed());
    EXPECT_EQ(nullptr, d.Find("b"));
    EXPECT_EQ(V(1), d.Find("a"));
    EXPECT_EQ(V(3), d.Find("c"));
    d.Insert("d", V(4));
    EXPECT_EQ(1, d.Remove("d")) << "the new key took exactly the freed entry";

    // Chains keep insertion order.
    d.Insert("e", V(5));
    std::vector<std::string> order;
    d.ForEach([](const void* key, uint32_t length, void*,
                 void* user) { static_cast<std::vector<std::string>*>(user)->emplace_back(static_cast<const char*>(key), length); },
              &order);
    EXPECT_EQ((std::vector<std::string>{"a", "c", "e"}), order);
}

TEST(crDictionaryTest, RemovingAnAbsentKeyLogsAndChangesNothing)
{
    crDictionary d;
    d.Initialise(4, 4, true);
    d.Insert("here", V(1));
    twLogCapture log;
    EXPECT_EQ(-1, d.Remove("gone"));
    EXPECT_EQ(1u, d.GetUsed());
    EXPECT_NE(std::string::npos, log.Text().find("Couldn't remove 'gone' from the dictionary"));
}

TEST(crDictionaryTest, ForEachMayRemoveTheEntryItIsGiven)
{
    crDictionary d;
    // Six keys in two buckets put at least three in one chain, so the callback unlinks entries
    // while their chain is being walked. ForEach must not need an entry's link after the callback
    // returns.
    d.Initialise(2, 8, true);
    static const char* const keys[] = {"k0", "k1", "k2", "k3", "k4", "k5"};
    for (int i = 0; i < 6; ++i)
        d.Insert(keys[i], V(i));
    d.ForEach([](const void* key, uint32_t length, void*, void* user) { static_cast<crDictionary*>(user)->Remove(key, length); },
              &d);
    // Remove(key, length) hashes without the map; keys were inserted zero-terminated
    // in a case-sensitive dictionary, so both hashes agree.
    EXPECT_EQ(0u, d.GetUsed());
}

TEST(crDictionaryTest, ChainDeviation)
{
    crDictionary d;
    d.Initialise(2, 8, true);
    // The sum of squares is divided by the number of entries, so an empty dictionary needs its own
    // answer of 0 instead of 0 / 0.
    EXPECT_EQ(0.0f, d.GetChainDeviation());
    // Hashes 0 and 2 both land in bucket 0: lengths {2, 0}, mean 1 -> sqrt((1 + 1) / 2) = 1.
    d.Insert(0u, "x", 1, V(1));
    d.Insert(2u, "y", 1, V(2));
    EXPECT_FLOAT_EQ(1.0f, d.GetChainDeviation());
    d.Insert(1u, "z", 1, V(3));
    d.Insert(3u, "w", 1, V(4));
    EXPECT_FLOAT_EQ(0.0f, d.GetChainDeviation());
    d.Insert(5u, "v", 1, V(5)); // lengths {2, 3}, mean 2.5 -> sqrt(0.5 / 5)
    EXPECT_FLOAT_EQ(std::sqrt(0.5f / 5.0f), d.GetChainDeviation());
}

TEST(crDictionaryTest, ManyKeysAgreeWithAStandardMap)
{
    crDictionary d;
    d.Initialise(256, 1000, false);
    // Filled completely before the first Insert: the dictionary holds pointers into these strings,
    // and a growing vector would move them.
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i)
        keys.push_back("Data\\Level" + std::to_string(i % 37) + "/Object" + std::to_string(i));
    std::unordered_map<std::string, void*> reference;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        d.Insert(keys[i].c_str(), &keys[i]);
        reference[keys[i]] = &keys[i];
    }
    EXPECT_EQ(1000u, d.GetUsed());
    for (size_t i = 0; i < keys.size(); i += 2)
        d.Remove(keys[i].c_str());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Looks the key up in the other spelling: "Data\Level1/Object1" becomes
        // "DATA/LEVEL1/OBJECT1".
        std::string lookup = keys[i];
        for (char& c : lookup)
            c = (c == '\\') ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(i % 2 ? reference[keys[i]] : nullptr, d.Find(lookup.c_str())) << lookup;
    }
}

TEST(crDictionaryDeathTest, AFullDictionaryIsFatal)
{
    // Two entries are the limit, so the insert of c ends the child process that EXPECT_DEATH runs
    // the block in.
    EXPECT_DEATH(
        {
            crDictionary d;
            d.Initialise(4, 2, true);
            d.Insert("a", V(1));
            d.Insert("b", V(2));
            d.Insert("c", V(3));
        },
        "Dicionary out of entries \\(max = 2\\)");
    // Even when the key already exists.
    EXPECT_DEATH(
        {
            crDictionary d;
            d.Initialise(4, 1, true);
            d.Insert("a", V(1));
            d.Insert("a", V(2));
        },
        "Dicionary out of entries \\(max = 1\\)");
}
