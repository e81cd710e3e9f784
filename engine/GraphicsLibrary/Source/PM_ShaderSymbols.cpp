/*
 * Keeps a table of named shader parameters: a name maps to an integer id, and the id indexes one
 * typed 64-byte value. Setters store a value and mark it dirty; the vector, matrix, integer and
 * array getters return 1 only when there is something to upload, judged from dirty and force bits,
 * changed transforms and, except for arrays, a copy of the last value handed out. Common matrix
 * and texture symbols sit on top and use the same public calls. Both layers count nested startups,
 * and the table has to be started before the common symbols. All state is file-level and used
 * without locking.
 */
#include "PM_ShaderSymbols.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
// A texture symbol's value slot: the texture, the sampler description in use and room
// for one inline description. The default sampler is marked by 11 in the inline filter.
struct SymTextureSlot
{
    pmTexture* texture;
    // Points either at a predefined sampler or at inlineSampler of this same slot, so a slot must
    // never be moved or copied to another address while it is in use. The values array is
    // allocated once at startup and does not grow, which keeps the pointer good.
    const pmSamplerState* sampler;
    pmSamplerState inlineSampler;
};
static_assert(sizeof(SymTextureSlot) <= 64, "a texture symbol fits its 64-byte slot");

typedef std::vector<float> SymArray;  // four floats per element
static_assert(sizeof(SymArray*) <= 64, "an array symbol keeps its array in its slot");

const int32_t k_symDefaultSamplerMarker = 11;

// The members overlap, so the symbol's entry in types decides which one may be read. An array
// pointer has to be deleted before another member is written, because the write would overwrite
// the only reference to it.
union alignas(16) SymSlot
{
    float f[16];
    SymArray* array;
    SymTextureSlot texture;
};
static_assert(sizeof(SymSlot) == 64, "value slots are 64 bytes");

// Parallel arrays indexed by symbol id, all sized by capacity at startup. Ids are handed out in
// order from 0 and stay in use until the table is shut down.
struct SymTable
{
    // A count of nested startups rather than a flag; the arrays exist while it is above 0.
    int32_t started = 0;
    int32_t capacity = 0;
    int32_t count = 0;
    char (*names)[pmShaderSymbol_NameLength] = nullptr;
    pmShaderSymbolType* types = nullptr;
    SymSlot* values = nullptr;
    // The value as stored, before any transform is applied. A changed transform therefore cannot
    // be noticed by comparing against it and has to be reported through changedTransforms.
    SymSlot* lastHandedOut = nullptr;
    uint32_t (*bindings)[2] = nullptr;  // transform mask, options
    // One bit per symbol: the value was written since the last fetch, but it may still equal the
    // last copy.
    uint32_t* dirty = nullptr;
    // One bit per symbol: the next fetch hands the value out even if it equals the last copy.
    uint32_t* force = nullptr;
    int32_t bitWords = 0;
};
SymTable s_sym;
int32_t s_symCommonStarted = 0;
// Lives outside SymTable so that the reset in pmShaderSymbols_Shutdown() does not rewind it.
uint32_t s_symGeneration = 1;
// Entries 0 to 12 follow the order of k_symCommonMatrices and entries 13 to 15 that of
// k_symCommonTextures.
pmShaderSymbolId s_symCommon[16];

bool SymValid(pmShaderSymbolId id)
{
    return s_sym.started > 0 && id >= 0 && id < s_sym.count;
}

void SymMark(uint32_t* bits, pmShaderSymbolId id)
{
    // The word is id / 32 and the bit is id % 32: id 37 lands in word 1, bit 5.
    bits[id >> 5] |= 1u << (id & 31);
}

bool SymTest(const uint32_t* bits, pmShaderSymbolId id)
{
    return (bits[id >> 5] >> (id & 31)) & 1u;
}

void SymClearBits(pmShaderSymbolId id)
{
    s_sym.dirty[id >> 5] &= ~(1u << (id & 31));
    s_sym.force[id >> 5] &= ~(1u << (id & 31));
}

SymArray*& SymArrayOf(pmShaderSymbolId id)
{
    return s_sym.values[id].array;
}

SymTextureSlot& SymTextureOf(pmShaderSymbolId id)
{
    return s_sym.values[id].texture;
}

bool SymIsArray(pmShaderSymbolType type)
{
    return type == pmShaderSymbolType_Vector4DArray || type == pmShaderSymbolType_MatrixArray;
}

// Must run while types still holds the old type, since the type is what tells whether the slot
// contains an owned pointer. The pointer is nulled so that a second release does nothing.
void SymReleaseArray(pmShaderSymbolId id)
{
    if (SymIsArray(s_sym.types[id]))
    {
        delete SymArrayOf(id);
        SymArrayOf(id) = nullptr;
    }
}

const char* SymCurrentShaderName()
{
    const pmShader* shader = pmShader_GetCurrent();
    if (shader == nullptr)
        return "<no current shader>";
    const char* name = pmShader_GetName(shader);
    return name != nullptr && name[0] != '\0' ? name : "<anonymous>";
}

// The common precheck and type change of every setter; false (logged) for a bad id.
bool SymReassign(pmShaderSymbolId id, pmShaderSymbolType type, const char* setter)
{
    // Setters call this before they touch the slot, so that an array held there is freed first.
    // The id check also covers a table that is not started, where the arrays are null. A null
    // setter name leaves out the second message.
    if (!SymValid(id))
    {
        static int32_t s_precheckFailures = 0;
        static int32_t s_reassignFailures = 0;
        crLog_ErrorRepeated(++s_precheckFailures,
                            "pmShaderSymbolId_Reassign() failed in pmShaderSymbolId_Precheck() for id %d, value ignored.",
                            id);
        if (setter != nullptr)
            crLog_ErrorRepeated(++s_reassignFailures, "%s() failed in pmShaderSymbolId_Reassign() for id %d, value ignored.",
                                setter, id);
        return false;
    }
    // An array survives only when the same array type is set again. Every other change frees it,
    // because the new value will reuse the bytes that hold its pointer.
    if (s_sym.types[id] != type || !SymIsArray(type))
        SymReleaseArray(id);
    s_sym.types[id] = type;
    SymMark(s_sym.dirty, id);
    return true;
}

