-- Online match, joining side: logged in with the run's online account ("-onlinename",
-- "-onlinepassword"), a quick match from the multiplayer menu (5003) finds the host's game (the
-- search 4026, 4027, the game found 4028) and joins it (4020, then the lobby 4022); it follows the
-- host's start and plays the mission to its end, then leaves through the network front end.
-- With "-matchkind ranked" the quick match looks for ranked games.
NewSection("Online join")

local function WaitFor(test, seconds, step)
    local waited = 0
    while not test() and waited < seconds do
        UpdateUIFor(step)
        waited = waited + step
    end
    return test()
end

local function OnPage(page)
    return function() return NetworkUI_GetCurrentPage() == page end
end

local function Fail(text)
    TestFailed(text .. " (on page " .. NetworkUI_GetCurrentPage() .. ")", 1)
    Network_Exit()
end

SetDBValue("/global/GameState.NetworkLANMode", "false")
if Environment_GetArg("matchkind") == "ranked" then
    SetMetaValue("feMPGameType", "ranked")
end
UpdateUIFor(1.0)
GotoScreen("FrontEnd")
GotoScreen("NetworkFrontEnd")
if not WaitFor(OnPage(4000), 20, 0.1) then
    Fail("The online flow's Play Online page was not reached")
    return
end
NetworkUI_SetFocus(5000)
NetworkUI_ExecuteAction(0)
if not WaitFor(OnPage(4002), 10, 0.1) then
    Fail("The login page was not reached")
    return
end
local name = Environment_GetArg("onlinename")
local password = Environment_GetArg("onlinepassword")
if name == nil or password == nil then
    Fail("The run names no online account")
    return
end
NetworkUI_SetFieldValueString(1000, name)
NetworkUI_SetFieldValueString(1001, password)
NetworkUI_ExecuteAction(3)
if not WaitFor(OnPage(4005), 30, 0.1) then
    Fail("The multiplayer menu was not reached after the login")
    return
end
NetworkUI_SetFocus(5003)
NetworkUI_ExecuteAction(0)
-- The pages take the quick match on by themselves: the search, the game found and the join.
if not WaitFor(OnPage(4022), 60, 0.1) then
    Fail("The lobby was not reached")
    return
end
if not WaitFor(NetworkUI_HasEnteredGameFlow, 180, 0.1) then
    Fail("The host's start was not followed")
    return
end
WaitFor(function() return IsInGame() or Network_AreErrorsActive() end, 60, 0.1)
local played = 0
while IsInGame() and not Network_AreErrorsActive() and played < 700 do
    UpdateFor(1.0)
    played = played + 1.0
end
if Network_AreErrorsActive() then
    Fail("The match was lost")
    return
end
if IsInGame() then
    Fail("The match did not end")
    return
end
Network_Exit()
TestPassed("The joiner found the online match by quick match, joined it and played it to its end")
