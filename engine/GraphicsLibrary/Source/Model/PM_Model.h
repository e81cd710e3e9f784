// Models: lists of typed model streams, stored as ".msf" memory hunks. This module owns the
// stream-type registry, the 48-byte stream header with its per-node (nodex) layouts, loading,
// saving and the table of streams bound for the model being drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "InPlaceData/CR_RelPtr.h"

class sfHunk;

constexpr uint32_t pmModel_Version = 0;
constexpr uint32_t pmModelStream_HeaderSize = 48;
constexpr uint32_t pmModelStream_MaxTypes = 64;
constexpr uint32_t pmModelStream_BindSlots = 255;
constexpr uint8_t pmModelStream_FreeType = 0xFF;
constexpr uint16_t pmModel_NoNodex = 0xFFFF;

enum pmModelStreamTypeId : uint8_t
{
    pmModelStreamType_Command = 0,
    pmModelStreamType_Transforms = 1,
    pmModelStreamType_Geometry = 2,
    pmModelStreamType_RenderStates = 3,
    pmModelStreamType_NodeFlags = 4,
    pmModelStreamType_Hierarchy = 5,
    pmModelStreamType_Bounds = 6,
    pmModelStreamType_NodeNames = 7,
    pmModelStreamType_Locators = 8,
    pmModelStreamType_Boxes = 9,
    pmModelStreamType_KeyedLists = 10,
    pmModelStreamType_Edge = 11,
};

// Per-node layout flags of the stream header.
constexpr uint32_t pmModelStreamLayout_FixedStride = 1;
constexpr uint32_t pmModelStreamLayout_OffsetTable = 2;
constexpr uint32_t pmModelStreamLayout_OffsetLists = 4;

struct pmModelStream
{
    uint32_t m_header;
    uint8_t m_type;
    uint8_t m_pad[3];
    uint32_t m_length;
    uint32_t m_index;
    uint32_t m_version;
    uint32_t m_layout;
    uint32_t m_nodexCount;
    uint32_t m_nodeTableOffset;
    uint32_t m_itemCount;
    uint32_t m_sizeTableOffset;
    uint32_t m_firstItemOffset;
    uint32_t m_payloadOffset;
};
static_assert(sizeof(pmModelStream) == pmModelStream_HeaderSize, "stream header is 48 bytes");

// The first object of a ".msf" image: the stored model record, whose words the hunk loader
// turns into self-relative offsets.
struct pmModelImage
{
    crRelPtr<crRelPtr<pmModelStream>> m_streams;
    uint32_t m_streamCount;
};
static_assert(sizeof(pmModelImage) == 8, "stored model record is two 32-bit words");

// A model in memory, loaded or built at run time alike: its streams in pointer-sized slots
// (streams may lie anywhere: in the loaded image or in separate blocks), and the image it
// was loaded from.
struct pmModel
{
    pmModelStream** m_streams;
    uint32_t m_streamCount;
    bool m_ownsImage;   // the image is a hunk block this model frees
    void* m_image;      // null for a model built at run time
};

// Byte-swap registration for saving in the other byte order: the hunk, the key of the
// stream's block, the data and its size.
typedef void (*pmModelStreamSwapFunc)(sfHunk* hunk, const void* key, void* data, uint32_t byteSize);
typedef void (*pmModelStreamFunc)(pmModelStream* stream);
typedef int32_t (*pmModelStreamVersionFunc)();
typedef uint32_t (*pmModelStreamAlignmentFunc)();
// Load-time check of a stream block of blockSize bytes read from a file: true when every
// offset, count and item of the type's data lies inside the block.
typedef bool (*pmModelStreamCheckFunc)(const pmModelStream* stream, uint32_t blockSize);
// Clears what resolve filled into a stream (handles), on the copy that a save writes.
typedef void (*pmModelStreamClearFunc)(pmModelStream* stream);

struct pmModelStreamType
{
    uint8_t m_type;
    pmModelStreamFunc m_resolve;
    pmModelStreamFunc m_release;
    pmModelStreamSwapFunc m_swapItem;
    pmModelStreamSwapFunc m_swapPayload;
    pmModelStreamVersionFunc m_getVersion;
    pmModelStreamAlignmentFunc m_getAlignment;
    pmModelStreamCheckFunc m_check;
    pmModelStreamClearFunc m_clearResolved;
};

// Registry
void pmModelStream_RegisterType(uint8_t type, pmModelStreamFunc resolve, pmModelStreamFunc release,
                                pmModelStreamSwapFunc swapItem, pmModelStreamSwapFunc swapPayload,
                                pmModelStreamVersionFunc getVersion, pmModelStreamAlignmentFunc getAlignment);
