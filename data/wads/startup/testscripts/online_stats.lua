-- Online statistics: the network front end on the online flow (a server named in "network.ini")
-- logs in with the run's online account ("-onlinename", "-onlinepassword"), opens the statistics
-- from the multiplayer menu (its Stats item, 5010) and stays on the statistics pages for
-- "-statsseconds" seconds (20 without it), while the leaderboard screen shows the rows the server
-- keeps; then it leaves through the network front end. With "-statsleaderboard <id>" it first
-- presses Right until the pages show that leaderboard, and with "-statsplaneclass <n>" it then
-- presses Down n times once the leaderboard's rows had those seconds to show, and stays again.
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

-- The input pressed until the leaderboard screen's movie takes it (it takes keys from its second
-- frame on), at most ten seconds: one press taken, never a second.
local function Press(input)
    for _ = 1, 100 do
        if PressUIKey(input) then
            return true
        end
        UpdateUIFor(0.1)
    end
    return false
end

local seconds = tonumber(Environment_GetArg("statsseconds") or "") or 20
local wanted = tonumber(Environment_GetArg("statsleaderboard") or "")
if wanted then
    -- One step per press taken; a press the busy pages ignored is made again.
    for _ = 1, 8 do
        local before = NetworkUI_GetCurrentLeaderboard()
        if before == wanted or not Press("Right") then
            break
        end
        WaitFor(function() return NetworkUI_GetCurrentLeaderboard() ~= before end, 2, 0.1)
    end
    if NetworkUI_GetCurrentLeaderboard() ~= wanted then
        Fail("The statistics did not step to leaderboard " .. wanted .. " (they show " ..
             NetworkUI_GetCurrentLeaderboard() .. ")")
        return
    end
    TraceMessage("online_stats - leaderboard " .. wanted .. " shown")
end
local planeClass = tonumber(Environment_GetArg("statsplaneclass") or "")
if planeClass then
    UpdateUIFor(seconds)
    for step = 1, planeClass do
        if not Press("Down") then
            Fail("The leaderboard screen took no plane class step " .. step)
            return
        end
    end
    TraceMessage("online_stats - plane class " .. planeClass .. " shown")
end
UpdateUIFor(seconds)
if not OnStatistics() then
    Fail("The statistics pages were left")
    return
end
Network_Exit()
TestPassed("The player opened the online statistics and stayed on them")
