NewSection('Basics')
TestPassed(GetPlatformName())
TestFailed('orange', 3)
if io == nil and os == nil and dofile == nil and loadfile == nil then TestPassed('sandboxed') end
if RunScriptFile('included.lua') then TestPassed('ran') end
if not RunScriptFile('included_bad.lua') then TestPassed('refused') end
if not RunScriptFile('nowhere.lua') then TestPassed('missing') end
if NetworkUI_GetCurrentPage() == 4039 then TestPassed('no network ui') end
if Environment_GetArg('no-such-option') == nil then TestPassed('no arg') end
