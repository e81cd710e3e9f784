-- Online match, joining side: logged in with the run's online account ("-onlinename",
-- "-onlinepassword"), a quick match from the multiplayer menu (5003) finds the host's game (the
-- search 4026, 4027, the game found 4028) and joins it (4020, then the lobby 4022); it follows the
-- host's start and plays the mission to its end; by Play Again it joins the host's next game,
-- then leaves through the network front end. With "-lobbyonly" it leaves from the lobby, no
-- game started.
-- With "-matchkind ranked" the quick match looks for ranked games.
NewSection("Online join")

if Environment_GetArg("matchkind") == "ranked" then
    SetMetaValue("feMPGameType", "ranked")
end
if not (RunScriptFile("testscripts/network_common.lua") and EnterOnlineFlow()) then
    return
end
NetworkUI_SetFocus(5003)
NetworkUI_ExecuteAction(0)
-- The pages take the quick match on by themselves: the search, the game found and the join.
if not WaitForPage(4022, 60) then
    Fail("The lobby was not reached")
    return
end
-- With "-lobbyonly" the run ends in the lobby, once the host has seen this player in it.
if Environment_DoesArgExist("lobbyonly") then
    WaitFor(function() return Network_GetConnectedPlayerCount() >= 2 end, 30, 0.25)
    UpdateUIFor(3.0)
    Network_Exit()
    TestPassed("The joiner found the online game by quick match and reached its lobby")
    return
end
if not WaitFor(NetworkUI_HasEnteredGameFlow, 180, 0.1) then
    Fail("The host's start was not followed")
    return
end
WaitFor(function() return IsInGame() or Network_AreErrorsActive() end, 60, 0.1)
PlayMatch(true)
if Network_AreErrorsActive() then
    Fail("The match was lost")
    return
end
if IsInGame() then
    Fail("The match did not end")
    return
end
-- Play Again: the host's next game, found and joined; then this machine leaves it.
if not PlayAgain(120) then
    return
end
-- The host sees this player in its next game before it goes.
WaitFor(function() return Network_GetConnectedPlayerCount() >= 2 end, 30, 0.25)
UpdateUIFor(3.0)
Network_Exit()
TestPassed("The joiner found the online match by quick match, joined it, played it to its end and joined the next")
