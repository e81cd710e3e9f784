/*
 * Drives the sound system through its public calls, with generated tone banks mounted as chunk
 * files and a mixer that is rendered by hand, and checks counts, requests, log text and output
 * samples. The fixture starts the file system, mounts the banks and starts the sound module; a
 * test then makes records, registers them where samples need loaded data, creates sounds and steps
 * time with frames or rendered blocks. Setters, plays, stops and releases leave requests that an
 * update carries out, so most checks follow a frame. The fixture owns the records and categories,
 * and the raw pointers the tests hold last until it stops.
 */
#include "Sound/SNV_SoundSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>
#include <vector>

#include "FI_AsyncTestSupport.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Stream.h"
#include "SNV_TestSupport.h"
#include "Sound/SNV_Bank.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_System.h"
#include "TW_TestSupport.h"

namespace
{
using SNV::Sound;
using SNV::SoundProperties;
using SNV::SoundSystem;

// Whatever the code, the answer is no. The tests provoke error messages on purpose and read them
// back from the captured log, so none of them may end the run.
bool PoolTestNeverFatal(int32_t)
{
    return false;
}

// Matches may overlap, because the search resumes one character after the start of the last match:
// "aa" is found twice in "aaa". The messages counted here do not overlap themselves, so the result
// is the number of times each was logged.
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Builds a bank with one entry in memory. The same rate goes to the entry and to the generated
// tone, so pitch and length agree. A writing error is recorded with EXPECT and not ASSERT, since
// ASSERT can return only from a void function.
std::vector<uint8_t> ToneBank(const char* name, double hz, double seconds, double amplitude = 0.5,
                              SNV::BankFormat format = SNV::BankFormat::Pcm16, int32_t rate = snvTest::k_rate)
{
    SNV::BankWriterEntry entry;
    entry.name = name;
    entry.format = format;
    entry.rate = uint32_t(rate);
    entry.interleaved = snvTest::Tone(hz, seconds, amplitude, rate);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank({entry}, &image, &error)) << error;
    return image;
}

// 30 s of Vorbis at 22050 Hz (made once: every test of the fixture mounts it).
const std::vector<uint8_t>& LongBank()
{
    static const std::vector<uint8_t> bank = ToneBank("long", 400.0, 30.0, 0.5, SNV::BankFormat::Vorbis, 22050);
    return bank;
}

// Gives the chunk name that a definition turns into: a record that lists "file00" asks for
// "sounds/file00.fsb.w32.chunk". It adds 21 characters to the name, 7 in front and 14 behind,
// which matters in the test of long names.
std::string FileOf(const std::string& name)
{
    return "sounds/" + name + ".fsb.w32.chunk";
}

// The engine's chunk loader over a table of contents of tone banks ("file00" .. "file19" of
// 0.2 s, "tone" 1.2 s at 1 kHz, "music" 0.5 s), the module started on the offline output with
// the sound system in its update, fatal messages that do not end the program, the log captured.
class SoundPoolTest : public ::testing::Test
{
protected:
    // The limits test counts on two samples and two streams; other tests must release a sound
    // before they create a third of its kind.
    void SetUp() override { Start(2, 2); }

    // The file system and the mounted table come before the sound module, whose loads read through
    // them. A test may call this again after Stop to get a freshly started module.
    void Start(uint32_t maxSamples, uint32_t maxStreams)
    {
        // The previous handler is kept so that Stop can put it back for code that runs after this
        // test.
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), PoolTestNeverFatal);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_BigFiles;
        options.m_maxOpenFiles = 64;
        options.m_maxMemoryFiles = 8;
        options.m_maxAsyncStreams = 64;
        options.m_maxAsyncRequests = 127;
        options.m_tocSizeBytes = 0x200000;
        fiSystem_Startup(&options);
        std::vector<pkChunk> chunks;
        for (int i = 0; i < 20; ++i)
        {
            char name[32];
            // Two digits give file00 to file19, and the tests rebuild these names with the same
            // format. The pitch rises by 10 Hz a file, from 200 Hz to 390 Hz.
            std::snprintf(name, sizeof(name), "file%02d", i);
            chunks.push_back(fiTest_Chunk(FileOf(name), ToneBank(name, 200.0 + 10 * i, 0.2), {}, false));
        }
        chunks.push_back(fiTest_Chunk(FileOf("tone"), ToneBank("tone", 1000.0, 1.2), {}, false));
        chunks.push_back(fiTest_Chunk(FileOf("music"), ToneBank("music", 500.0, 0.5), {}, false));
        chunks.push_back(fiTest_Chunk(FileOf("long"), LongBank(), {}, false));
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", chunks);
        ASSERT_TRUE(fiTest_Mount("chunks"));

        SNV::OutputOptions output;
        output.output = SNV::Mixer::OutputType::Offline;
        SNV::System::SetOutputOptions(output);
        SoundSystem::InstallHooks();
        // The module is started with a pointer to this member, and one test changes the threshold
        // afterwards and expects the new value to count. The object must therefore stay alive and
        // in place until the module has shut down.
        m_configuration.MemoryPoolSize = 16;
        m_configuration.MaxSamples = maxSamples;
        m_configuration.MaxStreams = maxStreams;
        m_configuration.MaxEffects = 16;
        m_configuration.MaxVirtualChannels = 64;
        m_configuration.MaxSoftwareChannels = 32;
        m_configuration.StreamBufferSize = 16384;
        // The load limit test expects this value as the greatest number of reads open at once, so
        // the two must change together.
        m_configuration.m_loadLimit = 8;
        m_configuration.m_audibilityThreshold = 0.1f;
        std::strcpy(m_configuration.m_mediaPath, "sound/");
        ASSERT_TRUE(SNV::System::Startup(&m_configuration));
        // Occlusion is measured from listener 0, which the playback test later places.
        SNV::System::EnableListener(0, true);
    }

    void TearDown() override { Stop(); }

    // The module goes down first, while the records and categories it may still refer to exist;
    // then they are destroyed, and the file system closes last. Two tests have already shut the
    // module down in their body, so the shutdown here can be the second one.
    void Stop()
    {
        SNV::System::Shutdown();
        m_properties.clear();
        m_categories.clear();
        // Hooks and output options belong to the module and not to the fixture. Without this
        // reset, a setting such as waitForLoads would carry over into the next test.
        SNV::System::SetHooks(SNV::SystemHooks());
        SNV::System::SetOutputOptions(SNV::OutputOptions());
        fiSystem_Shutdown();
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
    }

    // Returns a record that is not yet initialised, so the caller can still change its fields. The
    // pointer is borrowed: each record is a separate heap object, so growth of the vector does not
    // move it, but Stop destroys it.
    SoundProperties* Properties(const char* name, std::vector<const char*> definitions,
                                SoundProperties::Mode mode = SoundProperties::Mode_2D)
    {
        auto properties = std::make_unique<SoundProperties>();
        properties->SetName(name);
        properties->m_mode = mode;
        // A zero here or in the next field makes Initialise log a question about it; non-zero
        // values keep those lines out of the log the tests count in.
        properties->MaxAudible = 64;
        properties->MaxOcclusionDistance = 1000.0f;
        for (const char* definition : definitions)
            properties->Definitions.push_back(crString(definition));
        m_properties.push_back(std::move(properties));
        return m_properties.back().get();
    }

    // A null parent makes a root. The effective volume is the product up the chain: 0.8 below a
    // root of 0.5 gives 0.4. As with the records, Stop destroys the category and ends the life of
    // the pointer.
    SNV::SoundCategory* Category(const char* name, float volume, SNV::SoundCategory* parent)
    {
        auto category = std::make_unique<SNV::SoundCategory>();
        category->SetName(name);
        category->Volume = volume;
        category->ParentSoundCategory = parent;
        m_categories.push_back(std::move(category));
        return m_categories.back().get();
    }

    // One frame: the file system, then the module.
    static void Frame()
    {
        // The file system goes first, so what it completes here can be picked up by the module
        // update that follows in the same frame.
        fiSystem_Update();
        SNV::System::Update();
    }

    // Frames until the condition holds (at most 20 s).
    static bool FramesUntil(const std::function<bool()>& condition)
    {
        // On a timeout the result is false, which callers turn into a test failure through
        // ASSERT_TRUE instead of hanging.
        return twWaitUntil(condition, Frame, {.seconds = 20});
    }

    // Initialises and registers the properties and waits for every definition's sound.
    bool Ready(SoundProperties* properties)
    {
        // Initialise builds the definitions that the registration and the wait below work on, so
        // it comes first. A record without definitions is ready at once, while one whose file
        // cannot be loaded uses up the whole wait and gives false.
        properties->Initialise();
        SoundSystem::LoadSoundProperties(properties);
        return FramesUntil([properties] {
            for (int32_t i = 0; i < properties->GetDefinitionCount(); ++i)
            {
                if (properties->GetDefinition(i)->subSound == nullptr)
                    return false;
            }
            return true;
        });
    }

    // The number of frames the mixer makes in one block. It is the step of Render and also the
    // longest gap a looping stream may leave.
    static uint32_t Block()
    {
        uint32_t block = 0;
        SNV::System::GetSystem()->getDSPBufferSize(&block, nullptr);
        return block;
    }

    // Renders frames offline, with a module frame after every mix block.
    static std::vector<float> Render(size_t frames)
    {
        // The output is interleaved stereo, hence two floats a frame and the offset of 2 * done.
        // With a block of 1024, for instance, 2500 frames are made as 1024, 1024 and 452.
        const uint32_t block = Block();
        std::vector<float> out(frames * 2);
        for (size_t done = 0; done < frames;)
        {
            // Never more than one block at a time, so that a stream gets a module update between
            // blocks to keep its data coming.
            const size_t take = std::min<size_t>(block, frames - done);
            EXPECT_EQ(SNV::System::GetSystem()->renderOffline(out.data() + 2 * done, uint32_t(take)),
                      SNV::Mixer::Result::Ok);
            // The count advances even when the mixer reports an error, so a failing render ends
            // with a recorded failure and not in an endless loop.
            done += take;
            Frame();
        }
        return out;
    }

    // C++ destroys members in reverse order, so the directory declared first outlives the rest,
    // and the log capture declared last goes first. TearDown has run before any of them is
    // destroyed.
    twScopedTempDir m_dir;
    twScopedEnvironment m_environment{{"tarnwing", "-audio"}};
    crLogFatalTest m_previousFatal = nullptr;
    SNV::Configuration m_configuration;
    // Sole owners of what Properties and Category hand out as raw pointers.
    std::vector<std::unique_ptr<SoundProperties>> m_properties;
    std::vector<std::unique_ptr<SNV::SoundCategory>> m_categories;
    twLogCapture m_log;
};

