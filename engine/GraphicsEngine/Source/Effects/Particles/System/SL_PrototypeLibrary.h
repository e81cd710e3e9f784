#pragma once
// The prototype library: every loaded effect file in load order, effects found by name across
// them, and the three search directories (slots of the file manager's path table) the file
// reader uses for textures, shaders and models.

#include <cstdint>
#include <vector>

#include "Particles/System/SL_PrototypeFile.h"

class slPrototypeLibrary
{
public:
    slPrototypeLibrary() = default;
    ~slPrototypeLibrary();
    slPrototypeLibrary(const slPrototypeLibrary&) = delete;
    slPrototypeLibrary& operator=(const slPrototypeLibrary&) = delete;

    void SetTextureDirectory(const char* directory);
    void SetShaderDirectory(const char* directory);
    void SetModelDirectory(const char* directory);
    int32_t GetTextureDirectory() const { return m_textureDirectory; }
    int32_t GetShaderDirectory() const { return m_shaderDirectory; }
    int32_t GetModelDirectory() const { return m_modelDirectory; }

    slPrototypeFile* CreateFile();
    // Null (the file removed again) when it cannot be read.
    slPrototypeFile* LoadFile(const char* path, bool createAll);
    // The last file moves into the removed one's place.
    void RemoveFile(slPrototypeFile* file);
    void RemoveFile(int32_t index);
    void RemoveAllFiles();
    int32_t GetFileCount() const { return int32_t(m_files.size()); }
    slPrototypeFile* GetFile(int32_t index) const { return m_files[size_t(index)]; }

    slEffectPrototype* GetEffect(const char* name, bool reportMissing);
    int32_t GetEffectCount() const;
    slEffectPrototype* GetEffectByIndex(int32_t index);
    const char* GetEffectNameByIndex(int32_t index) const;
    const char* GetEffectDescriptionByIndex(int32_t index) const;
    void ListFiles() const;

    static crString StripPath(const char* path);

    slEffectPrototype* CreatePrototype();
    void DestroyPrototype(slEffectPrototype* prototype);

private:
    static void SetDirectory(int32_t* slot, const char* directory);
    // The file holding entry index, and the index within it; null when out of range.
    slPrototypeFile* Locate(int32_t index, int32_t* local) const;

    int32_t m_textureDirectory = -1;
    int32_t m_shaderDirectory = -1;
    int32_t m_modelDirectory = -1;
    std::vector<slPrototypeFile*> m_files;
};
