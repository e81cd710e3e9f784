-- Online match, late joining side: started once the host's match is under way, logged in with
-- the run's online account ("-onlinename", "-onlinepassword"), a quick match from the
-- multiplayer menu (5003) finds the game being played and joins it; the host tells it the game
-- is starting as soon as its player is in, so its lobby leads straight into the game flow. It
-- loads the mission, plays it to its end (or until the host is lost) and leaves through the
-- network front end.
NewSection("Online late join")

if not (RunScriptFile("testscripts/network_common.lua") and EnterOnlineFlow()) then
    return
end
NetworkUI_SetFocus(5003)
NetworkUI_ExecuteAction(0)
-- The pages take the quick match on by themselves: the search, the game found and the join; the
-- lobby may be left for the game flow before a page is seen.
if not WaitFor(NetworkUI_HasEnteredGameFlow, 120, 0.1) then
    Fail("The game under way was not joined")
    return
end
if not WaitFor(function() return IsInGame() or Network_AreErrorsActive() end, 120, 0.1) then
    Fail("The match's mission did not load")
    return
end
if Network_AreErrorsActive() then
    Fail("The match was lost before its mission loaded")
    return
end
PlayMatch(true)
if IsInGame() then
    Fail("The match did not end")
    return
end
-- The match is over: the host may already have gone on to its next game.
LeavePassed("The late joiner found the online match under way by quick match, joined it and played it")
