#pragma once
// A cityscape manager on the null device with a small structure library, and cities of
// 100-unit cells loaded from placement positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "PM_VertexBuffer.h"
#include "SL_CityScapeTestPlacements.h"
#include "SL_CityScapeTestSupport.h"
#include "UTL_XmlElement.h"

// A manager on the null device with structure library 7.
class slCityTestCity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pool = pmVertexBufferPool_Create(20 * 64, 2);
        m_manager = slCityScapeManager::CreateInstance(m_pool, 8u, false, false);
        ASSERT_TRUE(slCityTestLoadLibrary());
    }
    void TearDown() override
    {
        slCityScapeManager::DestroyInstance();
        pmVertexBufferPool_Destroy(m_pool);
        slCityScape_SetLodDistanceScale(1.0f);
    }

    bool Load(slCityScape& city, uint32_t cellsX, uint32_t cellsZ, const std::vector<maVector3D>& positions,
              uint32_t structure = 0)
    {
        return slCityTestLoad(city, cellsX, cellsZ, positions, structure);
    }

    slCityTestDevice m_device;
    pmVertexBufferPool* m_pool = nullptr;
    slCityScapeManager* m_manager = nullptr;
};
