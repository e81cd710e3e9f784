#pragma once
// Structure libraries: XML files listing the structures a cityscape places, each with its model
// entries per level of detail and damage level, bounds, health and effect texts. The manager
// owns every loaded library; structure ids carry the library ID in the high 16 bits and the
// structure's index in the low 16 bits.

#include <cstdint>
#include <string>
#include <vector>

#include "Cityscape/SL_CityScapeStructure.h"
#include "Utility/CR_Singleton.h"

class utlXmlElement;

constexpr int32_t slCityScapeStructureLibrary_Version = 3;
constexpr int32_t slCityScapeStructureLibrary_SingleId = 6969;

class slCityScapeStructureLibrary
{
public:
    slCityScapeStructureLibrary() = default;
    slCityScapeStructureLibrary(const slCityScapeStructureLibrary&) = delete;
    slCityScapeStructureLibrary& operator=(const slCityScapeStructureLibrary&) = delete;

    // Reads the library node of a document; false (logged, naming the fault) when refused.
    bool Read(const utlXmlElement* document);
    void BindRenderBins();

    int32_t GetId() const { return m_id; }
    slCityScapeStructure* GetStructureByIndex(int32_t index)
    {
        return index >= 0 && index < GetStructureCount() ? &m_structures[size_t(index)] : nullptr;
    }
    // The first structure whose stored name matches ignoring case, or null.
    slCityScapeStructure* FindStructureByName(const char* name);
    // Null for a structure without a name (or an index out of range).
    const char* GetStructureName(int32_t index) const;
    int32_t GetStructureCount() const { return int32_t(m_structures.size()); }
    // The index of a structure this library holds, else -1.
    int32_t IndexOf(const slCityScapeStructure* structure) const;
    const std::vector<slCityScapeStructure>& GetStructures() const { return m_structures; }

    // Builds the one-structure library for viewing a single building.
    void BuildSingle(const char* name);

private:
    friend class slCityScapeStructureManager;
    int32_t m_id = 0;
    std::vector<slCityScapeStructure> m_structures;
    std::vector<std::string> m_effectStrings; // damage, death per structure
    std::vector<std::string> m_names;
    std::vector<uint8_t> m_hasName;
};

// The name a structure keeps: everything up to the last "/" and then the last "\" removed.
std::string slCityScapeStructure_CutName(const char* name);

class slCityScapeStructureManager : public crSingleton<slCityScapeStructureManager>
{
public:
    slCityScapeStructureManager();
    ~slCityScapeStructureManager() override;

    bool LoadLibrary(const char* path);
    // As LoadLibrary, from a parsed document (source names it in reports).
    bool LoadLibraryFromDocument(const utlXmlElement* document, const char* source);
    void CreateSingleStructureLibrary(const char* name);
    // Null when the library or the structure is missing.
    slCityScapeStructure* GetStructure(uint32_t structureId) const;
    // 0 when no library holds the structure.
    uint32_t GetStructureId(const slCityScapeStructure* structure) const;
    void BindAllRenderBins();
    void DestroyAllLibraries();

    uint32_t GetLibraryCount() const { return uint32_t(m_libraries.size()); }
    slCityScapeStructureLibrary* GetLibrary(uint32_t index) const
    {
        return index < m_libraries.size() ? m_libraries[index] : nullptr;
    }

private:
    std::vector<slCityScapeStructureLibrary*> m_libraries;
};
