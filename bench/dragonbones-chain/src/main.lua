-- A chain of bones, each under the one before it: how long the skeleton
-- takes to load and an armature to build. Run by bench/dragonbones_chain.sh.
local counts = {}
for n in (os.getenv("COUNTS") or "1000 2000 3000"):gmatch("%d+") do
    counts[#counts + 1] = tonumber(n)
end
local dir = os.getenv("OUT_DIR") or "/tmp"
local factory = db.DBCCFactory:getInstance()
for _, count in ipairs(counts) do
    local parts = { '<dragonBones name="chain', count, '" version="2.3" frameRate="24"><armature name="chain">' }
    for i = count - 1, 0, -1 do
        parts[#parts + 1] = '<bone name="b' .. i .. '"' .. (i > 0 and (' parent="b' .. (i - 1) .. '"') or '') ..
            '><transform x="' .. i .. '" y="0"/></bone>'
    end
    parts[#parts + 1] = '</armature></dragonBones>'
    local path = dir .. "/chain" .. count .. ".xml"
    local file = assert(io.open(path, "w"))
    file:write(table.concat(parts))
    file:close()
    local start = os.clock()
    factory:loadDragonBonesData(path, "chain" .. count)
    local loaded = os.clock()
    local node = factory:buildArmatureNode("chain", "chain" .. count)
    local built = os.clock()
    -- On stderr: the game's print goes to its log.
    io.stderr:write(string.format("dragonbones-chain: %d bones: load %.3f s, build %.3f s, %s\n", count,
        loaded - start, built - loaded, node and "built" or "NOT BUILT"))
    os.remove(path)
end
