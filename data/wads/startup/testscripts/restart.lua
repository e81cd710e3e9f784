-- Restart test: the demo mission takes a checkpoint, restores it, then restarts from its start,
-- as the pause menu's "restartCheckpoint" and "restartMission" do.
NewSection("Restart")
LoadLevel("demo_dogfight")
UpdateFor(10.0)
TestTriggerCheckpoint()
UpdateFor(5.0)
RestartMissionFromCheckpoint()
UpdateFor(2.0)
RestartMission()
UpdateFor(2.0)
if IsInGame() then
    TestPassed("The mission runs after its restarts")
else
    TestFailed("The mission ended in its restarts", 2)
end
