// Model handles (sharing by folded name, locking, reloading) and asynchronous models (images
// read by the file thread with their texture packs, resolved by the per-frame update; failed
// reads, bad images and the fatal limits).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MT_Tool.h"
#include "PM_Model.h"
#include "PM_ModelHandle.h"
#include "PM_ModelRenderStates.h"
#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"

namespace
{
// Two nodes, each with a material naming a texture.
const char* const k_handleModelText = R"(material skin
  shader pm_model
  texture g_modelDiffuse skins/body
material trim
  shader pm_model
  texture g_modelDiffuse skins/trim
node body
  parent -
  box -1 -1 -1 1 1 1
  mesh box
  use skin
node tail
  parent body
  translate 0 0 -2
  box -0.5 -0.5 -0.5 0.5 0.5 0.5
  mesh box
  use trim
)";

// Runs a text description through the model tool's parser and builder and gives the bytes of a
// model file. A failure is reported but does not stop the caller, which then gets whatever was
// built so far.
std::vector<uint8_t> ModelFile(const char* text = k_handleModelText)
{
    mtDescription description;
    std::string error;
    std::vector<uint8_t> file;
    EXPECT_TRUE(mtTool_Parse(text, &description, &error)) << error;
    EXPECT_TRUE(mtTool_BuildFile(description, &file, &error)) << error;
    return file;
}

// Joins the model file and a texture pack into one image for the asynchronous loader. The two
// textures are 32 and 8 pixels wide, so a test can tell from the width which one a material
// received. Without a pack, an empty one is handed to the image builder.
std::vector<uint8_t> ModelImage(bool withPack = true)
{
    std::vector<uint8_t> pack;
    if (withPack)
    {
        const pmTestPack built = pmTestBuildPack({{"skins/body", pmTestImage(32)}, {"skins/trim", pmTestImage(8)}});
        pack = pmTexturePack_JoinParts(built.header, built.images);
    }
    return pmAsyncModel_BuildImage(ModelFile(), pack);
}

// The texture of the first setting of material i.
pmTexture* MaterialTexture(pmModel* model, uint32_t i)
{
    // The index i counts materials across the whole stream, not within a node: 0 is the body's
    // skin and 1 the tail's trim. A missing material gives null instead of a crash in the test.
    pmModelStream* states = pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates);
    pmModelRenderState* material = pmModelRenderStateStream_GetNodexDataByIndex(states, i);
    return material != nullptr ? pmModelRenderStateSetting_GetTexture(pmModelRenderState_GetSetting(material, 0)) : nullptr;
}

// A buffer in the current pool at the image alignment.
struct ModelBuffer
{
    // The destructor frees the memory, so copying is ruled out: two copies would free it twice.
    // Records are given this memory to work in, so a buffer has to live until its record is
    // destroyed.
    explicit ModelBuffer(size_t bytes) : size(uint32_t(bytes)), data(mem_AllocateAligned(bytes, 64)) {}
    ~ModelBuffer() { mem_Free(data); }
    ModelBuffer(const ModelBuffer&) = delete;
    ModelBuffer& operator=(const ModelBuffer&) = delete;
    uint32_t size;
    void* data;
};

// The control and the chunk files are members, so they exist before SetUp and go after TearDown.
// The asynchronous model system therefore starts and stops while both are alive.
class PmModelHandle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // Room for 256 records. The death test below creates 257 to pass this limit, so the two
        // numbers belong together.
        pmAsyncModel_Startup(256);
    }
    void TearDown() override { pmAsyncModel_Shutdown(); }

    void WriteModel(const std::string& path)
    {
        // The ASSERT below leaves just this method, not the test. A failed write then shows up
        // again in the caller as a handle without a model.
        const std::vector<uint8_t> file = ModelFile();
        std::string error;
        ASSERT_TRUE(tlWriteFile(path, file, error)) << error;
    }

    bool UpdateUntilFinished(const std::vector<pmAsyncModel*>& records)
    {
        // Runs the per-frame update until every record is finished or the poll gives up, which
        // returns false. A record with a read error counts as finished too, so callers check
        // pmAsyncModel_HasError separately.
        return pmTestPollUntil([&] {
            pmAsyncModel_UpdateAll();
            for (pmAsyncModel* record : records)
                if (!pmAsyncModel_IsFinished(record))
                    return false;
            return true;
        });
    }

    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles m_files;
};
}  // namespace

