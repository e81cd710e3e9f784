/*
 * Sorts a flat list of station URLs into one record per principal, then finds the quickest URL of
 * each record. Grouping has to come first, since the choice looks only at URLs already filed in a
 * record.
 */
#include "kit/Calls/ProbeResult.h"

#include "kit/Transport/NAT/NATTraversalEngine.h"

namespace Ostrel
{
void ProbeResult::UpdateBestURL(const NATTraversalEngine& engine)
{
    for (const StationURL& url : urls)
    {
        const uint32_t time = engine.GetPingTime(url);
        // The comparison is strict, so the earlier URL keeps a tie: of 80, 50 and 50 the second
        // wins.
        if (time == NoPingTime || time >= pingTime)
            continue;
        pingTime = time;
        StationURL translated;
        bestURL = engine.GetTranslatedURL(url, &translated) ? translated : url;
    }
}

void GroupProbeResults(const ProbeResult::URLList& urls, ProbeResultList& results)
{
    for (const StationURL& url : urls)
    {
        const uint32_t principal = uint32_t(url.GetPrincipalID());
        ProbeResult* found = nullptr;
        for (ProbeResult& result : results)
            if (result.principalId == principal)
            {
                found = &result;
                break;
            }
        if (found == nullptr)
        {
            results.emplace_back();
            // Used up before the next emplace_back, which may move the records.
            found = &results.back();
            found->principalId = principal;
        }
        found->urls.push_back(url);
    }
}

void UpdateBestURLs(ProbeResultList& results, const NATTraversalEngine& engine)
{
    for (ProbeResult& result : results)
        result.UpdateBestURL(engine);
}
}  // namespace Ostrel
