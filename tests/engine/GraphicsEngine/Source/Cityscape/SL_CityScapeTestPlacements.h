#pragma once
// Cities of 100-unit cells loaded from placement positions over structure library 7, without a
// device (the cityscape manager's fixture is SL_CityScapeTestCity.h).

#include <algorithm>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "UTL_XmlElement.h"

// cellsX x cellsZ cells of 100 units; a structure of library 7 at each position (index given).
inline bool slCityTestLoad(slCityScape& city, uint32_t cellsX, uint32_t cellsZ,
                           const std::vector<maVector3D>& positions, uint32_t structure = 0)
{
    slCityScapePlacementsFile file;
    file.cellSize = maVector3D(100, 50, 100);
    file.boxMax = maVector3D(100.0f * float(cellsX), 50, 100.0f * float(cellsZ));
    file.cellsX = cellsX;
    file.cellsZ = cellsZ;
    file.cells.resize(size_t(cellsX) * cellsZ);
    for (const maVector3D& p : positions)
    {
        slCityScapePlacementsFileCell& cell = file.cells[uint32_t(p.z / 100) * cellsX + uint32_t(p.x / 100)];
        if (!cell.present)
        {
            cell.present = true;
            cell.boxMin = maVector3D(p.x - 5, 0, p.z - 5);
            cell.boxMax = maVector3D(p.x + 5, 20, p.z + 5);
        }
        cell.boxMin = maVector3D(std::min(cell.boxMin.x, p.x - 5), 0, std::min(cell.boxMin.z, p.z - 5));
        cell.boxMax = maVector3D(std::max(cell.boxMax.x, p.x + 5), 20, std::max(cell.boxMax.z, p.z + 5));
        slCityScapePlacementsFileEntry entry;
        entry.position = p;
        entry.structureId = (7u << 16) | structure;
        cell.placements.push_back(entry);
    }
    const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
    return city.LoadPlacementsFromMemory(bytes.data(), bytes.size());
}


// Structure library 7 of the running structure manager: "block" (a 10 x 20 x 10 box, LOD
// distances 100, 200, 400, 800) and "tall" (defaults, 40 high).
inline bool slCityTestLoadLibrary()
{
    const char* text = "<L name=\"StructureLibrary\" Version=\"3\" ID=\"7\"><StructureList>"
                       "<S Name=\"block\"><BoundingBox minX=\"-5\" minY=\"0\" minZ=\"-5\" maxX=\"5\" maxY=\"20\""
                       " maxZ=\"5\"/><LodDistances><d>100</d><d>200</d><d>400</d><d>800</d></LodDistances></S>"
                       "<S Name=\"tall\"><BoundingBox minX=\"-5\" minY=\"0\" minZ=\"-5\" maxX=\"5\" maxY=\"40\""
                       " maxZ=\"5\"/></S></StructureList></L>";
    utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
    const bool loaded = slCityScapeStructureManager::GetInstance()->LoadLibraryFromDocument(document, "city");
    document->Destroy();
    delete document;
    return loaded;
}
