// The stream serialiser: classes derived from sfSerialisable register, per
// stream kind, the routine that serialises them and the function that creates
// an empty instance. Also the diagnostics of dumping and comparing serialisers.
#pragma once

#include "SF_Stream.h"
#include "String/CR_String.h"
#include "Utility/UTL_RTTI.h"

#include <cstdint>
#include <map>

class sfSerialisable
{
public:
    sfSerialisable() = default;
    virtual ~sfSerialisable() = default;
    virtual const utlRTTI* GetRTTI() const;
    static const utlRTTI s_rtti;
};

template <typename Stream>
class sfSerialiserRegistry
{
public:
    typedef Stream& (*SerialiseFunction)(Stream& stream, sfSerialisable* object);
    typedef sfSerialisable* (*CreateFunction)();
    struct Entry
    {
        uint32_t m_version;
        uint32_t m_flags;
        SerialiseFunction m_serialise;
        CreateFunction m_create;
    };

    ~sfSerialiserRegistry() { Destroy(); }

    // Adds the entry unless the class is registered already (the first stays).
    std::pair<const Entry*, bool> Register(const utlRTTI* identity, uint32_t version, uint32_t flags,
                                           SerialiseFunction serialise, CreateFunction create)
    {
        if (m_map == nullptr)
            m_map = new std::map<const utlRTTI*, Entry>;
        auto [it, inserted] = m_map->emplace(identity, Entry{version, flags, serialise, create});
        return {&it->second, inserted};
    }
    const Entry* Find(const utlRTTI* identity) const
    {
        if (m_map == nullptr)
            return nullptr;
        auto it = m_map->find(identity);
        return it != m_map->end() ? &it->second : nullptr;
    }
    size_t GetCount() const { return m_map != nullptr ? m_map->size() : 0; }
    void Destroy()
    {
        delete m_map;
        m_map = nullptr;
    }

private:
    std::map<const utlRTTI*, Entry>* m_map = nullptr;
};

sfSerialiserRegistry<sfFileWriter>& sfSerialiser_GetFileWriterRegistry();
sfSerialiserRegistry<sfFileReader>& sfSerialiser_GetFileReaderRegistry();
sfSerialiserRegistry<sfCompressedFileWriter>& sfSerialiser_GetCompressedWriterRegistry();
sfSerialiserRegistry<sfCompressedFileReader>& sfSerialiser_GetCompressedReaderRegistry();
void sfSerialiser_DestroyRegistries();

// Nested tags of a text dump; the texts share one static buffer per operation.
class sfTagDump
{
public:
    crString BeginTag(const char* name);
    crString EndTag();
    int32_t GetDepth() const { return m_depth; }

private:
    int32_t m_depth = 0;
    bool m_openLine = false;
    char m_names[8][32] = {};
    uint32_t m_index = 0;
};

// A path of nested names joined by backslashes.
class sfPathTracker
{
public:
    crString Push(const char* name);
    crString Pop();

private:
    char m_names[8][32] = {};
    uint32_t m_depth = 0;
};

void sfSerialiser_ReportMismatch(const char* path, const void* stored, const void* fresh, uint32_t count);
