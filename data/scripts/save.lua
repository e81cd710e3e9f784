-- The checkpoint's Lua half: the variables in MissionVars become Lua source text, which a
-- restore runs as "Restore.lua". Numbers keep every bit ("%.17g").

local function Literal(value)
    local kind = type(value)
    if kind == "number" then
        return string.format("%.17g", value)
    elseif kind == "boolean" then
        return tostring(value)
    elseif kind == "string" then
        return string.format("%q", value)
    end
    return nil
end

local function Lines(prefix, tbl, out)
    for key, value in pairs(tbl) do
        local keyText = Literal(key)
        if keyText ~= nil then
            local target = prefix .. "[" .. keyText .. "]"
            if type(value) == "table" then
                table.insert(out, target .. " = {}\n")
                Lines(target, value, out)
            else
                local valueText = Literal(value)
                if valueText ~= nil then
                    table.insert(out, target .. " = " .. valueText .. "\n")
                end
            end
        end
    end
end

function SaveLuaVariablesOptimized()
    local out = { "MissionVars = {}\n" }
    Lines("MissionVars", MissionVars or {}, out)
    local text = table.concat(out)
    -- The first pass reserves the room, the second writes the text.
    CheckpointWrite(text, true)
    CheckpointWrite(text, false)
    CheckpointLUAFinished()
end
