-- Camera positions that cutscene scripts refer to by name, and the per-frame cutscene entry.
CutsceneCameras = CutsceneCameras or {}

function SetCutsceneCamera(name, x, y, z)
    CutsceneCameras[name] = { x, y, z }
end

function GetCutsceneCamera(name)
    local camera = CutsceneCameras[name]
    if camera == nil then
        return 0, 0, 0
    end
    return camera[1], camera[2], camera[3]
end

function On_CutsceneUpdate(time)
end