// Stores count floats, at most 16, and replaces the transform binding along with the value.
// Setters that pass a mask of 0 thus undo a binding left by an earlier vector or matrix.
void SymSetFloats(pmShaderSymbolId id, pmShaderSymbolType type, const char* setter, const float* values, int32_t count,
                  uint32_t mask, uint32_t options)
{
    if (!SymReassign(id, type, setter))
        return;
    // The components a type does not fill read as 0.
    std::memset(s_sym.values[id].f, 0, sizeof(SymSlot));
    std::memcpy(s_sym.values[id].f, values, size_t(count) * sizeof(float));
    s_sym.bindings[id][0] = mask;
    s_sym.bindings[id][1] = options;
}

// Makes the symbol an array symbol of the type with room for count vectors.
SymArray* SymSetArray(pmShaderSymbolId id, pmShaderSymbolType type, const char* setter, int32_t count)
{
    // The old vector is taken out of the slot before the type changes, so that going from one
    // array type to the other does not free it and its allocation can be reused. Once wasArray is
    // true the id is known to be good, so SymReassign() cannot fail and lose the detached vector.
    const bool wasArray = SymValid(id) && SymIsArray(s_sym.types[id]);
    SymArray* kept = wasArray ? SymArrayOf(id) : nullptr;
    if (wasArray)
        SymArrayOf(id) = nullptr;  // kept across the type change below
    if (!SymReassign(id, type, setter))
        return nullptr;
    if (kept == nullptr)
        kept = new SymArray();
    // assign() overwrites all elements, so earlier contents are lost even when the size stays the
    // same. A count of 3 gives 12 zeros, and a count of 0 or less gives an empty array.
    kept->assign(size_t(count > 0 ? count : 0) * 4u, 0.0f);
    SymArrayOf(id) = kept;
    s_sym.bindings[id][0] = 0;
    s_sym.bindings[id][1] = 0;
    return kept;
}

// The transform a bound symbol is multiplied by.
void SymTransform(uint32_t mask, uint32_t options, maMatrix4x4* out)
{
    // Only the two lowest option bits reach the transform getters; other options are handled by
    // the callers.
    const int32_t flags = int32_t(options & 3u);
    // The mask is compared as a whole, not bit by bit, so a combination that equals none of the
    // cases yields the identity.
    switch (mask)
    {
    case pmShaderSymbolTransform_LocalToWorld: pmTransform_GetLocalToWorld(out, flags); break;
    case pmShaderSymbolTransform_WorldToView: pmTransform_GetWorldToView(out, flags); break;
    case pmShaderSymbolTransform_ViewToProjection: pmTransform_GetViewToProjection(out, flags); break;
    case pmShaderSymbolTransform_LocalToView: pmTransform_GetLocalToView(out, flags); break;
    case pmShaderSymbolTransform_WorldToProjection: pmTransform_GetWorldToProjection(out, flags); break;
    case pmShaderSymbolTransform_LocalToProjection: pmTransform_GetLocalToProjection(out, flags); break;
    default: *out = maMatrix4x4_Identity; break;
    }
}

// A matrix symbol's raw value through the transforms of its binding mask (none: the raw value).
void SymThroughTransform(pmShaderSymbolId id, uint32_t mask, const maMatrix4x4& raw, maMatrix4x4* out)
{
    if (mask == 0)
    {
        *out = raw;
        return;
    }
    maMatrix4x4 transform;
    SymTransform(mask, s_sym.bindings[id][1], &transform);
    // maMatrix4x4_Multiply(r, outer, inner) is inner * outer.
    if (s_sym.bindings[id][1] & pmShaderSymbolOption_PostMultiply)
        maMatrix4x4_Multiply(out, transform, raw);
    else
        maMatrix4x4_Multiply(out, raw, transform);
}

// How many floats of the slot a type fills (for the comparison with the last copy).
int32_t SymFilledFloats(pmShaderSymbolType type)
{
    // Has to match the number of floats SymSetFloats() receives for each type, otherwise a change
    // in an uncounted component would go unnoticed.
    switch (type)
    {
    case pmShaderSymbolType_Float: return 1;
    case pmShaderSymbolType_Vector2D: return 2;
    case pmShaderSymbolType_Vector3D: return 3;
    case pmShaderSymbolType_Vector4D: return 4;
    case pmShaderSymbolType_Matrix: return 16;
    default: return 1;  // integers and booleans: the first word
    }
}

