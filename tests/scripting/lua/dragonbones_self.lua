-- Every method of the "db" classes checks its object: nil, an object of
-- another class and a destroyed one raise the invalid-self error naming the
-- binding function, never reaching native code.

local classes = {
    "Slot", "BaseFactory", "IAnimatable", "AnimationState", "DBCCFactory", "Animation",
    "DBCCSlot", "Armature", "DBCCArmature", "DBCCArmatureNode", "WorldClock", "Bone",
}
-- Functions that take no object.
local static = { new = true, getInstance = true, destroyInstance = true, create = true, createWithWorldClock = true }

local checked = 0
for _, class in ipairs(classes) do
    local methods = db[class]
    T.truthy(type(methods) == "table", "db." .. class .. " registered")
    for name, fn in pairs(methods) do
        if type(fn) == "function" and not static[name] and not name:match("^[%._]") then
            local expected = "invalid 'self' in function 'lua_dragonbones_" .. class .. "_" .. name .. "'"
            T.raises(function() fn(nil) end, expected, "db." .. class .. ":" .. name .. " with nil")
            T.raises(function() fn(cc.Node:create(), 1, 2) end, expected, "db." .. class .. ":" .. name .. " on a node")
            checked = checked + 1
        end
    end
end
-- The module's 134 entries less its 8 "new" and 5 static functions.
T.eq(checked, 9 + 9 + 1 + 25 + 6 + 15 + 4 + 18 + 10 + 12 + 6 + 6, "every method walked")

-- A destroyed object.
db.DBCCFactory:destroyInstance()
local factory = db.DBCCFactory:getInstance()
db.DBCCFactory:destroyInstance()
T.raises(function() factory:buildArmatureNode("x") end,
    "invalid 'self' in function 'lua_dragonbones_DBCCFactory_buildArmatureNode'", "a destroyed factory")
T.raises(function() db.BaseFactory.buildArmature(factory, "x") end,
    "invalid 'self' in function 'lua_dragonbones_BaseFactory_buildArmature'", "through the base class")
