/*
 * Keeps the entries of one effect file and builds their prototypes on demand. Load has
 * slPrototypeFileIO_XML parse the file, keeps the bytes in m_text and receives the entries back
 * through AddEntry. Later, GetEffect and FindEffect go through GrabEffect, which reads an unbuilt
 * entry out of those bytes by name and prepares its components. Indices are plain positions in
 * m_entries, so destroying an effect can change which effect an index means.
 */
#include "Particles/System/SL_PrototypeFile.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "Particles/System/SL_PrototypeFileIO_XML.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "Utility/UTL_Random.h"

namespace
{
// Turns a null string pointer into an empty one, because strcasecmp and %s must not be given null.
const char* slPrototypeFile_Text(const crString& text)
{
    return text.c_str() != nullptr ? text.c_str() : "";
}
}  // namespace

bool slPrototypeFile::Load(const char* path, bool createAll)
{
    Clear();
    m_path = crString(path != nullptr ? path : "");
    // The returned root belongs to the tree inside io, so io has to live until io.Load is done
    // with it.
    slPrototypeFileIO_XML io(this);
    const utlXmlElement* root = io.ParseFile(path, m_text);
    if (root == nullptr)
    {
        m_text.clear();
        crLog_Error("slPrototypeLibrary::LoadFile - could not load effect file %s\n", path);
        return false;
    }
    return io.Load(root, createAll);
}

bool slPrototypeFile::Save(const char* path)
{
    slPrototypeFileIO_XML io(this);
    return io.Save(path != nullptr ? path : m_path.c_str());
}

void slPrototypeFile::AddEntry(const char* name, const char* description, slEffectPrototype* prototype)
{
    m_entries.push_back(Entry{crString(name != nullptr ? name : ""), crString(description != nullptr ? description : ""),
                              prototype});
}

bool slPrototypeFile::ReadEffect(slEffectPrototype* prototype, const char* name) const
{
    slPrototypeFileIO_XML io(const_cast<slPrototypeFile*>(this));
    // The text is parsed anew for each effect read, since the tree is freed together with io. With
    // no text kept, the file at m_path is read instead.
    const utlXmlElement* root = m_text.empty() ? io.ParseFile(m_path.c_str()) : io.Parse(m_text.data(), m_text.size(), m_path.c_str());
    if (root == nullptr)
        return false;
    return io.LoadEffect(root, name, prototype);
}

void slPrototypeFile::Clear()
{
    for (Entry& entry : m_entries)
        delete entry.prototype;
    m_entries.clear();
}

bool slPrototypeFile::GrabEffect(int32_t index)
{
    if (index < 0 || index >= GetEffectCount())
        return false;
    Entry& entry = m_entries[size_t(index)];
    if (entry.prototype != nullptr)
        return true;
    slEffectPrototype* prototype = new slEffectPrototype(this);
    // Stored before the read, so a GrabEffect for the same index during it returns at once and
    // does not start a second read.
    entry.prototype = prototype;
    // A copy, because entry may no longer refer to valid memory once the read has moved the
    // entries.
    const crString name = entry.name;
    if (!ReadEffect(prototype, slPrototypeFile_Text(name)))
    {
        crLog_Warning("slPrototypeFile::GrabEffect failed to Load effect '%s' from file '%s'", slPrototypeFile_Text(name),
                      slPrototypeFile_Text(m_path));
        // The entry is looked up again: reading may have moved the entries.
        for (Entry& e : m_entries)
            if (e.prototype == prototype)
                e.prototype = nullptr;
        delete prototype;
        return false;
    }
    utlRandom random;
    // The fixed seed gives every effect the same random start, equal to the one used when all
    // prototypes are made at load.
    utlRandom_Seed(&random, 666);
    prototype->PrepareComponents(&random);
    return true;
}

slEffectPrototype* slPrototypeFile::GetEffect(int32_t index)
{
    if (index < 0 || index >= GetEffectCount())
        return nullptr;
    return GrabEffect(index) ? m_entries[size_t(index)].prototype : nullptr;
}

slEffectPrototype* slPrototypeFile::FindEffect(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < GetEffectCount(); ++i)
    {
        const Entry& entry = m_entries[size_t(i)];
        // RenameEffect changes only the prototype's name once it exists, so that name decides. An
        // entry listed as "Fire", loaded and then renamed to "Smoke", is found as "smoke" and not
        // as "fire".
        const char* own = entry.prototype != nullptr ? entry.prototype->GetName() : slPrototypeFile_Text(entry.name);
        if (strcasecmp(own, name) == 0)
            return GetEffect(i);
    }
    return nullptr;
}

slEffectPrototype* slPrototypeFile::CreateEffect()
{
    slEffectPrototype* prototype = new slEffectPrototype(this);
    // With its prototype set from the start, the entry counts as loaded and GrabEffect never looks
    // for it in the file.
    m_entries.push_back(Entry{crString(), crString(), prototype});
    return prototype;
}

void slPrototypeFile::DestroyEffect(slEffectPrototype* prototype)
{
    if (prototype == nullptr)
        return;
    for (Entry& entry : m_entries)
        if (entry.prototype == prototype)
        {
            delete prototype;
            // Fills the gap without shifting the rest: destroying A in A, B, C leaves C, B, so C
            // goes from index 2 to index 0.
            entry = m_entries.back();
            m_entries.pop_back();
            return;
        }
    crLog_Warning("slPrototypeFile::DestroyEffect failed to find supplied effect in list, nothing deleted.");
}

bool slPrototypeFile::RenameEffect(int32_t index, const char* name)
{
    if (index < 0 || index >= GetEffectCount() || name == nullptr)
        return false;
    // With a library the name is checked there, otherwise among this file's own entries. A name
    // already taken is refused.
    const slEffectPrototype* known = m_library != nullptr ? m_library->GetEffect(name, false) : FindEffect(name);
    if (known != nullptr)
        return false;
    Entry& entry = m_entries[size_t(index)];
    if (entry.prototype != nullptr)
        entry.prototype->SetName(name);
    else
        entry.name = crString(name);
    return true;
}

void slPrototypeFile::SetEffectDescription(int32_t index, const char* text)
{
    if (index < 0 || index >= GetEffectCount())
        return;
    Entry& entry = m_entries[size_t(index)];
    if (entry.prototype != nullptr)
        entry.prototype->SetDescription(text);
    entry.description = crString(text != nullptr ? text : "");
}

const char* slPrototypeFile::GetEffectName(int32_t index) const
{
    return index >= 0 && index < GetEffectCount() ? slPrototypeFile_Text(m_entries[size_t(index)].name) : "";
}

const char* slPrototypeFile::GetEffectDescription(int32_t index) const
{
    if (index < 0 || index >= GetEffectCount())
        return "";
    const Entry& entry = m_entries[size_t(index)];
    if (entry.prototype != nullptr)
        return entry.prototype->GetDescription();
    return slPrototypeFile_Text(entry.description);
}

bool slPrototypeFile::IsEffectLoaded(int32_t index) const
{
    return index >= 0 && index < GetEffectCount() && m_entries[size_t(index)].prototype != nullptr;
}

void slPrototypeFile::ListEffects() const
{
    crLog_Info("%s", slPrototypeFile_Text(m_path));
    for (const Entry& entry : m_entries)
        crLog_Info("\t%s (%s)", slPrototypeFile_Text(entry.name), entry.prototype != nullptr ? "Loaded" : "Not Loaded");
}