// Sets the load-time check of a registered type.
void pmModelStream_SetTypeCheck(uint8_t type, pmModelStreamCheckFunc check);
void pmModelStream_SetTypeClearResolved(uint8_t type, pmModelStreamClearFunc clear);
void pmModelStream_RegisterTypes();
void pmModelStream_Resolve(pmModelStream* stream);
void pmModelStream_Release(pmModelStream* stream);
int32_t pmModelStream_GetTypeVersion(uint8_t type);
uint32_t pmModelStream_GetTypeAlignment(uint8_t type);
// Clears the registry (tests).
void pmModelStream_ResetTypes();

// Streams
pmModelStream* pmModelStream_Create(uint8_t type, const void* data, uint32_t length);
void pmModelStream_Destroy(pmModelStream* stream);
pmModelStream* pmModelStream_Clone(const pmModelStream* stream);
uint8_t pmModelStream_GetType(const pmModelStream* stream);
uint32_t pmModelStream_GetLength(const pmModelStream* stream);
void* pmModelStream_GetPayload(const pmModelStream* stream);
uint32_t pmModelStream_GetPayloadSize(const pmModelStream* stream);
uint32_t pmModelStream_GetNodexCount(const pmModelStream* stream);
uint32_t pmModelStream_GetStreamNodexDataCount(const pmModelStream* stream);
uint32_t pmModelStream_GetNodexDataCount(const pmModelStream* stream, uint16_t nodex);
void* pmModelStream_GetNodexItem(const pmModelStream* stream, uint16_t nodex, uint32_t index);
void* pmModelStream_GetNodexDataByIndex(const pmModelStream* stream, uint32_t index);
void* pmModelStream_GetNodexData(const pmModelStream* stream, uint16_t nodex);
void pmModelStream_SetCurrentNodex(uint16_t nodex);
uint16_t pmModelStream_GetCurrentNodex();
void pmModelStream_Bind(pmModelStream* stream);
pmModelStream* pmModelStream_GetBound(uint8_t type);

// Builds a stream with one item per node laid out at a fixed stride (items: nodeCount × stride
// bytes, copied) followed by an optional payload.
pmModelStream* pmModelStream_CreateFixedStride(uint8_t type, const void* items, uint32_t nodeCount,
                                               uint32_t stride);
// Builds a stream whose node table points at one item per node (size bytes each, null: none).
pmModelStream* pmModelStream_CreateOffsetTable(uint8_t type, const void* const* items, const uint32_t* sizes,
                                               uint32_t nodeCount);

// Builds a stream whose node table points at per-node lists of items: items (itemCount, in
// node order, sizes bytes each) are shared out to the nodes by nodeItemCounts.
pmModelStream* pmModelStream_CreateOffsetLists(uint8_t type, const void* const* items, const uint32_t* sizes,
                                               uint32_t itemCount, const uint32_t* nodeItemCounts, uint32_t nodeCount);

// Models
pmModel* pmModel_Create();
pmModelStream* pmModel_GetStreamOfType(const pmModel* model, uint8_t type);
pmModelStream* pmModel_GetNextStreamOfType(const pmModel* model, const pmModelStream* stream);
pmModelStream* pmModel_GetFirstStream(const pmModel* model);
pmModelStream* pmModel_GetNextStream(const pmModel* model, const pmModelStream* stream);
uint32_t pmModel_GetStreamCount(const pmModel* model);
void pmModel_AddStream(pmModel* model, pmModelStream* stream);
void pmModel_RemoveStream(pmModel* model, pmModelStream* stream);
void pmModel_BindStreams(const pmModel* model);
bool pmModel_Resolve(pmModel* model);
void pmModel_ReleaseStreams(pmModel* model);
void pmModel_Destroy(pmModel* model);
pmModel* pmModel_LoadUnresolved(const char* name, bool appendExtension);
pmModel* pmModel_Load(const char* name, bool appendExtension);
// Relocates the hunk file bytes at image (size bytes) in place: the streams stay in the
// caller's buffer, 32 bytes after its start; pmModel_Destroy frees only the model's record.
pmModel* pmModel_LoadFromMemory(void* image, size_t size);
// The same without resolving.
pmModel* pmModel_LoadUnresolvedFromMemory(void* image, size_t size);
pmModel* pmModel_ResolveOrFree(pmModel* model);
// Target 1: this machine's byte order; any other value: byte-swapped.
bool pmModel_Save(const pmModel* model, const char* path, int32_t target);
// The same as a block from mem_Allocate (free with mem_Free); null on failure.
uint8_t* pmModel_SaveToMemory(const pmModel* model, int32_t target, uint32_t* size);
