-- Demo mission script packed as a chunk.
local squadron = { "Red Leader", "Red Two", "Red Three" }
for i, name in ipairs(squadron) do
    print(i, name)
end
