/*
 * Turns lists of vertex components into declarations and keeps one GL vertex array for each, made
 * on first use. Creation works out data types, then sizes and offsets, and hands back an existing
 * declaration when the dictionary holds one with the same components. Setting a declaration only
 * records it; the flush makes or binds its vertex array, and the buffer, divisor and index binds
 * that follow act on that bound array. Each declaration remembers what its array holds so that
 * repeated binds are skipped. The current declaration, the bound array, the context generation and
 * the buffer epoch are file-wide state that these steps share.
 */
#include "PM_VertexDecl.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Containers/UTL_Dictionary.h"
#include "PM_GL.h"
#include "Tracing/CR_Log.h"

struct pmVertexDecl
{
    // Bytes per vertex for each stream, summed once at creation. Each is held in one byte, so a
    // stream's stride has to stay at 255 or below.
    uint8_t streamStrides[c_pmMaxVertexStreams];
    uint8_t componentCount;
    // The vertex array object of the GL context it was made in.
    GLuint vertexArray;
    // The array name counts only while this equals pmGL_GetContextGeneration(); after a context
    // change the flush makes a new array.
    uint32_t vertexArrayGeneration;
    // What the vertex array holds (its buffer bindings, divisors and index buffer), as of the
    // buffer epoch it was recorded in; in another epoch nothing is known.
    struct Bindings
    {
        // While an entry here is unknown, the offset and stride of that stream mean nothing.
        GLuint buffer[c_pmMaxVertexStreams];
        GLintptr offset[c_pmMaxVertexStreams];
        GLsizei stride[c_pmMaxVertexStreams];
        GLuint divisor[c_pmMaxVertexStreams];
        GLuint indices;
        uint32_t epoch;
    } bindings;
    std::vector<pmVertexComponent> components;
    // Starts at 1 for the creator. Each shared create and each added reference raises it, and each
    // destroy lowers it.
    int32_t referenceCount;
    // The dictionary holds no reference of its own, so the last destroy uses this flag to take the
    // entry out.
    bool inDictionary;
};

