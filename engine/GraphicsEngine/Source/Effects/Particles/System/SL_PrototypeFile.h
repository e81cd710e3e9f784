#pragma once
// One loaded effect file: its effects listed by name, each prototype made when first asked for.
// Effect files are read and written by slPrototypeFileIO_XML.

#include <cstdint>
#include <string>
#include <vector>

#include "SL_EffectPrototype.h"
#include "String/CR_String.h"

class slPrototypeLibrary;

class slPrototypeFile
{
public:
    struct Entry
    {
        crString name;
        crString description;
        slEffectPrototype* prototype;  // null while not loaded
    };

    explicit slPrototypeFile(slPrototypeLibrary* library) : m_library(library) {}
    ~slPrototypeFile() { Clear(); }
    slPrototypeFile(const slPrototypeFile&) = delete;
    slPrototypeFile& operator=(const slPrototypeFile&) = delete;

    // Lists the file's effects; with createAll every prototype is made at once.
    bool Load(const char* path, bool createAll);
    // Deletes every loaded prototype and every entry.
    void Clear();
    // Writes the file with every effect (each loaded first); false when it cannot be written.
    bool Save(const char* path);
    // Appends an entry (the prototype, when given, belongs to the file from now on).
    void AddEntry(const char* name, const char* description, slEffectPrototype* prototype);
    void SetDescription(const char* text) { m_description = crString(text != nullptr ? text : ""); }

    bool GrabEffect(int32_t index);
    slEffectPrototype* GetEffect(int32_t index);
    // Case-blind on the loaded name (or the entry name), loading the match.
    slEffectPrototype* FindEffect(const char* name);
    slEffectPrototype* CreateEffect();
    // The last entry moves into the destroyed one's place.
    void DestroyEffect(slEffectPrototype* prototype);
    bool RenameEffect(int32_t index, const char* name);
    void SetEffectDescription(int32_t index, const char* text);
    const char* GetEffectName(int32_t index) const;
    const char* GetEffectDescription(int32_t index) const;
    bool IsEffectLoaded(int32_t index) const;
    void ListEffects() const;

    int32_t GetEffectCount() const { return int32_t(m_entries.size()); }
    const Entry& GetEntry(int32_t index) const { return m_entries[size_t(index)]; }
    slPrototypeLibrary* GetLibrary() const { return m_library; }
    const char* GetPath() const { return m_path.c_str(); }
    const char* GetDescription() const { return m_description.c_str(); }

private:
    bool ReadEffect(slEffectPrototype* prototype, const char* name) const;

    slPrototypeLibrary* m_library;
    crString m_path;
    // The file's bytes as Load read them: effects built later parse these, never the file again
    // (in play the loose files are closed).
    std::string m_text;
    crString m_description;
    std::vector<Entry> m_entries;
};
