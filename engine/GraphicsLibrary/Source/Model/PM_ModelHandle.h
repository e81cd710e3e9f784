#pragma once
// Model handles: ".msf" models shared by name through the model-handle dictionary (names fold
// letter case and '\' against '/'), reference counted, locked while drawn and reloaded in place.
// Asynchronous models: a model image read by the asynchronous file thread into the caller's
// buffer, possibly with a texture pack, and resolved in place by a poll once a frame.

#include <cstddef>
#include <cstdint>

struct pmModel;
struct pmModelStream;
struct pmTexturePack;

struct pmModelHandle
{
    int32_t referenceCount;
    int32_t lockCount;
    char* name;
    pmModel* model;
    pmModelStream* commandStream;
};

pmModelHandle* pmModelHandle_Create(const char* name);
void pmModelHandle_Destroy(pmModelHandle* handle);
pmModel* pmModelHandle_Lock(pmModelHandle* handle);
void pmModelHandle_Unlock(pmModelHandle* handle);
bool pmModelHandle_ReloadModel(pmModelHandle* handle);
pmModelHandle* pmModelHandle_Reload(const char* name);
void pmModelHandle_DestroyNow(pmModelHandle* handle);

void pmModelHandleDictionary_Create();
void pmModelHandleDictionary_Destroy();
pmModelHandle* pmModelHandleDictionary_Find(const char* name);
void pmModelHandleDictionary_Add(pmModelHandle* handle);
void pmModelHandleDictionary_Remove(pmModelHandle* handle);
void pmModelHandleDictionary_Dump();
uint32_t pmModelHandleDictionary_GetCount();

enum : uint32_t
{
    pmAsyncModel_NameSize = 261,
};

struct pmAsyncModel
{
    pmModel* model;
    pmTexturePack* texturePack;
    void* memory;
    uint32_t memorySize;
    uint32_t request;
    int32_t pool;
    int32_t vramPool;
    uint8_t error;
    uint8_t inUse;
    char name[pmAsyncModel_NameSize];
};

void pmAsyncModel_Startup(int32_t count);
void pmAsyncModel_Shutdown();
bool pmAsyncModel_IsStarted();
pmAsyncModel* pmAsyncModel_Load(const char* name, void* memory, uint32_t size);
pmAsyncModel* pmAsyncModel_Create(void* memory, uint32_t size, const char* name);
void pmAsyncModel_Reload(pmAsyncModel* record, void* memory, uint32_t size);
void pmAsyncModel_Destroy(pmAsyncModel* record);
void pmAsyncModel_UpdateAll();

pmModel* pmAsyncModel_GetModel(const pmAsyncModel* record);
void* pmAsyncModel_GetMemory(const pmAsyncModel* record);
uint32_t pmAsyncModel_GetMemorySize(const pmAsyncModel* record);
const char* pmAsyncModel_GetName(const pmAsyncModel* record);
bool pmAsyncModel_IsFinished(const pmAsyncModel* record);
bool pmAsyncModel_HasError(const pmAsyncModel* record);
pmAsyncModel* pmAsyncModel_Find(const char* name);
// Records whose reads are in flight (or failed and still listed).
int32_t pmAsyncModel_GetLoadingCount();

// Checks the words of a model image of size bytes: the hunk and the pack (plain-file form)
// inside the buffer. Null when sound, else why not.
const char* pmAsyncModel_CheckImage(const void* memory, size_t size);
