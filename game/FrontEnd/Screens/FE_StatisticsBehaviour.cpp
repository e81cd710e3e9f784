/*
 * Publishes the local player's statistics as a database table of texts for as long as the node is
 * active. Activation builds the table from the statistics collector, converting each value to a
 * whole number first. Deactivation drops the table and resets the collector, so the next visit
 * shows what was gathered since.
 */
#include "FrontEnd/Screens/FE_StatisticsBehaviour.h"

#include <cstdint>
#include <cstdio>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"

// For example 12.9 gives 12 and -3.7 gives -3. The range is tested before the cast because
// converting a float that does not fit an int32_t is undefined.
int32_t muloStatistics_WholeValue(float value)
{
    // Toward zero; a value past the integers saturates, one that is not a number reads 0.
    if (!(value == value))
        return 0;
    // The constant rounds to 2147483648 as a float, the first value too large for the cast, so >=
    // is needed here.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

void muloStatistics_BuildTable()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    // A table left from an earlier build goes first, so calling this twice does not add the
    // records twice.
    database->RemoveTable(muloStatisticsBehaviour::kTableName);
    fwDataDefinition definition;
    definition.AddField(crString("Name"), fwFieldType(fwFieldType_String), muloStatisticsBehaviour::kTextBytes, false,
                        false, crString());
    definition.AddField(crString("Value"), fwFieldType(fwFieldType_String), muloStatisticsBehaviour::kTextBytes, false,
                        false, crString());
    if (fwTable* table = database->CreateTable(crString(muloStatisticsBehaviour::kTableName), definition))
    {
        const meStatisticsCollector* statistics = meGameState::GetStatistics();
        // Records are added in id order, and without a collector each id still gets its record,
        // with "0".
        for (int32_t id = 0; id < meStatistic_Count; ++id)
        {
            const float value = statistics != nullptr ? statistics->GetLocalPlayerStatistic(id) : 0.0f;
            char text[32];
            std::snprintf(text, sizeof(text), "%i", muloStatistics_WholeValue(value));
            fwRecordItem record = table->AddRecord();
            record.SetFieldFromString("Name", meStatisticsDatabase::GetStatisticName(id));
            record.SetFieldFromString("Value", text);
        }
    }
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
}

void muloStatisticsBehaviour::OnActivate()
{
    muloStatistics_BuildTable();
}

void muloStatisticsBehaviour::OnDeactivate()
{
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
        database->RemoveTable(kTableName);
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
    {
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        statistics->ResetAll();
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
}
