// A simple vehicle's turret slots take the rows of its type's turret records, found by its model
// name in the mission's turret archive: in load-out order, the slots past them empty, the first
// five of a longer load-out (with a warning naming the vehicle), none for a model without one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI_EntityManagerTestSupport.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_TurretProperties.h"

namespace
{
aiTurretLoadout Loadout(const char* model, int32_t turrets)
{
    aiTurretLoadout loadout;
    loadout.ModelName = model;
    for (int32_t i = 0; i < turrets; ++i)
        loadout.Turrets.push_back(aiTurretProperties());
    return loadout;
}

class SimpleVehicleTurretRowsTest : public EntityManagerTest
{
protected:
    aiVehicleEntity* AddVehicle(const char* model)
    {
        auto vehicle = std::make_unique<aiVehicleEntity>();
        vehicle->type = aiEntityType_SimpleVehicle;
        vehicle->entityID = uint32_t(m_entities.size());
        vehicle->m_placementID = int32_t(m_entities.size());
        vehicle->SetName(("vehicle" + std::to_string(m_entities.size())).c_str());
        vehicle->currentHealth = 100.0f;
        vehicle->modelName = model;
        m_entities.push_back(std::move(vehicle));
        return static_cast<aiVehicleEntity*>(m_entities.back().get());
    }
};
} // namespace

TEST_F(SimpleVehicleTurretRowsTest, SlotsTakeTheLoadoutsRowsByModelName)
{
    // Archive rows: the boat's turret 0, the jeep's 1 and 2, the convoy's 3 to 9.
    aiTurretLoadout boat = Loadout("Boat", 1);
    aiTurretLoadout jeep = Loadout("Jeep", 2);
    aiTurretLoadout convoy = Loadout("Convoy", 7);
    aiTurretPropertiesArchive archive;
    archive.Build({&boat, &jeep, &convoy}, false);
    aiTurretPropertiesArchive::SetCurrent(&archive);

    const struct
    {
        const char* model;
        int32_t rows[aiSimpleVehicle_MaxTurrets];
    } cases[] = {
        {"JEEP", {1, 2, -1, -1, -1}},   // the model name matches without case
        {"Boat", {0, -1, -1, -1, -1}},
        {"Convoy", {3, 4, 5, 6, 7}},    // seven turrets: the first five drive
        {"Tank", {-1, -1, -1, -1, -1}}, // no load-out
        {"", {-1, -1, -1, -1, -1}},
    };
    std::vector<aiVehicleEntity*> vehicles;
    for (const auto& c : cases)
        vehicles.push_back(AddVehicle(c.model));
    twLogCapture log;
    Build();
    for (size_t i = 0; i < vehicles.size(); ++i)
    {
        SCOPED_TRACE(cases[i].model);
        const auto* physics = static_cast<const aiSimpleVehiclePhysics*>(vehicles[i]->GetPhysicsData());
        ASSERT_NE(physics, nullptr);
        for (uint32_t slot = 0; slot < aiSimpleVehicle_MaxTurrets; ++slot)
        {
            EXPECT_EQ(physics->m_turrets[slot].row, cases[i].rows[slot]) << slot;
            EXPECT_EQ(physics->m_turrets[slot].yaw, 0.0f);
            EXPECT_EQ(physics->m_turrets[slot].pitch, 0.0f);
        }
    }
    // The warning counts the load-out's turrets and names the vehicle; only the convoy's warns.
    const std::string text = log.Text();
    EXPECT_NE(text.find("[vehicle2] has too many turrets for a simple vehicle. It has 7 when only 5 are allowed"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("too many turrets", text.find("too many turrets") + 1), std::string::npos) << text;

    m_manager.reset();
    aiTurretPropertiesArchive::SetCurrent(nullptr);
}
