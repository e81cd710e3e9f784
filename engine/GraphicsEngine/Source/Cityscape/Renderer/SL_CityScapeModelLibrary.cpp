/*
 * Loads cityscape model libraries: a small list file names the chunks, and each chunk streams in
 * asynchronously with its models, impostor data, texture pack and optional collision. A library
 * requests all its chunks at once; its updates poll them, build the resources of those that
 * arrived and hand the models to nine entries per chunk, placed after one shared no-model entry.
 * The entries borrow from the chunks, so they are released first. The write functions produce the
 * same layouts that the parsers read.
 */
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PHY_CollisionModelPrototype.h"
#include "PM_Model.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_VertexDecl.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// While set, arrived chunks are still taken off the pending list, but their entries are no longer
// filled.
bool s_cmlQuitting = false;

// Copies the bytes because the position may not be aligned for a 32-bit read.
uint32_t CmlWord(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A part [offset, offset + size) lies inside a block of blockSize bytes.
bool CmlInside(uint32_t offset, uint64_t size, uint32_t blockSize)
{
    // The sum is made in 64 bits so it cannot wrap: offset 0xFFFFFFF0 with size 0x20 would wrap to
    // 0x10 in 32 bits and pass.
    return uint64_t(offset) + size <= blockSize;
}
} // namespace

void slCityScapeModelManager_SetQuitting(bool quitting) { s_cmlQuitting = quitting; }

// Reads either header layout into the same structure and checks that its parts lie inside the
// block. A block that starts with the magic has the current header; anything else is taken as the
// old one, which has neither magic nor version.
int32_t slCityScapeModelChunk_ParseHeader(const uint8_t* block, uint32_t size, slCityScapeModelChunkHeader* out)
{
    std::memset(out, 0, sizeof(*out));
    if (block == nullptr || size < 4)
        return slCityScapeChunkParse_OutOfBlock;
    if (CmlWord(block) == slCityScapeModelChunk_Magic)
    {
        if (size < 5)
            return slCityScapeChunkParse_OutOfBlock;
        // The version is tested before the full header size, so an unsupported chunk is reported
        // as such even if it is shorter than the current header. Its version is kept for the
        // caller's message.
        if (block[4] != slCityScapeModelChunk_Version)
        {
            out->version = block[4];
            return slCityScapeChunkParse_BadVersion;
        }
        if (size < slCityScapeModelChunk_HeaderSize)
            return slCityScapeChunkParse_OutOfBlock;
        std::memcpy(out, block, slCityScapeModelChunk_HeaderSize);
    }
    else
    {
        if (size < slCityScapeModelChunk_OldHeaderSize)
            return slCityScapeChunkParse_OutOfBlock;
        // The old header holds the same fields from detailedOffset on, so it is copied to that
        // position. The other fields are then filled in, so callers see one format, with no
        // collision.
        std::memcpy(&out->detailedOffset, block, slCityScapeModelChunk_OldHeaderSize);
        out->magic = slCityScapeModelChunk_Magic;
        out->version = slCityScapeModelChunk_Version;
        out->collisionOffset = 0;
        out->collisionSize = 0;
    }
    const slCityScapeModelChunkHeader& h = *out;
    // Only the start of the pack is checked, because Receive passes on everything from there to
    // the end of the block.
    bool inside = CmlInside(h.detailedOffset, h.detailedSize, size) && CmlInside(h.simpleOffset, h.simpleSize, size) &&
                  CmlInside(h.packOffset, 0, size) && CmlInside(h.collisionOffset, h.collisionSize, size);
    for (int32_t i = 0; i < 3; ++i)
        inside = inside && CmlInside(h.impostorOffset[i][0], slCityScapeModelChunk_ImpostorSize, size);
    // The model images are 32-bit word streams resolved in place.
    inside = inside && h.detailedOffset % 4 == 0 && h.simpleOffset % 4 == 0 && h.impostorOffset[0][0] % 4 == 0 &&
             h.impostorOffset[1][0] % 4 == 0 && h.impostorOffset[2][0] % 4 == 0;
    return inside ? slCityScapeChunkParse_Ok : slCityScapeChunkParse_OutOfBlock;
}