namespace
{
// Create refuses longer lists, which also keeps the count within the uint8_t componentCount.
constexpr int32_t c_pmDeclMaxComponents = 31;

crDictionary s_declDictionary;
bool s_declDictionaryCreated = false;
// While off, Create neither looks in the dictionary nor adds to it.
bool s_declSharing = true;
// Not counted as a reference; destroying the declaration for the last time clears it.
pmVertexDecl* s_currentDecl = nullptr;
// The vertex array last bound here, in which context: binding it again is skipped.
GLuint s_declBoundArray = 0;
uint32_t s_declBoundGeneration = 0;

// The declaration whose vertex array is bound (null when not known), and the buffer epoch: it
// moves on whenever a buffer name is deleted (a vertex array not bound keeps the deleted buffer,
// and the name may come back for another one), so every record is stale.
pmVertexDecl* s_declBound = nullptr;
uint32_t s_declBufferEpoch = 1;

// Marks a record entry as not known, so the next comparison fails and the GL call is made.
constexpr GLuint k_declUnknown = ~GLuint(0);

// The bound array's record, reset when stale; null when the bound array is not known.
pmVertexDecl::Bindings* DeclBoundBindings()
{
    // All three must hold: a declaration is noted as bound, its array is still the one last bound
    // here, and it was made in the present context. Otherwise callers get null and make their GL
    // call without recording it.
    if (s_declBound == nullptr || s_declBound->vertexArray != s_declBoundArray ||
        s_declBound->vertexArrayGeneration != pmGL_GetContextGeneration())
        return nullptr;
    pmVertexDecl::Bindings& bindings = s_declBound->bindings;
    if (bindings.epoch != s_declBufferEpoch)
    {
        // Offsets and strides need no reset, because a match requires the buffer to be equal as
        // well.
        for (int32_t stream = 0; stream < c_pmMaxVertexStreams; ++stream)
        {
            bindings.buffer[stream] = k_declUnknown;
            bindings.divisor[stream] = k_declUnknown;
        }
        bindings.indices = k_declUnknown;
        bindings.epoch = s_declBufferEpoch;
    }
    return &bindings;
}

// Binds only when the array or the context differs from the last bind made here. It sees just a GL
// name, so it clears s_declBound, and the flush names the owner afterwards.
void DeclBindVertexArray(GLuint vertexArray)
{
    const uint32_t generation = pmGL_GetContextGeneration();
    if (vertexArray == s_declBoundArray && generation == s_declBoundGeneration)
        return;
    s_declBound = nullptr;
    pmGL.BindVertexArray(vertexArray);
    s_declBoundArray = vertexArray;
    s_declBoundGeneration = generation;
}

// Indexed by usage value, so the order must follow the pmVertexUsage enumeration.
const char* const s_declUsageNames[pmVertexUsage_Max] = {"Position",
                                                         "PositionTween",
                                                         "BlendWeight",
                                                         "BlendIndices",
                                                         "Normal",
                                                         "PointSize",
                                                         "TexCoords0",
                                                         "TexCoords1",
                                                         "TexCoords2",
                                                         "TexCoords3",
                                                         "TexCoords4",
                                                         "TexCoords5",
                                                         "TexCoords6",
                                                         "TexCoords7",
                                                         "Tangent",
                                                         "Binormal",
                                                         "TesselationFactor",
                                                         "PositionTransformed",
                                                         "ColorDiffuse",
                                                         "ColorSpecular",
                                                         "Fog",
                                                         "Depth",
                                                         "Sample"};

// Attribute slots: the three every shader reads first, then the rest within
// GL's sixteen.
struct pmDeclAttribute
{
    // -1 for a usage that feeds no shader attribute; such components are left out of the vertex
    // array.
    int32_t slot;
    const char* name;
};
// Indexed by usage, like the names. Position and PositionTransformed share slot 0, so in a
// declaration with both, the later component's format replaces the earlier one's.
const pmDeclAttribute s_declAttributes[pmVertexUsage_Max] = {
    {0, "a_position"},   {3, "a_positionTween"}, {4, "a_blendWeight"}, {5, "a_blendIndices"}, {6, "a_normal"},
    {-1, nullptr},       {2, "a_texCoord"},      {7, "a_texCoord1"},   {8, "a_texCoord2"},    {9, "a_texCoord3"},
    {10, "a_texCoord4"}, {11, "a_texCoord5"},    {12, "a_texCoord6"},  {13, "a_texCoord7"},   {14, "a_tangent"},
    {15, "a_binormal"},  {-1, nullptr},          {0, "a_position"},    {1, "a_colour"},       {-1, nullptr},
    {-1, nullptr},       {-1, nullptr},          {-1, nullptr}};

// Data type by [quality - 1][range] for dimensions above 1.
const uint32_t s_declTypeByQuality[3][4] = {
    {pmVertexComponentDataType_Float, pmVertexComponentDataType_ShortNormalised,
     pmVertexComponentDataType_UByteNormalised, pmVertexComponentDataType_Int},
    {pmVertexComponentDataType_Half, pmVertexComponentDataType_ShortNormalised,
     pmVertexComponentDataType_UByteNormalised, pmVertexComponentDataType_UShort},
    {pmVertexComponentDataType_Half, pmVertexComponentDataType_ShortNormalised,
     pmVertexComponentDataType_UByteNormalised, pmVertexComponentDataType_UByte}};

// Adding one and clearing the low bit takes 3 to 4 and leaves 2 at 2.
uint32_t DeclRoundUpToEven(uint32_t n)
{
    return (n + 1u) & ~1u;
}

// Length in bytes. The key covers whole components, including the derived type, size and offset
// fields, so these must be filled in before a lookup.
uint32_t DeclKeyLength(int32_t count)
{
    return uint32_t(count) * uint32_t(sizeof(pmVertexComponent));
}

// Deletes the array only in the context it was made in; in a later context the same number could
// name another object, so it is merely forgotten. The name ends at 0, which makes a second call do
// nothing.
void DeclReleaseVertexArray(pmVertexDecl* decl)
{
    if (decl->vertexArray != 0 && pmGL_IsAvailable() && decl->vertexArrayGeneration == pmGL_GetContextGeneration())
    {
        // Deleting the bound array binds none.
        if (decl->vertexArray == s_declBoundArray)
            s_declBoundArray = 0;
        if (decl == s_declBound)
            s_declBound = nullptr;
        pmGL.DeleteVertexArrays(1, &decl->vertexArray);
    }
    decl->vertexArray = 0;
}

// Describes the layout only, with no buffers attached, and leaves the new array bound. Creation
// goes through DeclBindVertexArray so that the record of the bound array stays right.
GLuint DeclMakeVertexArray(const pmVertexDecl* decl)
{
    GLuint vertexArray = 0;
    pmGL.GenVertexArrays(1, &vertexArray);
    DeclBindVertexArray(vertexArray);
    for (const pmVertexComponent& c : decl->components)
    {
        const int32_t slot = pmVertexUsage_GetAttributeSlot(c.usage);
        const pmVertexGLType type = pmVertexComponent_GetGLType(c.declaredCount, c.dataType);
        // A skipped component still takes up its bytes in the stream, since offsets and strides
        // were worked out from the full list.
        if (slot < 0 || type.size == 0)
            continue;
        pmGL.VertexAttribFormat(GLuint(slot), type.size, type.type, type.normalised ? 1 : 0, c.offset);
        // The stream number serves as the GL binding index, which is why
        // pmVertexDecl_BindVertexBuffer and the divisor call can pass the stream straight to GL.
        pmGL.VertexAttribBinding(GLuint(slot), c.stream);
        pmGL.EnableVertexAttribArray(GLuint(slot));
    }
    return vertexArray;
}
}  // namespace