// Live edits of database records reach their change handlers while one of these exists.
class PoolTestChangeNotification
{
public:
    // The flag is global to the type manager, so its earlier value is kept and put back by the
    // destructor, also when a failed ASSERT leaves the test early.
    PoolTestChangeNotification() : m_previous(dbTypeManager::Instance()->GetChangeNotification())
    {
        dbTypeManager::Instance()->SetChangeNotification(true);
    }
    ~PoolTestChangeNotification() { dbTypeManager::Instance()->SetChangeNotification(m_previous); }

private:
    bool m_previous;
};

// The user pointer must be the address of an int32_t that lives as long as the sound can still
// call back. The tests read it to see that an end is reported exactly once.
int32_t PoolTestCountEnd(Sound*, void* user)
{
    ++*static_cast<int32_t*>(user);
    return 0;
}
}  // namespace

// Fills the sample limit, lets creations fail, then fills the stream limit, to show that the kinds
// are limited separately and that a refusal changes no count. The record is never initialised or
// registered, so creation needs no loaded data, just a non-null record.
TEST_F(SoundPoolTest, LimitsAndCreationFailuresLeaveTheCountsAlone)
{
    SoundProperties* properties = Properties("pool", {"file00"});
    SNV::Sample* a = SoundSystem::CreateSample(properties);
    SNV::Sample* b = SoundSystem::CreateSample(properties);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    struct Failure
    {
        const char* name;
        std::function<Sound*()> create;
        const char* message;
    };
    const Failure failures[] = {
        {"third sample", [&] { return SoundSystem::CreateSample(properties); }, "Max sample instances reached."},
        {"null properties sample", [] { return SoundSystem::CreateSample(nullptr); },
         "Cannot create sound with invalid SoundProperties."},
        {"null properties stream", [] { return SoundSystem::CreateStream(nullptr); },
         "Cannot create sound with invalid SoundProperties."},
    };
    for (const Failure& failure : failures)
    {
        // Empties the captured log, so that a message found below comes from this case and not
        // from the one before.
        m_log.Take();
        EXPECT_EQ(failure.create(), nullptr) << failure.name;
        EXPECT_NE(m_log.Text().find(failure.message), std::string::npos) << failure.name;
        EXPECT_EQ(SoundSystem::GetSampleCount(), 2) << failure.name;
        EXPECT_EQ(SoundSystem::GetStreamCount(), 0) << failure.name;
    }

    SNV::Stream* s1 = SoundSystem::CreateStream(properties);
    SNV::Stream* s2 = SoundSystem::CreateStream(properties);
    ASSERT_NE(s1, nullptr) << "a stream is made while samples are at their limit";
    ASSERT_NE(s2, nullptr);
    m_log.Take();
    EXPECT_EQ(SoundSystem::CreateStream(properties), nullptr);
    EXPECT_NE(m_log.Text().find("Max stream instances reached."), std::string::npos);
    EXPECT_EQ(SoundSystem::GetSoundCount(), 4);

    // A released sound leaves at the next update; the others keep their order.
    b->Release();
    EXPECT_EQ(SoundSystem::GetSoundCount(), 4) << "not before the update";
    Frame();
    EXPECT_EQ(SoundSystem::GetSampleCount(), 1);
    EXPECT_EQ(SoundSystem::GetSound(0), a);
    EXPECT_EQ(SoundSystem::GetSound(1), s1);
    EXPECT_EQ(SoundSystem::GetSound(2), s2);
    // Three sounds are left, so index 3 is one past the end and gives null.
    EXPECT_EQ(SoundSystem::GetSound(3), nullptr);
    EXPECT_NE(SoundSystem::CreateSample(properties), nullptr) << "its block is free again";

    m_log.Take();
    SNV::System::Shutdown();
    // Four sounds were not released: a, s1, s2 and the sample just created. The released b is gone
    // and gets no line.
    EXPECT_EQ(CountOf(m_log.Text(), "SoundSystem: Sound created with <pool> was not destroyed."), 4u);
    EXPECT_EQ(SoundSystem::GetSoundCount(), 0);
}

