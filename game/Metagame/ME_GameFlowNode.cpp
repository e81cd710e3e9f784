#include "Metagame/ME_GameFlowNode.h"

#include <string>
#include <strings.h>

#include "AI/Mission/AI_NetworkGame.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_GameQuit.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/Screens/FE_FrontEndScreens.h"
#include "FrontEnd/FE_QuillaneFocusObjectBehaviour.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/Screens/FE_VideoFocusObject.h"
#include "MatchMaking/MM_FlowPage.h"
#include "Input/CTL_Devices.h"
#include "Localisation/CR_Localisation.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/ME_AssetViewer.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_GreenScreen.h"
#include "Metagame/InGame/ME_InGameFlowNode.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/ME_NetworkFlowNode.h"
#include "Metagame/InGame/ME_SellScreen.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "PM_Texture.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"
#include "UTL_ObjectFactory.h"
#include "UTL_XmlElement.h"

const char* meGameFlowNode_ChooseFirstScreen(const meFirstScreenInputs& inputs)
{
    if (inputs.developerStart)
        return inputs.viewAsset ? "AssetViewer" : "GreenScreen";
    if (inputs.demoMode)
        return "PreGameSellScreens";
    if (!inputs.runUI)
        return "InGame";
    return "FrontEnd";
}

meFirstScreenInputs meGameFlowNode_RunInputs()
{
    meFirstScreenInputs inputs;
    if (const meGameState* state = meGameState::GetInstance())
    {
        inputs.developerStart = state->IsDeveloperStart();
        inputs.demoMode = state->DemoMode;
        inputs.runUI = state->GetRunUI();
    }
    inputs.viewAsset = enEnvironment_HasOption("viewasset");
    return inputs;
}

const char* meGameFlowNode_RegionOf(uint32_t localeId)
{
    return crLocalisation_IsNorthAmericanLocaleId(localeId) ? "us" : "europe";
}

bool meGameFlowNode_IsEnterButtonCircle(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return false;
    context.SetReturnValue(pdrOperand("false"));
    return true;
}

namespace
{
pdrNativeMethod s_meGameFlowNodeEnterButtonCircle(nullptr, nullptr, &meGameFlowNode_IsEnterButtonCircle);
} // namespace

meGameFlowNode::meGameFlowNode(const crString& bootChild)
    : fwRootGameNode(bootChild), m_networkNode(new meNetworkFlowNode()),
      m_inGameNode(new meInGameFlowNode(crString("InGame")))
{
    AddChild(new meGreenScreenFlowNode(crString("goto:FrontEnd")), crString("GreenScreen"), true);
    AddChild(m_networkNode, crString("NetworkFrontEnd"), true);
    AddChild(new meAttractFlowNode(), crString("AttractMode"), true);
    AddChild(m_inGameNode, crString("InGame"), true);
    AddChild(new meAssetViewerFlowNode(), crString("AssetViewer"), true);
    AddChild(new meSellScreenFlowNode(crString("frontend")), crString("PreGameSellScreens"), true);
}

meGameFlowNode::~meGameFlowNode()
{
    // Normally gone with the front end's shutdown.
    ReleaseDeveloperPack();
    if (m_frontEndNode != nullptr)
    {
        RemoveChild(crString("FrontEnd"));
        delete m_frontEndNode;
    }
}

void meGameFlowNode::OnActivate()
{
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    fwDatabase_RegisterTypes();
    fwDatabaseSet::CreateInstance();
    fwMetaValues* values = fwMetaValues::CreateInstance();
    // A developer's values, read outside the file blocks (the block open before is open again
    // afterwards: "gdata" in the game's start-up).
    const bool disc = fiAsync_GetChunkSource() == fiChunkSource_BigFiles;
    if (!disc && !enEnvironment_IsRetail() && fiFileExists(kTemporaryValuesFile))
    {
        // The block keeps its caller's name text, which outlives this call.
        const char* block = fiGetCurrentBlock();
        fiEndBlock();
        LoadTemporaryValues(kTemporaryValuesFile, true);
        if (block != nullptr)
            fiBeginBlock(block);
    }
    values->SetMetaValue("feConsole", "WIN32");
    values->SetMetaValue("feRegion", meGameFlowNode_RegionOf(crLocalisation_GetUserLocaleId()));
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    m_networkQuit = false;
    fwRootGameNode::OnActivate();
}