TEST_F(PmModelHandle, NamesDifferingInCaseOrSlashGiveOneHandle)
{
    WriteModel("models/plane.msf");
    // The handle is created without the file's extension: "models/plane" loads models/plane.msf.
    pmModelHandle* first = pmModelHandle_Create("models/plane");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->model, nullptr);
    EXPECT_NE(first->commandStream, nullptr);
    for (const char* other : {"Models\\PLANE", "MODELS/plane"})
    {
        SCOPED_TRACE(other);
        pmModelHandle* second = pmModelHandle_Create(other);
        EXPECT_EQ(second, first);
        // The count is 2 on each pass because the second reference is dropped again at the end of
        // the pass.
        EXPECT_EQ(first->referenceCount, 2);
        pmModelHandle_Destroy(second);
    }
    // The name stays as first given; the later spellings do not replace it.
    EXPECT_STREQ(first->name, "models/plane");
    EXPECT_EQ(pmModelHandleDictionary_GetCount(), 1u);
    // This drops the last reference, which also takes the handle out of the dictionary.
    pmModelHandle_Destroy(first);
    EXPECT_EQ(pmModelHandleDictionary_Find("models/plane"), nullptr);
}

TEST_F(PmModelHandle, LockingAHandleWithoutModelGivesNullAndCountsNothing)
{
    twLogCapture log;
    // A missing file still gives a handle, just one without model or command stream. Code that
    // uses handles has to check the model, not the handle.
    pmModelHandle* handle = pmModelHandle_Create("models/absent");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->model, nullptr);
    EXPECT_EQ(handle->commandStream, nullptr);
    EXPECT_EQ(pmModelHandle_Lock(handle), nullptr);
    EXPECT_EQ(handle->lockCount, 0);
    // Unlocking mirrors the refused lock: without a model the count stays at 0, so a caller that
    // pairs the calls regardless does not unbalance it. With a model the count would drop to -1,
    // as the next test shows.
    pmModelHandle_Unlock(handle);
    EXPECT_EQ(handle->lockCount, 0);
    EXPECT_FALSE(pmModelHandle_ReloadModel(handle));
    pmModelHandle_Destroy(handle);
}

TEST_F(PmModelHandle, ALockedHandleIsNotReloadedAndKeepsItsModel)
{
    WriteModel("models/live.msf");
    pmModelHandle* handle = pmModelHandle_Create("models/live");
    pmModel* model = pmModelHandle_Lock(handle);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(handle->lockCount, 1);
    {
        twLogCapture log;
        // A refused reload does not show in the return value: the call by name still gives the
        // handle, and the call by handle below still gives true. The log is where the refusal can
        // be seen. The first message repeats the caller's spelling, the second the handle's own
        // name.
        EXPECT_EQ(pmModelHandle_Reload("MODELS/LIVE"), handle);
        EXPECT_TRUE(pmModelHandle_ReloadModel(handle));
        EXPECT_NE(log.Text().find("pmModelHandle_Reload couldn't reload model \"MODELS/LIVE\" because the handle was "
                                  "locked."),
                  std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("pmModelHandle_ReloadModel couldn't reload model \"models/live\" because the handle "
                                  "was locked."),
                  std::string::npos);
    }
    EXPECT_EQ(handle->model, model);
    pmModelHandle_Unlock(handle);
    // Once unlocked, the reload may put the model at another address, so the test asks for a
    // model, not for the same pointer.
    EXPECT_EQ(pmModelHandle_Reload("models/live"), handle);
    EXPECT_NE(handle->model, nullptr);
    // Reloading a name that has no handle gives null and does not create one.
    EXPECT_EQ(pmModelHandle_Reload("models/other"), nullptr);
    {
        twLogCapture log;
        pmModelHandle_Unlock(handle);
        EXPECT_NE(log.Text().find("pmModelHandle_Unlock called when handle is unlocked."), std::string::npos);
        // The extra unlock is reported, yet the count still drops below 0.
        EXPECT_EQ(handle->lockCount, -1);
    }
    // A count already at 0 is reported and nothing is freed.
    handle->referenceCount = 0;
    {
        twLogCapture log;
        pmModelHandle_Destroy(handle);
        EXPECT_NE(log.Text().find("pmModelHandle_Destroy was called on a handle with a reference count of 0, "
                                  "something is bad."),
                  std::string::npos);
    }
    EXPECT_EQ(handle->referenceCount, -1);
    // The handle is still in the dictionary with its count at -1. Only pmModelHandle_DestroyNow,
    // which goes by no count, removes it here.
    EXPECT_EQ(pmModelHandleDictionary_Find("models/live"), handle);
    pmModelHandle_DestroyNow(handle);
    EXPECT_EQ(pmModelHandleDictionary_GetCount(), 0u);
}