TEST_F(SoundPoolTest, SampleFilesAreSharedCountedAndFreedWhenUnused)
{
    SoundProperties* first = Properties("first", {"file00", "file01"});
    SoundProperties* second = Properties("second", {"file00"});
    ASSERT_TRUE(Ready(first));
    ASSERT_TRUE(Ready(second));
    // The two records hold three definitions, but these name two different files, and the pool
    // keeps one entry for each file.
    EXPECT_EQ(SoundSystem::GetSampleDataCount(), 2);
    SoundSystem::SampleData* shared = SoundSystem::FindSampleData(FileOf("file00").c_str());
    ASSERT_NE(shared, nullptr);
    // One reference for each definition that names the file: one from each record.
    EXPECT_EQ(shared->referenceCount, 2u);
    EXPECT_EQ(shared->size, fiAsync_GetChunkSize(FileOf("file00").c_str()));

    // This drops the references of both definitions. The entries themselves are freed in the
    // update, which is why a frame comes before the checks.
    SoundSystem::UnloadSoundProperties(first);
    Frame();
    EXPECT_EQ(SoundSystem::FindSampleData(FileOf("file00").c_str()), shared) << "kept for the other record";
    EXPECT_EQ(shared->referenceCount, 1u);
    EXPECT_EQ(SoundSystem::FindSampleData(FileOf("file01").c_str()), nullptr) << "no one names it any more";
    EXPECT_EQ(SoundSystem::GetSampleDataCount(), 1);

    // The kept buffer still plays for the second record.
    SNV::Sample* sample = SoundSystem::CreateSample(second);
    sample->Play();
    Frame();
    EXPECT_NE(sample->GetChannel(), nullptr);

    m_log.Take();
    // The sample created above has not been released, yet the entry goes at the next update.
    // References come from registered definitions, not from sounds. The second call still finds
    // the entry, so it logs no complaint.
    SoundSystem::UnloadSoundProperties(second);
    SoundSystem::UnloadSoundProperties(second);
    EXPECT_EQ(CountOf(m_log.Text(), "Attempting to unload properties that was never loaded: <second>."), 0u)
        << "the record stays until the update";
    Frame();
    EXPECT_EQ(SoundSystem::GetSampleDataCount(), 0);
    first->Uninitialise();
    second->Uninitialise();
}

TEST_F(SoundPoolTest, MissingFilesAreReportedPerRegistrationAndNeverLoaded)
{
    SoundProperties* properties = Properties("missing", {"nosuchfile"});
    properties->Initialise();
    SoundSystem::LoadSoundProperties(properties);
    // A file that cannot be found leaves no entry behind, so the second registration searches
    // again and reports again, which makes two messages.
    SoundSystem::LoadSoundProperties(properties);
    Frame();
    EXPECT_EQ(CountOf(m_log.Text(), "Failed to locate audio file \"sounds/nosuchfile.fsb.w32.chunk\"."), 2u);
    EXPECT_EQ(SoundSystem::GetSampleDataCount(), 0);
    EXPECT_EQ(SoundSystem::GetPendingLoadCount(), 0);
    m_log.Take();
    // Nothing was entered for this record, so the unload has nothing to drop and says so.
    SoundSystem::UnloadSoundProperties(properties);
    EXPECT_NE(m_log.Text().find("Attempting to unload properties that was never loaded: <missing>."), std::string::npos);
    properties->Uninitialise();
}

TEST_F(SoundPoolTest, LoadLimitBoundsConcurrentReads)
{
    std::vector<SoundProperties*> all;
    for (int i = 0; i < 20; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "file%02d", i);
        // One definition per record; the names outlive the records through the database strings.
        SoundProperties* properties = Properties(name, {name});
        properties->Initialise();
        SoundSystem::LoadSoundProperties(properties);
        all.push_back(properties);
    }
    // Entries exist from the registration on, before a byte has been read. Their number does not
    // depend on MaxSamples, which is 2 here and limits the sounds.
    EXPECT_EQ(SoundSystem::GetSampleDataCount(), 20);
    // The module alone is updated, without the file system, so the count read next shows what this
    // one update started: 8 of the 20, by the load limit.
    SNV::System::Update();
    EXPECT_EQ(SoundSystem::GetPendingLoadCount(), 8) << "eight start in one update";
    int32_t most = 0;
    ASSERT_TRUE(FramesUntil([&] {
        // The condition is evaluated between frames, so this samples the open reads throughout the
        // run and keeps the highest count seen.
        most = std::max(most, SoundSystem::GetPendingLoadCount());
        for (SoundProperties* p : all)
        {
            if (p->GetDefinition(0)->subSound == nullptr)
                return false;
        }
        return true;
    }));
    EXPECT_LE(most, 8);
    EXPECT_EQ(SoundSystem::GetPendingLoadCount(), 0);
    EXPECT_EQ(CountOf(m_log.Text(), "IO Error streaming audio data"), 0u);

    // Records left initialised let go of their mixer objects when the module shuts down.
    SNV::System::Shutdown();
    // One line for each of the 20 records, since none was uninitialised. The shutdown does that
    // for them, as the two checks below show on the first record.
    EXPECT_EQ(CountOf(m_log.Text(), "is still initialised when the sound module shuts down."), 20u);
    EXPECT_FALSE(all[0]->IsInitialised());
    EXPECT_EQ(all[0]->GetDefinitionCount(), 0);
}

// Waiting for loads (offline mixing): every record's read is made and finished in the update that
// starts it, so the sounds exist from that update on, whatever the reader thread's pace.
TEST_F(SoundPoolTest, WaitingForLoadsFinishesEveryReadInTheUpdateThatStartsIt)
{
    // The options are replaced while the module runs and count from then on, without a restart.
    // Stop sets them back to their defaults.
    SNV::OutputOptions output;
    output.output = SNV::Mixer::OutputType::Offline;
    output.waitForLoads = true;
    SNV::System::SetOutputOptions(output);
    ASSERT_TRUE(SNV::System::WaitsForLoads());
    std::vector<SoundProperties*> all;
    for (int i = 0; i < 20; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "file%02d", i);
        SoundProperties* properties = Properties(name, {name});
        properties->Initialise();
        SoundSystem::LoadSoundProperties(properties);
        all.push_back(properties);
    }
    // This single update serves all 20 records although the load limit is 8: a read that ends in
    // the update that starts it does not stay pending, so it takes no place from the next one.
    SNV::System::Update();
    EXPECT_EQ(SoundSystem::GetPendingLoadCount(), 0);
    for (SoundProperties* p : all)
        EXPECT_NE(p->GetDefinition(0)->subSound, nullptr) << p->GetName();
    EXPECT_EQ(CountOf(m_log.Text(), "IO Error streaming audio data"), 0u);
    EXPECT_EQ(CountOf(m_log.Text(), "still loading"), 0u);
    for (SoundProperties* p : all)
    {
        SoundSystem::UnloadSoundProperties(p);
        p->Uninitialise();
    }
}

TEST_F(SoundPoolTest, ARecordWhoseLoadRunsIsFreedOnlyAfterItEnds)
{
    SoundProperties* properties = Properties("early", {"tone"});
    properties->Initialise();
    SoundSystem::LoadSoundProperties(properties);
    // Starts the read. Leaving the file system out gives the test a read that is still pending
    // when it unloads the record.
    SNV::System::Update();
    ASSERT_EQ(SoundSystem::GetPendingLoadCount(), 1);
    SoundSystem::SampleData* record = SoundSystem::FindSampleData(FileOf("tone").c_str());
    ASSERT_NE(record, nullptr);
    // Copied out because the entry is freed during the wait below, after which the pointer must
    // not be used.
    const uint32_t request = record->request;
    SoundSystem::UnloadSoundProperties(properties);
    // While the read runs the record stays; once it has ended it goes.
    ASSERT_TRUE(FramesUntil([&] { return SoundSystem::GetSampleDataCount() == 0; }));
    // A status of 0 would mean that the entry was freed while its read was still open.
    EXPECT_NE(fiAsync_GetRequestStatus(request), 0);
    EXPECT_EQ(SoundSystem::GetPendingLoadCount(), 0);
    properties->Uninitialise();
}

