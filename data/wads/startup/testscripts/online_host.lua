-- Online match, host side: the network front end on the online flow (a server named in
-- "network.ini") logs in with the run's online account ("-onlinename", "-onlinepassword"),
-- creates a game of the network demo dogfight, ranked with "-matchkind ranked" and unranked
-- otherwise (the create page 4008: its ranked field 1015, team dogfight in
-- the mode field 1020, the map whose mission it is in the map field 1100, both by the texts the
-- kit's page shows), waits in the lobby
-- (4022) until a second player is in, starts it and plays the mission to its end; then by Play
-- Again it creates the next game, waits for the joiner to come back to it and to leave, and
-- leaves through the network front end. With "-lobbyonly" it leaves once the joiner has left the
-- lobby, no game started.
NewSection("Online host")

local k_mapDover = "Dover" -- "mp_dover" (the tests play "-networkmission"'s mission on it)
local k_teamDogfight = "Team Dogfight"

local k_ranked = Environment_GetArg("matchkind") == "ranked"
if k_ranked then
    SetMetaValue("feMPGameType", "ranked")
end
if not (RunScriptFile("testscripts/network_common.lua") and EnterOnlineFlow()) then
    return
end
NetworkUI_SetFocus(5005)
NetworkUI_ExecuteAction(0)
if not WaitForPage(4008, 10) then
    Fail("The create page was not reached")
    return
end
NetworkUI_SetFieldValueString(1012, "Channel sweep")
NetworkUI_SetFieldValueString(1015, k_ranked and "Yes" or "No")
NetworkUI_SetFieldValueString(1020, k_teamDogfight)
NetworkUI_SetFieldValueString(1100, k_mapDover)
NetworkUI_ExecuteAction(8)
-- Creating (4019), then the lobby.
if not WaitForPage(4022, 30) then
    Fail("The lobby was not reached")
    return
end
if not WaitFor(function() return Network_GetConnectedPlayerCount() >= 2 end, 120, 0.25) then
    Fail("No second player joined")
    return
end
-- With "-lobbyonly" the run ends in the lobby: the joiner leaves it, then this machine.
if Environment_DoesArgExist("lobbyonly") then
    WaitForOthersToLeave(60)
    Network_Exit()
    TestPassed("The host created the online game and the joiner reached its lobby")
    return
end
-- The joiner takes the game's details before the start.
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
-- A match's end raises no network error (a joiner that goes is dropped without one): one up
-- here is a fault the run reports.
if Network_AreErrorsActive() then
    Fail("A network error is up after the match")
    return
end
-- Play Again: this machine creates the next game, the joiner joins it, then leaves.
if not PlayAgain(60) then
    return
end
if not WaitFor(function() return Network_GetConnectedPlayerCount() >= 2 end, 120, 0.25) then
    Fail("The joiner did not come back to the next game")
    return
end
WaitForOthersToLeave(60)
Network_Exit()
TestPassed("The host created the online match, started it, played it to its end and hosted the next")