// Reads magic, id and chunk count, then that many zero-terminated names. On failure the names are
// empty and the error text is set; bytes after the last name are ignored.
bool slCityScapeModelLibrary_ParseFile(const uint8_t* data, size_t size, uint32_t* id, std::vector<std::string>* names,
                                       std::string* error)
{
    names->clear();
    if (size < 4 || CmlWord(data) != slCityScapeModelLibrary_Magic)
    {
        *error = "Failed to load slCityScapeModelLibrary, invalid magic, or version does not match";
        return false;
    }
    if (size < 12)
    {
        *error = "slCityScapeModelLibrary file is too short for its header";
        return false;
    }
    *id = CmlWord(data + 4);
    const int32_t count = int32_t(CmlWord(data + 8));
    // Each name takes at least its terminator, so the count cannot exceed the bytes after the
    // header: a 20-byte file can name at most 8 chunks. This also bounds the loop before it
    // starts.
    if (count < 0 || uint64_t(count) > size - 12)
    {
        *error = "slCityScapeModelLibrary names more chunks than the file holds";
        return false;
    }
    size_t at = 12;
    for (int32_t i = 0; i < count; ++i)
    {
        // The search stops at the end of the data. If a name would start exactly there, nothing is
        // left to search and the file is rejected.
        const void* end = std::memchr(data + at, 0, size - at);
        if (end == nullptr)
        {
            *error = "slCityScapeModelLibrary chunk name is not terminated";
            names->clear();
            return false;
        }
        const size_t length = size_t(static_cast<const uint8_t*>(end) - (data + at));
        names->emplace_back(reinterpret_cast<const char*>(data + at), length);
        // Steps over the terminator too: a two-letter name at 12 is followed by the next name at
        // 15.
        at += length + 1;
    }
    return true;
}

namespace
{
// Appends bytes at the next multiple of 64; their offset.
uint32_t CmlAppend(std::vector<uint8_t>* out, const void* data, size_t size)
{
    // Rounds up to a multiple of 64 and pads with zeros: 70 becomes 128, while 64 stays 64. An
    // empty part still gets an offset but adds no bytes of its own.
    out->resize((out->size() + 63) & ~size_t(63), 0);
    const uint32_t offset = uint32_t(out->size());
    if (size != 0)
        out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return offset;
}
} // namespace

// Builds the main block and the video-memory block of a chunk. Space for the header is reserved
// first and filled last, when the part offsets are known.
void slCityScapeModelChunk_Write(const slCityScapeModelChunkParts& parts, std::vector<uint8_t>* main,
                                 std::vector<uint8_t>* vram)
{
    slCityScapeModelChunkHeader h{};
    h.magic = slCityScapeModelChunk_Magic;
    h.version = slCityScapeModelChunk_Version;
    main->assign(slCityScapeModelChunk_HeaderSize, 0);
    h.detailedOffset = CmlAppend(main, parts.detailedModel.data(), parts.detailedModel.size());
    h.detailedSize = uint32_t(parts.detailedModel.size());
    h.simpleOffset = CmlAppend(main, parts.simpleModel.data(), parts.simpleModel.size());
    h.simpleSize = uint32_t(parts.simpleModel.size());
    for (int32_t i = 0; i < 3; ++i)
        h.impostorOffset[i][0] = CmlAppend(main, parts.impostors[i], sizeof(parts.impostors[i]));
    // Without collision the offset and size stay zero, which Receive reads as none. The old header
    // never carries any.
    if (!parts.oldHeader && !parts.collision.empty())
    {
        h.collisionOffset = CmlAppend(main, parts.collision.data(), parts.collision.size());
        h.collisionSize = uint32_t(parts.collision.size());
    }
    // The pack goes last, since the loader treats all bytes from its offset to the end of the
    // block as the pack.
    h.packOffset = CmlAppend(main, parts.packHeader.data(), parts.packHeader.size());
    h.packSize = uint32_t(parts.packHeader.size());
    // The old layout is written from detailedOffset on, without magic and version, just as
    // ParseHeader reads it back.
    if (parts.oldHeader)
        std::memcpy(main->data(), &h.detailedOffset, slCityScapeModelChunk_OldHeaderSize);
    else
        std::memcpy(main->data(), &h, sizeof(h));
    *vram = parts.packImages;
}