// Steps 1 to 6 of a vector or matrix fetch; raw (16 floats) receives the value.
// Returns -1 when there is nothing to upload, else the transform mask to apply.
int32_t SymFetchRaw(pmShaderSymbolId id, uint32_t changedTransforms, bool asMatrix, float* raw)
{
    const char* fetcher = asMatrix ? "pmShaderSymbolId_GetAsMatrix" : "pmShaderSymbolId_GetAsVector4D";
    if (!SymValid(id))
    {
        crLog_Error("%s() failed in pmShaderSymbolId_Precheck(), output unchanged.\n", fetcher);
        return -1;
    }
    // The mask is returned as a signed value in which negatives mean nothing to upload, so masks
    // have to stay below 0x80000000.
    const uint32_t mask = s_sym.bindings[id][0];
    // A forced fetch skips the comparison further down. That is needed when a transform changed:
    // the stored value is the same, yet the product handed to the shader is not.
    const bool forced = SymTest(s_sym.force, id) || (changedTransforms & mask) != 0;
    if (!forced && !SymTest(s_sym.dirty, id))
        return -1;
    // Cleared before the type is checked, so a fetch that fails on the type also uses up the mark.
    // The same error then stays quiet until the symbol is set or forced again.
    SymClearBits(id);
    const pmShaderSymbolType type = s_sym.types[id];
    const float* value = s_sym.values[id].f;
    std::memset(raw, 0, 16 * sizeof(float));
    switch (type)
    {
    case pmShaderSymbolType_Float:
    case pmShaderSymbolType_Vector2D:
    // The enumerator's own value serves as the component count here, so these three must keep the
    // values 1, 2 and 3.
    case pmShaderSymbolType_Vector3D: std::memcpy(raw, value, size_t(type) * sizeof(float)); break;
    case pmShaderSymbolType_Vector4D: std::memcpy(raw, value, 4 * sizeof(float)); break;
    // Read as a vector, a matrix gives its first four floats.
    case pmShaderSymbolType_Matrix: std::memcpy(raw, value, (asMatrix ? 16 : 4) * sizeof(float)); break;
    case pmShaderSymbolType_Integer:
    case pmShaderSymbolType_Boolean:
    {
        int32_t integer;
        std::memcpy(&integer, value, sizeof(integer));
        // The slot holds the bits of an int32_t, so they are converted rather than copied: a
        // stored 7 becomes 7.0f in the first component, with the rest 0.
        raw[0] = float(integer);
        break;
    }
    case pmShaderSymbolType_Texture:
        crLog_Error("%s() has been called to retrieve TEXTURE shader symbol \"%s\" as a %s. Current shader is \"%s\". "
                    "Value is unchanged.",
                    fetcher, s_sym.names[id], asMatrix ? "MATRIX4X4" : "VECTOR4D", SymCurrentShaderName());
        return -1;
    default:
    {
        static int32_t s_unsetFetches = 0;
        crLog_ErrorRepeated(++s_unsetFetches,
                            "%s() has been called to retrieve shader symbol \"%s\" before being set. Current shader is "
                            "\"%s\". Value is unchanged.",
                            fetcher, s_sym.names[id], SymCurrentShaderName());
        return -1;
    }
    }
    // Setting a symbol to the value it already had marks it dirty but ends here without an upload.
    // For a Vector3D only three floats are compared, so what a wider type left behind in the last
    // copy does not matter.
    float* last = s_sym.lastHandedOut[id].f;
    if (!forced)
    {
        // Integers compare as the value they were stored as.
        const bool integer = type == pmShaderSymbolType_Integer || type == pmShaderSymbolType_Boolean;
        const int32_t filled = integer ? 1 : SymFilledFloats(type);
        // The last copy of an integer is kept as a float, so it is compared with the converted
        // value. Comparing the slot itself would set integer bits against a float.
        const float* compare = integer ? raw : value;
        bool same = true;
        // Because this is a float comparison, a NaN component never matches and is handed out on
        // each dirty fetch, while -0 and 0 count as equal.
        for (int32_t i = 0; i < filled && same; ++i)
            same = compare[i] == last[i];
        if (same)
            return -1;
    }
    std::memcpy(last, type == pmShaderSymbolType_Integer || type == pmShaderSymbolType_Boolean ? raw : value,
                size_t(SymFilledFloats(type)) * sizeof(float));
    return int32_t(mask);
}

// Arrays are not compared with a last copy: a dirty mark is enough to hand them out again. Their
// binding mask is set to 0 by SymSetArray(), so changedTransforms has no effect on them. The
// outputs are written only when 1 is returned.
int32_t SymFetchArray(pmShaderSymbolId id, pmShaderSymbolType wanted, const char* fetcher, const float** data,
                      int32_t* count, uint32_t changedTransforms)
{
    if (!SymValid(id))
    {
        crLog_Error("%s() failed in pmShaderSymbolId_Precheck(), output unchanged.\n", fetcher);
        return 0;
    }
    const bool forced = SymTest(s_sym.force, id) || (changedTransforms & s_sym.bindings[id][0]) != 0;
    if (!forced && !SymTest(s_sym.dirty, id))
        return 0;
    SymClearBits(id);
    if (s_sym.types[id] != wanted)
    {
        crLog_Error("%s() has been called to retrieve shader symbol \"%s\" before being set. Current shader is \"%s\". "
                    "Value is unchanged.",
                    fetcher, s_sym.names[id], SymCurrentShaderName());
        return 0;
    }
    // The caller receives a pointer into the symbol's own storage. It stops being usable once the
    // symbol is resized, given another type or the table is shut down.
    const SymArray* array = SymArrayOf(id);
    *data = array->empty() ? nullptr : array->data();
    // For example, three matrices are held as 48 floats, which makes 12 vectors and a reported
    // count of 3.
    const int32_t vectors = int32_t(array->size() / 4u);
    *count = wanted == pmShaderSymbolType_MatrixArray ? vectors / 4 : vectors;
    return 1;
}

// Installed as the texture destroy hook at startup, so that symbols drop their pointer to a
// texture that is going away.
void SymTextureDestroyed(pmTexture* texture)
{
    pmShaderSymbols_SetMatchingTexturesToNull(texture);
}

// Returns null instead of throwing, so that startup can test all blocks together. The bytes are
// zeroed after construction, which means T has to be a type for which all-zero bytes are a usable
// state.
template <typename T>
T* SymAllocate(size_t count)
{
    T* block = new (std::nothrow) T[count];
    if (block != nullptr)
        std::memset(static_cast<void*>(block), 0, count * sizeof(T));
    return block;
}

// Works after a partly failed startup as well, since delete[] accepts null. It does not free the
// arrays owned by individual symbols; those have to be released first, while types and values
// still exist.
void SymFreeArrays()
{
    delete[] s_sym.names;
    delete[] s_sym.types;
    delete[] s_sym.values;
    delete[] s_sym.lastHandedOut;
    delete[] s_sym.bindings;
    delete[] s_sym.dirty;
    delete[] s_sym.force;
    s_sym.names = nullptr;
    s_sym.types = nullptr;
    s_sym.values = nullptr;
    s_sym.lastHandedOut = nullptr;
    s_sym.bindings = nullptr;
    s_sym.dirty = nullptr;
    s_sym.force = nullptr;
}
}  // namespace

