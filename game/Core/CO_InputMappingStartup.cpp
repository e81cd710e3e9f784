/*
 * Rewrites the input configuration in place so that a filter with several sources reads one summed
 * signal instead. The record function finds the configuration by path and passes its data to the
 * adjusting function, which touches the first signal set only.
 */
#include "Core/CO_InputMappingStartup.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Tracing/CR_Log.h"

int coGame_AdjustInputMapping(ctlInputConfig* config)
{
    if (config == nullptr || config->Configurations.empty())
        return 0;
    ctlInputSignals& signals = config->Configurations[0];
    int added = 0;
    for (size_t i = 0; i < signals.Signals.size(); ++i)
    {
        if (signals.Signals[i].Signal != InputConfigSignal_Filter || signals.Signals[i].GetSourceCount() <= 1)
            continue;
        // The insertion below moves the filter one place on, so this reference must not be used
        // after it.
        ctlInputConfigSignal& filter = signals.Signals[i];
        crLog_Info("Filter signal <%s> has %d inputs.  Adding a logical Add to take care of them\n",
                   filter.Name.c_str(), filter.GetSourceCount());
        const crString name = crString::Printf("%s_Add%zu", filter.Name.c_str(), i);
        ctlInputConfigSignal sum(name.c_str(), InputConfigSignal_Logical, "ctlAddInputs", 0.0f, true);
        for (int32_t s = 0; s < filter.GetSourceCount(); ++s)
        {
            sum.AddSource(filter.GetSource(s));
            crLog_Info("New Logical Signal %s has source %s added to it, now has %d sources\n", name.c_str(),
                       filter.GetSource(s).c_str(), sum.GetSourceCount());
        }
        filter.ClearSources();
        filter.AddSource(name);
        // With the filter at 2, the sum takes 2, the filter moves to 3 and the loop goes on at 4.
        signals.InsertAt(sum, int32_t(i));
        ++i;  // past the filter, now one further on
        ++added;
    }
    return added;
}

int coGame_AdjustInputMappingRecord()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/input") : nullptr;
    dbNamedObject* object = folder != nullptr ? folder->FindObjectByPath("Win32InputMapping") : nullptr;
    // The type must match before the cast below, as the record's data comes untyped.
    if (object == nullptr || object->GetObjectType() != ctlInputConfig::GetStaticObjectType())
        return -1;
    return coGame_AdjustInputMapping(static_cast<ctlInputConfig*>(object->GetData()));
}