// Chooses each component's data type from its quality, range and dimension, writing into the
// caller's array. A bad component ends the loop at once: earlier ones keep their new type, but
// sizes and offsets are not worked out.
void pmVertexComponent_InitialiseDecl(pmVertexComponent* components, int32_t count)
{
    if (components == nullptr)
    {
        crLog_Error("pmVertexComponent_InitialiseDecl() has been passed a NULL "
                    "componentArray parameter. Aborting "
                    "function.\n");
        return;
    }
    if (count < 1)
    {
        crLog_Warning("pmVertexComponent_InitialiseDecl() has been passed 0 in "
                      "componentCount parameter. Aborting "
                      "function.\n");
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        pmVertexComponent& c = components[i];
        if (c.dimension < 1 || c.dimension > 4)
        {
            crLog_Error("pmVertexComponent_InitialiseDecl() detected component %d in "
                        "componentArray with spec "
                        "dimensions out-of-range (%d). Spec dimensions must be "
                        "between 1 and 4. Aborting function.\n",
                        i, int32_t(c.dimension));
            return;
        }
        // Full quality ignores the range type and is stored as floats.
        if (c.quality == pmVertexQuality_Full)
        {
            c.dataType = pmVertexComponentDataType_Float;
            continue;
        }
        if (c.quality > pmVertexQuality_Low)
        {
            crLog_Error("pmVertexComponent_InitialiseDecl() detected component %d in "
                        "componentArray with quality "
                        "index out-of-range (%lld). Ensure valid enums are used for "
                        "quality. Aborting function.\n",
                        i, static_cast<long long>(c.quality) - 1);
            return;
        }
        // The table has four range columns; a larger range would read past it.
        if (c.rangeType > pmVertexRange_Integer)
        {
            crLog_Error("pmVertexComponent_InitialiseDecl() detected component %d in "
                        "componentArray with range type "
                        "index out-of-range (%d). Ensure valid enums are used for "
                        "quality. Aborting function.\n",
                        i, int32_t(c.rangeType));
            return;
        }
        // One-dimensional components stay float whatever the quality. Above that the table
        // decides: row 1 with range 0 gives Half, which for dimension 3 is then laid out as 4
        // elements in 8 bytes.
        c.dataType = c.dimension == 1 ? uint32_t(pmVertexComponentDataType_Float)
                                      : s_declTypeByQuality[c.quality - 1][c.rangeType];
    }
    pmVertexComponent_VerifyDecl(components, count);
}

