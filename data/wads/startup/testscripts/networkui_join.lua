-- Network UI, joining side: a quick match from the multiplayer menu (5003) searches the LAN
-- (4027) until a game is found (4028), joins it (Join, 13: 4020, then the lobby 4022) and follows
-- the host's start into the game.
NewSection("NetworkUI join")

local function WaitForPage(page, seconds)
    local waited = 0
    while NetworkUI_GetCurrentPage() ~= page and waited < seconds do
        UpdateUIFor(0.1)
        waited = waited + 0.1
    end
    return NetworkUI_GetCurrentPage() == page
end

local function Fail(text)
    TestFailed(text .. " (on page " .. NetworkUI_GetCurrentPage() .. ")", 1)
end

-- Into the front end first, then its network front end.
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
if not WaitForPage(4028, 120) then
    Fail("No game was found")
    return
end
NetworkUI_ExecuteAction(13)
if not WaitForPage(4022, 30) then
    Fail("The lobby was not reached")
    return
end
local waited = 0
while not NetworkUI_HasEnteredGameFlow() and waited < 150 do
    UpdateUIFor(0.1)
    waited = waited + 0.1
end
if not NetworkUI_HasEnteredGameFlow() then
    Fail("The host's start was not followed")
    return
end
TestPassed("The joiner found the LAN game by quick match, joined it and followed the start")
