// The vehicle pass's switches: flak guns follow their own, every other vehicle actor (trains
// too) the vehicles' switch.
#include <gtest/gtest.h>

#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"

TEST(SwarmVehicleRender, FlakGunsAndOtherVehiclesFollowTheirSwitches)
{
    gfxSwarmActorVehicle vehicle(1);
    gfxSwarmActorFlakGun flak(1);
    gfxSwarmActorTrain train(1);
    const struct
    {
        bool vehicles, flakGuns;
        bool drawVehicle, drawFlak;
    } cases[] = {{true, true, true, true}, {false, true, false, true}, {true, false, true, false}, {false, false, false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(gfxSwarmVehicles_ShouldDraw(vehicle, c.vehicles, c.flakGuns), c.drawVehicle) << c.vehicles << c.flakGuns;
        EXPECT_EQ(gfxSwarmVehicles_ShouldDraw(train, c.vehicles, c.flakGuns), c.drawVehicle) << c.vehicles << c.flakGuns;
        EXPECT_EQ(gfxSwarmVehicles_ShouldDraw(flak, c.vehicles, c.flakGuns), c.drawFlak) << c.vehicles << c.flakGuns;
    }
}
