-- Single-player reference run: loads the boot level's mission ("-bootlevel demo_dogfight") and
-- plays it; the report's end logs the played frames' times ("Frame time: ..."), which the LAN
-- cases' are set against.
NewSection("Solo play")
LoadLevel("demo_dogfight")
local waited = 0
while not IsInGame() and waited < 60 do
    UpdateUIFor(0.1)
    waited = waited + 0.1
end
if not IsInGame() then
    TestFailed("The mission did not load", 1)
    return
end
-- The first 45 s of the fight (the demo's mission ends sooner or later after a minute, and with a
-- boot level the game then quits under the script).
UpdateFor(45.0)
if IsInGame() then
    TestPassed("The mission was played for 45 s")
else
    TestFailed("The mission ended within 45 s", 2)
end
