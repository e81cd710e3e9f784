-- Network UI, host side: through the multiplayer menu's pages a LAN game is created (name and
-- slots in the create page's fields 1012-1014), the lobby waits for a second player, and the host
-- starts the game through the lobby screen (Start Game, 42) into the playing page.
NewSection("NetworkUI host")

if not RunScriptFile("testscripts/network_common.lua") then
    return
end

-- Into the front end first, then its network front end.
GotoScreen("FrontEnd")
GotoScreen("NetworkFrontEnd")
if not WaitForPage(4005, 20) then
    FailOnPage("The multiplayer menu was not reached")
    return
end
NetworkUI_SetFocus(5005)
NetworkUI_ExecuteAction(0)
if not WaitForPage(4008, 5) then
    FailOnPage("The create page was not reached")
    return
end
NetworkUI_SetFieldValueString(1012, "AutoHost")
NetworkUI_SetFieldValueInt(1013, 4)
NetworkUI_SetFieldValueInt(1014, 0)
NetworkUI_ExecuteAction(8)
if not WaitForPage(4022, 10) then
    FailOnPage("The lobby was not reached")
    return
end
if not WaitFor(function() return Network_GetConnectedPlayerCount() >= 2 end, 120, 0.25) then
    FailOnPage("No second player joined")
    return
end
-- The joiner takes the game's details before the start.
UpdateUIFor(1.5)
if not NetworkUI_StartGame() then
    FailOnPage("The lobby screen was not found")
    return
end
if not WaitForPage(4024, 10) then
    FailOnPage("The playing page was not reached")
    return
end
if not WaitFor(NetworkUI_HasEnteredGameFlow, 30, 0.1) then
    FailOnPage("The lobby's game did not start")
    return
end
-- The joiner follows the start before this host leaves.
UpdateUIFor(5.0)
TestPassed("The host created the LAN game and started it with a second player")