// The image's pack is created first, so the model's materials take its records: the textures
// the model names hold the pack's images although texture loading was suppressed.
TEST_F(PmModelHandle, AnAsynchronousModelResolvesWithItsPackUnderTheFileThread)
{
    m_files.Add("models/a.model.w32.chunk", ModelImage());
    m_files.Mount();
    // The first of the chunk's sizes is the main memory it needs, and it sets the size of the
    // buffer.
    ModelBuffer buffer(fiAsync_GetChunkSizes("models/a.model.w32.chunk").first);
    pmAsyncModel* record = pmAsyncModel_Load("models/a.model.w32.chunk", buffer.data, buffer.size);
    ASSERT_NE(record, nullptr);
    // The model appears in pmAsyncModel_UpdateAll, not when the file thread is done. However fast
    // the read is, it is still null here.
    EXPECT_EQ(pmAsyncModel_GetModel(record), nullptr);
    EXPECT_EQ(pmAsyncModel_Find("MODELS/A.model.w32.chunk"), record);
    ASSERT_TRUE(UpdateUntilFinished({record}));
    EXPECT_FALSE(pmAsyncModel_HasError(record));
    pmModel* model = pmAsyncModel_GetModel(record);
    ASSERT_NE(model, nullptr);
    pmTexture* body = pmTextureDictionary_Find("skins/body");
    ASSERT_NE(body, nullptr);
    // The same pointer, not just an equal image: the material and the dictionary share one record,
    // the one the pack filled.
    EXPECT_EQ(MaterialTexture(model, 0), body);
    EXPECT_TRUE(pmTexture_IsGood(body));
    EXPECT_EQ(pmTexture_GetWidth(body), 32u);
    EXPECT_EQ(pmTexture_GetWidth(MaterialTexture(model, 1)), 8u);
    EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
    EXPECT_EQ(pmTexturePack_GetEntryCount(), 2);
    // Destroying the record takes its pack entries, the textures and its name with it. It must
    // happen before the buffer goes out of scope.
    pmAsyncModel_Destroy(record);
    EXPECT_EQ(pmTexturePack_GetEntryCount(), 0);
    EXPECT_EQ(pmTextureDictionary_Find("skins/body"), nullptr);
    EXPECT_EQ(pmAsyncModel_Find("models/a.model.w32.chunk"), nullptr);
}