TEST_F(SoundPoolTest, AFailedReadIsReportedAndMakesNoSound)
{
    // The big file loses its bytes after the table was read: every read of it fails.
    char bigFile[512];
    ASSERT_TRUE(fiToc_MakeBigFileName(bigFile, sizeof(bigFile), (m_dir.Path() + "/chunks").c_str(), 0));
    // The mounted table still lists the file with its place and size, so registration finds it and
    // the error appears in the read. This is a different path, with a different message, from a
    // name that is not in the table.
    ASSERT_EQ(::truncate(bigFile, 16), 0);
    SoundProperties* properties = Properties("broken", {"file07"});
    properties->Initialise();
    SoundSystem::LoadSoundProperties(properties);
    ASSERT_TRUE(FramesUntil([this] {
        return m_log.Text().find("IO Error streaming audio data <sounds/file07.fsb.w32.chunk>") != std::string::npos;
    }));
    EXPECT_EQ(SoundSystem::GetPendingLoadCount(), 0);
    // A failed load also leaves the pending count, but its entry stays, without a sound, until the
    // record is unloaded.
    EXPECT_EQ(properties->GetDefinition(0)->subSound, nullptr);
    SoundSystem::UnloadSoundProperties(properties);
    Frame();
    EXPECT_EQ(SoundSystem::GetSampleDataCount(), 0) << "freed once no one names it";
    properties->Uninitialise();
}

TEST_F(SoundPoolTest, ASeventeenthReferenceToOneFileIsRefused)
{
    SoundProperties* properties = Properties("many", {});
    // Sixteen definitions of one record that name the same file count as sixteen references. This
    // brings the entry to its limit, so the next definition, from any record, is refused.
    for (int i = 0; i < 16; ++i)
        properties->Definitions.push_back(crString("file03"));
    SoundProperties* extra = Properties("extra", {"file03"});
    properties->Initialise();
    extra->Initialise();
    // Registered first, so that this record takes all sixteen places and the refusal falls on the
    // other one.
    SoundSystem::LoadSoundProperties(properties);
    m_log.Take();
    SoundSystem::LoadSoundProperties(extra);
    SoundSystem::SampleData* record = SoundSystem::FindSampleData(FileOf("file03").c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->referenceCount, 16u);
    EXPECT_EQ(CountOf(m_log.Text(), "already has <16> references"), 1u);
    // The refused definition never gets a sound; the others do.
    ASSERT_TRUE(FramesUntil([&] { return properties->GetDefinition(15)->subSound != nullptr; }));
    EXPECT_EQ(extra->GetDefinition(0)->subSound, nullptr);
    // The second record got no reference, so there is nothing to unload for it; it is just
    // uninitialised below.
    SoundSystem::UnloadSoundProperties(properties);
    properties->Uninitialise();
    extra->Uninitialise();
}

TEST_F(SoundPoolTest, InitialisationLogsAndAudibleRange)
{
    struct RangeCase
    {
        const char* name;
        SoundProperties::Rolloff rolloff;
        float minDistance, maxDistance, threshold;
        float range;
    };
    // The logarithmic numbers agree with a volume that halves at each step of the minimum distance
    // until it drops below the threshold. From 50, four halvings give 0.0625, below 0.1, at 250;
    // from 10, ten give about 0.00098, below 0.001, at 110. With a maximum of 120 the steps end at
    // the first distance past it, 150, which is not cut back to 120.
    const RangeCase cases[] = {
        {"logarithmic 50/10000 at 0.1", SoundProperties::Rolloff_Logarithmic, 50.0f, 10000.0f, 0.1f, 250.0f},
        {"logarithmic stops at the maximum", SoundProperties::Rolloff_Logarithmic, 50.0f, 120.0f, 0.1f, 150.0f},
        {"logarithmic at a tiny threshold", SoundProperties::Rolloff_Logarithmic, 10.0f, 10000.0f, 0.001f, 110.0f},
        {"linear is the maximum", SoundProperties::Rolloff_Linear, 50.0f, 10000.0f, 0.1f, 10000.0f},
        {"linear whatever the threshold", SoundProperties::Rolloff_Linear, 50.0f, 700.0f, 0.9f, 700.0f},
    };
    for (const RangeCase& c : cases)
    {
        // Written into the configuration the running module was started with; Initialise must see
        // it, so each case gets its own threshold without a restart.
        m_configuration.m_audibilityThreshold = c.threshold;
        SoundProperties* properties = Properties(c.name, {});
        properties->m_rolloff = c.rolloff;
        properties->MinDistance = c.minDistance;
        properties->MaxDistance = c.maxDistance;
        properties->Initialise();
        EXPECT_FLOAT_EQ(properties->GetAudibleRange(), c.range) << c.name;
        properties->Uninitialise();
    }

    SoundProperties* properties = Properties("twice", {});
    properties->MaxAudible = 0;
    properties->Frequency = 0.0f;
    properties->MaxOcclusionDistance = 0.0f;
    properties->m_mode = SoundProperties::Mode_3D;
    m_log.Take();
    properties->Initialise();
    properties->Initialise();
    const std::string text = m_log.Text();
    EXPECT_EQ(CountOf(text, "Attempting to initialise <twice> when it is already initialised."), 1u);
    EXPECT_EQ(CountOf(text, "<twice> max audible set to 0. Is this intended?"), 2u) << "also after the error";
    EXPECT_EQ(CountOf(text, "<twice> frequency set to 0. Is this intended?"), 2u);
    EXPECT_EQ(CountOf(text, "<twice> max occlusion distance set to 0. Is this intended?"), 2u);
    // The second Initialise logged an error and its warnings but made no second group, so one
    // Uninitialise is enough to bring the count back to 0.
    EXPECT_EQ(SNV::GetResourceCount(SNV::ResourceType_SoundGroup), 1u);
    properties->Uninitialise();
    properties->Uninitialise();
    EXPECT_EQ(CountOf(m_log.Text(), "Attempting to uninitialise <twice> when it has already been uninitialised."), 1u);
    EXPECT_EQ(SNV::GetResourceCount(SNV::ResourceType_SoundGroup), 0u);
}