// Fills in element count, declared count, byte size and offset from the data type and dimension.
// The declared count is what pmVertexComponent_GetGLType later receives.
void pmVertexComponent_VerifyDecl(pmVertexComponent* components, int32_t count)
{
    if (components == nullptr)
    {
        crLog_Error("pmVertexComponent_VerifyDecl() has been called with a NULL "
                    "componentArray. Aborting function.\n");
        return;
    }
    if (count < 1)
    {
        crLog_Error("pmVertexComponent_VerifyDecl() has been called with a "
                    "componentCount out-of-range (%d). "
                    "Aborting function.\n",
                    count);
        return;
    }
    // Offsets run on within a stream and restart at 0 whenever the stream changes, so the
    // components of one stream must stand next to each other. For Float of 3 and Float of 2 in
    // stream 0, then UByte in stream 1, the offsets are 0, 12 and 0.
    uint32_t previousStream = 0;
    uint32_t offset = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        pmVertexComponent& c = components[i];
        const uint32_t d = c.dimension;
        switch (c.dataType)
        {
        case pmVertexComponentDataType_Float:
        case pmVertexComponentDataType_Int:
            c.elementCount = d;
            c.declaredCount = d;
            c.byteSize = 4 * d;
            break;
        // Two-byte elements are padded to an even count, so a dimension of 3 takes 4 elements and
        // 8 bytes, and the next component starts on a multiple of four if this one did.
        case pmVertexComponentDataType_Half:
        case pmVertexComponentDataType_ShortNormalised:
            c.elementCount = DeclRoundUpToEven(d);
            c.declaredCount = c.elementCount;
            c.byteSize = 2 * c.elementCount;
            break;
        case pmVertexComponentDataType_Short:
        case pmVertexComponentDataType_UShort:
            c.elementCount = d;
            c.declaredCount = DeclRoundUpToEven(d);
            c.byteSize = 2 * d;
            break;
        // Three values are packed into one 32-bit word, hence one element of 4 bytes with a
        // declared count of 3.
        case pmVertexComponentDataType_Dec3Normalised:
            if (d != 3)
            {
                crLog_Error("pmVertexComponent_VerifyDecl() has found a data type of "
                            "Dec3Normalised at componentIndex "
                            "%d with a dimension of %d, when it can only be 3. "
                            "Defaulting to 3.\n",
                            i, int32_t(d));
                c.dimension = 3;
            }
            c.elementCount = 1;
            c.declaredCount = 3;
            c.byteSize = 4;
            break;
        // Takes four bytes whatever the dimension, so a component of dimension 2 is still read as
        // four values.
        case pmVertexComponentDataType_UByte:
        case pmVertexComponentDataType_UByteNormalised:
            c.elementCount = 1;
            c.declaredCount = 4;
            c.byteSize = 4;
            break;
        default:
            crLog_Error("pmVertexComponent_VerifyDecl() has found an unexpected data "
                        "type at componentIndex %d. "
                        "Defaulting to pmVertexComponentDataType_Float.\n",
                        i);
            c.dataType = pmVertexComponentDataType_Float;
            c.elementCount = d;
            c.declaredCount = d;
            c.byteSize = 4 * d;
            break;
        }
        if (c.stream != previousStream)
            offset = 0;
        previousStream = c.stream;
        c.offset = offset;
        offset += c.byteSize;
    }
}