TEST_F(PmModelHandle, SeveralModelsFinishingInOneUpdateAreAllResolvedAndReloadAgain)
{
    for (int i = 0; i < 3; ++i)
        m_files.Add("models/m" + std::to_string(i) + ".model.w32.chunk", ModelImage(false));
    m_files.Mount();
    // Buffers cannot be copied or moved, so the vector holds pointers to them. Their addresses
    // stay put while the vector grows, which matters as reads into them are already under way.
    std::vector<std::unique_ptr<ModelBuffer>> buffers;
    std::vector<pmAsyncModel*> records;
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "models/m" + std::to_string(i) + ".model.w32.chunk";
        buffers.push_back(std::make_unique<ModelBuffer>(fiAsync_GetChunkSizes(name.c_str()).first));
        records.push_back(pmAsyncModel_Load(name.c_str(), buffers.back()->data, buffers.back()->size));
    }
    // Waiting for each request first means the single update below finds all three finished at
    // once. An update that lost its place in the list after resolving one record would leave
    // another unresolved.
    for (pmAsyncModel* record : records)
        ASSERT_NE(fiTest_WaitForRequestOf(record->request), 0);
    pmAsyncModel_UpdateAll();
    EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
    for (pmAsyncModel* record : records)
        EXPECT_NE(pmAsyncModel_GetModel(record), nullptr);
    // A reload reads the name again into new memory.
    ModelBuffer other(buffers[0]->size);
    pmAsyncModel_Reload(records[0], other.data, other.size);
    // A reload drops the old model at once, so there is none until a later update resolves the new
    // read.
    EXPECT_EQ(pmAsyncModel_GetModel(records[0]), nullptr);
    ASSERT_TRUE(UpdateUntilFinished({records[0]}));
    EXPECT_NE(pmAsyncModel_GetModel(records[0]), nullptr);
    // The record now works in the new memory. The old buffer stays with the vector and is freed at
    // the end of the test.
    EXPECT_EQ(pmAsyncModel_GetMemory(records[0]), other.data);
    for (pmAsyncModel* record : records)
        pmAsyncModel_Destroy(record);
}

TEST_F(PmModelHandle, AFailedReadIsReportedOnEveryUpdateAndMayBeDestroyed)
{
    m_files.Add("models/cut.model.w32.chunk", ModelImage());
    m_files.Mount();
    pmTestChunkFiles::Cut("models/cut.model.w32.chunk", 30);
    ModelBuffer buffer(fiAsync_GetChunkSizes("models/cut.model.w32.chunk").first);
    pmAsyncModel* record = pmAsyncModel_Load("models/cut.model.w32.chunk", buffer.data, buffer.size);
    ASSERT_NE(fiTest_WaitForRequestOf(record->request), 0);
    twLogCapture log;
    // One message per update: a failed record stays among the loading ones and is reported again
    // each time until it is destroyed.
    for (int i = 0; i < 3; ++i)
        pmAsyncModel_UpdateAll();
    EXPECT_EQ(twCountOf(log.Text(), "IO Error streaming async model ( async ID = "), 3) << log.Text();
    EXPECT_TRUE(pmAsyncModel_HasError(record));
    EXPECT_TRUE(pmAsyncModel_IsFinished(record));
    // Finished and still counted as loading: the error ends the waiting but does not take the
    // record off the list. Destroying it does, and unlike a record whose read is still open, that
    // is not fatal.
    EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 1);
    pmAsyncModel_Destroy(record);
    EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
}

// A chunk that does not fit the caller's buffer is never read into it.
TEST_F(PmModelHandle, AChunkLargerThanTheBufferIsNotReadAndIsAnError)
{
    m_files.Add("models/big.model.w32.chunk", ModelImage());
    m_files.Mount();
    const uint32_t size = fiAsync_GetChunkSizes("models/big.model.w32.chunk").first;
    // The memory is really large enough and the call below merely claims one byte less. A read
    // made by mistake would then land inside the vector, where the changed first byte gives it
    // away.
    std::vector<uint8_t> guard(size + 64, 0xCD);
    twLogCapture log;
    pmAsyncModel* record = pmAsyncModel_Load("models/big.model.w32.chunk", guard.data(), size - 1);
    pmAsyncModel_UpdateAll();
    EXPECT_TRUE(pmAsyncModel_HasError(record));
    EXPECT_EQ(guard[0], 0xCD);
    pmAsyncModel_Destroy(record);
}

