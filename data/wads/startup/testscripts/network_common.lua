-- Helpers of the network autotests (LAN, online, network UI), run first by each of them in the
-- same state: waits on the front end's pages, failures that name the page, the match played to
-- its end.

-- Runs the front end in steps of `step` seconds until `test` holds or `seconds` have passed;
-- the test's last answer.
function WaitFor(test, seconds, step)
    local waited = 0
    while not test() and waited < seconds do
        UpdateUIFor(step)
        waited = waited + step
    end
    return test()
end

-- A test that holds while the network UI shows `page`.
function OnPage(page)
    return function() return NetworkUI_GetCurrentPage() == page end
end

-- The network UI on `page` within `seconds`, in tenths of a second.
function WaitForPage(page, seconds)
    return WaitFor(OnPage(page), seconds, 0.1)
end

-- A failure that names the page it happened on.
function FailOnPage(text)
    TestFailed(text .. " (on page " .. NetworkUI_GetCurrentPage() .. ")", 1)
end

-- A failure that names its page, then leaves the network front end.
function Fail(text)
    FailOnPage(text)
    Network_Exit()
end

-- The match's mission, once loaded, played a second at a time until the game leaves the in-game
-- flow (it completes, or its ten-minute timer fails it); with `untilError` also until a network
-- error is up (the host lost). True when the game left it. The timer's ten minutes of mission
-- time are 18,000 frames, 300 s on the clock at full pace; a loaded machine's frames fall behind
-- the clock and the timer with them: the bound, 1200 s on the clock, holds down to a quarter
-- of the pace.
function PlayMatch(untilError)
    local played = 0
    while IsInGame() and not (untilError and Network_AreErrorsActive()) and played < 1200 do
        UpdateFor(1.0)
        played = played + 1.0
    end
    return not IsInGame()
end

-- After a match, from the debriefing (4025) by Play Again back to a lobby (4022) within `seconds`:
-- on the LAN the same lobby; online the next game, which its host creates (4019) and every other
-- player waits for (4038) and joins once found (4020). A failure is reported (and the network
-- front end left) before false.
function PlayAgain(seconds)
    if not WaitForPage(4025, 30) then
        Fail("The debriefing was not reached after the match")
        return false
    end
    NetworkUI_ExecuteAction(27)
    local inLobby = WaitFor(function()
        local page = NetworkUI_GetCurrentPage()
        -- Join is enabled once the next game is found.
        if page == 4038 then
            NetworkUI_ExecuteAction(13)
        end
        return page == 4022 or page == 4040 or page == 4005
    end, seconds, 0.25)
    if not inLobby or NetworkUI_GetCurrentPage() ~= 4022 then
        Fail("Play Again did not lead back to a lobby")
        return false
    end
    return true
end

-- The host ends the session after the others left it (at most the given seconds): ending it at
-- once finds a slower machine still leaving its mission, which then reports the host lost.
function WaitForOthersToLeave(seconds)
    return WaitFor(function() return Network_GetConnectedPlayerCount() < 2 end, seconds, 0.25)
end

-- From the online flow's Play Online page (4000) through the login page (4002), the run's online
-- account ("-onlinename", "-onlinepassword") typed in, to the multiplayer menu (4005). A failure
-- is reported (and the network front end left) before false.
function LogInOnline()
    if not WaitForPage(4000, 20) then
        Fail("The online flow's Play Online page was not reached")
        return false
    end
    NetworkUI_SetFocus(5000)
    NetworkUI_ExecuteAction(0)
    if not WaitForPage(4002, 10) then
        Fail("The login page was not reached")
        return false
    end
    local name = Environment_GetArg("onlinename")
    local password = Environment_GetArg("onlinepassword")
    if name == nil or password == nil then
        Fail("The run names no online account")
        return false
    end
    NetworkUI_SetFieldValueString(1000, name)
    NetworkUI_SetFieldValueString(1001, password)
    NetworkUI_ExecuteAction(3)
    if not WaitForPage(4005, 30) then
        Fail("The multiplayer menu was not reached after the login")
        return false
    end
    return true
end

-- The online flow entered as a run starts: online mode, the front end and the network front end,
-- then logged in (LogInOnline). A failure is reported (and the network front end left) before
-- false.
function EnterOnlineFlow()
    SetDBValue("/global/GameState.NetworkLANMode", "false")
    -- The front end's global files (fonts, string tables) arrive first.
    UpdateUIFor(1.0)
    GotoScreen("FrontEnd")
    GotoScreen("NetworkFrontEnd")
    return LogInOnline()
end

-- The end of a run that passed: a network error still up (the host gone on) dismissed as the
-- player would (resolution 3, the option the error offers; 1 would only claim it), the network
-- front end left, the test passed with `text`.
function LeavePassed(text)
    if Network_AreErrorsActive() then
        Network_ResolveErrors(3, 2)
        WaitFor(function() return not Network_AreErrorsActive() end, 10, 0.1)
    end
    UpdateUIFor(2.0)
    Network_Exit()
    TestPassed(text)
end
