#pragma once
// Vertex layouts: components (usage, precision, dimension, stream) and the
// shared, reference-counted declarations made from them, mapped onto GL vertex
// array objects.

#include <cstdint>

constexpr int32_t c_pmMaxVertexStreams = 16;

enum pmVertexUsage : uint32_t
{
    pmVertexUsage_Position = 0,
    pmVertexUsage_PositionTween = 1,
    pmVertexUsage_BlendWeight = 2,
    pmVertexUsage_BlendIndices = 3,
    pmVertexUsage_Normal = 4,
    pmVertexUsage_PointSize = 5,
    pmVertexUsage_TexCoords0 = 6,
    pmVertexUsage_TexCoords7 = 13,
    pmVertexUsage_Tangent = 14,
    pmVertexUsage_Binormal = 15,
    pmVertexUsage_TesselationFactor = 16,
    pmVertexUsage_PositionTransformed = 17,
    pmVertexUsage_ColorDiffuse = 18,
    pmVertexUsage_ColorSpecular = 19,
    pmVertexUsage_Fog = 20,
    pmVertexUsage_Depth = 21,
    pmVertexUsage_Sample = 22,
    pmVertexUsage_Max = 23,
};

// Value range of a component.
enum : uint32_t
{
    pmVertexRange_Unbounded = 0,
    pmVertexRange_SignedNormalised = 1,
    pmVertexRange_UnsignedNormalised = 2,
    pmVertexRange_Integer = 3,
};

// Storage precision: full is 32-bit floats.
enum : uint32_t
{
    pmVertexQuality_Full = 0,
    pmVertexQuality_High = 1,
    pmVertexQuality_Medium = 2,
    pmVertexQuality_Low = 3,
};

enum pmVertexComponentDataType : uint32_t
{
    pmVertexComponentDataType_Float = 0,
    pmVertexComponentDataType_Half = 1,
    pmVertexComponentDataType_Int = 3,
    pmVertexComponentDataType_Short = 6,
    pmVertexComponentDataType_UShort = 7,
    pmVertexComponentDataType_ShortNormalised = 8,
    pmVertexComponentDataType_UShortNormalised = 9,
    pmVertexComponentDataType_UDec3 = 17,
    pmVertexComponentDataType_Dec3Normalised = 22,
    pmVertexComponentDataType_UByte = 25,
    pmVertexComponentDataType_UByteNormalised = 27,
};

// Ten 32-bit words, also the layout inside geometry streams. The caller sets
// the first five; pmVertexComponent_InitialiseDecl sets the rest.
struct pmVertexComponent
{
    uint32_t usage;
    uint32_t rangeType;
    uint32_t quality;
    uint32_t dimension;
    uint32_t stream;
    uint32_t dataType;
    uint32_t elementCount;
    uint32_t declaredCount;
    uint32_t byteSize;
    uint32_t offset;
};
static_assert(sizeof(pmVertexComponent) == 40, "components are stored in files");

constexpr pmVertexComponent pmVertexComponent_Make(uint32_t usage, uint32_t rangeType, uint32_t quality,
                                                   uint32_t dimension, uint32_t stream = 0)
{
    return {usage, rangeType, quality, dimension, stream, 0, 0, 0, 0, 0};
}

// Sets each component's data type from quality, range and dimension, then
// verifies.
void pmVertexComponent_InitialiseDecl(pmVertexComponent* components, int32_t count);
// Sizes and offsets; the offset restarts whenever the stream changes from one
// component to the next.
void pmVertexComponent_VerifyDecl(pmVertexComponent* components, int32_t count);
uint32_t pmVertexComponent_GetStreamStride(const pmVertexComponent* components, int32_t count, int32_t stream);

// How GL reads a declared type: size 0 means no such type (the attribute is
// left off).
struct pmVertexGLType
{
    uint32_t type;
    int32_t size;
    bool normalised;
};
pmVertexGLType pmVertexComponent_GetGLType(uint32_t declaredCount, uint32_t dataType);

const char* pmVertexUsage_GetName(uint32_t usage);
// The attribute slot and the shader input name a usage feeds; -1 and null for
// usages that have no slot.
int32_t pmVertexUsage_GetAttributeSlot(uint32_t usage);
const char* pmVertexUsage_GetAttributeName(uint32_t usage);

struct pmVertexDecl;
// The shared declaration of byte-equal components (one more reference) or a new
// one.
pmVertexDecl* pmVertexDecl_Create(pmVertexComponent* components, int32_t count, bool alreadyInitialised);
void pmVertexDecl_Destroy(pmVertexDecl* decl);
void pmVertexDecl_AddReference(pmVertexDecl* decl);
int32_t pmVertexDecl_GetReferenceCount(const pmVertexDecl* decl);
uint32_t pmVertexDecl_GetStreamStride(const pmVertexDecl* decl, int32_t stream);
uint32_t pmVertexDecl_GetComponentOffset(const pmVertexDecl* decl, int32_t index);
int32_t pmVertexDecl_GetComponentCount(const pmVertexDecl* decl);
const pmVertexComponent* pmVertexDecl_GetComponents(const pmVertexDecl* decl);
// The first component of a stream (null when none) and the length of its run.
const pmVertexComponent* pmVertexDecl_FindStreamComponent(const pmVertexDecl* decl, int32_t stream);
int32_t pmVertexDecl_CountStreamComponents(const pmVertexDecl* decl, int32_t stream);

void pmVertexDecl_Set(pmVertexDecl* decl);
// Forgets which vertex array is bound and what each holds: the next flush binds its own again and
// the next bindings are sent, whatever other code bound in between (a frame's begin calls it).
void pmVertexDecl_ForgetBinding();
pmVertexDecl* pmVertexDecl_GetCurrent();
// Binds the current declaration's vertex array object (made on first use in a
// GL context) and answers it; 0 without GL or declaration.
uint32_t pmVertexDecl_Flush();
// The bound vertex array's buffer bindings, stream divisors and index buffer: each call that
// would set what the array holds already (as recorded since a flush bound it, in this frame)
// sends nothing.
// Deleting a buffer name makes every record unknown (pmVertexDecl_ForgetBufferBindings).
void pmVertexDecl_BindVertexBuffer(int32_t stream, uint32_t buffer, intptr_t offset, int32_t stride);
void pmVertexDecl_SetStreamDivisor(int32_t stream, uint32_t divisor);
void pmVertexDecl_BindIndexBuffer(uint32_t buffer);
void pmVertexDecl_ForgetBufferBindings();

// Sharing: 256 buckets, room for 512 declarations, keyed by the component
// bytes.
void pmVertexDeclDictionary_Create();
void pmVertexDeclDictionary_Destroy();
void pmVertexDeclDictionary_SetEnabled(bool enabled);
bool pmVertexDeclDictionary_IsEnabled();
uint32_t pmVertexDeclDictionary_GetCount();
pmVertexDecl* pmVertexDeclDictionary_Find(const pmVertexComponent* components, int32_t count);
void pmVertexDeclDictionary_Add(pmVertexDecl* decl);
void pmVertexDeclDictionary_Remove(pmVertexDecl* decl);
void pmVertexDeclDictionary_Dump();