void pmShaderSymbols_Startup(int32_t maximumCount)
{
    // A nested startup only raises the count, so the capacity of the first call stays in force.
    if (s_sym.started > 0)
    {
        crLog_Warning("pmShaderSymbols_Startup() has been called redundantly %d times.", s_sym.started);
        ++s_sym.started;
        return;
    }
    if (maximumCount <= 0)
    {
        crLog_Warning("pmShaderSymbols_Startup() was passed a maximum count of %d; using 32.", maximumCount);
        maximumCount = 32;
    }
    const size_t n = size_t(maximumCount);
    // Bit sets: the capacity rounded up to a multiple of four, counted in bytes.
    const size_t bitBytes = (n + 3u) & ~size_t(3);
    // This reserves one byte per symbol, more than the one bit needed: 32 symbols get 32 bytes,
    // which is 8 words. SymMark() and SymTest() therefore stay in bounds for ids below the
    // capacity.
    s_sym.bitWords = int32_t((bitBytes + 3u) / 4u);
    s_sym.names = SymAllocate<char[pmShaderSymbol_NameLength]>(n);
    s_sym.types = SymAllocate<pmShaderSymbolType>(n);
    s_sym.values = SymAllocate<SymSlot>(n);
    s_sym.lastHandedOut = SymAllocate<SymSlot>(n);
    s_sym.bindings = SymAllocate<uint32_t[2]>(n);
    s_sym.dirty = SymAllocate<uint32_t>(size_t(s_sym.bitWords));
    s_sym.force = SymAllocate<uint32_t>(size_t(s_sym.bitWords));
    if (s_sym.names == nullptr || s_sym.types == nullptr || s_sym.values == nullptr || s_sym.lastHandedOut == nullptr ||
        s_sym.bindings == nullptr || s_sym.dirty == nullptr || s_sym.force == nullptr)
    {
        crLog_Error("pmShaderSymbols_Startup() was unable to allocate one or more internal arrays.");
        SymFreeArrays();
        return;
    }
    s_sym.capacity = maximumCount;
    s_sym.count = 0;
    s_sym.started = 1;
    // Ids from before this point may now name other symbols, and the new number lets a holder of
    // cached ids notice that.
    ++s_symGeneration;
    pmTexture_SetDestroyHook(SymTextureDestroyed);
}

void pmShaderSymbols_Shutdown()
{
    if (s_sym.started == 0)
        return;
    if (s_sym.started > 1)
    {
        --s_sym.started;
        crLog_Warning("pmShaderSymbols_Shutdown() is matching call to redundant startup %d. Shader symbols are not yet "
                      "deallocated.",
                      s_sym.started);
        return;
    }
    // Has to come before SymFreeArrays(), because finding the owned arrays needs both types and
    // values.
    for (pmShaderSymbolId id = 0; id < s_sym.count; ++id)
        SymReleaseArray(id);
    pmTexture_SetDestroyHook(nullptr);
    SymFreeArrays();
    s_sym = SymTable();
    // The common symbols' ids pointed into the table just freed, so that layer is marked as
    // stopped too, whatever its own nesting count was.
    s_symCommonStarted = 0;
    ++s_symGeneration;
}

bool pmShaderSymbols_IsStarted()
{
    return s_sym.started > 0;
}

uint32_t pmShaderSymbols_GetGeneration()
{
    return s_symGeneration;
}

