// Object database files: loading 10,000 objects from a binary database file against loading the
// same objects from an XML directory (one "<name>.db.xml" per object), and loading the demo
// data's global database. Counters give objects per second for both, in one run.

#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>

namespace
{
// The record names are built with five digits, so indices 0 to 9999 give names of equal length.
// CheckLoaded compares the loaded folder against this same number.
const int k_objects = 10000;

class bdbRecord : public dbNamedObject
{
    DB_DECLARE_CLASS(bdbRecord);
    int Count = 0;
    float Speed = 0.0f;
    bool Active = false;
    crString Label;
    dbVector<int> Numbers;
    bdbRecord* Next = nullptr;
};

// Each data member of the class has its line here, so the saved files cover a number, a flag, a
// string, an array and an object reference.
DB_REGISTER_CLASS(bdbRecord, dbNamedObject)
{
    DB_ATTRIBUTE(Count);
    DB_ATTRIBUTE(Speed);
    DB_ATTRIBUTE(Active);
    DB_ATTRIBUTE(Label);
    DB_ATTRIBUTE(Numbers);
    DB_ATTRIBUTE(Next);
}

// The callback for nftw. remove() deletes files and empty directories alike, and a non-zero result
// ends the walk early.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// /bench with 10,000 records (each pointing at the next), saved once as a binary file and once
// as an XML directory in a temporary directory.
struct BenchData
{
    // The order matters: the file system and the resolved types must be there before records are
    // created, and both files must be written before the records are cleared.
    BenchData()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tw_bench_dbfiles_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        directory = pattern;
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_maxAsyncRequests = 0;
        fiSystem_Startup(&options);
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();

        dbFolder* folder = objects->GetRootFolder()->CreateFolderPath("bench");
        bdbRecord* previous = nullptr;
        for (int i = 0; i < k_objects; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "record%05d", i);
            bdbRecord* record = static_cast<bdbRecord*>(types->CreateObject("bdbRecord", name));
            // The values follow from the index. Record 3 gets Count 3, Speed 0.75, Active true,
            // Label "record00003" and Numbers 3, 4, 5.
            record->Count = i;
            record->Speed = float(i) * 0.25f;
            record->Active = (i & 1) != 0;
            record->Label = crString(name);
            record->Numbers = {i, i + 1, i + 2};
            folder->AddObject(record, false);
            // The link is set one step late, once the next record exists. The last record,
            // record09999, keeps a null Next.
            if (previous != nullptr)
                previous->Next = record;
            previous = record;
        }
        binary = directory + "/bench.db.w32";
        xml = directory + "/xml";
        if (!dbSerialiser_SaveFile(types, objects, "/bench", binary.c_str(), dbByteOrder_Default, -1))
            std::abort();
        // The directory is made first, and a failure of either step ends the program, so no
        // benchmark runs on half-written data.
        if (::mkdir(xml.c_str(), 0755) != 0 || !dbXmlObjectWriter_WriteFolderDirectory(folder, xml.c_str(), true))
            std::abort();
        objects->Clear();
    }
    // Runs at program exit, because Data() holds the object in a static. The file system is shut
    // down before its files are deleted.
    ~BenchData()
    {
        objects->Clear();
        fiSystem_Shutdown();
        // FTW_DEPTH visits the contents before their directory, which remove() needs since it
        // can't delete a full one. FTW_PHYS keeps the walk from following symbolic links.
        nftw(directory.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string directory, binary, xml;
    dbTypeManager* types;
    dbObjectManager* objects;
};

// Built on the first call. Each benchmark calls it before its timing loop, so the set-up is not
// measured.
BenchData& Data()
{
    static BenchData data;
    return data;
}

// Counts only the objects directly in the folder; a null folder is reported as an error too.
void CheckLoaded(benchmark::State& state, dbFolder* folder)
{
    if (folder == nullptr || folder->GetObjectCount() != uint32_t(k_objects))
        state.SkipWithError("not every object was loaded");
}

void BM_LoadBinaryDatabase(benchmark::State& state)
{
    BenchData& data = Data();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Clearing is done with the clock stopped, so each load starts from an empty object tree.
        // The objects of the last iteration stay for CheckLoaded after the loop.
        data.objects->Clear();
        state.ResumeTiming();
        bool loaded = dbSerialiser_LoadFile(data.types, data.objects, "/bench", data.binary.c_str(),
                                            dbByteOrder_Default, -1);
        benchmark::DoNotOptimize(loaded);
    }
    CheckLoaded(state, data.objects->FindObject("/bench"));
    // The count given is for one iteration; the library multiplies it by the iterations and
    // divides by the time.
    state.counters["objects_per_second"] =
        benchmark::Counter(double(k_objects), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadBinaryDatabase)->Unit(benchmark::kMillisecond);

// Adds up the whole tree under a folder. A folder with 3 objects and two subfolders of 2 and 5
// gives 10, and null gives 0.
size_t CountObjects(const dbFolder* folder)
{
    size_t count = folder != nullptr ? folder->GetObjectCount() : 0;
    if (folder != nullptr)
    {
        for (const dbFolder* sub : folder->GetSubFolders())
            count += CountObjects(sub);
    }
    return count;
}

// The demo data's global database as the build makes it (build tw_data first), loaded into /global.
void BM_LoadDemoGlobalDatabase(benchmark::State& state)
{
    // Needed here for the started file system and the resolved types; the bench records play no
    // part in this load.
    BenchData& data = Data();
    const char* path = TW_BENCH_DEMO_GLOBAL_DB;
    for (auto _ : state)
    {
        state.PauseTiming();
        data.objects->Clear();
        state.ResumeTiming();
        bool loaded = dbSerialiser_LoadFile(data.types, data.objects, "/global", path, dbByteOrder_Default, -1);
        if (!loaded)
        {
            // SkipWithError does not leave a range-based loop by itself, so the break is needed.
            state.SkipWithError("the demo global database did not load (build tw_data first)");
            break;
        }
    }
    state.counters["objects"] = double(CountObjects(data.objects->FindObject("/global")));
}
BENCHMARK(BM_LoadDemoGlobalDatabase)->Unit(benchmark::kMillisecond);

void BM_LoadXmlDirectory(benchmark::State& state)
{
    BenchData& data = Data();
    for (auto _ : state)
    {
        state.PauseTiming();
        data.objects->Clear();
        // The reader takes a folder pointer, not a path, so the folder is made again after each
        // Clear, still outside the measured time.
        dbFolder* folder = data.objects->GetRootFolder()->CreateFolderPath("bench");
        state.ResumeTiming();
        bool loaded = dbXmlObjectReader_ReadDirectory(data.types, folder, data.xml.c_str(), false);
        benchmark::DoNotOptimize(loaded);
    }
    CheckLoaded(state, data.objects->FindObject("/bench"));
    state.counters["objects_per_second"] =
        benchmark::Counter(double(k_objects), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadXmlDirectory)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
