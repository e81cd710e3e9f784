-- Online statistics: the network front end on the online flow (a server named in "network.ini")
-- logs in with the run's online account ("-onlinename", "-onlinepassword"), opens the statistics
-- from the multiplayer menu (its Stats item, 5010) and stays on the statistics pages for
-- "-statsseconds" seconds (20 without it), while the leaderboard screen shows the rows the server
-- keeps (the run's input replay steps its leaderboards); then it leaves through the network front
-- end.
NewSection("Online statistics")

SetMetaValue("feMPGameType", "ranked")
if not (RunScriptFile("testscripts/network_common.lua") and EnterOnlineFlow()) then
    return
end
NetworkUI_SetFocus(5010)
NetworkUI_ExecuteAction(0)
local function OnStatistics()
    local page = NetworkUI_GetCurrentPage()
    return page >= 4034 and page <= 4037
end
if not WaitFor(OnStatistics, 20, 0.1) then
    Fail("The statistics were not reached from the multiplayer menu")
    return
end
local seconds = tonumber(Environment_GetArg("statsseconds") or "") or 20
UpdateUIFor(seconds)
if not OnStatistics() then
    Fail("The statistics pages were left")
    return
end
Network_Exit()
TestPassed("The player opened the online statistics and stayed on them")
