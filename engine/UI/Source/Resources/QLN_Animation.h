#pragma once
// A loaded UI movie: its characters by id, its root timeline, its export and import tables and
// its stage size, read from "<name>.qla.w32"; imported characters resolve through the shared
// libraries the movie acquires on first use and keeps until it is destroyed.

#include "QLN_Resource.h"
#include "String/CR_String.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class sfStream;

struct qlnTextLess
{
    bool operator()(const crString& a, const crString& b) const
    {
        const int order = std::memcmp(a.c_str(), b.c_str(), std::min(a.size(), b.size()));
        return order != 0 ? order < 0 : a.size() < b.size();
    }
};

class qlnAnimation : public qlnResource
{
public:
    struct Import
    {
        crString m_library;
        crString m_symbol;
    };

    qlnAnimation() = default;
    ~qlnAnimation() override;
    qlnAnimation(const qlnAnimation&) = delete;
    qlnAnimation& operator=(const qlnAnimation&) = delete;

    // Type tests see a movie as a sprite.
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Sprite; }
    qlnAnimation* AsAnimation() override { return this; }

    // Imports resolve through at most this many libraries (a cycle of imports resolves to null).
    static constexpr uint32_t MaxImportDepth = 16;

    // The movie's own character of that id, or the imported one from its library; null when
    // neither exists (an import whose library cannot be had is asked for again next time).
    qlnResource* GetResource(uint32_t characterId) const;
    // Destroys everything read, gives back the acquired libraries (in name order) and puts the
    // new-animation state back.
    void Clear();
    void Swap(qlnAnimation& other);

    uint32_t m_header = 0xFFFFFFFFu;
    float m_width = 0.0f;
    float m_height = 0.0f;
    std::map<uint32_t, qlnResource*> m_resources;
    std::vector<qlnCommand*> m_commands;
    std::map<crString, uint32_t, qlnTextLess> m_exports;
    std::map<uint32_t, Import> m_imports;

    struct Library
    {
        std::string m_name;
        qlnAnimation* m_library;
    };
    const std::vector<Library>& GetLibraries() const { return m_libraries; }

private:
    qlnResource* Resolve(uint32_t characterId, uint32_t depth) const;
    void ReleaseLibraries();

    // Sorted by name (byte-wise).
    mutable std::vector<Library> m_libraries;
};

// Reads a movie body (the reader placed after the file's swap byte, its swap flag set) into an
// empty animation and links every resource to it. On any damage the animation stays empty, the
// reader is failed and its failure names the record; false.
bool qlnAnimation_Read(sfStream& reader, qlnAnimation& animation);

// A whole movie file in memory (swap byte first). name is used in the report of a failure:
// "IO Error streaming <name>" and the reason.
bool qlnAnimation_ReadFile(const void* data, uint32_t size, const char* name, qlnAnimation& animation);

// Loads the movie "<movieName>.w32" through the installed file functions (movie names end in
// ".qla").
bool qlnAnimation_Load(const char* movieName, qlnAnimation& animation);

// Registers every kind a movie file may hold with the record reader.
void qlnRegisterResourceTypes();
