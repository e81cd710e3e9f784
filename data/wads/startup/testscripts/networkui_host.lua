-- Network UI, host side: through the multiplayer menu's pages a LAN game is created (name and
-- slots in the create page's fields 1012-1014), the lobby waits for a second player, and the host
-- starts the game through the lobby screen (Start Game, 42) into the playing page.
NewSection("NetworkUI host")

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
NetworkUI_SetFocus(5005)
NetworkUI_ExecuteAction(0)
if not WaitForPage(4008, 5) then
    Fail("The create page was not reached")
    return
end
NetworkUI_SetFieldValueString(1012, "AutoHost")
NetworkUI_SetFieldValueInt(1013, 4)
NetworkUI_SetFieldValueInt(1014, 0)
NetworkUI_ExecuteAction(8)
if not WaitForPage(4022, 10) then
    Fail("The lobby was not reached")
    return
end
local waited = 0
while Network_GetConnectedPlayerCount() < 2 and waited < 120 do
    UpdateUIFor(0.25)
    waited = waited + 0.25
end
if Network_GetConnectedPlayerCount() < 2 then
    Fail("No second player joined")
    return
end
-- The joiner takes the game's details before the start.
UpdateUIFor(1.5)
if not NetworkUI_StartGame() then
    Fail("The lobby screen was not found")
    return
end
if not WaitForPage(4024, 10) then
    Fail("The playing page was not reached")
    return
end
waited = 0
while not NetworkUI_HasEnteredGameFlow() and waited < 30 do
    UpdateUIFor(0.1)
    waited = waited + 0.1
end
if not NetworkUI_HasEnteredGameFlow() then
    Fail("The lobby's game did not start")
    return
end
-- The joiner follows the start before this host leaves.
UpdateUIFor(5.0)
TestPassed("The host created the LAN game and started it with a second player")