// The counterpart of ParseFile. The names "a" and "bc" give 12 + 2 + 3 = 17 bytes; a name must not
// contain a zero byte, which would split it when read.
std::vector<uint8_t> slCityScapeModelLibrary_Write(uint32_t id, const std::vector<std::string>& names)
{
    std::vector<uint8_t> out(12);
    const uint32_t words[3] = {slCityScapeModelLibrary_Magic, id, uint32_t(names.size())};
    std::memcpy(out.data(), words, sizeof(words));
    for (const std::string& name : names)
        out.insert(out.end(), name.c_str(), name.c_str() + name.size() + 1);
    return out;
}

// Reduces a path to its bare chunk name: "cityscape/tower.cityscape.w32.chunk" becomes "tower".
// The folder is removed first, so dots in folder names do no harm, and the rest is cut at its
// first dot.
std::string slCityScapeModelChunk_NameOf(const char* path)
{
    std::string name = path != nullptr ? path : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name.substr(0, 255);
}

// ---------------------------------------------------------------------------
void slCityScapeModelChunk::Request(const char* path)
{
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(path);
    // A chunk that cannot be found counts as arrived with no data rather than failed, so it does
    // not make the whole library fail. Its models stay null and GetImpostor returns null for it.
    if (sizes.first == 0 || sizes.second == 0)
    {
        crLog_Warning("Failed to load cityscape chunk '%s'", path);
        m_state = State_Arrived;
        return;
    }
    // The alignment of 64 matches the multiples of 64 at which the parts were written, so each
    // part is equally aligned in memory.
    m_data = static_cast<uint8_t*>(mem_AllocateAligned(sizes.first, 64));
    m_vram = memVram_AllocateAligned(sizes.second, 1);
    m_dataSize = sizes.first;
    m_vramSize = sizes.second;
    // One of the two allocations may have succeeded; Unload frees whichever exists.
    if (m_data == nullptr || m_vram == nullptr)
    {
        crLog_Error("IO Error streaming cityscape model chunk ( async ID %i )", 0);
        m_state = State_Failed;
        return;
    }
    m_request = fiAsync_RequestChunk(path, m_data, m_vram, 1);
    // Begin copies this name into the entries straight after the request, so it has to be set here
    // and not on arrival.
    crCStr_Copy(m_name, slCityScapeModelChunk_NameOf(path).c_str(), sizeof(m_name));
    m_state = State_Streaming;
}

void slCityScapeModelChunk::Poll()
{
    if (m_state != State_Streaming)
        return;
    // A request number of zero means that no request was started and is treated as a failure.
    // Otherwise zero means still running, a negative status failed and a positive one finished.
    const int32_t status = m_request != 0 ? fiAsync_GetRequestStatus(m_request) : -1;
    if (status == 0)
        return;
    if (status < 0)
    {
        crLog_Error("IO Error streaming cityscape model chunk ( async ID %i )", int32_t(m_request));
        m_state = State_Failed;
        return;
    }
    Receive();
}

// Builds the chunk's resources from the loaded block. The block stays allocated afterwards,
// because the models are resolved in place and the impostor data is read directly from it.
void slCityScapeModelChunk::Receive()
{
    const int32_t parse = slCityScapeModelChunk_ParseHeader(m_data, m_dataSize, &m_header);
    // An unsupported version is a fatal error, while a header that does not fit its block is only
    // logged. Both leave the memory for Unload to free.
    if (parse == slCityScapeChunkParse_BadVersion)
    {
        crDebug_FatalError("Cityscape model chunk '%s' has unsupported version %u", m_name, unsigned(m_header.version));
        m_state = State_Failed;
        return;
    }
    if (parse != slCityScapeChunkParse_Ok)
    {
        crLog_Error("IO Error streaming cityscape model chunk ( async ID %i )", int32_t(m_request));
        m_state = State_Failed;
        return;
    }
    // The loader gets everything after the offset and not packSize: a block of 1000 bytes with the
    // pack at 640 passes 360. An offset and size of zero mean there is no pack.
    if (m_header.packOffset != 0 || m_header.packSize != 0)
        m_pack = pmTexturePack_CreateFromMemorySized(m_data + m_header.packOffset, m_dataSize - m_header.packOffset,
                                                     m_vram, m_vramSize);
    // The shared-declaration dictionary is switched off while the models load, and its earlier
    // setting is put back afterwards. Unload does the same around their destruction.
    const bool sharing = pmVertexDeclDictionary_IsEnabled();
    pmVertexDeclDictionary_SetEnabled(false);
    pmTexture_SetLoadSuppressed(1);
    // Texture loading is suppressed and shader names are remapped for these two model loads only.
    // Both settings are global, so they must be undone before any other loading.
    slCityScapeShaders_InstallRemapHook();
    if (m_header.detailedSize != 0)
        m_detailed = pmModel_LoadFromMemory(m_data + m_header.detailedOffset, m_header.detailedSize);
    if (m_header.simpleSize != 0)
        m_simple = pmModel_LoadFromMemory(m_data + m_header.simpleOffset, m_header.simpleSize);
    slCityScapeShaders_RestoreRemapHook();
    pmTexture_SetLoadSuppressed(0);
    pmVertexDeclDictionary_SetEnabled(sharing);
    if (m_header.collisionOffset != 0 && m_header.collisionSize != 0)
    {
        crLog_Info("Found detailed cityscape collision for %s", m_name);
        m_collisionModel = phyCollisionModelPrototype::LoadFromMemory(m_data + m_header.collisionOffset,
                                                                      m_header.collisionSize, "cityscape_collision");
        if (m_collisionModel != nullptr)
            m_collision = m_collisionModel->CreateInstance();
    }
    // Reached even if a model or the collision could not be made; users have to check those
    // pointers for null.
    m_state = State_Arrived;
}