void meGameFlowNode::LoadTemporaryValues(const char* path, bool secondDatabase)
{
    fwDatabaseSet* set = fwDatabaseSet::GetInstance();
    // The trees are built in the caller's pool.
    const int32_t previousPool = utlXml_TemporaryPool;
    utlXml_TemporaryPool = mem_GetCurrentPool();
    utlXmlElement* document = utlXmlElement::CreateFromFile(crString(path));
    if (document == nullptr)
    {
        utlXml_TemporaryPool = previousPool;
        return;
    }
    const utlXmlElement* top = document->GetFirstChild();
    for (const utlXmlElement* child = top != nullptr ? top->GetFirstChild() : nullptr; child != nullptr && set != nullptr;
         child = child->GetNextSibling())
    {
        const char* name = child->GetAttribute("name");
        if (name == nullptr)
            continue;
        if (secondDatabase)
            set->LoadIntoState(path, name);
        else
            set->LoadIntoFirst(path, name);
    }
    document->Destroy();
    delete document;
    utlXml_TemporaryPool = previousPool;
}

void meGameFlowNode::OnDeactivate()
{
    fwRootGameNode::OnDeactivate();
    fwMetaValues::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
    fwDatabase_UnregisterTypes();
}

void meGameFlowNode::OnStart()
{
    m_firstScreen = crString(meGameFlowNode_ChooseFirstScreen(meGameFlowNode_RunInputs()));
    if (m_firstScreen == "InGame")
        NameBootMission();
    // The front end is the flow description when there is one; screens that have no node
    // yet start it too.
    const bool described = !GetBootChild().empty();
    const bool ownNode = FindChild(m_firstScreen) != nullptr && !(m_firstScreen == "FrontEnd" && described);
    if (ownNode)
        SetBootChild(m_firstScreen);
    crLog_Info("meGameFlowNode - first screen \"%s\" (starting \"%s\")\n", m_firstScreen.c_str(),
               GetBootChild().c_str());
    if (ownNode && m_firstScreen == "FrontEnd")
        SetFrontEndDefaultChild("StartScreen");
    // The run's first entry of the front end starts the UI system (its start-up data and the
    // help-text library), as the entry after a mission does.
    if (m_firstScreen == "FrontEnd" && m_frontEndNode != nullptr && !muloQuillaneSystem_IsStarted())
    {
        muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
        muloQuillaneSystem_Start(0);
    }
    fwRootGameNode::OnStart();
}

void meGameFlowNode::NameBootMission()
{
    // A run that starts in its mission names it by code as the mission select screen would, so
    // that its completion is recorded in the profile under the same name.
    fwMetaValues* values = fwMetaValues::GetInstance();
    const meGameState* state = meGameState::GetInstance();
    if (values == nullptr || state == nullptr)
        return;
    const char* current = values->GetMetaValue("feCurrentMission");
    if (current != nullptr && current[0] != '\0')
        return;
    const meMissionInfo* mission = meMissionInfo::Find(state->GetCurrentMission());
    const char* code = mission != nullptr && mission->MissionCode.c_str()[0] != '\0' ? mission->MissionCode.c_str()
                                                                            : state->GetCurrentMission();
    if (code == nullptr || code[0] == '\0')
        return;
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    values->SetMetaValue("feCurrentMission", code);
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    crLog_Info("meGameFlowNode - boot mission \"%s\" has code \"%s\"\n", state->GetCurrentMission(), code);
}

void meGameFlowNode::StartUIForFrontEnd(const char* child)
{
    // A front end entered from a screen that did not start the UI system (the green screen of
    // a scripted run or a developer) starts it first: its fonts and string tables are there for
    // the first screen, and for the network front end's properties, registered as it starts
    // with their choices in words.
    const bool frontEnd = crCStr_Compare(child, "FrontEnd") == 0 && m_frontEndNode != nullptr;
    const bool networkFrontEnd = crCStr_Compare(child, "NetworkFrontEnd") == 0;
    if ((frontEnd || networkFrontEnd) && !muloQuillaneSystem_IsStarted() && GetActiveChildName() == "GreenScreen")
    {
        muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
        muloQuillaneSystem_Start(0);
    }
}

