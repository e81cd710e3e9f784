#pragma once
// Textures: named records shared through the texture dictionary (names compare without
// case and with '\' equal to '/'), the fixed format table, render-target and scratch
// textures, image files by name (DDS of our own reader, PNG through stb_image), pixel
// access, the default-pool list rebuilt after a device reset, and the seven default
// textures. On a GL back end a record owns a texture object; on the null device it keeps
// only its description (calls are logged).

#include <cstddef>
#include <cstdint>

struct pmTexture;

// Index into the format table (0..26); 27 = a format taken from an image file, or none.
typedef int32_t pmTextureFormat;
enum : int32_t
{
    pmTextureFormat_Count = 27,
    pmTextureFormat_None = 27,
    pmTextureFormat_FrontBufferColour = 23,
    pmTextureFormat_FrontBufferDepth = 25,
};

// Kinds of a record.
enum : int32_t
{
    pmTextureKind_2D = 0,
    pmTextureKind_Cube = 1,
    pmTextureKind_Volume = 2,
};

// Device usage and pool words of a creation description.
enum : uint32_t
{
    pmUsage_RenderTarget = 0x1,
    pmUsage_DepthStencil = 0x2,
    pmUsage_AutoGenMipMap = 0x400,
    pmPool_Default = 0,
    pmPool_Managed = 1,
};

// Pixel formats of the device (the numbers the format table and DDS files use).
enum : uint32_t
{
    pmD3DFormat_Unknown = 0,
    pmD3DFormat_A8R8G8B8 = 21,
    pmD3DFormat_X8R8G8B8 = 22,
    pmD3DFormat_R5G6B5 = 23,
    pmD3DFormat_X1R5G5B5 = 24,
    pmD3DFormat_A1R5G5B5 = 25,
    pmD3DFormat_A8B8G8R8 = 32,
    pmD3DFormat_G16R16 = 34,
    pmD3DFormat_L8 = 50,
    pmD3DFormat_L16 = 81,
    pmD3DFormat_D24S8 = 75,
    pmD3DFormat_D16 = 80,
    pmD3DFormat_R16F = 111,
    pmD3DFormat_G16R16F = 112,
    pmD3DFormat_A16B16G16R16F = 113,
    pmD3DFormat_R32F = 114,
    pmD3DFormat_G32R32F = 115,
    pmD3DFormat_A32B32G32R32F = 116,
    pmD3DFormat_DXT1 = 0x31545844,  // 'DXT1'
    pmD3DFormat_DXT3 = 0x33545844,  // 'DXT3'
    pmD3DFormat_DXT5 = 0x35545844,  // 'DXT5'
};

// Creation description (six 32-bit values), kept for default-pool textures.
struct pmTextureDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    uint32_t usage;
    uint32_t format;  // pmD3DFormat_*
    uint32_t pool;
};

// Format table reads (out-of-range indices give 0 / false).
uint32_t pmTextureFormat_GetD3DFormat(pmTextureFormat format);
uint32_t pmTextureFormat_GetBytesPerPixel(pmTextureFormat format);
uint32_t pmTextureFormat_GetUsage(pmTextureFormat format);
bool pmTextureFormat_IsDepthStencil(pmTextureFormat format);
bool pmTextureFormat_IsFrontBuffer(pmTextureFormat format);
bool pmTextureFormat_HasStencil(pmTextureFormat format);
bool pmTextureFormat_IsManaged(pmTextureFormat format);
bool pmTextureFormat_IsSupported(pmTextureFormat format);

// Creation and loading.
pmTexture* pmTexture_Create2D(const char* name, uint32_t width, uint32_t height, pmTextureFormat format,
                              uint32_t levels);
pmTexture* pmTexture_CreateNamed(const char* name);
pmTexture* pmTexture_Load(const char* name);
pmTexture* pmTexture_LoadWithExtensions(const char* name, const char* const* list, int32_t count);
pmTexture* pmTexture_LoadDdsOrPng(const char* name);
pmTexture* pmTexture_LoadFile(const char* path);
pmTexture* pmTexture_CreateFromMemory(const char* name, const void* data, size_t size);
int32_t pmTexture_LoadFromMemory(pmTexture* texture, const void* data, size_t size);
void pmTexture_LoadFileWithExtensions(int32_t root, pmTexture* texture, const char* const* list, int32_t count);
void pmTexture_ReloadWithExtensions(pmTexture* texture, int32_t root, const char* const* list, int32_t count);
void pmTexture_Reload(pmTexture* texture);
void pmTexture_ReloadDdsOrPng(pmTexture* texture, int32_t root);
pmTexture* pmTexture_ReloadByName(const char* name);
pmTexture* pmTexture_ReloadByNameDdsOrPng(const char* name, int32_t root);
pmTexture* pmTexture_ReloadByNameWithExtensions(const char* name, int32_t root, const char* const* list,
                                                int32_t count);
pmTexture* pmTexture_ConvertToDds(const char* sourcePath, const char* destinationPath);

// The two extension lists: {".dds"} and {".dds", ".png"}.
extern const char* const pmTexture_DefaultExtensions[1];
extern const char* const pmTexture_DdsOrPngExtensions[2];

