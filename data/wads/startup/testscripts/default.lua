-- The default automatic test: the game starts, runs a second of frames and reports.
TraceMessage("default test script")
NewSection("Front end")
UpdateFor(1.0)
if GetPlatformName() == "win32" then
    TestPassed("Platform name")
else
    TestFailed("Platform name is " .. tostring(GetPlatformName()), 2)
end