void meGameFlowNode::GoTo(const char* child)
{
    // A refused front end leaves nothing to show there: a boot level's run ends (as it would in
    // the front end, with 1 for the refusal), any other stays where it is.
    if (crCStr_Compare(child, "FrontEnd") == 0 && IsFrontEndRefused())
    {
        if (enEnvironment_HasOption("bootlevel"))
        {
            crLog_Error("meGameFlowNode - no front end to go back to (%s); the run ends\n", m_frontEndRefusal.c_str());
            coGame_RequestQuit(1);
        }
        else
        {
            crLog_Error("meGameFlowNode - no front end to go to (%s); staying on \"%s\"\n", m_frontEndRefusal.c_str(),
                        GetActiveChildName().c_str());
        }
        return;
    }
    // Back from a boot level's mission the front end ends the run; a run that began in the
    // front end goes on in it.
    if (crCStr_Compare(child, "FrontEnd") == 0 && enEnvironment_HasOption("bootlevel"))
        feFrontEnd_SetEndsRun(true);
    StartUIForFrontEnd(child);
    fwFlowNode::OnReceiveSignal(crString("goto"), crString(child));
}

void meGameFlowNode::SetFrontEndDefaultChild(const char* child)
{
    auto* mode = dynamic_cast<fwGameModeNode*>(m_frontEndNode);
    if (mode == nullptr)
        return;
    // A screen the front end does not have would open it on nothing (a black screen the player
    // cannot leave): the demo's front end has no multiplayer menu, so the network front end's way
    // back ("MPMainMenu") opens its menu instead.
    crString name(child);
    const crString menu("Menu");
    if (mode->FindChild(name) == nullptr && mode->FindChild(menu) != nullptr)
    {
        crLog_Warning("meGameFlowNode - the front end has no screen \"%s\": it opens on \"%s\"\n", child, menu.c_str());
        name = menu;
    }
    mode->SetDefaultChild(name);
}

crString meGameFlowNode::GetFrontEndDefaultChild() const
{
    const auto* mode = dynamic_cast<const fwGameModeNode*>(m_frontEndNode);
    return mode != nullptr ? mode->GetDefaultChild() : crString();
}

void meGameFlowNode::OnReceiveSignal(const crString& signal, const crString& argument)
{
    if (!(signal == "ExitGame"))
    {
        if (signal == "goto")
            StartUIForFrontEnd(argument.c_str());
        if (strcasecmp(signal.c_str(), "quit") == 0)
        {
            if (aiNetwork_IsNetworkGame())
                m_networkQuit = true;
            return;
        }
        // A menu's way to a refused front end ends or stays as a mission's end does.
        if (signal == "goto" && argument == "FrontEnd" && IsFrontEndRefused())
        {
            GoTo("FrontEnd");
            return;
        }
        // Back to the front end after a load that stopped on an error: the front end shows it.
        // Like "ExitGame", the switch is kept beyond the mission's pools.
        if (signal == "goto" && argument == "FrontEnd" && m_frontEndNode != nullptr && m_inGameNode->DidLoadStop())
        {
            coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
            const crString error = m_inGameNode->TakeLoadError();
            if (!error.empty())
                feFrontEnd_ShowError(error.c_str());
            GoTo("FrontEnd");
            coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
            return;
        }
        fwFlowNode::OnReceiveSignal(signal, argument);
        return;
    }
    // The signal comes while a mission's pools are current; what the root keeps of it (the
    // pending switch, the front end's default child) lasts beyond the mission.
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    ExitGame(argument);
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
}