// Stores the name in lower case, cut to the slot's length. The slot must have room for
// pmShaderSymbol_NameLength characters including the terminator, and name must not be null.
void pmShaderSymbolName_Set(const char* name, char* slot)
{
    int32_t i = 0;
    for (; name[i] != '\0' && i < pmShaderSymbol_NameLength - 1; ++i)
        slot[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
    slot[i] = '\0';
}

pmShaderSymbolId pmShaderSymbolName_Find(const char* name)
{
    if (name == nullptr || s_sym.started == 0)
        return -1;
    const int32_t significant = pmShaderSymbol_NameLength - 1;
    if (std::strlen(name) > size_t(significant - 1))
        crLog_Warning("pmShaderSymbolName_Find() was passed the shader symbol \"%s\", which is too long. Only %d "
                      "characters are used, name collisions are possible.\n",
                      name, significant);
    // The comparison ignores case and stops at the length a slot can hold, so an overlong name
    // still finds its own shortened entry. Two names that differ only beyond that length share one
    // id.
    for (pmShaderSymbolId id = 0; id < s_sym.count; ++id)
        if (strncasecmp(s_sym.names[id], name, size_t(significant)) == 0)
            return id;
    return -1;
}

// Finds the symbol or creates it, so repeated calls with one name give the same id. Returns -1 for
// a null name, a table that is not started or a full table; setters given that id log it and
// ignore the value.
pmShaderSymbolId pmShaderSymbols_GetId(const char* name)
{
    if (name == nullptr)
    {
        crLog_Error("pmShaderSymbols_GetId() has been passed a NULL name. Returning an invalid id.");
        return -1;
    }
    if (s_sym.started == 0)
    {
        crLog_Error("pmShaderSymbols_GetId() has been called before pmShaderSymbols_Startup(). Symbol \"%s\" is ignored.",
                    name);
        return -1;
    }
    const pmShaderSymbolId found = pmShaderSymbolName_Find(name);
    if (found >= 0)
        return found;
    if (s_sym.count >= s_sym.capacity)
    {
        crLog_Error("pmShaderSymbols_GetId() reached maximum shader symbol count of %d. Symbol \"%s\" is ignored. "
                    "Increase the shader symbol allocation in the call to pmShaderSymbols_Startup().",
                    s_sym.capacity, name);
        return -1;
    }
    const pmShaderSymbolId id = s_sym.count++;
    pmShaderSymbolName_Set(name, s_sym.names[id]);
    s_sym.types[id] = pmShaderSymbolType_Invalid;
    s_sym.bindings[id][0] = 0;
    s_sym.bindings[id][1] = 0;
    // Without this mark, fetching a symbol that was never set would return quietly as unchanged
    // instead of reaching the message about it being unset.
    SymMark(s_sym.dirty, id);
    return id;
}

int32_t pmShaderSymbols_GetCount()
{
    return s_sym.count;
}

const char* pmShaderSymbolId_GetName(pmShaderSymbolId id)
{
    // Only negative ids are logged. An id past the end, or a table that is not started, gives an
    // empty string without a message.
    if (id < 0)
    {
        crLog_Error("pmShaderSymbolId_GetName() failed in pmShaderSymbolId_Precheck(), returning empty string.");
        return "";
    }
    return SymValid(id) ? s_sym.names[id] : "";
}

pmShaderSymbolType pmShaderSymbolId_GetType(pmShaderSymbolId id)
{
    if (s_sym.started == 0)
    {
        crLog_Error("pmShaderSymbolId_GetType() has been called before pmShaderSymbols_Startup(). Returning "
                    "pmShaderSymbolType_Invalid.");
        return pmShaderSymbolType_Invalid;
    }
    if (id < 0)
    {
        crLog_Error("pmShaderSymbolId_GetType() has been passed an invalid id. Returning pmShaderSymbolType_Invalid.");
        return pmShaderSymbolType_Invalid;
    }
    if (id >= s_sym.count)
    {
        crLog_Error("pmShaderSymbolId_GetType() has been passed an id out of range. Returning pmShaderSymbolType_Invalid.");
        return pmShaderSymbolType_Invalid;
    }
    return s_sym.types[id];
}

void pmShaderSymbolId_SetFloat(pmShaderSymbolId id, float value)
{
    SymSetFloats(id, pmShaderSymbolType_Float, "pmShaderSymbolId_SetFloat", &value, 1, 0, 0);
}

void pmShaderSymbolId_SetVector2D(pmShaderSymbolId id, float x, float y)
{
    const float v[2] = {x, y};
    SymSetFloats(id, pmShaderSymbolType_Vector2D, "pmShaderSymbolId_SetVector2D", v, 2, 0, 0);
}

void pmShaderSymbolId_SetVector3D(pmShaderSymbolId id, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    SymSetFloats(id, pmShaderSymbolType_Vector3D, "pmShaderSymbolId_SetVector3D", v, 3, 0, 0);
}

void pmShaderSymbolId_SetVector4D(pmShaderSymbolId id, float x, float y, float z, float w, uint32_t transformMask,
                                  uint32_t options)
{
    const float v[4] = {x, y, z, w};
    SymSetFloats(id, pmShaderSymbolType_Vector4D, "pmShaderSymbolId_SetVector4D", v, 4, transformMask, options);
}

void pmShaderSymbolId_SetMatrix(pmShaderSymbolId id, const maMatrix4x4& matrix, uint32_t transformMask,
                                uint32_t options)
{
    SymSetFloats(id, pmShaderSymbolType_Matrix, "pmShaderSymbolId_SetMatrix", &matrix.m[0][0], 16, transformMask,
                 options);
}

void pmShaderSymbolId_SetInteger(pmShaderSymbolId id, int32_t value)
{
    if (!SymReassign(id, pmShaderSymbolType_Integer, "pmShaderSymbolId_SetInteger"))
        return;
    // The integer's bits are copied into the first word without conversion to float. Readers have
    // to copy them out the same way after checking the type.
    std::memcpy(s_sym.values[id].f, &value, sizeof(value));
    // The options may keep an old value, because they are only looked at when the mask is not 0.
    s_sym.bindings[id][0] = 0;
}

void pmShaderSymbolId_SetBoolean(pmShaderSymbolId id, int32_t value)
{
    if (!SymReassign(id, pmShaderSymbolType_Boolean, "pmShaderSymbolId_SetBoolean"))
        return;
    // Any nonzero input is stored as 1, so changing from 2 to 5 does not count as a new value.
    const int32_t stored = value != 0 ? 1 : 0;
    std::memcpy(s_sym.values[id].f, &stored, sizeof(stored));
    s_sym.bindings[id][0] = 0;
}

pmTexture* pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbolId id, pmTexture* texture,
                                                  const pmSamplerState* sampler)
{
    if (!SymValid(id))
    {
        crLog_Error("%s() failed in pmShaderSymbolId_Reassign(), value ignored, returning missing texture.",
                    sampler != nullptr ? "pmShaderSymbolId_SetTextureWithSampler" : "pmShaderSymbolId_SetTexture");
        return pmTextureDefaults_GetMissing();
    }
    // Read before SymReassign() overwrites the type. The result lets the caller put the old
    // texture back later; it is null if the symbol held something other than a texture.
    pmTexture* previous = s_sym.types[id] == pmShaderSymbolType_Texture ? SymTextureOf(id).texture : nullptr;
    SymReassign(id, pmShaderSymbolType_Texture, nullptr);
    SymTextureSlot& slot = SymTextureOf(id);
    slot.texture = texture;
    if (sampler == nullptr)
    {
        // Leaves a sampler whose filter is the marker, which pmShaderSymbolId_GetAsSamplerState()
        // turns into a null result.
        std::memset(&slot.inlineSampler, 0, sizeof(slot.inlineSampler));
        slot.inlineSampler.filter = k_symDefaultSamplerMarker;
        slot.sampler = &slot.inlineSampler;
    }
    else if (pmSamplerState_IsPredefined(sampler))
        slot.sampler = sampler;
    else
    {
        // The caller's record may be temporary.
        slot.inlineSampler = *sampler;
        slot.sampler = &slot.inlineSampler;
    }
    s_sym.bindings[id][0] = 0;
    return previous;
}

pmTexture* pmShaderSymbolId_SetTexture(pmShaderSymbolId id, pmTexture* texture)
{
    return pmShaderSymbolId_SetTextureWithSampler(id, texture, nullptr);
}

// A cleared symbol becomes the integer 0. The texture fetches accept exactly that as an empty
// texture, so clearing a texture symbol does not lead to error messages there.
void pmShaderSymbolId_Clear(pmShaderSymbolId id)
{
    if (!SymReassign(id, pmShaderSymbolType_Integer, nullptr))
        return;
    std::memset(s_sym.values[id].f, 0, sizeof(SymSlot));
    s_sym.bindings[id][0] = 0;
}

void pmShaderSymbolId_SetVector4DArraySize(pmShaderSymbolId id, int32_t count)
{
    SymSetArray(id, pmShaderSymbolType_Vector4DArray, "pmShaderSymbolId_SetVector4DArraySize", count);
}

void pmShaderSymbolId_SetVector4DArray(pmShaderSymbolId id, const float* vectors, int32_t count)
{
    // The storage is resized and zeroed before the copy, so vectors must not point into this
    // symbol's own array. With null vectors the array keeps its size and stays zero.
    SymArray* array = SymSetArray(id, pmShaderSymbolType_Vector4DArray, "pmShaderSymbolId_SetVector4DArray", count);
    if (array != nullptr && vectors != nullptr && count > 0)
        std::memcpy(array->data(), vectors, size_t(count) * 4u * sizeof(float));
}

void pmShaderSymbolId_SetMatrixArray(pmShaderSymbolId id, const maMatrix4x4* matrices, int32_t count)
{
    // A matrix takes four vectors, so 2 matrices reserve 8 vectors or 32 floats. The copy below
    // counts in sizeof(maMatrix4x4), which has to equal 16 floats.
    SymArray* array = SymSetArray(id, pmShaderSymbolType_MatrixArray, "pmShaderSymbolId_SetMatrixArray",
                                  count > 0 ? count * 4 : 0);
    if (array != nullptr && matrices != nullptr && count > 0)
        std::memcpy(array->data(), matrices, size_t(count) * sizeof(maMatrix4x4));
}

