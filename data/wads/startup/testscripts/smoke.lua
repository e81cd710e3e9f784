-- Smoke test: frames run, meta values can be set, and a second script file runs.
NewSection("Smoke")
SetMetaValue("testMode", "smoke")
UpdateUIFor(0.5)
UpdateFor(2.0)
if RunScriptFile("testscripts/default.lua") then
    TestPassed("Nested script ran")
end
TestPassed("Smoke test reached its end")
