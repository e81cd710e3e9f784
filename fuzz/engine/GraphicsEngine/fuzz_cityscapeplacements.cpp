// Feeds each input to the cityscape placements file reader or, when the first byte is odd, to
// the structure library reader. A refused placements file must leave the city it was read into
// as it was.

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "UTL_XmlElement.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // An exact-size copy: a read past the input is a reported overflow.
    std::vector<uint8_t> block(data + 1, data + size);
    block.shrink_to_fit();
    if ((data[0] & 1) != 0)
    {
        slCityScapeStructureManager* manager = slCityScapeStructureManager::CreateInstance();
        if (utlXmlElement* document =
                utlXmlElement::CreateFromBuffer(reinterpret_cast<const char*>(block.data()), block.size()))
        {
            if (manager->LoadLibraryFromDocument(document, "fuzz"))
                for (int32_t i = 0; i < manager->GetLibrary(0)->GetStructureCount(); ++i)
                    manager->GetLibrary(0)->GetStructureName(i);
            document->Destroy();
            delete document;
        }
        slCityScapeStructureManager::DestroyInstance();
        return 0;
    }
    slCityScapePlacementsFile before;
    before.cellSize = maVector3D(10, 10, 10);
    before.boxMax = maVector3D(10, 10, 10);
    before.cellsX = before.cellsZ = 1;
    before.cells.resize(1);
    before.cells[0].present = true;
    before.cells[0].placements.resize(3);
    const std::vector<uint8_t> good = slCityScapePlacements_Write(before);
    slCityScape city;
    if (!city.LoadPlacementsFromMemory(good.data(), good.size()))
        __builtin_trap();
    if (!city.LoadPlacementsFromMemory(block.data(), block.size()) &&
        (city.GetPlacementCount() != 3 || city.GetGrid().cells.size() != 1))
        __builtin_trap(); // a refused file lost the city
    if (city.GetGrid().cells.size() != size_t(city.GetGrid().cellsX) * city.GetGrid().cellsZ)
        __builtin_trap();
    return 0;
}