// Module settings. Root 2 means no root (the name is used unchanged).
enum : int32_t
{
    pmTexture_NoRoot = 2
};
typedef void* (*pmTextureLoadHook)(const char* name, pmTexture* texture, size_t* size);
typedef const char* (*pmTextureNameRemapHook)(const char* name);
void pmTexture_SetLoadRoot(int32_t root);
int32_t pmTexture_GetLoadRoot();
void pmTexture_SetLoadHook(pmTextureLoadHook hook);
void pmTexture_SetNameRemapHook(pmTextureNameRemapHook hook);
pmTextureNameRemapHook pmTexture_GetNameRemapHook();
void pmTexture_SetLoadSuppressed(int32_t suppressed);
int32_t pmTexture_SetSizeShift(int32_t shift);
// The record table: the number of records the game sizes it for, and the memory pool records
// (with their names) are made in, whatever pool is current (-1, the default: the current one).
void pmTexture_InitialiseRecordTable(int32_t count);
void pmTexture_ShutdownRecordTable();
void pmTexture_SetRecordPool(int32_t pool);
int32_t pmTexture_GetRecordPool();
int32_t pmTexture_GetRecordCount();
int32_t pmTexture_GetRecordCapacity();

// References.
pmTexture* pmTexture_AddReference(pmTexture* texture);
void pmTexture_Destroy(pmTexture* texture);

// Queries.
int32_t pmTexture_IsGood(const pmTexture* texture);
const char* pmTexture_GetName(const pmTexture* texture);
int32_t pmTexture_GetKind(const pmTexture* texture);
pmTextureFormat pmTexture_GetFormat(const pmTexture* texture);
int32_t pmTexture_GetReferenceCount(const pmTexture* texture);
// The render-target surface (the GL texture of level 0, or a renderbuffer); 0 = none.
uint32_t pmTexture_GetSurface(const pmTexture* texture);
int32_t pmTexture_IsRenderTarget(const pmTexture* texture);
uint32_t pmTexture_GetWidth(const pmTexture* texture);
uint32_t pmTexture_GetHeight(const pmTexture* texture);
uint32_t pmTexture_GetDepth(const pmTexture* texture);
uint32_t pmTexture_GetLevelCount(const pmTexture* texture);
int32_t pmTexture_TakeResetFlag(pmTexture* texture);
// The device format of the texture (pmD3DFormat_*; the file's format for loaded images).
uint32_t pmTexture_GetD3DFormat(const pmTexture* texture);
// The GL texture object (0 without one) and its GL target (GL_TEXTURE_2D, _CUBE_MAP, _3D).
uint32_t pmTexture_GetGLTexture(const pmTexture* texture);
uint32_t pmTexture_GetGLTarget(const pmTexture* texture);
// Binds the texture (or, null or not good, nothing) on a texture unit; a texture the unit holds
// already is not sent again.
void pmTexture_BindToUnit(const pmTexture* texture, uint32_t unit);
// Forgets what the context's units hold: the next binds are all sent, whatever other code bound
// in between (a frame's begin calls it).
void pmTexture_ForgetUnitBindings();
// The texture unit of a sampler: pixel samplers 0..15 → 0..15, vertex samplers 256..259
// → 16..19; -1 for any other number.
int32_t pmTexture_SamplerToUnit(int32_t sampler);
// The GL texture bound on a unit through pmTexture_BindToUnit (0 = none).
uint32_t pmTexture_GetBoundOnUnit(uint32_t unit);
// Whether the texture bound on a unit has more than one mip level.
bool pmTexture_IsBoundMipMapped(uint32_t unit);
// Unbinds the texture from every pixel sampler (units 0..15) it is bound to, so that it can
// be rendered to; returns how many were unbound.
int32_t pmTexture_UnbindFromPixelSamplers(const pmTexture* texture);

// Pixels (2D textures that are not render targets).
void* pmTexture_LockPixelBuffer(pmTexture* texture, uint32_t* pitch);
void pmTexture_UnlockPixelBuffer(pmTexture* texture);
void pmTexture_FillRaw(pmTexture* texture, const void* pixels);
int32_t pmTexture_FillFromRGBA(pmTexture* texture, const uint32_t* pixels);

// Device objects.
int32_t pmTexture_CreateD3DTexture(pmTexture* texture, const pmTextureDesc* desc);
void pmTexture_ReleaseD3DTexture(pmTexture* texture);
void pmTexture_OnDeviceLost();
void pmTexture_OnDeviceReset();
void pmTexture_AddToDeviceList(pmTexture* texture);

// The dictionary.
void pmTextureDictionary_Startup();
void pmTextureDictionary_Shutdown();
pmTexture* pmTextureDictionary_Find(const char* name);
void pmTextureDictionary_Add(pmTexture* texture);
void pmTextureDictionary_Remove(pmTexture* texture);
void pmTextureDictionary_Dump();
int32_t pmTextureDictionary_GetCount();

// Default textures.
void pmTextureDefaults_Startup();
void pmTextureDefaults_ShutDown();
int32_t pmTextureDefaults_GetStartupCount();
pmTexture* pmTextureDefaults_AddDefault(const char* name, uint32_t rgba);
pmTexture* pmTextureDefaults_GetWhite();
pmTexture* pmTextureDefaults_GetBlack();
pmTexture* pmTextureDefaults_GetGrey();
pmTexture* pmTextureDefaults_GetMissing();
pmTexture* pmTextureDefaults_GetUnitNormalZ();
pmTexture* pmTextureDefaults_GetBlackTransparent();

// Texture-symbol hook: the shader-symbol table registers a function that clears every
// symbol referring to a texture about to die (null = none).
void pmTexture_SetDestroyHook(void (*hook)(pmTexture* texture));