void meGameFlowNode::ExitGame(const crString& argument)
{
    crLog_Info("meGameFlowNode - ExitGame \"%s\"\n", argument.c_str());
    if (aiNetwork_IsNetworkGame())
    {
        // Back to the network front end's page of the lobby it played in.
        const ngSystem* system = ngSystem::GetInstance();
        const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
        const bool online = system != nullptr && system->IsOnlineLobbyActive() && transport != nullptr &&
                            transport->HasHost();
        m_networkNode->OnReceiveSignal(crString("goto"), crString(online ? "NetworkOnline" : "NetworkLAN"));
        // The network UI learns how the game ended.
        ngUiManager* ui = ngUiManager::GetInstance();
        if (m_networkQuit)
        {
            if (ui != nullptr)
                ui->ExecuteAction(ngUiActionID_QuitGame);
            m_networkQuit = false;
        }
        else if (aiNetwork_GetGameMode() != 6 || aiNetwork_GetSettings().conquestWarStage == -1)
        {
            if (ui != nullptr)
                ui->ExecuteAction(ngUiActionID_GameOver);
        }
        else if (ui != nullptr)
        {
            ui->SendPageEvent(ngUiActionID_Ok);
        }
        return;
    }
    const meGameState* state = meGameState::GetInstance();
    const bool demo = state != nullptr && state->DemoMode;
    if (argument == "WinScreen")
    {
        GoTo(argument.c_str());
    }
    else if (argument == "DebriefScreen")
    {
        if (demo)
        {
            GoTo("PreGameSellScreens");
            return;
        }
        SetFrontEndDefaultChild("Debrief");
        GoTo("FrontEnd");
    }
    else if (argument == "StartScreenSP")
    {
        muloQuillaneSystem_UncacheAllScreens();
        muloQuillaneSystem_CacheScreen("frontend/startscreen.qla");
        muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
        SetFrontEndDefaultChild("StartScreen");
        muloQuillaneSystem_Start(0);
        if (fwMetaValues* values = fwMetaValues::GetInstance())
            values->SetMetaValue("feSkipIntro", "false");
        GoTo("FrontEnd");
    }
    else if (argument == "StartScreenMP")
    {
        SetFrontEndDefaultChild("StartScreen");
        if (fwMetaValues* values = fwMetaValues::GetInstance())
            values->SetMetaValue("feSkipIntro", "false");
        GoTo("FrontEnd");
    }
    else if (enEnvironment_HasOption("greenscreen") && !enEnvironment_HasOption("autotest"))
    {
        GoTo("GreenScreen");
    }
    else if (demo)
    {
        meGameState::GetInstance()->RestartMission(1);
    }
    else
    {
        GoTo(argument.c_str());
    }
}

void meGameFlowNode::OnFocusLost()
{
    const meGameState* state = meGameState::GetInstance();
    meInGameFocusObject* game = state != nullptr && state->GetInGameFlowNode() == m_inGameNode
                                    ? state->GetInGameFocusObject()
                                    : nullptr;
    if (game != nullptr && game->GetState() != InGameFocusObjectState_Paused)
        game->OnReceiveSignal("pause", "");
    // Unacquiring the mouse leaves SDL's relative mode.
    ctl_SetMouseAcquired(false);
    ctl_SetMouseEnabled(false);
}

void meGameFlowNode::OnFocusGained()
{
    ctl_SetMouseEnabled(true);
    ctl_SetMouseAcquired(true);
}

fwFlowNode* meGameFlowNode_BuildFrontEnd(utlObjectFactory_Base& factory, const char* path, std::string* refusal)
{
    const auto refuse = [&](int32_t line, const std::string& why) -> fwFlowNode* {
        *refusal = std::string(path) + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : "") + why;
        return nullptr;
    };
    utlXmlParseError error;
    utlXmlElement* document = utlXmlElement::CreateFromFile(crString(path), &error);
    if (document == nullptr)
        return refuse(error.line, error.reason[0] != '\0' ? error.reason : "the file does not parse");
    const utlXmlElement* top = document->GetFirstChild();
    while (top != nullptr && crCStr_Compare(top->GetAttribute("name") != nullptr ? top->GetAttribute("name") : "",
                                            "FrontEnd") != 0)
        top = top->GetNextSibling();
    utlObject* object = top != nullptr ? factory.CreateFromElement(top) : nullptr;
    const int32_t line = top != nullptr ? top->GetLine() : 0;
    const std::string tag = top != nullptr ? top->GetTagText() : "";
    document->Destroy();
    delete document;
    if (top == nullptr)
        return refuse(0, "no element is named \"FrontEnd\"");
    if (!fwFlowNode::IsFlowNode(object))
    {
        delete object;
        return refuse(line, "\"FrontEnd\" is a <" + tag + ">, which makes no flow node");
    }
    fwFlowNode* node = static_cast<fwFlowNode*>(object);
    // The screens the game opens by name: the run's first, and the one after every mission.
    for (const char* screen : {"StartScreen", "Debrief"})
    {
        if (node->FindChild(crString(screen)) == nullptr)
        {
            delete node;
            return refuse(line, std::string("the front end names no screen \"") + screen +
                                    "\" (a <fwFlowNode name=\"" + screen + "\"> the game opens by name)");
        }
    }
    return node;
}