// Adds up byte sizes without looking at offsets, so the components must have been through
// pmVertexComponent_VerifyDecl first. A stream with no components gives 0.
uint32_t pmVertexComponent_GetStreamStride(const pmVertexComponent* components, int32_t count, int32_t stream)
{
    if (components == nullptr)
    {
        crLog_Error("pmVertexComponent_GetStreamStride() has been called with a "
                    "NULL componentArray parameter. "
                    "Returning 0.\n");
        return 0;
    }
    if (count < 1)
    {
        crLog_Warning("pmVertexComponent_GetStreamStride() has been called with a "
                      "componentCount parameter of %d. "
                      "Returning 0.\n",
                      count);
        return 0;
    }
    // A size of 0 in the first component is taken as the sign that sizes were never worked out;
    // the others are not checked.
    if (components[0].byteSize == 0)
    {
        crLog_Error("pmVertexComponent_GetStreamStride() has been passed a componentArray "
                    "that has a first component "
                    "decl size of 0. Ensure that the componentArray has been initialised "
                    "with "
                    "pmVertexComponent_InitialiseDecl() or similar. Returning 0.\n");
        return 0;
    }
    if (stream < 0 || stream >= c_pmMaxVertexStreams)
    {
        crLog_Error("pmVertexComponent_GetStreamStride() has been passed a "
                    "streamIndex larger than "
                    "c_pmMaxVertexStreams. Returning 0.\n");
        return 0;
    }
    uint32_t stride = 0;
    for (int32_t i = 0; i < count; ++i)
        if (components[i].stream == uint32_t(stream))
            stride += components[i].byteSize;
    return stride;
}

// A returned size of 0 means that GL has no matching format, and DeclMakeVertexArray then skips
// the component.
pmVertexGLType pmVertexComponent_GetGLType(uint32_t declaredCount, uint32_t dataType)
{
    const pmVertexGLType none = {0, 0, false};
    // Two-byte types are accepted only in twos or fours, which fits the even counts produced when
    // the declaration is verified.
    const bool pair = declaredCount == 2 || declaredCount == 4;
    switch (dataType)
    {
    case pmVertexComponentDataType_Float:
        return declaredCount >= 1 && declaredCount <= 4 ? pmVertexGLType{PM_GL_FLOAT, int32_t(declaredCount), false}
                                                        : none;
    case pmVertexComponentDataType_Half:
        return pair ? pmVertexGLType{PM_GL_HALF_FLOAT, int32_t(declaredCount), false} : none;
    case pmVertexComponentDataType_Short:
        return pair ? pmVertexGLType{PM_GL_SHORT, int32_t(declaredCount), false} : none;
    case pmVertexComponentDataType_ShortNormalised:
        return pair ? pmVertexGLType{PM_GL_SHORT, int32_t(declaredCount), true} : none;
    case pmVertexComponentDataType_UShortNormalised:
        return pair ? pmVertexGLType{PM_GL_UNSIGNED_SHORT, int32_t(declaredCount), true} : none;
    case pmVertexComponentDataType_UDec3:
        return declaredCount == 3 ? pmVertexGLType{PM_GL_UNSIGNED_INT_2_10_10_10_REV, 4, false} : none;
    case pmVertexComponentDataType_Dec3Normalised:
        // Four components to GL; the two top bits read as w.
        return declaredCount == 3 ? pmVertexGLType{PM_GL_INT_2_10_10_10_REV, 4, true} : none;
    case pmVertexComponentDataType_UByte:
        return declaredCount == 4 ? pmVertexGLType{PM_GL_UNSIGNED_BYTE, 4, false} : none;
    case pmVertexComponentDataType_UByteNormalised:
        return declaredCount == 4 ? pmVertexGLType{PM_GL_UNSIGNED_BYTE, 4, true} : none;
    default: return none;
    }
}

const char* pmVertexUsage_GetName(uint32_t usage)
{
    return usage < pmVertexUsage_Max ? s_declUsageNames[usage] : "Unknown";
}

int32_t pmVertexUsage_GetAttributeSlot(uint32_t usage)
{
    return usage < pmVertexUsage_Max ? s_declAttributes[usage].slot : -1;
}

const char* pmVertexUsage_GetAttributeName(uint32_t usage)
{
    return usage < pmVertexUsage_Max ? s_declAttributes[usage].name : nullptr;
}

