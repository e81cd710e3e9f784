#pragma once
// The type factories of the module classes built so far, started and stopped together in
// class-id order.

void slParticleModules_Startup();
void slParticleModules_Shutdown();