namespace
{
// Accepts vector arrays only; a matrix array is refused. The dirty mark matters because array
// fetches do not compare contents, so without it an edited element would wait for the next forced
// fetch.
SymArray* SymArrayForWrite(pmShaderSymbolId id)
{
    if (!SymValid(id) || s_sym.types[id] != pmShaderSymbolType_Vector4DArray)
    {
        crLog_Error("pmShaderSymbolId_SetVector4DInArray() failed in pmShaderSymbolId_Precheck() for id %d, value "
                    "ignored.",
                    id);
        return nullptr;
    }
    SymMark(s_sym.dirty, id);
    return SymArrayOf(id);
}
}  // namespace

void pmShaderSymbolId_SetVector4DInArray(pmShaderSymbolId id, const float* vector, int32_t index)
{
    pmShaderSymbolId_SetVector4DsInArray(id, vector, index, 1);
}

void pmShaderSymbolId_SetVector4DsInArray(pmShaderSymbolId id, const float* vectors, int32_t first, int32_t count)
{
    SymArray* array = SymArrayForWrite(id);
    // An empty range or a negative start is ignored without a message.
    if (array == nullptr || count <= 0 || first < 0)
        return;
    // Writes past the array's end are refused rather than run over the heap.
    if (size_t(first + count) * 4u > array->size())
    {
        crLog_Error("pmShaderSymbolId_SetVector4DsInArray() was asked to write vectors %d to %d of the %zu of \"%s\"; "
                    "value ignored.",
                    first, first + count - 1, array->size() / 4u, s_sym.names[id]);
        return;
    }
    std::memcpy(array->data() + size_t(first) * 4u, vectors, size_t(count) * 4u * sizeof(float));
}

// The index counts vectors, not matrices: with tightly packed 3x4 matrices, the one at position 5
// starts at vector 15.
void pmShaderSymbolId_SetMatrix3x4InArray(pmShaderSymbolId id, const float* values12, int32_t firstVector)
{
    pmShaderSymbolId_SetVector4DsInArray(id, values12, firstVector, 3);
}

void pmShaderSymbols_SetMatchingTexturesToNull(pmTexture* texture)
{
    if (s_sym.started == 0)
    {
        static int32_t s_notStarted = 0;
        crLog_WarningRepeated(++s_notStarted,
                              "pmShaderSymbols_SetMatchingTexturesToNull() has been called while pmShaderSymbols isnt "
                              "started.");
        return;
    }
    // Null would otherwise match each texture symbol that is already empty.
    if (texture == nullptr)
        return;
    for (pmShaderSymbolId id = 0; id < s_sym.count; ++id)
        if (s_sym.types[id] == pmShaderSymbolType_Texture && SymTextureOf(id).texture == texture)
        {
            // The symbol stays a texture symbol and keeps its sampler; only the texture pointer is
            // dropped.
            SymTextureOf(id).texture = nullptr;
            SymMark(s_sym.dirty, id);
        }
}

// Makes the next fetch of each symbol hand out its value regardless of the last copy. Bits beyond
// the current count are set too, so a symbol created afterwards starts out forced.
void pmShaderSymbols_ForceAll()
{
    if (s_sym.started > 0)
        std::memset(s_sym.force, 0xff, size_t(s_sym.bitWords) * sizeof(uint32_t));
}

// Returns 1 with four floats in out4, or 0 with out4 untouched. Narrower types are padded with
// zeros, so a Float of 2.5 gives 2.5, 0, 0, 0 before any transform.
int32_t pmShaderSymbolId_GetAsVector4D(pmShaderSymbolId id, float* out4, uint32_t changedTransforms)
{
    float raw[16];
    const int32_t mask = SymFetchRaw(id, changedTransforms, false, raw);
    if (mask < 0)
        return 0;
    if (mask != 0)
    {
        maMatrix4x4 transform;
        SymTransform(uint32_t(mask), s_sym.bindings[id][1], &transform);
        const maVector4D v(raw[0], raw[1], raw[2], raw[3]);
        maVector4D r;
        maMatrix4x4_TransformVector4(&r, transform, v);
        raw[0] = r.x;
        raw[1] = r.y;
        raw[2] = r.z;
        raw[3] = r.w;
    }
    std::memcpy(out4, raw, 4 * sizeof(float));
    return 1;
}

int32_t pmShaderSymbolId_GetAsMatrix(pmShaderSymbolId id, maMatrix4x4* out, uint32_t changedTransforms)
{
    maMatrix4x4 raw;
    const int32_t mask = SymFetchRaw(id, changedTransforms, true, &raw.m[0][0]);
    if (mask < 0)
        return 0;
    SymThroughTransform(id, uint32_t(mask), raw, out);
    return 1;
}

// Reads the matrix without touching the dirty and force bits or the last copy, so a pending upload
// is still reported to the next pmShaderSymbolId_GetAsMatrix().
int32_t pmShaderSymbolId_GetCurrentMatrix(pmShaderSymbolId id, maMatrix4x4* out)
{
    if (!SymValid(id) || s_sym.types[id] != pmShaderSymbolType_Matrix || out == nullptr)
        return 0;
    maMatrix4x4 raw;
    std::memcpy(&raw.m[0][0], s_sym.values[id].f, 16 * sizeof(float));
    SymThroughTransform(id, s_sym.bindings[id][0], raw, out);
    return 1;
}