// Images whose words point outside the buffer set the error flag and create nothing.
TEST_F(PmModelHandle, BadModelImagesSetTheErrorFlag)
{
    const std::vector<uint8_t> good = ModelImage();
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    uint32_t packOffset = 0;
    std::memcpy(&packOffset, good.data() + 12, 4);
    // Each case overwrites one 32-bit word of a good image. Bytes 4 and 8 hold the model's offset
    // and size, bytes 12 and 16 those of the pack. The offset 65 lies inside the image but is off
    // the 64-byte alignment by one. The last two cases write inside the pack itself, at its first
    // word and 20 bytes in.
    const Case cases[] = {
        {"hunk past the end", 4, uint32_t(good.size())},
        {"hunk size past the end", 8, uint32_t(good.size())},
        {"hunk size zero", 8, 0},
        {"hunk not aligned", 4, 65},
        {"pack past the end", 12, uint32_t(good.size() - 8)},
        {"pack size past the end", 16, uint32_t(good.size())},
        {"pack header past the pack", packOffset, 0x7FFFFFF0},
        {"pack header bad", packOffset + 4 + 16, 0xFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ModelBuffer buffer(good.size());
        std::memcpy(buffer.data, good.data(), good.size());
        std::memcpy(static_cast<uint8_t*>(buffer.data) + c.at, &c.value, 4);
        twLogCapture log;
        // Creating a record from memory resolves it within the call, with no file and no update. A
        // bad image still gives a record, which has to be destroyed like any other.
        pmAsyncModel* record = pmAsyncModel_Create(buffer.data, buffer.size, "bad");
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(pmAsyncModel_HasError(record));
        EXPECT_EQ(pmAsyncModel_GetModel(record), nullptr);
        // Checked for all cases, so a good pack beside a bad model must leave nothing behind
        // either.
        EXPECT_EQ(pmTexturePack_GetEntryCount(), 0);
        EXPECT_EQ(pmTextureDictionary_Find("skins/body"), nullptr);
        pmAsyncModel_Destroy(record);
    }
    // The same image unchanged is accepted after all the refusals. The failures therefore came
    // from the altered words, and no refusal left the system in a state that spoils the next
    // model.
    ModelBuffer buffer(good.size());
    std::memcpy(buffer.data, good.data(), good.size());
    pmAsyncModel* record = pmAsyncModel_Create(buffer.data, buffer.size, "good");
    EXPECT_NE(pmAsyncModel_GetModel(record), nullptr);
    pmAsyncModel_Destroy(record);
}

using PmModelHandleDeathTest = PmModelHandle;

TEST_F(PmModelHandleDeathTest, TheRecordBeyondTheTableAndDestroyingOneStillLoadingAreFatal)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // fatal statement. A plain fork would copy only the calling thread, a poor start for code that
    // works with a file thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<uint8_t> image = ModelImage(false);
    EXPECT_DEATH(
        {
            for (int i = 0; i < 257; ++i)
            {
                // Deliberately not freed: the records need their memory until the process dies at
                // the 257th one. The parent process never creates any of them.
                ModelBuffer* buffer = new ModelBuffer(image.size());
                std::memcpy(buffer->data, image.data(), image.size());
                pmAsyncModel_Create(buffer->data, buffer->size, "many");
            }
        },
        "Maximum number of asynchronous models reached.");
    m_files.Add("models/slow.model.w32.chunk", image);
    m_files.Mount();
    // No update runs between the load and the destroy, so the record still counts as loading even
    // if the file thread has already finished the read.
    EXPECT_DEATH(
        {
            ModelBuffer buffer(image.size());
            pmAsyncModel_Destroy(pmAsyncModel_Load("models/slow.model.w32.chunk", buffer.data, buffer.size));
        },
        "pmAsyncModel_Destroy\\(\\) called on a model that is still loading! - model is models/slow.model.w32.chunk");
    // No chunk named "x" was added, yet the message is about the null memory, so that check comes
    // before any complaint about the name.
    EXPECT_DEATH(pmAsyncModel_Load("x", nullptr, 0), "pmAsyncModel_Load\\(x\\), main memory is NULL!");
}