// Each successful call, shared or new, must be paired with one pmVertexDecl_Destroy. Unless
// alreadyInitialised is set, the caller's components are modified in place.
pmVertexDecl* pmVertexDecl_Create(pmVertexComponent* components, int32_t count, bool alreadyInitialised)
{
    if (components == nullptr || count < 1 || count > c_pmDeclMaxComponents)
    {
        crLog_Error("pmVertexDecl_Create - %d components do not make a declaration\n", count);
        return nullptr;
    }
    // Must come before the lookup, because the derived fields are part of the key.
    if (!alreadyInitialised)
        pmVertexComponent_InitialiseDecl(components, count);
    if (s_declSharing)
    {
        if (pmVertexDecl* shared = pmVertexDeclDictionary_Find(components, count))
        {
            ++shared->referenceCount;
            return shared;
        }
    }
    pmVertexDecl* decl = new pmVertexDecl();
    for (int32_t s = 0; s < c_pmMaxVertexStreams; ++s)
        decl->streamStrides[s] = uint8_t(pmVertexComponent_GetStreamStride(components, count, s));
    decl->componentCount = uint8_t(count);
    decl->vertexArray = 0;
    decl->vertexArrayGeneration = 0;
    // The declaration keeps its own copy, so the caller's array may go away after the call.
    decl->components.assign(components, components + count);
    decl->referenceCount = 1;
    decl->inDictionary = false;
    if (s_declSharing)
        pmVertexDeclDictionary_Add(decl);
    return decl;
}

// Only the call that brings the count to 0 frees anything; null is ignored.
void pmVertexDecl_Destroy(pmVertexDecl* decl)
{
    if (decl == nullptr || --decl->referenceCount > 0)
        return;
    // Has to happen before the delete, since the key is read from the declaration's own
    // components.
    if (decl->inDictionary)
        pmVertexDeclDictionary_Remove(decl);
    // Leaves no current declaration behind, so a following flush returns 0 until another one is
    // set.
    if (s_currentDecl == decl)
    {
        s_currentDecl = nullptr;
        if (pmGL_IsAvailable())
            DeclBindVertexArray(0);
    }
    DeclReleaseVertexArray(decl);
    delete decl;
}

// Balanced by one more pmVertexDecl_Destroy.
void pmVertexDecl_AddReference(pmVertexDecl* decl)
{
    if (decl != nullptr)
        ++decl->referenceCount;
}

int32_t pmVertexDecl_GetReferenceCount(const pmVertexDecl* decl)
{
    return decl != nullptr ? decl->referenceCount : 0;
}

uint32_t pmVertexDecl_GetStreamStride(const pmVertexDecl* decl, int32_t stream)
{
    if (decl == nullptr)
        return 0;
    if (stream < 0 || stream >= c_pmMaxVertexStreams)
    {
        crLog_Error("pmVertexDecl_GetStreamStride() has been passed a streamIndex "
                    "larger than c_pmMaxVertexStreams. "
                    "Returning 0.\n");
        return 0;
    }
    return decl->streamStrides[stream];
}

uint32_t pmVertexDecl_GetComponentOffset(const pmVertexDecl* decl, int32_t index)
{
    if (decl == nullptr)
    {
        crLog_Error("pmVertexDecl_GetComponentOffset() has been called with a NULL "
                    "vertexDecl parameter. Returning "
                    "0.\n");
        return 0;
    }
    if (index < 0 || index >= decl->componentCount)
    {
        crLog_Error("pmVertexDecl_GetComponentOffset() has been called with an "
                    "invalid componentIndex parameter. "
                    "Returning 0.\n");
        return 0;
    }
    return decl->components[size_t(index)].offset;
}

int32_t pmVertexDecl_GetComponentCount(const pmVertexDecl* decl)
{
    return decl != nullptr ? decl->componentCount : 0;
}

// The array belongs to the declaration and is gone once that is destroyed.
const pmVertexComponent* pmVertexDecl_GetComponents(const pmVertexDecl* decl)
{
    return decl != nullptr ? decl->components.data() : nullptr;
}

const pmVertexComponent* pmVertexDecl_FindStreamComponent(const pmVertexDecl* decl, int32_t stream)
{
    if (decl == nullptr)
        return nullptr;
    for (const pmVertexComponent& c : decl->components)
        if (c.stream == uint32_t(stream))
            return &c;
    return nullptr;
}

