-- LAN match, joining side: in LAN mode a quick match from the multiplayer menu (5003) searches
-- the LAN (4027) by discovery, with no address of the host, until the game is found (4028, which
-- joins it on entering: 4020, then the lobby 4022), follows the host's start and plays the mission to its
-- end; by Play Again from the debriefing it goes back to the host's lobby and leaves it. Losing
-- the host raises an error the lobby's dialog claims: the script resolves it and
-- leaves through the network front end. With "-lobbyonly" it leaves from the lobby, no game
-- started.
NewSection("LAN join")

if not RunScriptFile("testscripts/network_common.lua") then
    return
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
NetworkUI_SetFocus(5003)
NetworkUI_ExecuteAction(0)
if not WaitForPage(4027, 5) then
    Fail("The search was not reached")
    return
end
if not WaitForPage(4022, 150) then
    Fail("No game was found and joined: the lobby was not reached")
    return
end
-- With "-lobbyonly" the run ends in the lobby, once the host has seen this player in it.
if Environment_DoesArgExist("lobbyonly") then
    WaitFor(function() return Network_GetConnectedPlayerCount() >= 2 end, 30, 0.25)
    UpdateUIFor(3.0)
    Network_Exit()
    TestPassed("The joiner found the LAN game by discovery and reached its lobby")
    return
end
if not WaitFor(NetworkUI_HasEnteredGameFlow, 180, 0.1) then
    Fail("The host's start was not followed")
    return
end
-- The match: its mission loads and runs until it ends or the host is lost; bounded past the
-- mission's timer.
WaitFor(function() return IsInGame() or Network_AreErrorsActive() end, 60, 0.1)
PlayMatch(true)
if Network_AreErrorsActive() then
    -- The host went: the error dialog claimed the error (39 or 4). Dismissed as the player would
    -- (resolution 3, the option the error offers; 1 would only claim it again), its page takes
    -- the game out of the mission and the network front end down, back to the front end.
    Network_ResolveErrors(3, 2)
    if not WaitFor(function() return not Network_AreErrorsActive() and not IsInGame() end, 30, 0.1) then
        Fail("The lost host's error did not take the game out of the mission")
        return
    end
    UpdateUIFor(2.0)
    Network_Exit()
    TestPassed("The joiner lost the host, dismissed the error and left the network game")
    return
end
if IsInGame() then
    Fail("The match did not end")
    return
end
-- Play Again: back to the host's lobby, then this machine leaves it.
if not PlayAgain(30) then
    return
end
UpdateUIFor(2.0)
Network_Exit()
TestPassed("The joiner found the LAN match by discovery, joined it, played it to its end and went back to the lobby")
