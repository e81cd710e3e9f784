#pragma once
// What every mission shares: the common mission wad "wads/mdata.wad.w32", the common texture
// pack "images/mdata.texpack.w32.chunk", in a network game the game's texture set, and the
// effect textures streamed by name. Created by the mission loader, which waits for its wad,
// closes it again and waits for its texture loads.

#include <cstdint>

#include "Metagame/State/ME_MissionFile.h"
#include "PM_TexturePackChunk.h"
#include "Utility/CR_Singleton.h"

class slTexturePackGroup;

class meCommonMissionData : public crSingleton<meCommonMissionData>
{
public:
    static constexpr const char* kTexturePack = "images/mdata.texpack.w32.chunk";

    // Requests the common wad in pool "SwarmsPlanes", starts the texture packs and installs the
    // effect textures' streaming manager.
    meCommonMissionData();
    // Closes and releases the wad as EndWadStep does (harmless when already done), frees the
    // packs and removes the streaming manager.
    ~meCommonMissionData() override;

    // True while the wad is pending; otherwise opens it (or logs the IO error) and begins the
    // file block "mdata".
    bool PollWad();
    // Closes the wad, releases the cached file and checks the "SwarmsPlanes" pool.
    void EndWadStep();
    // True until the common pack, the network game's pack and every streamed pack are done (a
    // failed pack counts as done).
    bool IsLoading() const;
    bool IsWadOpen() const { return m_wadOpen; }
    const pmTexturePack* GetCommonPack() const { return m_common.pack; }
    const pmTexturePack* GetNetworkPack() const { return m_network.pack; }
    slTexturePackGroup* GetStreamingManager() const { return m_streaming; }

private:
    // Starts the pack's load; nothing (logged) when the chunk is not in the table of contents.
    static void Load(pmTexturePackChunk& pack, const char* chunk);

    bool m_wadOpen = false;
    pmTexturePackChunk m_common;
    pmTexturePackChunk m_network;
    slTexturePackGroup* m_streaming = nullptr;
};