// Counts the unbroken run from the stream's first component. Streams 0, 0, 1 give 2 for stream 0,
// while 0, 1, 0 would give 1, so this relies on the same grouping as the offsets.
int32_t pmVertexDecl_CountStreamComponents(const pmVertexDecl* decl, int32_t stream)
{
    const pmVertexComponent* first = pmVertexDecl_FindStreamComponent(decl, stream);
    if (first == nullptr)
        return 0;
    const pmVertexComponent* end = decl->components.data() + decl->components.size();
    int32_t run = 0;
    for (const pmVertexComponent* c = first; c != end && c->stream == uint32_t(stream); ++c)
        ++run;
    return run;
}

// Makes no GL call and takes no reference, so the caller must keep the declaration alive while it
// is current. Null is allowed and makes the flush return 0.
void pmVertexDecl_Set(pmVertexDecl* decl)
{
    s_currentDecl = decl;
}

pmVertexDecl* pmVertexDecl_GetCurrent()
{
    return s_currentDecl;
}

// Drops all that is assumed about the GL state: which array is bound and, through the epoch, what
// each array holds. The arrays themselves stay, and the next flush binds again.
void pmVertexDecl_ForgetBinding()
{
    s_declBoundArray = 0;
    s_declBoundGeneration = 0;
    s_declBound = nullptr;
    ++s_declBufferEpoch;
}

// Changes the bound vertex array, so pmVertexDecl_Flush comes first. The stream indexes the
// records unchecked and must lie from 0 to c_pmMaxVertexStreams - 1.
void pmVertexDecl_BindVertexBuffer(int32_t stream, uint32_t buffer, intptr_t offset, int32_t stride)
{
    pmVertexDecl::Bindings* bindings = DeclBoundBindings();
    // All three values must match to skip the call: the same buffer moved from offset 0 to 256 is
    // bound again.
    if (bindings != nullptr && bindings->buffer[stream] == buffer && bindings->offset[stream] == offset &&
        bindings->stride[stream] == stride)
        return;
    pmGL.BindVertexBuffer(GLuint(stream), buffer, offset, stride);
    if (bindings != nullptr)
    {
        bindings->buffer[stream] = buffer;
        bindings->offset[stream] = offset;
        bindings->stride[stream] = stride;
    }
}

// The divisor is stored in the vertex array, so it stays with the declaration between draws; 0
// steps the stream per vertex and 1 per instance.
void pmVertexDecl_SetStreamDivisor(int32_t stream, uint32_t divisor)
{
    pmVertexDecl::Bindings* bindings = DeclBoundBindings();
    if (bindings != nullptr && bindings->divisor[stream] == divisor)
        return;
    pmGL.VertexBindingDivisor(GLuint(stream), divisor);
    if (bindings != nullptr)
        bindings->divisor[stream] = divisor;
}

// GL keeps the element buffer binding in the vertex array, so it is remembered per declaration,
// and switching declarations can need a new bind even for the same index buffer.
void pmVertexDecl_BindIndexBuffer(uint32_t buffer)
{
    pmVertexDecl::Bindings* bindings = DeclBoundBindings();
    if (bindings != nullptr && bindings->indices == buffer)
        return;
    pmGL.BindBuffer(PM_GL_ELEMENT_ARRAY_BUFFER, buffer);
    if (bindings != nullptr)
        bindings->indices = buffer;
}

// One step of the counter makes every declaration's record stale; each is reset only when it is
// next used while bound.
void pmVertexDecl_ForgetBufferBindings()
{
    ++s_declBufferEpoch;
}

// Makes the current declaration's vertex array ready for the buffer binds and the draw. Returns
// its GL name, or 0 without a current declaration or without GL.
uint32_t pmVertexDecl_Flush()
{
    pmVertexDecl* decl = s_currentDecl;
    if (decl == nullptr || !pmGL_IsAvailable())
        return 0;
    const uint32_t generation = pmGL_GetContextGeneration();
    if (decl->vertexArray == 0 || decl->vertexArrayGeneration != generation)
    {
        // A name from an earlier context means nothing in this one.
        decl->vertexArray = DeclMakeVertexArray(decl);
        decl->vertexArrayGeneration = generation;
        // The epoch counter starts at 1, so 0 marks the new array's record as stale, and leftovers
        // from an earlier array are not mistaken for its contents.
        decl->bindings.epoch = 0;
    }
    DeclBindVertexArray(decl->vertexArray);
    // Must follow the bind, which clears s_declBound whenever it changes the array.
    s_declBound = decl;
    return decl->vertexArray;
}

