-- The Lua side of the mission script system: waiting scripts, event arguments and the
-- per-frame entry. The game calls the functions below by name; this file runs before and
-- after the mission's own scripts, so its definitions are the ones in force.

-- Suspended scripts by name, and the arguments of fired events by event index: "current"
-- holds those of the events delivered in this frame, "next" those fired during it.
WaitingScripts = WaitingScripts or {}
WaitingScriptCount = WaitingScriptCount or 0
EventArgs = EventArgs or { current = {}, next = {} }
-- Variables the checkpoint keeps (see save.lua).
MissionVars = MissionVars or {}

-- Runs a function as a script that may wait with Wait(); returns its name.
function StartScript(fn, description)
    WaitingScriptCount = WaitingScriptCount + 1
    local name = "script" .. WaitingScriptCount
    local co = coroutine.create(fn)
    WaitingScripts[name] = { co = co, description = description or name }
    local ok, message = coroutine.resume(co, name)
    if not ok then
        WaitingScripts[name] = nil
        error(message)
    end
    if coroutine.status(co) == "dead" then
        WaitingScripts[name] = nil
    end
    return name
end

-- Inside a script started by StartScript: suspends it for a time of the mission clock.
function Wait(name, seconds, description)
    ResumeIn(name, seconds, description or name)
    coroutine.yield()
end

function ResumeFunction(name)
    local entry = WaitingScripts[name]
    if entry == nil then
        return
    end
    local ok, message = coroutine.resume(entry.co)
    if coroutine.status(entry.co) == "dead" then
        WaitingScripts[name] = nil
    end
    if not ok then
        error(message)
    end
end

function ClearTableOfFunctions()
    WaitingScripts = {}
end

function UpdateScriptEnvironment()
    SwapEventArgsBuffers()
end

-- Fires a named event with arguments; the listeners get it at the next frame.
function FireEvent(name, ...)
    local index = _FireEvent(name)
    if index >= 0 then
        EventArgs.next[index] = { ... }
    end
    return index
end

function PushArgumentsForEvent(index, source)
    EventArgs.next[index] = EventArgs.current[source] or {}
end

function SwapEventArgsBuffers()
    EventArgs.current = EventArgs.next
    EventArgs.next = {}
end

-- The n-th argument of an event delivered in this frame.
function GetEventArgument(index, n)
    local args = EventArgs.current[index]
    return args and args[n]
end

local function Quote(value)
    if type(value) == "number" then
        return string.format("%.17g", value)
    elseif type(value) == "boolean" then
        return tostring(value)
    end
    return string.format("%q", tostring(value))
end

-- The arguments of an event as text, for the other machines of a network game.
function MarshalEventArguments(index)
    local args = EventArgs.current[index] or {}
    local parts = {}
    for i = 1, table.getn(args) do
        parts[i] = Quote(args[i])
    end
    return table.concat(parts, ",")
end

function Network_UpdateReplication()
    return ""
end

function On_FlareLanded_Bridge(entity, x, y, z)
    FireEvent("FlareLanded", entity, x, y, z)
end

function On_ObjectiveFinished(objective, second, third)
    FireEvent("ObjectiveFinished", objective, second, third)
end
