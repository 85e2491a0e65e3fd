-- The 3D module as a whole: its classes in registration order, every entry
-- called once with valid arguments, every entry refusing a nil object and a
-- count no form takes, and the hand-written additions beside the generated
-- entries. The light classes of "cc" are walked the same way.

local manifest = kiln_test.manifest("3d")
T.truthy(manifest ~= nil, "the 3d module is listed")

local order, entries = {}, 0
for _, item in ipairs(manifest) do
    if item[2] == "" then
        order[#order + 1] = item[1]
    else
        entries = entries + 1
    end
end
T.eq(table.concat(order, " "),
    "cc.Animate3D cc.Sprite3D cc.AttachNode cc.BillBoard cc.Animation3D cc.Skeleton3D cc.Mesh",
    "seven classes in registration order")
T.eq(entries, 43, "43 entries")

-- Bases as scripts see them: a name set in the base's table shows through
-- the class table; one set in a class that is not a base does not.
T.cases("bases", {
    { "Animate3D", "ActionInterval", "Sprite" }, { "Sprite3D", "Node", "Sprite" },
    { "AttachNode", "Node", "Sprite3D" }, { "BillBoard", "Sprite", "Sprite3D" },
    { "Animation3D", "Ref", "Node" }, { "Skeleton3D", "Ref", "Node" }, { "Mesh", "Ref", "Node" },
    { "BaseLight", "Node", "Sprite" }, { "DirectionLight", "BaseLight", "Sprite" },
    { "PointLight", "BaseLight", "SpotLight" }, { "SpotLight", "BaseLight", "PointLight" },
    { "AmbientLight", "BaseLight", "DirectionLight" },
}, function(row)
    local probe = {}
    rawset(cc[row[2]], "kiln3dProbe", probe)
    T.eq(cc[row[1]].kiln3dProbe, probe, "cc." .. row[1] .. " derives from cc." .. row[2])
    rawset(cc[row[2]], "kiln3dProbe", nil)
    rawset(cc[row[3]], "kiln3dProbe", probe)
    T.eq(cc[row[1]].kiln3dProbe, nil, "cc." .. row[1] .. " does not derive from cc." .. row[3])
    rawset(cc[row[3]], "kiln3dProbe", nil)
end)

-- The hand-written part runs after the generated one: its two functions sit
-- in the generated class table, and the value classes follow.
T.eq(type(rawget(cc.Sprite3D, "setBlendFunc")), "function", "setBlendFunc added")
T.eq(type(rawget(cc.Sprite3D, "getAABB")), "function", "getAABB added")
T.eq(type(rawget(cc.Sprite3D, "getMeshCount")), "function", "beside the generated entries")
T.eq(type(cc.AABB) == "table" and type(cc.OBB) == "table" and type(cc.Ray) == "table", true, "value classes")
T.eq(type(cc.Bone3D), "nil", "bones have no class table")

-- Fixtures: the sample model, an image, and one object of each class.
local dir = kiln_test.tmp_dir .. "/"
kiln_test.write_png(dir .. "skin.png", 2, 2, 0, 255, 0)
kiln_test.write_png(dir .. "alpha.png", 2, 2, 255, 255, 255)
local png = kiln_test.write_png(dir .. "img.png", 2, 2, 9, 9, 9)
local model = kiln_test.write_c3b(dir .. "model.c3b", 0, 10)
local scene = T.runningScene()
local sprite = cc.Sprite3D:create(model)
scene:addChild(sprite)
local animation = cc.Animation3D:create(model, "walk")
local skeleton = sprite:getSkeleton()
local mesh = sprite:getMesh()
local bone = skeleton:getBoneByName("arm")
local texture = cc.Sprite:create(png):getTexture()
local action = cc.Animate3D:create(animation)
local billboard = cc.BillBoard:create(png)
local v = { x = 0, y = 0, z = -1 }
local white = { r = 255, g = 255, b = 255 }
local lights = {
    BaseLight = cc.AmbientLight:create(white),
    DirectionLight = cc.DirectionLight:create(v, white),
    PointLight = cc.PointLight:create(v, white, 10),
    SpotLight = cc.SpotLight:create(v, v, white, 0.1, 0.2, 10),
    AmbientLight = cc.AmbientLight:create(white),
}

-- One valid call per entry; the check is the result's kind.
local calls = {
    ["cc.Animate3D"] = {
        setSpeed = function() return action:setSpeed(1.5), "nil" end,
        setWeight = function() return action:setWeight(0.5), "nil" end,
        getSpeed = function() return action:getSpeed(), "number" end,
        getWeight = function() return action:getWeight(), "number" end,
        create = function() return cc.Animate3D:create(animation, 0, 1), "cc.Animate3D" end,
        getTransitionTime = function() return cc.Animate3D:getTransitionTime(), "number" end,
        createWithFrames = function() return cc.Animate3D:createWithFrames(animation, 0, 30), "cc.Animate3D" end,
    },
    ["cc.Sprite3D"] = {
        setCullFaceEnabled = function() return sprite:setCullFaceEnabled(true), "nil" end,
        setTexture = function() return sprite:setTexture(png), "nil" end,
        getLightMask = function() return sprite:getLightMask(), "number" end,
        removeAllAttachNode = function() return sprite:removeAllAttachNode(), "nil" end,
        getMesh = function() return sprite:getMesh(), "cc.Mesh" end,
        setCullFace = function() return sprite:setCullFace(0x405), "nil" end,
        setLightMask = function() return sprite:setLightMask(1), "nil" end,
        getBlendFunc = function() return sprite:getBlendFunc(), "table" end,
        getMeshCount = function() return sprite:getMeshCount(), "number" end,
        removeAttachNode = function() return sprite:removeAttachNode("arm"), "nil" end,
        getSkeleton = function() return sprite:getSkeleton(), "cc.Skeleton3D" end,
        getMeshByIndex = function() return sprite:getMeshByIndex(1), "cc.Mesh" end,
        getMeshByName = function() return sprite:getMeshByName("model"), "cc.Mesh" end,
        getAttachNode = function() return sprite:getAttachNode("root"), "cc.AttachNode" end,
        create = function() return cc.Sprite3D:create(model, png), "cc.Sprite3D" end,
    },
    ["cc.AttachNode"] = {
        create = function() return cc.AttachNode:create(bone), "cc.AttachNode" end,
    },
    ["cc.BillBoard"] = {
        getMode = function() return billboard:getMode(), "number" end,
        setMode = function() return billboard:setMode(1), "nil" end,
        create = function() return cc.BillBoard:create(png, 1), "cc.BillBoard" end,
        createWithTexture = function() return cc.BillBoard:createWithTexture(texture, 1), "cc.BillBoard" end,
    },
    ["cc.Animation3D"] = {
        getDuration = function() return animation:getDuration(), "number" end,
        create = function() return cc.Animation3D:create(model, "walk"), "cc.Animation3D" end,
    },
    ["cc.Skeleton3D"] = {
        getBoneByName = function() return skeleton:getBoneByName("root"), "cc.Bone3D" end,
        getRootBone = function() return skeleton:getRootBone(0), "cc.Bone3D" end,
        updateBoneMatrix = function() return skeleton:updateBoneMatrix(), "nil" end,
        getBoneByIndex = function() return skeleton:getBoneByIndex(1), "cc.Bone3D" end,
        getRootCount = function() return skeleton:getRootCount(), "number" end,
        getBoneIndex = function() return skeleton:getBoneIndex(bone), "number" end,
        getBoneCount = function() return skeleton:getBoneCount(), "number" end,
    },
    ["cc.Mesh"] = {
        setTexture = function() return mesh:setTexture(texture), "nil" end,
        getTexture = function() return mesh:getTexture(), "cc.Texture2D" end,
        getName = function() return mesh:getName(), "string" end,
        -- Its one argument never converts: the valid call is none.
        setBlendFunc = function()
            return T.errorOf(mesh.setBlendFunc, mesh, 0), "string"
        end,
        getBlendFunc = function() return mesh:getBlendFunc(), "table" end,
        isVisible = function() return mesh:isVisible(), "boolean" end,
        setVisible = function() return mesh:setVisible(true), "nil" end,
    },
    ["cc.BaseLight"] = {
        setEnabled = function() return lights.BaseLight:setEnabled(true), "nil" end,
        getIntensity = function() return lights.BaseLight:getIntensity(), "number" end,
        isEnabled = function() return lights.BaseLight:isEnabled(), "boolean" end,
        getLightType = function() return lights.BaseLight:getLightType(), "number" end,
        setLightFlag = function() return lights.BaseLight:setLightFlag(1), "nil" end,
        setIntensity = function() return lights.BaseLight:setIntensity(1), "nil" end,
        getLightFlag = function() return lights.BaseLight:getLightFlag(), "number" end,
    },
    ["cc.DirectionLight"] = {
        getDirection = function() return lights.DirectionLight:getDirection(), "table" end,
        getDirectionInWorld = function() return lights.DirectionLight:getDirectionInWorld(), "table" end,
        setDirection = function() return lights.DirectionLight:setDirection(v), "nil" end,
        create = function() return cc.DirectionLight:create(v, white), "cc.DirectionLight" end,
    },
    ["cc.PointLight"] = {
        getRange = function() return lights.PointLight:getRange(), "number" end,
        setRange = function() return lights.PointLight:setRange(5), "nil" end,
        create = function() return cc.PointLight:create(v, white, 5), "cc.PointLight" end,
    },
    ["cc.SpotLight"] = {
        getRange = function() return lights.SpotLight:getRange(), "number" end,
        setDirection = function() return lights.SpotLight:setDirection(v), "nil" end,
        getCosInnerAngle = function() return lights.SpotLight:getCosInnerAngle(), "number" end,
        getOuterAngle = function() return lights.SpotLight:getOuterAngle(), "number" end,
        getInnerAngle = function() return lights.SpotLight:getInnerAngle(), "number" end,
        getDirection = function() return lights.SpotLight:getDirection(), "table" end,
        getCosOuterAngle = function() return lights.SpotLight:getCosOuterAngle(), "number" end,
        setOuterAngle = function() return lights.SpotLight:setOuterAngle(0.3), "nil" end,
        setInnerAngle = function() return lights.SpotLight:setInnerAngle(0.1), "nil" end,
        getDirectionInWorld = function() return lights.SpotLight:getDirectionInWorld(), "table" end,
        setRange = function() return lights.SpotLight:setRange(5), "nil" end,
        create = function() return cc.SpotLight:create(v, v, white, 0.1, 0.2, 5), "cc.SpotLight" end,
    },
    ["cc.AmbientLight"] = {
        create = function() return cc.AmbientLight:create(white), "cc.AmbientLight" end,
    },
}

local function kindOf(value)
    local t = type(value)
    return t == "userdata" and tolua.type(value) or t
end

local extra = {}
for i = 1, 25 do
    extra[i] = i
end

-- Walks the entries of a manifest that belong to `classes` (all when nil).
local function walk(list, classes)
    local walked = 0
    for _, item in ipairs(list) do
        local luaType, name = item[1], item[2]
        if name ~= "" and (not classes or classes[luaType]) then
            walked = walked + 1
            local call = calls[luaType] and calls[luaType][name]
            if not call then
                T.fail("no valid call written for " .. luaType .. ":" .. name)
            else
                local ok, result, kind = pcall(call)
                T.truthy(ok, luaType .. ":" .. name .. " with valid arguments: " .. tostring(result))
                if ok then
                    T.eq(kindOf(result), kind, luaType .. ":" .. name .. " result")
                end
            end
            local fn = rawget(cc[luaType:sub(4)], name)
            local message = T.errorOf(fn, nil, unpack(extra))
            T.truthy(message ~= nil and (message:find("^invalid 'self' in function '") ~= nil
                or message:find("has wrong number of arguments: 25, was expecting") ~= nil),
                luaType .. ":" .. name .. " with nil and 25 values: " .. tostring(message))
        end
    end
    return walked
end

T.eq(walk(manifest), 43, "every 3D entry walked")
local lightClasses = { ["cc.BaseLight"] = true, ["cc.DirectionLight"] = true, ["cc.PointLight"] = true,
    ["cc.SpotLight"] = true, ["cc.AmbientLight"] = true }
T.eq(walk(kiln_test.manifest(), lightClasses), 27, "every light entry walked")
sprite:removeFromParent()