// Until this has run, lookups find nothing and adds are ignored, so each create makes a separate
// declaration even with sharing on. A repeated call has no effect.
void pmVertexDeclDictionary_Create()
{
    if (s_declDictionaryCreated)
        return;
    s_declDictionary.Initialise(256, 512, true);
    s_declDictionaryCreated = true;
}

// Declarations outlive the dictionary and still belong to their reference holders.
void pmVertexDeclDictionary_Destroy()
{
    if (!s_declDictionaryCreated)
        return;
    // The flags are cleared while the entries can still be walked; a later destroy then skips the
    // removal.
    s_declDictionary.ForEach(
        [](const void*, uint32_t, void* value, void*) { static_cast<pmVertexDecl*>(value)->inDictionary = false; },
        nullptr);
    s_declDictionary.Deinitialise();
    s_declDictionaryCreated = false;
}

// Entries already present stay when sharing is turned off, and are still removed when their
// declaration is destroyed.
void pmVertexDeclDictionary_SetEnabled(bool enabled)
{
    s_declSharing = enabled;
}

bool pmVertexDeclDictionary_IsEnabled()
{
    return s_declSharing;
}

uint32_t pmVertexDeclDictionary_GetCount()
{
    return s_declDictionaryCreated ? s_declDictionary.GetUsed() : 0;
}

// Expects initialised components and adds no reference; pmVertexDecl_Create does that for the
// caller it returns the match to.
pmVertexDecl* pmVertexDeclDictionary_Find(const pmVertexComponent* components, int32_t count)
{
    if (!s_declDictionaryCreated || components == nullptr || count < 1)
        return nullptr;
    return static_cast<pmVertexDecl*>(s_declDictionary.Find(components, DeclKeyLength(count)));
}

// The components must be complete by now and stay unchanged while the entry exists, because
// removal looks it up by the same bytes.
void pmVertexDeclDictionary_Add(pmVertexDecl* decl)
{
    if (!s_declDictionaryCreated || decl == nullptr || decl->inDictionary)
        return;
    // The key is the declaration's own copy of the components.
    s_declDictionary.Insert(decl->components.data(), DeclKeyLength(decl->componentCount), decl);
    decl->inDictionary = true;
}

void pmVertexDeclDictionary_Remove(pmVertexDecl* decl)
{
    if (!s_declDictionaryCreated || decl == nullptr || !decl->inDictionary)
        return;
    s_declDictionary.Remove(decl->components.data(), DeclKeyLength(decl->componentCount));
    decl->inDictionary = false;
}

void pmVertexDeclDictionary_Dump()
{
    crLog_Info("Dumping vertex decl dictionary\n");
    if (!s_declDictionaryCreated)
        return;
    crLog_Info(" - Standard deviation '%f'\n", double(s_declDictionary.GetChainDeviation()));
    s_declDictionary.ForEach(
        [](const void*, uint32_t, void* value, void*) {
            const pmVertexDecl* decl = static_cast<const pmVertexDecl*>(value);
            char text[2048];
            size_t used = 0;
            // Keeps the text a valid empty string if nothing gets written to it.
            text[0] = '\0';
            for (const pmVertexComponent& c : decl->components)
            {
                const int written = std::snprintf(text + used, sizeof(text) - used, "%s[%d],",
                                                  pmVertexUsage_GetName(c.usage), int32_t(c.dimension));
                // snprintf returns the length it wanted, so a value that reaches the space left
                // means the text was cut. Stopping here keeps used within the buffer, and the cut
                // text is still terminated and logged.
                if (written < 0 || size_t(written) >= sizeof(text) - used)
                    break;
                used += size_t(written);
            }
            crLog_Info("Vertex decl %s has a reference count of %d.\n", text, decl->referenceCount);
        },
        nullptr);
}
