#pragma once
// The game's side of the HUD's flight elements: the player view it fills at every HUD update
// (read only from the simulation) and the feedback hooks (scripts, wingman states, the in-game
// state). The mission loader installs them with the HUD and removes them at unload.

void meHUD_InstallSources();
void meHUD_RemoveSources();

// The network match as the multiplayer scoreboard reads it (installed with the sources).
struct gfxMultiplayerMatchWorld;
gfxMultiplayerMatchWorld meHUD_MatchWorld();
