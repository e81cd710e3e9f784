-- Network UI, joining side: a quick match from the multiplayer menu (5003) searches the LAN
-- (4027) until a game is found (4028, which joins it on entering: 4020, then the lobby 4022) and follows
-- the host's start into the game.
NewSection("NetworkUI join")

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
NetworkUI_SetFocus(5003)
NetworkUI_ExecuteAction(0)
if not WaitForPage(4027, 5) then
    FailOnPage("The search was not reached")
    return
end
if not WaitForPage(4022, 150) then
    FailOnPage("No game was found and joined: the lobby was not reached")
    return
end
if not WaitFor(NetworkUI_HasEnteredGameFlow, 150, 0.1) then
    FailOnPage("The host's start was not followed")
    return
end
TestPassed("The joiner found the LAN game by quick match, joined it and followed the start")
