#pragma once
// The screens the flow shows after a mission: the reward viewer, the fixed image, the autosave
// notice and the statistics table.

class utlObjectFactory_Base;

// Makes the flow's "RewardViewerScreen", "FixedImageScreen", "AutosaveMessage" and "Statistics"
// these screens (in place of the plain ones).
void muloAfterMissionScreens_RegisterBehaviours(utlObjectFactory_Base* factory);
