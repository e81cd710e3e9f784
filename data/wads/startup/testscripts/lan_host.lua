-- LAN match, host side: in LAN mode through the network front end's pages the host creates a
-- game of the network demo dogfight (the create page 4008: team deathmatch in the mode field 1020,
-- the map whose mission it is in the map field 1100, both by their UI values), waits in the lobby
-- (4022) until every expected player is in (two, or the count given by "-lanPlayers <n>", 2 to 16,
-- the host included), starts it and plays the mission to its end; then by Play Again from the
-- debriefing it goes back to the lobby, waits for the others to leave it and leaves through the
-- network front end. With "-lobbyonly" it leaves once the others have left the lobby, no game
-- started.
NewSection("LAN host")

local k_expectedPlayers = 2
local k_mapDover = 2 -- "mp_dover" (the tests play "-networkmission"'s mission on it)
local k_teamDeathmatch = 2

if not RunScriptFile("testscripts/network_common.lua") then
    return
end

if Environment_DoesArgExist("lanPlayers") then
    local given = tonumber(Environment_GetArg("lanPlayers") or "")
    if given == nil or given < 2 or given > 16 or given ~= math.floor(given) then
        TestFailed("-lanPlayers wants a whole number of players from 2 to 16", 1)
        return
    end
    k_expectedPlayers = given
end

SetDBValue("/global/GameState.NetworkLANMode", "true")
-- The front end's global files (fonts, string tables) arrive first.
UpdateUIFor(1.0)
GotoScreen("FrontEnd")
GotoScreen("NetworkFrontEnd")
if not WaitForPage(4005, 20) then
    Fail("The multiplayer menu was not reached")
    return
end
NetworkUI_SetFocus(5005)
NetworkUI_ExecuteAction(0)
if not WaitForPage(4008, 5) then
    Fail("The create page was not reached")
    return
end
NetworkUI_SetFieldValueString(1012, "LanHost")
NetworkUI_SetFieldValueInt(1013, 16)
NetworkUI_SetFieldValueInt(1014, 0)
NetworkUI_SetFieldValueInt(1020, k_teamDeathmatch)
NetworkUI_SetFieldValueInt(1100, k_mapDover)
NetworkUI_ExecuteAction(8)
-- Creating (4019), then the lobby.
if not WaitForPage(4022, 10) then
    Fail("The lobby was not reached")
    return
end
if not WaitFor(function() return Network_GetConnectedPlayerCount() >= k_expectedPlayers end, 180, 0.25) then
    Fail("The expected players did not join")
    return
end
-- With "-lobbyonly" the run ends in the lobby: the others leave it, then this machine.
if Environment_DoesArgExist("lobbyonly") then
    WaitForOthersToLeave(60)
    Network_Exit()
    TestPassed("The host created the LAN game and the others reached its lobby")
    return
end
-- The joiners take the game's details before the start.
UpdateUIFor(1.5)
if not NetworkUI_StartGame() then
    Fail("The lobby screen was not found")
    return
end
if not WaitFor(NetworkUI_HasEnteredGameFlow, 30, 0.1) then
    Fail("The lobby's game did not start")
    return
end
-- The match: the mission loads, completes (or its ten-minute timer fails it) and the game leaves
-- the in-game flow; bounded past the timer.
if not WaitFor(IsInGame, 60, 0.1) then
    Fail("The match's mission did not load")
    return
end
if not PlayMatch() then
    Fail("The match did not end")
    return
end
-- A match's end raises no network error (a lost joiner is dropped without one): one up here is
-- a fault the run reports.
if Network_AreErrorsActive() then
    Fail("A network error is up after the match")
    return
end
-- Play Again: back to the same lobby, which the others leave.
if not PlayAgain(30) then
    return
end
WaitForOthersToLeave(60)
Network_Exit()
TestPassed("The host created the LAN match, started it, played it to its end and went back to its lobby")