// Returns the floats of one impostor inside the chunk's own block: three of offset, then two of
// half size, as FinishChunk reads them. The pointer is valid until Unload.
const float* slCityScapeModelChunk::GetImpostor(int32_t index) const
{
    if (m_data == nullptr || m_state != State_Arrived || index < 0 || index > 2)
        return nullptr;
    return reinterpret_cast<const float*>(m_data + m_header.impostorOffset[index][0]);
}

void slCityScapeModelChunk::Unload()
{
    // The pending read still writes into both blocks, so they cannot be freed before it ends. Poll
    // may build the whole chunk here, only for it to be taken down just below.
    while (m_state == State_Streaming)
    {
        fiSystem_Update();
        Poll();
    }
    if (m_state == State_Arrived)
    {
        const bool sharing = pmVertexDeclDictionary_IsEnabled();
        pmVertexDeclDictionary_SetEnabled(false);
        for (pmModel** model : {&m_detailed, &m_simple})
            if (*model != nullptr)
            {
                // The streams are released before the model object that refers to them.
                pmModel_ReleaseStreams(*model);
                pmModel_Destroy(*model);
                *model = nullptr;
            }
        pmVertexDeclDictionary_SetEnabled(sharing);
        // The pack was created over the two blocks, so it has to go before they are freed.
        if (m_pack != nullptr)
            pmTexturePack_Destroy(m_pack);
        m_pack = nullptr;
        // The instance is released through its prototype, so the prototype must still exist at
        // this point.
        if (m_collision != nullptr)
            m_collisionModel->ReleaseInstance(m_collision);
        m_collision = nullptr;
        delete m_collisionModel;
        m_collisionModel = nullptr;
    }
    // Arrived and failed chunks both free their memory, but a failed one has no resources built on
    // it.
    if (m_state == State_Arrived || m_state == State_Failed)
    {
        if (m_vram != nullptr)
            memVram_Free(m_vram);
        if (m_data != nullptr)
            mem_Free(m_data);
        m_vram = nullptr;
        m_data = nullptr;
    }
    // Back at idle, a second Unload finds nothing to do.
    m_state = State_Idle;
}

// ---------------------------------------------------------------------------
slCityScapeModelLibrary::~slCityScapeModelLibrary()
{
    // Only the chunk array goes here. DestroyAllLibraries calls ReleaseResources first, so the
    // chunks have been unloaded by then.
    delete[] m_chunks;
}

void slCityScapeModelLibrary::AppendChunkEntries(const char* name)
{
    // Three model, three damaged and three impostor entries. FinishChunk addresses them by
    // position, so this order must match it.
    static const int32_t s_kinds[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int32_t kind : s_kinds)
        m_entries.emplace_back(kind, name);
}