TEST_F(SoundPoolTest, DefinitionsAreBoundedAndLongNamesCut)
{
    SoundProperties* properties = Properties("seventeen", {});
    for (int i = 0; i < 17; ++i)
        properties->Definitions.push_back(crString("file00"));
    m_log.Take();
    properties->Initialise();
    // The seventeenth definition is dropped with a message, and the first sixteen stay usable.
    // Valid indices are therefore 0 to 15, and 16 gives null.
    EXPECT_EQ(properties->GetDefinitionCount(), 16);
    EXPECT_EQ(CountOf(m_log.Text(), "Maximum definition count reached for property <seventeen>."), 1u);
    EXPECT_STREQ(properties->GetDefinition(15)->fileName, "sounds/file00.fsb.w32.chunk");
    EXPECT_EQ(properties->GetDefinition(16), nullptr);
    properties->Uninitialise();
    EXPECT_EQ(properties->GetDefinitionCount(), 0);

    const std::string longName(90, 'x');
    SoundProperties* cut = Properties("cut", {});
    cut->Definitions.push_back(crString(longName.c_str()));
    m_log.Take();
    cut->Initialise();
    EXPECT_NE(m_log.Text().find("Definition <" + longName + "> string length is too long for property <cut>."),
              std::string::npos);
    ASSERT_EQ(cut->GetDefinitionCount(), 1);
    // The full name would have 7 + 90 + 14 = 111 characters; 95 are kept, plus the terminator. The
    // definition is still made, while the message above quotes the whole name.
    EXPECT_EQ(std::strlen(cut->GetDefinition(0)->fileName), 95u);
    cut->Uninitialise();
}

TEST_F(SoundPoolTest, ChooseDefinitionFollowsThePlaybackNames)
{
    using P = SoundProperties;
    struct ChoiceCase
    {
        const char* name;
        P::Playback playback;
        int32_t definitions;
        int32_t lastChoice;   // set before the call
        int32_t index;
        int32_t expected;     // -1: null
    };
    // A last choice of -1 means that nothing was chosen yet. Sequential takes the last choice plus
    // one and wraps at the count: with three, -1 gives 0, 0 gives 1 and 2 gives 0. A selected
    // index outside the range, or an unknown playback value, repeats the last choice, or takes 0
    // when there is none.
    const ChoiceCase cases[] = {
        {"none gives null", P::Playback_Sequential, 0, -1, 0, -1},
        {"sequential first", P::Playback_Sequential, 3, -1, 0, 0},
        {"sequential next", P::Playback_Sequential, 3, 0, 0, 1},
        {"sequential wraps", P::Playback_Sequential, 3, 2, 0, 0},
        {"sequential one", P::Playback_Sequential, 1, 0, 0, 0},
        {"random one", P::Playback_Random, 1, -1, 0, 0},
        {"no-repeat one", P::Playback_RandomNoRepeat, 1, 0, 0, 0},
        {"selected in range", P::Playback_ProgrammerSelected, 3, 0, 1, 1},
        {"selected out of range repeats", P::Playback_ProgrammerSelected, 3, 2, 5, 2},
        {"selected out of range before the first choice", P::Playback_ProgrammerSelected, 3, -1, 5, 0},
        {"selected negative", P::Playback_ProgrammerSelected, 3, 1, -1, 1},
        {"selected one", P::Playback_ProgrammerSelected, 1, -1, 0, 0},
        {"unknown value repeats", P::Playback(7), 3, 2, 0, 2},
        {"unknown value before the first choice", P::Playback(7), 3, -1, 0, 0},
    };
    for (const ChoiceCase& c : cases)
    {
        SoundProperties* properties = Properties(c.name, {});
        for (int32_t i = 0; i < c.definitions; ++i)
            properties->Definitions.push_back(crString("file00"));
        properties->m_playback = c.playback;
        properties->Initialise();
        // Set after Initialise, so the case starts from its own value whatever Initialise leaves
        // in the field.
        properties->m_lastChoice = c.lastChoice;
        SoundProperties::Definition* chosen = properties->ChooseDefinition(c.index);
        if (c.expected < 0)
        {
            EXPECT_EQ(chosen, nullptr) << c.name;
        }
        else
        {
            EXPECT_EQ(chosen, properties->GetDefinition(c.expected)) << c.name;
            EXPECT_EQ(properties->GetLastChoice(), c.expected) << c.name << ": remembered";
        }
        properties->Uninitialise();
    }

    // Random draws come from the module's generator, seeded at start-up: two runs choose alike,
    // no-repeat never picks the same slot twice in a row.
    auto run = [this](P::Playback playback) {
        // The four definitions name the same file, so a pick is told apart by its slot number and
        // not by its name.
        SoundProperties* properties = Properties("random", {});
        for (int32_t i = 0; i < 4; ++i)
            properties->Definitions.push_back(crString("file00"));
        properties->m_playback = playback;
        properties->Initialise();
        std::vector<int32_t> picks;
        for (int32_t i = 0; i < 100; ++i)
        {
            properties->ChooseDefinition(0);
            picks.push_back(properties->GetLastChoice());
        }
        properties->Uninitialise();
        return picks;
    };
    // A restart puts the module's generator back to its seed. It also destroys the records made so
    // far, so no pointer from the table above may be used after this.
    Stop();
    Start(2, 2);
    const std::vector<int32_t> first = run(P::Playback_Random);
    const std::vector<int32_t> noRepeat = run(P::Playback_RandomNoRepeat);
    Stop();
    Start(2, 2);
    // Both kinds of run draw from the same generator, so they must come in the same order as after
    // the first restart; swapped, they would see other numbers.
    EXPECT_EQ(run(P::Playback_Random), first);
    EXPECT_EQ(run(P::Playback_RandomNoRepeat), noRepeat);
    int32_t seen[4] = {};
    for (int32_t pick : first)
        ++seen[pick];
    // A hundred draws over four slots average 25 each, so the bound of 5 is a loose one. As the
    // seed is fixed, the counts are the same in each run.
    for (int32_t count : seen)
        EXPECT_GT(count, 5) << "every slot comes up";
    for (size_t i = 1; i < noRepeat.size(); ++i)
        EXPECT_NE(noRepeat[i], noRepeat[i - 1]);
}

TEST_F(SoundPoolTest, LiveEditsReachTheLiveSoundsBelowThem)
{
    SNV::SoundCategory* master = Category("master", 0.5f, nullptr);
    SNV::SoundCategory* effects = Category("effects", 0.8f, master);
    SNV::SoundCategory* music = Category("music", 0.25f, nullptr);
    EXPECT_FLOAT_EQ(effects->GetEffectiveVolume(), 0.4f);
    EXPECT_FLOAT_EQ(master->GetEffectiveVolume(), 0.5f);

    // Playing sounds: an update carries out their requests, so a new one shows.
    SoundProperties* gun = Properties("gun", {"file00"});
    gun->m_soundCategory = effects;
    SoundProperties* tune = Properties("tune", {"file01"});
    tune->m_soundCategory = music;
    ASSERT_TRUE(Ready(gun));
    ASSERT_TRUE(Ready(tune));
    SNV::Sample* a = SoundSystem::CreateSample(gun);
    SNV::Sample* b = SoundSystem::CreateSample(tune);
    a->SetLoopCount(-1);
    // A finite count, so that the later edit of Looped shows as a change from 5 to -1.
    b->SetLoopCount(5);
    a->Play();
    b->Play();
    Frame();
    ASSERT_NE(a->GetChannel(), nullptr);
    ASSERT_NE(b->GetChannel(), nullptr);
    // The starting point: the frame has used up the volume request, so one seen later must come
    // from an edit.
    ASSERT_EQ(a->GetRequests() & SNV::SoundRequest_Volume, 0u);

    struct EditCase
    {
        const char* name;
        dbNamedObject* record;
        const char* key;
        const char* value;
        bool reachesA, reachesB;
    };
    // Lives to the end of the test. Without it, the edits below would not reach the change
    // handlers.
    PoolTestChangeNotification notification;
    // The record gun sits in effects, below master, and tune sits in music, a separate root. An
    // edit of master must therefore travel through effects to the first sound and leave the second
    // alone. The edit of Looped is detected by the same volume request as the others.
    const EditCase edits[] = {
        {"properties key", gun, "Volume", "0.7", true, false},
        {"looped key", tune, "Looped", "true", false, true},
        {"category up the tree", master, "Volume", "0.6", true, false},
        {"own category", music, "Volume", "0.5", false, true},
    };
    for (const EditCase& edit : edits)
    {
        // Carries out the request of the previous edit, so the flags read below belong to this
        // one.
        Frame();
        ASSERT_TRUE(edit.record->SetAttributeText(edit.key, edit.value)) << edit.name;
        EXPECT_EQ((a->GetRequests() & SNV::SoundRequest_Volume) != 0, edit.reachesA) << edit.name;
        EXPECT_EQ((b->GetRequests() & SNV::SoundRequest_Volume) != 0, edit.reachesB) << edit.name;
    }
    // The child's own 0.8 times the edited 0.6 of its parent; nothing stores the old product of
    // 0.4.
    EXPECT_FLOAT_EQ(effects->GetEffectiveVolume(), 0.48f);
    EXPECT_EQ(b->GetLoopCount(), -1) << "Looped reaches the sound";
    a->Release();
    b->Release();
    Frame();
}

