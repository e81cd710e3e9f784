#pragma once
// The front end's own screens: mission select, briefing, debriefing, plane select, and after a
// mission the reward viewer, the fixed image, the autosave notice and the statistics table.

class utlObjectFactory_Base;

// Makes the flow's screen names these screens (in place of the plain ones).
void muloFrontEndScreens_RegisterBehaviours(utlObjectFactory_Base* factory);
