// crString copy and compare against std::string; crDictionary lookup against
// std::unordered_map. The std::string peer allocates from glibc's malloc, as
// it would in a program without the engine's pools (which replace operator new).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "Containers/UTL_Dictionary.h"
#include "String/CR_String.h"

// Times copying, appending to and comparing crString against a standard string, then crDictionary
// lookups against std::unordered_map. Sources, keys and tables are built before the timed loops,
// which hold only the operation and the destruction of any copy it made. The standard string gets
// its memory through these two glibc entry points, which a replaced operator new doesn't affect;
// the map and its keys stay on the default allocator.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* address);

namespace
{
// The least a standard container needs from an allocator; std::allocator_traits supplies the rest.
// It holds no state, so a block from one instance may be freed through another.
template <class T>
struct benchGlibcAllocator
{
    using value_type = T;
    // Has to be asked for, since the converting constructor below suppresses the implicit one.
    benchGlibcAllocator() = default;
    template <class U>
    benchGlibcAllocator(const benchGlibcAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        if (void* block = __libc_malloc(count * sizeof(T)))
            return static_cast<T*>(block);
        // Containers don't test for null: an allocator must report failure by throwing.
        throw std::bad_alloc();
    }
    void deallocate(T* block, size_t) { __libc_free(block); }
    // Always equal, which lets a container take over another's buffer on a move instead of copying
    // the characters.
    bool operator==(const benchGlibcAllocator&) const { return true; }
};
using glibcString = std::basic_string<char, std::char_traits<char>, benchGlibcAllocator<char>>;

// These are 14 characters, and libstdc++ holds up to 15 inside the string object, so copying this
// text allocates nothing there. The 45 characters of kLong need a heap block.
const char kShort[] = "plane_spitfire";                              // fits std::string's inline buffer
const char kLong[] = "gdata/models/planes/spitfire_mk9/fuselage.dds"; // does not

void BM_crString_Copy(benchmark::State& state, const char* text)
{
    const crString source(text, true);
    for (auto _ : state)
    {
        crString copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}

void BM_stdString_Copy(benchmark::State& state, const char* text)
{
    const glibcString source(text);
    for (auto _ : state)
    {
        glibcString copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

// Copy, then modify the copy (copy on write pays for its allocation here).
void BM_crString_CopyAndAppend(benchmark::State& state, const char* text)
{
    const crString source(text, true);
    for (auto _ : state)
    {
        crString copy(source);
        // The source must keep its text, so the copy needs a buffer of its own before the
        // character goes in. As each pass starts from a new copy, each one pays for that.
        copy.AppendChar('x');
        benchmark::DoNotOptimize(copy.c_str());
    }
}

void BM_stdString_CopyAndAppend(benchmark::State& state, const char* text)
{
    const glibcString source(text);
    for (auto _ : state)
    {
        glibcString copy(source);
        // libstdc++ sizes a copy of the long text to its exact length, so this push has to grow
        // the buffer: two allocations in a pass.
        copy.push_back('x');
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_crString_Less(benchmark::State& state, const char* text)
{
    std::string other(text);
    // Only the last character differs, so a comparison from the front passes 44 equal characters
    // of kLong before it can decide. The text must not be empty, or there is no last character to
    // replace.
    other.back() = 'z';
    const crString a(text, true);
    const crString b(other.c_str(), true);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a < b);
        benchmark::DoNotOptimize(b < a);
    }
}

void BM_stdString_Less(benchmark::State& state, const char* text)
{
    glibcString other(text);
    other.back() = 'z';
    const glibcString a(text);
    const glibcString b(other);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a < b);
        benchmark::DoNotOptimize(b < a);
    }
}

void BM_crString_Equal(benchmark::State& state, const char* text)
{
    const crString a(text, true);
    const crString b(text, true); // equal text in a different buffer
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}

void BM_stdString_Equal(benchmark::State& state, const char* text)
{
    const glibcString a(text);
    const glibcString b(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}

BENCHMARK_CAPTURE(BM_crString_Copy, short, kShort);
BENCHMARK_CAPTURE(BM_stdString_Copy, short, kShort);
BENCHMARK_CAPTURE(BM_crString_Copy, long, kLong);
BENCHMARK_CAPTURE(BM_stdString_Copy, long, kLong);
BENCHMARK_CAPTURE(BM_crString_CopyAndAppend, long, kLong);
BENCHMARK_CAPTURE(BM_stdString_CopyAndAppend, long, kLong);
BENCHMARK_CAPTURE(BM_crString_Less, long, kLong);
BENCHMARK_CAPTURE(BM_stdString_Less, long, kLong);
BENCHMARK_CAPTURE(BM_crString_Equal, long, kLong);
BENCHMARK_CAPTURE(BM_stdString_Equal, long, kLong);

// --- dictionary ------------------------------------------------------------

std::vector<std::string> MakeKeys(size_t n)
{
    std::vector<std::string> keys;
    keys.reserve(n);
    // The running number makes each key unique, while the long common start makes keys differ
    // late. For i = 20 the key is gdata/textures/level3/object_20.dds, as 20 % 17 is 3.
    for (size_t i = 0; i < n; ++i)
        keys.push_back("gdata/textures/level" + std::to_string(i % 17) + "/object_" + std::to_string(i) + ".dds");
    return keys;
}

void BM_crDictionary_Find(benchmark::State& state, bool caseSensitive)
{
    const size_t n = size_t(state.range(0));
    const std::vector<std::string> keys = MakeKeys(n);
    crDictionary dictionary;
    dictionary.Initialise(uint32_t(n), uint32_t(n), caseSensitive);
    // The stored value is the address of the key string itself. keys is not changed after this and
    // is declared before the dictionary, so it outlives it and the addresses stay valid.
    for (const std::string& key : keys)
        dictionary.Insert(key.c_str(), const_cast<std::string*>(&key));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dictionary.Find(keys[i].c_str()));
        // Walks the keys in insertion order and wraps by comparison, which keeps a division out of
        // the timed loop. Each lookup is for a key that was inserted, so misses are not measured.
        if (++i == n)
            i = 0;
    }
}

void BM_unorderedMap_Find(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    const std::vector<std::string> keys = MakeKeys(n);
    std::unordered_map<std::string, const void*> map;
    map.reserve(n);
    for (const std::string& key : keys)
        map.emplace(key, &key);
    size_t i = 0;
    for (auto _ : state)
    {
        // The keys are already std::string, so the lookup builds no temporary, and the map can use
        // the stored length. The dictionary gets a bare C string instead.
        benchmark::DoNotOptimize(map.find(keys[i]));
        if (++i == n)
            i = 0;
    }
}

// The argument is the number of entries, read back through state.range(0): a small table and one
// 64 times larger.
BENCHMARK_CAPTURE(BM_crDictionary_Find, case_sensitive, true)->Arg(64)->Arg(4096);
BENCHMARK_CAPTURE(BM_crDictionary_Find, case_insensitive, false)->Arg(64)->Arg(4096);
BENCHMARK(BM_unorderedMap_Find)->Arg(64)->Arg(4096);
} // namespace

BENCHMARK_MAIN();
