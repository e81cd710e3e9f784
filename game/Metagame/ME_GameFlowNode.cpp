#include "Metagame/ME_GameFlowNode.h"

#include "Core/CO_GameMemoryPools.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Localisation/CR_Localisation.h"
#include "Tracing/CR_Log.h"

void meGameFlowNode::OnActivate()
{
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    fwDatabase_RegisterTypes();
    fwDatabaseSet::CreateInstance();
    fwMetaValues* values = fwMetaValues::CreateInstance();
    values->SetMetaValue("feConsole", "WIN32");
    values->SetMetaValue("feRegion", crLocalisation_IsNorthAmericanEnglish() ? "NorthAmerica" : "Europe");
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    fwRootGameNode::OnActivate();
}

void meGameFlowNode::OnDeactivate()
{
    fwRootGameNode::OnDeactivate();
    fwMetaValues::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
    fwDatabase_UnregisterTypes();
}

void meGameFlowNode::StartFrontEnd()
{
    crLog_Info("meGameFlowNode::StartFrontEnd - %u meta value(s)\n",
               fwMetaValues::GetInstance() != nullptr ? fwMetaValues::GetInstance()->GetMetaValueCount() : 0u);
}

void meGameFlowNode::ShutdownFrontEnd()
{
}