// Sets up the entries and starts streaming every chunk. It does not wait; Update completes the
// work.
void slCityScapeModelLibrary::Begin(uint32_t id, const std::vector<std::string>& names)
{
    m_id = id;
    m_chunkCount = int32_t(names.size());
    // Reserves the exact final size, so adding entries never moves those already there. The extra
    // one is the no-model entry at index 0.
    m_entries.reserve(9 * names.size() + 1);
    m_entries.emplace_back(slCityScapeModelEntry::Kind_NoModel, "_CityScape_No_Model.csi");
    m_chunks = new slCityScapeModelChunk[names.size()];
    m_pending.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        char path[512];
        std::snprintf(path, sizeof(path), "cityscape/%s.cityscape.w32.chunk", names[i].c_str());
        // Added even if the request ends at once, so a missing or failed chunk is also handled by
        // the next Update.
        m_pending.push_back(&m_chunks[i]);
        m_chunks[i].Request(path);
        AppendChunkEntries(m_chunks[i].m_name);
    }
    m_state = State_Loading;
}

// Reads the list file and starts the streaming. True means that the list was valid, not that the
// models have arrived.
bool slCityScapeModelLibrary::Load(const char* path)
{
    fiHandle* file = fiOpen(path, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
    {
        crLog_Error("Failed to load slCityScapeModelLibrary, invalid magic, or version does not match");
        return false;
    }
    const uint64_t size = fiGetSize(file);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const size_t read = size != 0 ? fiRead(file, bytes.data(), bytes.size()) : 0;
    fiClose(file);
    // After a short read only the bytes received are parsed, not the zeros behind them.
    bytes.resize(read);
    uint32_t id = 0;
    std::vector<std::string> names;
    std::string error;
    if (!slCityScapeModelLibrary_ParseFile(bytes.data(), bytes.size(), &id, &names, &error))
    {
        crLog_Error("%s", error.c_str());
        return false;
    }
    Begin(id, names);
    return true;
}

// Hands an arrived chunk's resources to its nine entries. A chunk without data passes null models
// and zero impostor sizes.
void slCityScapeModelLibrary::FinishChunk(int32_t c)
{
    slCityScapeModelChunk& chunk = m_chunks[c];
    // Index 0 is the no-model entry, so chunk 0 has entries 1 to 9 and chunk 2 has 19 to 27.
    const uint32_t first = 1 + 9 * uint32_t(c);
    if (first + 9 > m_entries.size())
        return;
    // In each group of three, the first two entries share the detailed model and the third takes
    // the simple one.
    m_entries[first + 0].SetModel(chunk.m_detailed);
    m_entries[first + 1].SetModel(chunk.m_detailed);
    m_entries[first + 2].SetModel(chunk.m_simple);
    m_entries[first + 3].SetDamagedModel(chunk.m_detailed);
    m_entries[first + 4].SetDamagedModel(chunk.m_detailed);
    m_entries[first + 5].SetDamagedModel(chunk.m_simple);
    static const char* const s_suffix[3] = {"", "min", "maj"};
    for (int32_t i = 0; i < 3; ++i)
    {
        slCityScapeModelEntry& entry = m_entries[first + 6 + uint32_t(i)];
        char name[300];
        // An impostor that already carries a damage mark uses the undamaged texture. Otherwise
        // "tower" gives "tower", "towermin" and "towermaj" for the three entries.
        const bool marked = entry.m_impostor.damageFlag != 0;
        std::snprintf(name, sizeof(name), "%s%s", chunk.m_name, marked ? "" : s_suffix[i]);
        float offset[3] = {};
        float half[2] = {};
        if (const float* description = chunk.GetImpostor(i))
        {
            std::memcpy(offset, description, sizeof(offset));
            std::memcpy(half, description + 3, sizeof(half));
        }
        entry.SetImpostor(name, offset, half);
    }
}

// Polls the pending chunks and finishes those that arrived. The texture load root is set on each
// call, even when the library is no longer loading.
void slCityScapeModelLibrary::Update()
{
    pmTexture_SetLoadRoot(3);
    if (m_state != State_Loading)
        return;
    for (size_t i = 0; i < m_pending.size();)
    {
        slCityScapeModelChunk* chunk = m_pending[i];
        chunk->Poll();
        if (chunk->m_state == slCityScapeModelChunk::State_Streaming)
        {
            ++i;
            continue;
        }
        // One failed chunk fails the library. The rest of this pass still runs, but later calls
        // return at the state test, so chunks still streaming are completed by Unload.
        if (chunk->m_state == slCityScapeModelChunk::State_Failed)
            m_state = State_Failed;
        else if (!s_cmlQuitting)
            FinishChunk(int32_t(chunk - m_chunks));
        // The last pending chunk takes the free place and is examined next, which is why the index
        // does not advance here.
        m_pending[i] = m_pending.back();
        m_pending.pop_back();
    }
    // A library without any chunks also gets here and becomes loaded at its first update.
    if (m_pending.empty())
    {
        m_pending.shrink_to_fit();
        if (m_state != State_Failed)
            m_state = State_Loaded;
    }
}

void slCityScapeModelLibrary::ReleaseResources()
{
    // Entries go first, as their declarations and model pointers refer to what the chunks hold.
    for (slCityScapeModelEntry& entry : m_entries)
        entry.ReleaseResources();
    for (int32_t i = 0; i < m_chunkCount; ++i)
        m_chunks[i].Unload();
}

// ---------------------------------------------------------------------------
bool slCityScapeModelManager::LoadLibrary(const char* path)
{
    auto* library = new slCityScapeModelLibrary();
    m_libraries.push_back(library);
    if (library->Load(path))
        return true;
    // Load adds nothing to the list, so the last element is still this library.
    m_libraries.pop_back();
    delete library;
    return false;
}

// Makes a library of one chunk and blocks until it has arrived or failed, pumping the file system
// itself. The chunk is not put on the pending list, so its entries are filled directly at the end.
void slCityScapeModelManager::CreateSingleModelLibrary(const char* chunkPath)
{
    auto* library = new slCityScapeModelLibrary();
    m_libraries.push_back(library);
    library->m_id = slCityScapeModelLibrary_SingleModelId;
    library->m_chunkCount = 1;
    library->m_entries.reserve(10);
    library->m_entries.emplace_back(slCityScapeModelEntry::Kind_NoModel, "_CityScape_No_Model.csi");
    library->m_chunks = new slCityScapeModelChunk[1];
    slCityScapeModelChunk& chunk = library->m_chunks[0];
    chunk.Request(chunkPath);
    library->AppendChunkEntries(chunk.m_name);
    while (chunk.m_state == slCityScapeModelChunk::State_Streaming)
    {
        fiSystem_Update();
        chunk.Poll();
    }
    library->FinishChunk(0);
}

void slCityScapeModelManager::Update()
{
    for (slCityScapeModelLibrary* library : m_libraries)
        library->Update();
}

// A failed library outweighs any that are still loading. With no libraries the state is loaded.
int32_t slCityScapeModelManager::GetLoadState() const
{
    bool loading = false;
    for (const slCityScapeModelLibrary* library : m_libraries)
    {
        if (library->GetState() == slCityScapeModelLibrary::State_Failed)
            return slCityScapeModelLibrary::State_Failed;
        loading = loading || library->GetState() == slCityScapeModelLibrary::State_Loading;
    }
    return loading ? slCityScapeModelLibrary::State_Loading : slCityScapeModelLibrary::State_Loaded;
}

slCityScapeModelEntry* slCityScapeModelManager::GetModelEntry(uint32_t entryId)
{
    // The upper 16 bits are the library id and the lower 16 the entry index: 0x00030013 is entry
    // 19 of library 3. If two libraries share an id, the first one loaded answers.
    for (slCityScapeModelLibrary* library : m_libraries)
        if (library->GetId() == (entryId >> 16))
            return library->GetEntry(entryId & 0xFFFFu);
    return nullptr;
}

// Finds a chunk's collision by name, ignoring case.
phyCollisionModelInstance* slCityScapeModelManager::FindChunkCollision(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (slCityScapeModelLibrary* library : m_libraries)
        for (int32_t i = 0; i < library->GetChunkCount(); ++i)
        {
            slCityScapeModelChunk* chunk = library->GetChunk(i);
            if (strcasecmp(chunk->m_name, name) == 0)
            {
                if (chunk->m_collision != nullptr)
                    return chunk->m_collision;
                // Leaves only this library's chunks; a chunk of the same name in a later library
                // may still have collision.
                break;
            }
        }
    return nullptr;
}

void slCityScapeModelManager::DestroyAllLibraries()
{
    for (slCityScapeModelLibrary* library : m_libraries)
    {
        // The destructor does not unload the chunks, so this has to come before the delete. It may
        // wait for chunks that are still streaming.
        library->ReleaseResources();
        delete library;
    }
    m_libraries.clear();
}