int32_t pmShaderSymbolId_GetAsInteger(pmShaderSymbolId id, int32_t* out)
{
    if (!SymValid(id))
    {
        crLog_Error("pmShaderSymbolId_GetAsInteger() failed in pmShaderSymbolId_Precheck(), output unchanged.\n");
        return 0;
    }
    const bool forced = SymTest(s_sym.force, id);
    if (!forced && !SymTest(s_sym.dirty, id))
        return 0;
    SymClearBits(id);
    const pmShaderSymbolType type = s_sym.types[id];
    int32_t value = 0;
    if (type == pmShaderSymbolType_Integer || type == pmShaderSymbolType_Boolean)
        std::memcpy(&value, s_sym.values[id].f, sizeof(value));
    else if (type >= pmShaderSymbolType_Float && type <= pmShaderSymbolType_Matrix)
        value = int32_t(s_sym.values[id].f[0]);
    else if (type == pmShaderSymbolType_Texture)
    {
        crLog_Error("pmShaderSymbolId_GetAsInteger() has been called to retrieve TEXTURE shader symbol \"%s\" as an "
                    "INTEGER. Current shader is \"%s\". Value is unchanged.",
                    s_sym.names[id], SymCurrentShaderName());
        return 0;
    }
    else
    {
        crLog_Error("pmShaderSymbolId_GetAsInteger() has been called to retrieve shader symbol \"%s\" before being set. "
                    "Current shader is \"%s\". Value is unchanged.",
                    s_sym.names[id], SymCurrentShaderName());
        return 0;
    }
    *out = value;
    // The output has been written by now, so a return of 0 here means unchanged, not untouched.
    // The last copy holds integer bits on this path.
    int32_t last;
    std::memcpy(&last, s_sym.lastHandedOut[id].f, sizeof(last));
    if (!forced && last == value)
        return 0;
    std::memcpy(s_sym.lastHandedOut[id].f, &value, sizeof(value));
    return 1;
}

namespace
{
// The texture slot of a symbol for the two texture fetches. A cleared symbol is quietly
// empty; an unset or non-texture one is logged in the fetch's words and failed is set.
const SymTextureSlot* SymTextureRead(pmShaderSymbolId id, const char* fetcher, const char* asWhat,
                                     const char* returning, bool* failed)
{
    *failed = false;
    // Indexes the table directly, so callers have to check the id first. Null can mean either an
    // empty symbol or an error, and failed tells the two apart.
    const pmShaderSymbolType type = s_sym.types[id];
    if (type == pmShaderSymbolType_Texture)
        return &SymTextureOf(id);
    if (type == pmShaderSymbolType_Integer)
    {
        int32_t value;
        std::memcpy(&value, s_sym.values[id].f, sizeof(value));
        if (value == 0)
            return nullptr;
    }
    *failed = true;
    if (type == pmShaderSymbolType_Invalid)
        crLog_Error("%s() has been called to retrieve shader symbol \"%s\" before being set, returning %s. Current "
                    "shader is \"%s\".",
                    fetcher, s_sym.names[id], returning, SymCurrentShaderName());
    else
        crLog_Error("%s() has been called to retrieve a NON-TEXTURE shader symbol \"%s\" as a %s, returning %s. "
                    "Current shader is \"%s\".",
                    fetcher, s_sym.names[id], asWhat, returning, SymCurrentShaderName());
    return nullptr;
}
}  // namespace

// Returns the texture on each call, whether or not it changed, and clears the marks. An empty
// symbol gives null, whereas a bad id or a wrong type gives the missing texture.
pmTexture* pmShaderSymbolId_GetAsTexture(pmShaderSymbolId id)
{
    if (!SymValid(id))
    {
        crLog_Error("pmShaderSymbolId_GetAsTexture() failed in pmShaderSymbolId_Precheck(), returning missing texture.\n");
        return pmTextureDefaults_GetMissing();
    }
    SymClearBits(id);
    bool failed;
    const SymTextureSlot* slot =
        SymTextureRead(id, "pmShaderSymbolId_GetAsTexture", "TEXTURE", "missing texture", &failed);
    if (failed)
        return pmTextureDefaults_GetMissing();
    return slot != nullptr ? slot->texture : nullptr;
}

// Null stands for the default sampler as well as for an empty symbol or an error. Unlike the
// texture fetch it leaves the dirty and force bits alone. The result may point into the symbol's
// slot, so setting the symbol again can change what it points at.
const pmSamplerState* pmShaderSymbolId_GetAsSamplerState(pmShaderSymbolId id)
{
    if (!SymValid(id))
    {
        crLog_Error("pmShaderSymbolId_GetAsSamplerState() failed in pmShaderSymbolId_Precheck(), returning NULL.\n");
        return nullptr;
    }
    bool failed;
    const SymTextureSlot* slot =
        SymTextureRead(id, "pmShaderSymbolId_GetAsSamplerState", "SAMPLER STATE", "NULL", &failed);
    if (slot == nullptr || slot->sampler == nullptr || slot->sampler->filter == k_symDefaultSamplerMarker)
        return nullptr;
    return slot->sampler;
}

int32_t pmShaderSymbolId_GetAsVector4DArray(pmShaderSymbolId id, const float** data, int32_t* count,
                                            uint32_t changedTransforms)
{
    return SymFetchArray(id, pmShaderSymbolType_Vector4DArray, "pmShaderSymbolId_GetAsVector4DArray", data, count,
                         changedTransforms);
}

int32_t pmShaderSymbolId_GetAsMatrixArray(pmShaderSymbolId id, const float** data, int32_t* count,
                                          uint32_t changedTransforms)
{
    return SymFetchArray(id, pmShaderSymbolType_MatrixArray, "pmShaderSymbolId_GetAsMatrixArray", data, count,
                         changedTransforms);
}

// Gives the raw slot without conversion. The floats are meaningful only for float, vector and
// matrix symbols; other types keep integer bits or pointers there.
const float* pmShaderSymbolId_Get(pmShaderSymbolId id)
{
    return SymValid(id) ? s_sym.values[id].f : nullptr;
}

// ---------------------------------------------------------------------------
// Common symbols

