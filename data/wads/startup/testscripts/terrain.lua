-- Terrain test: the demo mission's terrain, once its first frames have streamed and splatted,
-- writes its files' memory into the report.
NewSection("Terrain")
LoadLevel("demo_dogfight")
UpdateFor(2.0)
Terrain_ValidateFiles()
if IsInGame() then
    TestPassed("The terrain reported in the running mission")
else
    TestFailed("The mission ended before its terrain reported", 2)
end