TEST_F(SoundPoolTest, SettersStoreAndRequest)
{
    SoundProperties* flat = Properties("flat", {"tone"});
    SoundProperties* spatial = Properties("spatial", {"tone"}, SoundProperties::Mode_3D);
    SNV::Sample* sample = SoundSystem::CreateSample(flat);
    SNV::Sample* positioned = SoundSystem::CreateSample(spatial);

    struct SetterCase
    {
        const char* name;
        std::function<void()> set;
        std::function<bool()> holds;
        uint32_t request;
    };
    // Where a case sets two values, the first makes the second a real change: volume goes to 0.5
    // before 1.5 is clamped to 1. This matters because a setter that finds its value unchanged
    // raises no request. The cases run in order on the same sample and leave priority 256 and
    // frequency 2 for the checks after the loop.
    const SetterCase cases[] = {
        {"volume clamps to 1", [&] { sample->SetVolume(0.5f); sample->SetVolume(1.5f); },
         [&] { return sample->GetVolume() == 1.0f; }, SNV::SoundRequest_Volume},
        {"volume clamps to 0", [&] { sample->SetVolume(-1.0f); }, [&] { return sample->GetVolume() == 0.0f; },
         SNV::SoundRequest_Volume},
        {"frequency clamps to 2", [&] { sample->SetFrequency(3.0f); }, [&] { return sample->GetFrequency() == 2.0f; },
         SNV::SoundRequest_Frequency},
        {"priority caps at 256", [&] { sample->SetPriority(1000); }, [&] { return sample->GetPriority() == 256u; },
         SNV::SoundRequest_Priority},
        {"loop forever", [&] { sample->SetLoopCount(-1); sample->SetLoopPoints(-1, -1); },
         [&] { return sample->GetLoopCount() == -1; }, SNV::SoundRequest_Loop},
        {"3-D position", [&] { positioned->SetPosition({1.0f, 2.0f, 3.0f}); },
         [&] { return positioned->GetPosition().z == 3.0f; }, SNV::SoundRequest_3DAttributes},
    };
    for (const SetterCase& c : cases)
    {
        // Clears what the previous case asked for, so the flag tested below was raised by this
        // setter.
        Frame();
        c.set();
        EXPECT_TRUE(c.holds()) << c.name;
        // The position case needs the 3-D sample, as a 2-D one ignores positions.
        SNV::Sample* target = c.request == SNV::SoundRequest_3DAttributes ? positioned : sample;
        EXPECT_NE(target->GetRequests() & c.request, 0u) << c.name;
    }

    // Equal values raise nothing; two mutes raise one request; a 2D sound ignores positions.
    Frame();
    // The whole request mask is compared, so a request of another kind raised by these three calls
    // would show as well.
    const uint32_t before = sample->GetRequests();
    sample->SetPriority(256);
    sample->SetFrequency(2.0f);
    sample->SetPosition({5.0f, 5.0f, 5.0f});
    EXPECT_EQ(sample->GetRequests(), before);
    EXPECT_EQ(sample->GetPosition().x, 0.0f);
    sample->SetMute(true);
    sample->SetMute(true);
    EXPECT_NE(sample->GetRequests() & SNV::SoundRequest_Mute, 0u);
    EXPECT_TRUE(sample->HasState(SNV::SoundState_Muted));
    // The mute has not been carried out, since no update came between. Going back to the earlier
    // state withdraws the request instead of adding an opposite one.
    sample->SetMute(false);
    EXPECT_EQ(sample->GetRequests() & SNV::SoundRequest_Mute, 0u) << "back where it was: nothing to do";
    sample->Release();
    positioned->Release();
    Frame();
}

