#pragma once
// A loaded UI movie: its characters by id, its root timeline, its export and import tables and
// its stage size, read from "<name>.qla.w32". Later the full sprite of the player (frames,
// shared libraries); for now what the movie file holds.

#include "QLN_Resource.h"
#include "String/CR_String.h"

#include <cstdint>
#include <cstring>
#include <map>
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

    // The movie's own character of that id, or null.
    qlnResource* GetResource(uint32_t characterId) const;
    // Destroys everything read and puts the new-animation state back.
    void Clear();
    void Swap(qlnAnimation& other);

    uint32_t m_header = 0xFFFFFFFFu;
    float m_width = 0.0f;
    float m_height = 0.0f;
    std::map<uint32_t, qlnResource*> m_resources;
    std::vector<qlnCommand*> m_commands;
    std::map<crString, uint32_t, qlnTextLess> m_exports;
    std::map<uint32_t, Import> m_imports;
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

// Registers the reader's kinds that exist so far (the frame commands, sprites, buttons and
// script commands).
void qlnRegisterResourceTypes();
