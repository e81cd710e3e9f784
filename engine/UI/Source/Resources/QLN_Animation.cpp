/*
 * Builds a movie from its file and finds characters in it by id. Loading goes from
 * qlnAnimation_Load through qlnAnimation_ReadFile, which takes the swap byte, to
 * qlnAnimation_Read, which fills a local movie and swaps it in once everything has been read.
 * Lookup follows imports from library to library, acquiring each library when first needed and
 * recording it for release. The movie owns its resources and commands, while libraries belong to
 * the shared manager and are only given back.
 */
#include "QLN_Animation.h"

#include "QLN_FrameCommands.h"
#include "QLN_Bitmap.h"
#include "QLN_Sprite.h"
#include "QLN_Text.h"
#include "QLN_VectorShape.h"
#include "SF_RecordReader.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_SharedLibrary.h"

#include <algorithm>

#include <string>
#include <utility>

namespace
{
// Smallest entries of the tables: id and record; name and id; id, library and symbol.
constexpr uint32_t k_resourceEntryBytes = 4 + sfRecord_MinimumBytes;
// An id takes 4 bytes, which leaves 4 as the least for a string: 8 for one string and an id, 12
// for two strings and an id.
constexpr uint32_t k_exportEntryBytes = 8;
constexpr uint32_t k_importEntryBytes = 12;

void ReadResources(sfStream& reader, qlnAnimation& animation)
{
    uint32_t count = 0;
    if (!sfRecord_ReadCount(reader, k_resourceEntryBytes, count))
        return;
    for (uint32_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        uint32_t id = 0;
        if (!sfRecord_ReadU32(reader, id))
            return;
        sfSerialisable* object = sfRecord_Read(reader, &qlnTypeIdentity::Resource);
        // A null object adds nothing; the loop condition then decides whether the stream is still
        // fit for the next entry.
        if (object == nullptr)
            continue;
        auto* resource = static_cast<qlnResource*>(object);
        // The first resource with an id stays. A later duplicate is not in the map, so nothing
        // else would free it.
        if (!animation.m_resources.emplace(id, resource).second)
            delete resource;
    }
}

void ReadExports(sfStream& reader, qlnAnimation& animation)
{
    uint32_t count = 0;
    if (!sfRecord_ReadCount(reader, k_exportEntryBytes, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        crString name;
        uint32_t id = 0;
        if (!sfRecord_ReadString(reader, name) || !sfRecord_ReadU32(reader, id))
            return;
        animation.m_exports.emplace(name, id);
    }
}

void ReadImports(sfStream& reader, qlnAnimation& animation)
{
    uint32_t count = 0;
    if (!sfRecord_ReadCount(reader, k_importEntryBytes, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t id = 0;
        qlnAnimation::Import entry;
        if (!sfRecord_ReadU32(reader, id) || !sfRecord_ReadString(reader, entry.m_library) ||
            !sfRecord_ReadString(reader, entry.m_symbol))
            return;
        animation.m_imports.emplace(id, entry);
    }
}
}  // namespace

qlnAnimation::~qlnAnimation() { Clear(); }

qlnResource* qlnAnimation::GetResource(uint32_t characterId) const { return Resolve(characterId, 0); }

// Imports are looked at first, so an import hides an own resource of the same id. If id 5 imports
// symbol "x" from library B and B exports "x" as 9, the search goes on as B's Resolve(9, 1).
qlnResource* qlnAnimation::Resolve(uint32_t characterId, uint32_t depth) const
{
    auto import = m_imports.find(characterId);
    if (import == m_imports.end())
    {
        auto it = m_resources.find(characterId);
        return it != m_resources.end() ? it->second : nullptr;
    }
    // The first call has depth 0, so depths 0 to 15 may enter a library and an import met at depth
    // 16 is refused. This ends a cycle of imports.
    if (depth >= MaxImportDepth)
    {
        qlnDebugError("The import of character %u from library '%s' goes through more than %u libraries.",
                      characterId, import->second.m_library.c_str(), MaxImportDepth);
        return nullptr;
    }
    const std::string name(import->second.m_library.c_str(), import->second.m_library.size());
    auto at = std::lower_bound(m_libraries.begin(), m_libraries.end(), name,
                               [](const Library& entry, const std::string& n) { return entry.m_name < n; });
    qlnAnimation* library = nullptr;
    if (at != m_libraries.end() && at->m_name == name)
        library = at->m_library;
    else
    {
        qlnSharedLibraryManager* manager = qlnSharedLibraryManager::GetInstance();
        library = manager != nullptr ? manager->Acquire(name.c_str()) : nullptr;
        if (library == nullptr)
            return nullptr;
        // The search position is also the insertion point that keeps the list sorted for the next
        // binary search. The library is recorded before its symbol is looked up, so it is released
        // later even if the symbol is missing.
        m_libraries.insert(at, Library{name, library});
    }
    auto symbol = library->m_exports.find(import->second.m_symbol);
    if (symbol == library->m_exports.end())
        return nullptr;
    return library->Resolve(symbol->second, depth + 1);
}

void qlnAnimation::ReleaseLibraries()
{
    std::vector<Library> libraries;
    // The member list is emptied before any release, so each acquired library is given back once
    // even if a release leads back to this movie.
    libraries.swap(m_libraries);
    qlnSharedLibraryManager* manager = qlnSharedLibraryManager::GetInstance();
    if (manager != nullptr)
        for (const Library& library : libraries)
            manager->Release(library.m_name.c_str());
}

void qlnAnimation::Clear()
{
    ReleaseLibraries();
    for (auto& entry : m_resources)
        delete entry.second;
    m_resources.clear();
    qlnDestroyCommandList(m_commands);
    m_exports.clear();
    m_imports.clear();
    m_header = 0xFFFFFFFFu;
    m_width = m_height = 0.0f;
}

// Exchanges the tables without linking resources again, which is why qlnAnimation_Read links them
// after the swap.
void qlnAnimation::Swap(qlnAnimation& other)
{
    std::swap(m_header, other.m_header);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    m_resources.swap(other.m_resources);
    m_commands.swap(other.m_commands);
    m_exports.swap(other.m_exports);
    m_imports.swap(other.m_imports);
    m_libraries.swap(other.m_libraries);
}

bool qlnAnimation_Read(sfStream& reader, qlnAnimation& animation)
{
    animation.Clear();
    const int32_t size = reader.Size();
    // Only lowers the limit, to the stream's size; a negative size leaves the limit as it was.
    if (size >= 0)
        reader.SetReadLimit(std::min(reader.GetReadLimit(), uint32_t(size)));
    // A failure part way leaves the caller's movie empty, and this local one frees what was
    // already read when it goes out of scope.
    qlnAnimation read;
    uint32_t version = 0;
    const bool header = sfRecord_ReadU32(reader, version) && sfRecord_ReadU32(reader, read.m_header) &&
                        sfRecord_ReadPair(reader, read.m_width, read.m_height);
    if (header)
        ReadResources(reader, read);
    // The sections follow one another in the stream, so each is read only if the one before left
    // the reader in a good state.
    if (!reader.HasFailed())
        qlnReadCommandList(reader, read.m_commands);
    if (!reader.HasFailed())
        ReadExports(reader, read);
    if (!reader.HasFailed())
        ReadImports(reader, read);
    if (!header || reader.HasFailed())
    {
        if (reader.GetFailure().empty())
            reader.Fail("the movie could not be read");
        return false;
    }
    animation.Swap(read);
    // Done after the swap because the resources must be linked to the caller's movie, not to the
    // local one about to be destroyed.
    for (auto& entry : animation.m_resources)
        entry.second->Link(&animation);
    return true;
}

bool qlnAnimation_ReadFile(const void* data, uint32_t size, const char* name, qlnAnimation& animation)
{
    sfMemoryBuffer buffer(const_cast<void*>(data), size, false, false);
    sfMemoryStream reader(&buffer);
    uint8_t swap = 0;
    if (!sfRecord_ReadByte(reader, swap))
        reader.Fail("the file is empty");
    else
    {
        // Has to precede the body, whose multi-byte values depend on it; the flag itself is one
        // byte and reads the same either way.
        reader.SetSwapped(swap != 0);
        qlnAnimation_Read(reader, animation);
    }
    if (reader.HasFailed())
    {
        // Also covers the empty file, where qlnAnimation_Read never ran to clear the old contents.
        animation.Clear();
        crLog_Error("IO Error streaming %s\n", name);
        crLog_Error("%s: %s\n", name, reader.GetFailure().c_str());
        return false;
    }
    return true;
}

bool qlnAnimation_Load(const char* movieName, qlnAnimation& animation)
{
    animation.Clear();
    // The name must not be null. "menu.qla" becomes "menu.qla.w32".
    const std::string path = std::string(movieName) + ".w32";
    sfMemoryBuffer buffer;
    if (!sfMemoryBuffer_LoadFile(path.c_str(), &buffer))
    {
        crLog_Error("IO Error streaming %s\n", path.c_str());
        return false;
    }
    return qlnAnimation_ReadFile(buffer.m_data, buffer.m_size, path.c_str(), animation);
}

// Must run before the first movie is read, since ReadResources relies on the record reader to make
// each object.
void qlnRegisterResourceTypes()
{
    qlnRegisterFrameCommandTypes();
    qlnRegisterSpriteTypes();
    qlnRegisterShapeTypes();
    qlnRegisterBitmapTypes();
    qlnRegisterTextTypes();
}
