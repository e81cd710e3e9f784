/*
 * Owns the effect files through raw pointers in one vector and answers look-ups by name or by
 * library-wide index by walking that vector in order. The indexed look-ups share one helper that
 * turns the library-wide index into a file and an index within it. Removing a file reorders the
 * vector, so such indexes hold only until the next removal. A directory slot of -1 means none is
 * set.
 */
#include "Particles/System/SL_PrototypeLibrary.h"

#include <cstring>

#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"

slPrototypeLibrary::~slPrototypeLibrary()
{
    RemoveAllFiles();
    for (int32_t* slot : {&m_textureDirectory, &m_shaderDirectory, &m_modelDirectory})
        if (*slot >= 0)
        {
            sfFileManager_ReleasePath(*slot);
            *slot = -1;
        }
}

void slPrototypeLibrary::SetDirectory(int32_t* slot, const char* directory)
{
    // The old path is given back before a free slot is looked for, so the two are not held at the
    // same time.
    if (*slot >= 0)
        sfFileManager_ReleasePath(*slot);
    *slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), directory);
}

void slPrototypeLibrary::SetTextureDirectory(const char* directory)
{
    SetDirectory(&m_textureDirectory, directory);
}

void slPrototypeLibrary::SetShaderDirectory(const char* directory)
{
    SetDirectory(&m_shaderDirectory, directory);
}

void slPrototypeLibrary::SetModelDirectory(const char* directory)
{
    SetDirectory(&m_modelDirectory, directory);
}

slPrototypeFile* slPrototypeLibrary::CreateFile()
{
    m_files.push_back(new slPrototypeFile(this));
    return m_files.back();
}

slPrototypeFile* slPrototypeLibrary::LoadFile(const char* path, bool createAll)
{
    slPrototypeFile* file = CreateFile();
    // The file already stands in the list while it loads, so a failed one must be taken out again,
    // which also deletes it.
    if (!file->Load(path, createAll))
    {
        RemoveFile(file);
        return nullptr;
    }
    return file;
}

void slPrototypeLibrary::RemoveFile(slPrototypeFile* file)
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i] == file)
        {
            RemoveFile(int32_t(i));
            return;
        }
}

void slPrototypeLibrary::RemoveFile(int32_t index)
{
    if (index < 0 || index >= GetFileCount())
        return;
    // With files A, B, C, removing index 0 leaves C, B. For the last index the assignment changes
    // nothing and the pop drops the deleted pointer.
    delete m_files[size_t(index)];
    m_files[size_t(index)] = m_files.back();
    m_files.pop_back();
}

void slPrototypeLibrary::RemoveAllFiles()
{
    for (slPrototypeFile* file : m_files)
        delete file;
    m_files.clear();
}

// When several files have an effect of this name, the first file in the list wins, so a removal
// can change which one is found.
slEffectPrototype* slPrototypeLibrary::GetEffect(const char* name, bool reportMissing)
{
    // By index: a look-up may load an effect, which never adds files, but stay safe regardless.
    for (size_t i = 0; i < m_files.size(); ++i)
        if (slEffectPrototype* prototype = m_files[i]->FindEffect(name))
            return prototype;
    if (reportMissing)
        crLog_Error("Could not get effect %s\n", name != nullptr ? name : "");
    return nullptr;
}

int32_t slPrototypeLibrary::GetEffectCount() const
{
    int32_t count = 0;
    for (const slPrototypeFile* file : m_files)
        count += file->GetEffectCount();
    return count;
}

// With files of 3 and 5 effects, index 4 fails 4 < 3, becomes 1 and gives the second file with
// local index 1. When null is returned, `local` is left untouched.
slPrototypeFile* slPrototypeLibrary::Locate(int32_t index, int32_t* local) const
{
    if (index < 0)
        return nullptr;
    for (slPrototypeFile* file : m_files)
    {
        if (index < file->GetEffectCount())
        {
            *local = index;
            return file;
        }
        index -= file->GetEffectCount();
    }
    return nullptr;
}

slEffectPrototype* slPrototypeLibrary::GetEffectByIndex(int32_t index)
{
    int32_t local = 0;
    slPrototypeFile* file = Locate(index, &local);
    return file != nullptr ? file->GetEffect(local) : nullptr;
}

const char* slPrototypeLibrary::GetEffectNameByIndex(int32_t index) const
{
    int32_t local = 0;
    const slPrototypeFile* file = Locate(index, &local);
    return file != nullptr ? file->GetEffectName(local) : "";
}

const char* slPrototypeLibrary::GetEffectDescriptionByIndex(int32_t index) const
{
    int32_t local = 0;
    const slPrototypeFile* file = Locate(index, &local);
    return file != nullptr ? file->GetEffectDescription(local) : "";
}

void slPrototypeLibrary::ListFiles() const
{
    for (const slPrototypeFile* file : m_files)
        file->ListEffects();
}

crString slPrototypeLibrary::StripPath(const char* path)
{
    if (path == nullptr)
        return crString("");
    const char* last = nullptr;
    // The scan begins at the second character, so a leading separator does not count: "fx/a.xml"
    // gives "a.xml" but "/a" stays "/a". Testing *path first keeps an empty string from being read
    // past its end.
    for (const char* p = path + 1; *path != '\0' && *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            last = p;
    return crString(last != nullptr ? last + 1 : path);
}

slEffectPrototype* slPrototypeLibrary::CreatePrototype()
{
    crLog_Warning("slPrototypeLibrary::CreatePrototype is depricated. Use slPrototypeFile::CreateEffect()");
    // The effect needs a file to own it, so an empty library gets one first.
    if (m_files.empty())
        CreateFile();
    return m_files.back()->CreateEffect();
}

void slPrototypeLibrary::DestroyPrototype(slEffectPrototype* prototype)
{
    crLog_Warning("slPrototypeLibrary::DestroyPrototype is depricated. Use slPrototypeFile::DestroyEffect()");
    if (prototype != nullptr && prototype->GetFile() != nullptr)
        prototype->GetFile()->DestroyEffect(prototype);
}
