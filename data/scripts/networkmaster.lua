-- The network game's additions: values the host replicates to the other machines.
ReplicatedValues = ReplicatedValues or {}
ReplicatedDirty = ReplicatedDirty or false

function Network_SetReplicatedValue(name, value)
    ReplicatedValues[name] = value
    ReplicatedDirty = true
end

function Network_UpdateReplication()
    if not ReplicatedDirty then
        return ""
    end
    ReplicatedDirty = false
    local parts = {}
    for name, value in pairs(ReplicatedValues) do
        table.insert(parts, string.format("%s=%.17g", name, value))
    end
    return table.concat(parts, ";")
end

function Network_ReceiveReplicatedValues(text)
    for name, value in string.gmatch(text, "([%w_]+)=([^;]+)") do
        ReplicatedValues[name] = tonumber(value)
    end
end

function Network_OnPlayerEnteredGame(slot)
    ReplicatedDirty = true
end