TEST_F(SoundPoolTest, PlaybackStartsStopsLoopsAndOccludes)
{
    SoundProperties* properties = Properties("tone", {"tone"}, SoundProperties::Mode_3D);
    properties->MinOcclusionDistance = 100.0f;
    properties->MaxOcclusionDistance = 300.0f;
    ASSERT_TRUE(Ready(properties));
    // The bank's tone lasts 1.2 s, and lengths are in milliseconds.
    EXPECT_EQ(properties->GetDefinition(0)->length, 1200u);

    // Play then Stop before an update: only the stop, with the end callback.
    int32_t ends = 0;
    SNV::Sample* sample = SoundSystem::CreateSample(properties);
    sample->SetEndCallback(&PoolTestCountEnd, &ends);
    sample->Play();
    sample->Stop();
    Frame();
    EXPECT_EQ(sample->GetChannel(), nullptr);
    // The sound never got a channel, yet its end is still reported, once. Code that waits for the
    // callback is thus not left hanging by an early stop.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(sample->HasState(SNV::SoundState_Playing));

    struct StartCase
    {
        int32_t requested, actual;
    };
    // Start positions are clamped to the sound: 5000 becomes 1199, the last millisecond of 1200,
    // and -20 becomes 0, while 300 is used as it is.
    for (const StartCase& c : {StartCase{5000, 1199}, StartCase{-20, 0}, StartCase{300, 300}})
    {
        sample->SetStartPosition(c.requested);
        sample->Play();
        Frame();
        ASSERT_NE(sample->GetChannel(), nullptr) << c.requested;
        uint32_t position = 0;
        // Nothing has been rendered since the play was carried out, so the channel still stands at
        // its start. The tolerance of 1 ms covers the conversion between samples and time.
        sample->GetChannel()->getPosition(&position, SNV::Mixer::TimeUnit::Ms);
        EXPECT_NEAR(double(position), double(c.actual), 1.0) << c.requested;
        sample->Stop();
        Frame();
    }

    sample->SetStartPosition(0);
    sample->SetLoopCount(-1);
    sample->SetLoopPoints(-1, -1);
    sample->Play();
    Frame();
    EXPECT_TRUE(sample->HasState(SNV::SoundState_LoopForever));

    // Occlusion from listener 0: none inside the minimum, linear between, full beyond.
    struct OcclusionCase
    {
        float distance, occlusion;
    };
    // With the listener at x = 10 and the points at the same x, the y value is exactly the
    // distance. The expected occlusion is (distance - 100) / (300 - 100), held between 0 and 1:
    // 200 gives 0.5 and 5000 gives 1.
    SNV::System::SetListener3DAttributes(0, {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    for (const OcclusionCase& c : {OcclusionCase{50.0f, 0.0f}, OcclusionCase{100.0f, 0.0f},
                                   OcclusionCase{200.0f, 0.5f}, OcclusionCase{300.0f, 1.0f},
                                   OcclusionCase{5000.0f, 1.0f}})
    {
        EXPECT_FLOAT_EQ(SoundSystem::OcclusionAt(properties, {10.0f, c.distance, 0.0f}), c.occlusion) << c.distance;
    }
    sample->Release();
    Frame();
    SoundSystem::UnloadSoundProperties(properties);
    properties->Uninitialise();
}

TEST_F(SoundPoolTest, StreamsLoadOverUpdatesPlayUnloadAndReload)
{
    SoundProperties* properties = Properties("music", {"music"});
    // The record is initialised but not registered for loading: a stream opens its file itself and
    // does not use the pool's shared sample data.
    properties->Initialise();
    SNV::Stream* stream = SoundSystem::CreateStream(properties);
    ASSERT_NE(stream, nullptr);
    stream->SetBufferSizes(4096, 9600);
    // The second round shows that one stream object can be loaded and played again after its
    // unload.
    for (int round = 0; round < 2; ++round)
    {
        stream->Load();
        // Asked for before the load is done. The request stays waiting, and the frame after the
        // load turns it into a channel.
        stream->Play();
        int32_t frames = 0;
        ASSERT_TRUE(FramesUntil([&] {
            ++frames;
            return stream->HasState(SNV::SoundState_StreamLoaded);
        })) << round;
        EXPECT_GT(frames, 2) << "a load takes several updates";
        Frame();
        EXPECT_NE(stream->GetChannel(), nullptr) << "the waiting play goes ahead";
        EXPECT_EQ(stream->GetLength(), 500);
        stream->Unload();
        Frame();
        EXPECT_FALSE(stream->HasState(SNV::SoundState_StreamLoaded));
        EXPECT_EQ(stream->GetChannel(), nullptr);
        EXPECT_EQ(stream->GetAsyncStream(), nullptr);
        EXPECT_EQ(SNV::GetResourceCount(SNV::ResourceType_StreamSound), 0u);
    }

    // A file missing from the table turns the load into an unload, and a waiting play ends.
    SoundProperties* missing = Properties("gone", {"nosuchmusic"});
    missing->Initialise();
    SNV::Stream* lost = SoundSystem::CreateStream(missing);
    int32_t ends = 0;
    lost->SetEndCallback(&PoolTestCountEnd, &ends);
    lost->Load();
    lost->Play();
    // Two frames, after which neither a load nor an unload may still be pending: the failed load
    // is not tried again and again.
    Frame();
    Frame();
    EXPECT_NE(m_log.Text().find("Stream failed to find file <sounds/nosuchmusic.fsb.w32.chunk>."), std::string::npos);
    EXPECT_EQ(lost->GetRequests() & (SNV::SoundRequest_StreamLoad | SNV::SoundRequest_StreamUnload), 0u);
    EXPECT_EQ(ends, 1);

    // The other stream still exists, so this one takes the second of the two stream places; it
    // must be gone before the next can be created.
    lost->Release();
    Frame();

    // No pooled stream left: the open fails and the load turns into an unload too.
    std::vector<fiAsyncStream*> claimed;
    while (fiAsyncStream* taken = fiAsyncStreamManager_FindStream(SNV::System::GetStreamPoolId()))
        claimed.push_back(taken);
    // Getting the full number also shows that the streams used above gave theirs back when they
    // were unloaded or failed to open.
    EXPECT_EQ(claimed.size(), size_t(SNV::StreamPoolCount));
    SNV::Stream* starved = SoundSystem::CreateStream(properties);
    ASSERT_NE(starved, nullptr);
    starved->Load();
    Frame();
    Frame();
    EXPECT_NE(m_log.Text().find("Failed to allocate stream from pool <"), std::string::npos);
    EXPECT_EQ(starved->GetRequests() & (SNV::SoundRequest_StreamLoad | SNV::SoundRequest_StreamUnload), 0u);
    EXPECT_FALSE(starved->HasState(SNV::SoundState_StreamLoaded));
    // The test took these directly from the pool, so it has to return them itself; releasing the
    // sounds does not.
    for (fiAsyncStream* taken : claimed)
        fiAsyncStream_Close(taken);
    starved->Release();
    stream->Release();
    Frame();
    properties->Uninitialise();
    missing->Uninitialise();
}

// A stream reads its file through its callbacks (the asynchronous stream under them) a piece at a
// time while it plays: not at its load, and never the whole file for the first seconds; a loop
// seeks back; the file closes with the stream.
TEST_F(SoundPoolTest, StreamsReadTheirFileThroughTheirCallbacksAsTheyPlay)
{
    SoundProperties* properties = Properties("long", {"long"});
    properties->Initialise();
    SNV::Stream* stream = SoundSystem::CreateStream(properties);
    ASSERT_NE(stream, nullptr);
    stream->Load();
    ASSERT_TRUE(FramesUntil([&] { return stream->HasState(SNV::SoundState_StreamLoaded); }));
    const size_t fileSize = LongBank().size();
    // A copy of the counters, so that later values can be compared with it.
    const SNV::Stream::FileCalls loaded = stream->GetFileCalls();
    EXPECT_EQ(loaded.open, 1u);
    // A quarter of the file is a generous bound for what a load may read; a loader that took the
    // whole file would exceed it.
    EXPECT_LT(loaded.bytes, fileSize / 4) << "the load read the file";
    EXPECT_EQ(stream->GetLength(), 30000);
    stream->SetLoopCount(-1);
    stream->Play();
    Frame();
    // Rendering is what makes the stream use its data, so the further reads expected below fall in
    // this call.
    const std::vector<float> first = Render(2 * snvTest::k_rate);
    const SNV::Stream::FileCalls playing = stream->GetFileCalls();
    EXPECT_GT(playing.read, loaded.read + 2) << "no reads while it played";
    EXPECT_LT(playing.bytes, fileSize / 4);
    EXPECT_NEAR(snvTest::Frequency(snvTest::ChannelOf(first, 0, 4800)), 400.0, 2.0);
    // The mixer's block holds the stream's window and decoder, not its 30 s.
    int32_t current = 0;
    SNV::Mixer::Memory_GetStats(&current, nullptr);
    // The bound is 30 * 22050 * 2 = 1,323,000 bytes, the size of 30 s of one 16-bit channel at
    // 22050 Hz once decoded.
    EXPECT_LT(size_t(current), size_t(30 * 22050 * 2));

    // Past the end it loops: back to the start through a seek, and it goes on playing.
    stream->GetChannel()->setPosition(29000, SNV::Mixer::TimeUnit::Ms);
    const std::vector<float> looped = Render(3 * snvTest::k_rate);
    EXPECT_GT(stream->GetFileCalls().seek, playing.seek);
    // Measures from 2 s on, well after the jump back, so sound from before the loop cannot satisfy
    // the check.
    EXPECT_GT(snvTest::Rms(snvTest::ChannelOf(looped, 0, 2 * snvTest::k_rate)), 0.2);
    uint32_t position = 0;
    ASSERT_EQ(stream->GetChannel()->getPosition(&position, SNV::Mixer::TimeUnit::Ms), SNV::Mixer::Result::Ok);
    EXPECT_LT(position, 3000u);
    EXPECT_EQ(stream->GetFileCalls().close, 0u);
    stream->Release();
    Frame();
    properties->Uninitialise();
}

// A sound keeps the name of the file it chose when its record's one definition is replaced (the
// speech managers reuse one speaker record for every line): the stream still loads and reports
// its own file, and so does a sample that played.
TEST_F(SoundPoolTest, ASoundKeepsItsFileWhenItsRecordsDefinitionIsReplaced)
{
    SoundProperties* speaker = Properties("speaker", {"music"});
    speaker->Initialise();
    SNV::Stream* stream = SoundSystem::CreateStream(speaker);
    ASSERT_NE(stream, nullptr);
    stream->SetBufferSizes(4096, 9600);
    stream->Load();
    // One update is enough for the stream to choose its definition and take the file name, while
    // the load itself still runs.
    Frame();
    ASSERT_STREQ(stream->GetFileName(), FileOf("music").c_str());
    // Replaced in the middle of the load, when a stream that read the name from its record again
    // would switch to the other file. The lengths tell them apart: 500 ms for the first, 1200 ms
    // for the second.
    speaker->RemoveDefinition();
    speaker->AddDefinition("tone");
    EXPECT_STREQ(stream->GetFileName(), FileOf("music").c_str());
    ASSERT_TRUE(FramesUntil([&] { return stream->HasState(SNV::SoundState_StreamLoaded); }));
    EXPECT_EQ(stream->GetLength(), 500) << "the first file's length";
    EXPECT_STREQ(stream->GetFileName(), FileOf("music").c_str());
    stream->Release();
    Frame();
    speaker->Uninitialise();

    SoundProperties* effect = Properties("effect", {"file00"});
    ASSERT_TRUE(Ready(effect));
    SNV::Sample* sample = SoundSystem::CreateSample(effect);
    ASSERT_NE(sample, nullptr);
    sample->Play();
    Frame();
    ASSERT_STREQ(sample->GetFileName(), FileOf("file00").c_str());
    sample->Stop();
    Frame();
    // The sample has been stopped but not released, so it must hold on to the name even without a
    // channel.
    effect->RemoveDefinition();
    effect->AddDefinition("file01");
    EXPECT_STREQ(sample->GetFileName(), FileOf("file00").c_str());
    sample->Release();
    Frame();
    effect->Uninitialise();
}

TEST_F(SoundPoolTest, OfflineRendersMatchTheSettings)
{
    SoundProperties* reference = Properties("reference", {"tone"});
    SoundProperties* quiet = Properties("quiet", {"tone"});
    quiet->m_soundCategory = Category("half", 0.5f, nullptr);
    ASSERT_TRUE(Ready(reference));
    ASSERT_TRUE(Ready(quiet));

    // Renders one sound alone and returns its level on the first channel. The sample is released,
    // with a frame, before the next measurement, so that two sounds do not add up. Frames 2000 to
    // 22000 of the 24000 leave out the start and the end of the render.
    auto levelOf = [this](SoundProperties* properties, float localVolume) {
        SNV::Sample* sample = SoundSystem::CreateSample(properties);
        sample->SetVolume(localVolume);
        sample->Play();
        Frame();
        const std::vector<float> out = Render(24000);
        sample->Release();
        Frame();
        return snvTest::Rms(snvTest::ChannelOf(out, 0, 2000, 22000));
    };
    const double full = levelOf(reference, 1.0f);
    const double reduced = levelOf(quiet, 0.5f);
    // Makes sure there is sound at all before the ratio below is formed.
    ASSERT_GT(full, 0.05);
    // The category's 0.5 times the sound's own 0.5 is 0.25, and 20 * log10(0.25) is -12.04 dB.
    EXPECT_NEAR(snvTest::Db(reduced / full), -12.04, 0.1);

    // A sample and a stream of one bank render the same samples.
    SoundProperties* music = Properties("music", {"music"});
    ASSERT_TRUE(Ready(music));
    SNV::Sample* sample = SoundSystem::CreateSample(music);
    sample->Play();
    Frame();
    const std::vector<float> fromSample = Render(12000);
    // No frame follows directly, but the updates that the stream's load needs carry the release
    // out before the stream starts to play.
    sample->Release();
    SNV::Stream* stream = SoundSystem::CreateStream(music);
    stream->Load();
    ASSERT_TRUE(FramesUntil([&] { return stream->HasState(SNV::SoundState_StreamLoaded); }));
    stream->Play();
    Frame();
    const std::vector<float> fromStream = Render(12000);
    ASSERT_EQ(fromSample.size(), fromStream.size());
    // The same samples at the same times, from the first frame on.
    const std::vector<float> a = snvTest::ChannelOf(fromSample, 0);
    const std::vector<float> b = snvTest::ChannelOf(fromStream, 0);
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, double(std::fabs(a[i] - b[i])));
    EXPECT_LT(largest, 1e-6);
    EXPECT_EQ(a[0], 0.0f) << "both start at the sound's first frame";
    EXPECT_NEAR(snvTest::Rms(a), snvTest::Rms(b), 0.01);
    snvTest::WriteWav(m_dir.Path() + "/sample_and_stream.wav", fromStream);

    // A looping stream runs on for three lengths with no gap longer than one mix block.
    stream->SetLoopCount(-1);
    stream->SetLoopPoints(-1, -1);
    Frame();
    // One length is 24000 frames and the stream has already played 12000, so these 76800 frames
    // cross its end three times.
    const std::vector<float> looped = Render(3 * 24000 + 4800);
    const std::vector<float> left = snvTest::ChannelOf(looped, 0);
    size_t silent = 0;
    size_t longest = 0;
    for (float s : left)
    {
        // Counts the current run of near-zero samples and starts again at the first audible one.
        // The tone's own zero crossings give very short runs, so a long run is a real gap.
        silent = std::fabs(s) < 1e-6f ? silent + 1 : 0;
        longest = std::max(longest, silent);
    }
    EXPECT_LE(longest, size_t(Block()));
    // Looks at just the last 4800 frames, after three full lengths, where a stream that had
    // stopped looping would be silent.
    EXPECT_GT(snvTest::Rms(snvTest::ChannelOf(looped, 0, 3 * 24000, 3 * 24000 + 4800)), 0.05) << "still playing";
    stream->Release();
    Frame();

    // Frequency variation stays within the record's bounds over 100 plays, and varies.
    SoundProperties* varied = Properties("varied", {"file05"});
    varied->FrequencyVariation = 0.1f;
    varied->Frequency = 1.0f;
    ASSERT_TRUE(Ready(varied));
    const float base = varied->GetDefinition(0)->defaultFrequency;
    SNV::Sample* voice = SoundSystem::CreateSample(varied);
    float lowest = 1e9f;
    float highest = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        // The variation is applied when a sound starts, so each pass plays, lets an update make
        // the channel, reads its frequency and stops again.
        voice->Play();
        Frame();
        ASSERT_NE(voice->GetChannel(), nullptr);
        float frequency = 0.0f;
        voice->GetChannel()->getFrequency(&frequency);
        lowest = std::min(lowest, frequency);
        highest = std::max(highest, frequency);
        voice->Stop();
        Frame();
    }
    // A variation of 0.1 allows 90 to 110 percent of the base: 43200 to 52800 for a base of 48000.
    // The extra 0.5 leaves room for rounding. The last check wants a spread above 5 percent of the
    // base, out of 20 possible, so a constant frequency fails.
    EXPECT_GE(lowest, base * 0.9f - 0.5f);
    EXPECT_LE(highest, base * 1.1f + 0.5f);
    EXPECT_GT(highest - lowest, base * 0.05f);
    voice->Release();
    Frame();
}