bool meGameFlowNode::IsFrontEndRefused() const
{
    return m_frontEndNode == nullptr && !m_frontEndRefusal.empty() && FindChild(crString("FrontEnd")) == nullptr;
}

bool meGameFlowNode::StartsInFrontEnd() const
{
    return crCStr_Compare(meGameFlowNode_ChooseFirstScreen(meGameFlowNode_RunInputs()), "FrontEnd") == 0 &&
           GetBootChild().empty();
}

void meGameFlowNode::StartFrontEnd()
{
    crLog_Info("meGameFlowNode::StartFrontEnd - %u meta value(s)\n",
               fwMetaValues::GetInstance() != nullptr ? fwMetaValues::GetInstance()->GetMetaValueCount() : 0u);
    // The front end's flow description names the flow framework's node types and the front
    // end's behaviours, known to a factory of its own.
    feFrontEnd_ShowError(nullptr);
    feFrontEnd_SetEndsRun(false);
    utlObjectFactory_Base factory;
    fwFlowNode_RegisterTypes(&factory);
    muloQuillaneSystem_RegisterBehaviours(&factory);
    muloVideoFocusObject_RegisterBehaviour(&factory);
    muloFrontEndScreens_RegisterBehaviours(&factory);
    const meGameState* state = meGameState::GetInstance();
    const char* configuration = state != nullptr ? state->GetFrontendConfigFile() : "";
    char path[256];
    crCStr_Format(path, sizeof(path), "feglobal/config/%s.xml", configuration);
    if (m_frontEndNode == nullptr && FindChild(crString("FrontEnd")) == nullptr)
    {
        utlXml_TemporaryPool = mem_GetCurrentPool();
        std::string refusal;
        m_frontEndNode = meGameFlowNode_BuildFrontEnd(factory, path, &refusal);
        utlXml_TemporaryPool = -1;
        m_frontEndRefusal = crString(refusal.substr(0, crString::kMaxCharacters).c_str());
    }
    if (m_frontEndNode != nullptr)
    {
        AddChild(m_frontEndNode, crString("FrontEnd"), false);
        crLog_Info("meGameFlowNode::StartFrontEnd - front end from %s: %zu screen(s)\n", path,
                   m_frontEndNode->GetChildren().size());
    }
    else
    {
        if (!m_frontEndRefusal.empty())
            crLog_Error("%s\n", m_frontEndRefusal.c_str());
        crLog_Info("%s.xml not loaded, UI will not work\n", configuration);
    }
    qlnAddGlobalMethod("isEnterButtonCircle", pdrOperand(&s_meGameFlowNodeEnterButtonCircle));
    if (m_developerPack.pack == nullptr)
        m_developerPack.Load("images/greenscreen.texpack.w32.chunk");
    // Made once: a pack that did not load is asked for again by the next start, the names are not.
    static const char* const kNames[kDeveloperTextureCount] = {"cursorarrow", "btnback", "slider", "slidermv",
                                                               "arrow"};
    for (uint32_t i = 0; i < kDeveloperTextureCount; ++i)
        if (m_developerTextures[i] == nullptr)
            m_developerTextures[i] = pmTexture_CreateNamed(kNames[i]);
}

void meGameFlowNode::ReleaseDeveloperPack()
{
    for (pmTexture*& texture : m_developerTextures)
    {
        if (texture != nullptr)
            pmTexture_Destroy(texture);
        texture = nullptr;
    }
    muloQuillaneSystem_ReleaseTexturePackChunk(m_developerPack, false);
}

void meGameFlowNode::ShutdownFrontEnd()
{
    ReleaseDeveloperPack();
    qlnRemoveGlobalMethod("isEnterButtonCircle");
    // An active front end stays (and goes with the root).
    if (m_frontEndNode != nullptr && RemoveChild(crString("FrontEnd")))
    {
        delete m_frontEndNode;
        m_frontEndNode = nullptr;
    }
    feFrontEnd_ShowError(nullptr);
    feFrontEnd_SetEndsRun(false);
}
