-- Online match, a joiner that cannot reach the game it found: logged in with the run's online
-- account ("-onlinename", "-onlinepassword"), it browses for the host's game and tries to join it,
-- but the host's transport never answers (the run drops its
-- datagrams): the join times out, the kit's error page (4040) says why, and leaving it leads back
-- to the multiplayer menu (4005), from where the script leaves the network front end.
NewSection("Online join, the host unreachable")

if not (RunScriptFile("testscripts/network_common.lua") and EnterOnlineFlow()) then
    return
end
-- A quick match offers only games whose host answers its probe: the game is browsed for (5004,
-- the browse page 4009, Browse), listed without an answer (4010, its first row selected) and
-- joined (Join: 4020).
NetworkUI_SetFocus(5004)
NetworkUI_ExecuteAction(0)
if not WaitForPage(4009, 10) then
    Fail("The browse page was not reached")
    return
end
NetworkUI_ExecuteAction(14)
if not WaitForPage(4010, 30) then
    Fail("The browse results were not reached")
    return
end
-- The probes of the listed hosts end (unanswered) within their time limit.
UpdateUIFor(8.0)
NetworkUI_ExecuteAction(13)
-- The join's waits are at most 15 s each.
if not WaitForPage(4040, 90) then
    Fail("The failed join reached no error page")
    return
end
UpdateUIFor(1.0)
-- Back: the page's Cancel, else its OK.
NetworkUI_ExecuteAction(2)
if not WaitForPage(4005, 20) then
    Fail("Leaving the error page did not lead back to the multiplayer menu")
    return
end
LeavePassed("The joiner could not reach the game it found, was told why and went back to the multiplayer menu")