namespace
{
struct SymCommonMatrix
{
    const char* name;
    uint32_t mask;
    uint32_t options;
};
// Each entry uses a single mask bit, because SymTransform() picks one transform per mask. A fetch
// tests that same bit: g_pmWorldView has mask 8, so changedTransforms of 1 alone does not refresh
// it, and the caller has to report the combined transforms as well.
const SymCommonMatrix k_symCommonMatrices[13] = {
    {"g_pmWorld", 1, 0},          {"g_pmWorldInverse", 1, 1},           {"g_pmWorldInverseTranspose", 1, 3},
    {"g_pmView", 2, 0},           {"g_pmViewInverse", 2, 1},            {"g_pmProjection", 4, 0},
    {"g_pmProjectionInverse", 4, 1}, {"g_pmWorldView", 8, 0},           {"g_pmWorldViewInverse", 8, 1},
    {"g_pmViewProjection", 16, 0}, {"g_pmViewProjectionInverse", 16, 1}, {"g_pmWorldViewProjection", 32, 0},
    {"g_pmWorldViewProjectionInverse", 32, 1},
};
const char* const k_symCommonTextures[3] = {"m_pmDiffuseTexture", "m_pmNormalTexture", "m_pmSpecularTexture"};

// A failed registration gives a negative id, which is stored like any other; later setters log it
// and ignore the value.
pmShaderSymbolId SymCommonRegister(const char* name)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id < 0)
        crLog_Error("PM_CSS_TYPE() macro detected an invalid shader symbol %s.", name);
    return id;
}

// Takes which from 0 to 2 and hands back the previous texture, or null when the common layer is
// not started.
pmTexture* SymCommonSet(int32_t which, const char* setter, pmTexture* texture, const pmSamplerState* sampler)
{
    if (s_symCommonStarted == 0)
    {
        crLog_Error("pmCommonShaderSymbols_Set%sTexture(0x%zx) called before pmCommonShaderSymbols_Startup().", setter,
                    size_t(reinterpret_cast<uintptr_t>(texture)));
        return nullptr;
    }
    return pmShaderSymbolId_SetTextureWithSampler(s_symCommon[13 + which], texture, sampler);
}
}  // namespace

void pmCommonShaderSymbols_Startup()
{
    if (s_symCommonStarted > 0)
    {
        crLog_Warning("pmCommonShaderSymbols_Startup() has been called redundantly %d times.", s_symCommonStarted);
        ++s_symCommonStarted;
        return;
    }
    // pmShaderSymbols_Startup() has to have run before this, or the registrations below get no
    // valid ids. Names already in the table are reused and their values overwritten with the
    // defaults.
    s_symCommonStarted = 1;
    for (int32_t i = 0; i < 13; ++i)
    {
        s_symCommon[i] = SymCommonRegister(k_symCommonMatrices[i].name);
        // The stored matrix is the identity, so a fetch multiplies it by the bound transform and
        // yields that transform itself. These symbols follow the current transforms without being
        // set again.
        pmShaderSymbolId_SetMatrix(s_symCommon[i], maMatrix4x4_Identity, k_symCommonMatrices[i].mask,
                                   k_symCommonMatrices[i].options);
    }
    pmTexture* const defaults[3] = {pmTextureDefaults_GetWhite(), pmTextureDefaults_GetUnitNormalZ(),
                                    pmTextureDefaults_GetBlack()};
    for (int32_t i = 0; i < 3; ++i)
    {
        s_symCommon[13 + i] = SymCommonRegister(k_symCommonTextures[i]);
        pmShaderSymbolId_SetTexture(s_symCommon[13 + i], defaults[i]);
    }
}

namespace
{
// Counts live scopes so that the static ResetForMaterial() can tell whether one is active.
int32_t s_diffuseWhiteScopes = 0;
}  // namespace

pmCommonDiffuseWhiteScope::pmCommonDiffuseWhiteScope()
{
    ++s_diffuseWhiteScopes;
    // Each scope remembers the texture it replaced, so nested scopes have to end in reverse order
    // for the outermost one to restore the original.
    if (s_symCommonStarted > 0)
        m_previous = pmCommonShaderSymbols_SetDiffuseTexture(pmTextureDefaults_GetWhite());
}

pmCommonDiffuseWhiteScope::~pmCommonDiffuseWhiteScope()
{
    --s_diffuseWhiteScopes;
    if (s_symCommonStarted > 0)
        pmCommonShaderSymbols_SetDiffuseTexture(m_previous);
}

// Puts white back while a scope is active, for use after a diffuse texture was set inside it. It
// does not touch m_previous, so the end of the scope still restores the texture from before it.
void pmCommonDiffuseWhiteScope::ResetForMaterial()
{
    if (s_diffuseWhiteScopes > 0 && s_symCommonStarted > 0)
        pmCommonShaderSymbols_SetDiffuseTexture(pmTextureDefaults_GetWhite());
}

void pmCommonShaderSymbols_Shutdown()
{
    if (s_symCommonStarted == 0)
    {
        crLog_Warning("pmCommonShaderSymbols_Shutdown() has been called when it is currently shut down. Ignoring the "
                      "call.");
        return;
    }
    if (s_symCommonStarted > 1)
        crLog_Warning("Matching pmCommonShaderSymbols_Shutdown() call to redundant call %d of "
                      "pmCommonShaderSymbols_Startup(). It has not shut down pmCommonShaderSymbols.",
                      s_symCommonStarted - 1);
    // Only the count changes; the symbols and their values stay in the table, and a later startup
    // finds them again by name. At 0 the texture setters above refuse to work. Call this before
    // pmShaderSymbols_Shutdown(), which zeroes the count itself.
    --s_symCommonStarted;
}

// Passing no sampler also switches the symbol back to the default sampler, replacing one set
// earlier through pmCommonShaderSymbols_SetDiffuseTextureAndSampler().
pmTexture* pmCommonShaderSymbols_SetDiffuseTexture(pmTexture* texture)
{
    return SymCommonSet(0, "Diffuse", texture, nullptr);
}

pmTexture* pmCommonShaderSymbols_SetNormalTexture(pmTexture* texture)
{
    return SymCommonSet(1, "Normal", texture, nullptr);
}

pmTexture* pmCommonShaderSymbols_SetSpecularTexture(pmTexture* texture)
{
    return SymCommonSet(2, "Specular", texture, nullptr);
}

pmTexture* pmCommonShaderSymbols_SetDiffuseTextureAndSampler(pmTexture* texture, const pmSamplerState* sampler)
{
    return SymCommonSet(0, "Diffuse", texture, sampler);
}

pmTexture* pmCommonShaderSymbols_SetNormalTextureAndSampler(pmTexture* texture, const pmSamplerState* sampler)
{
    return SymCommonSet(1, "Normal", texture, sampler);
}

pmTexture* pmCommonShaderSymbols_SetSpecularTextureAndSampler(pmTexture* texture, const pmSamplerState* sampler)
{
    return SymCommonSet(2, "Specular", texture, sampler);
}
