-- cc.Sprite3D, cc.Mesh, cc.Skeleton3D and cc.AttachNode from scripts, over
-- models the test writes in the binary, text and OBJ forms.

local dir = kiln_test.tmp_dir .. "/"
local function writeText(name, body)
    local f = assert(io.open(dir .. name, "w"))
    f:write(body)
    f:close()
    return dir .. name
end

-- The sample models name "skin.png" and "alpha.png" beside them.
kiln_test.write_png(dir .. "skin.png", 2, 2, 0, 255, 0)
kiln_test.write_png(dir .. "alpha.png", 2, 2, 255, 255, 255)
kiln_test.write_png(dir .. "other.png", 2, 2, 0, 0, 255)
local red = kiln_test.write_png(dir .. "red.png", 2, 2, 255, 0, 0)
local white = kiln_test.write_png(dir .. "white.png", 2, 2, 255, 255, 255)
local triangle = writeText("triangle.obj", "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n")
local corners = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
local quad = writeText("quad.obj", corners .. "f 1/1/1 2/2/1 3/3/1 4/4/1\n")
-- The same quad wound the other way: its back faces the camera.
local backQuad = writeText("back.obj", corners .. "f 1/1/1 4/4/1 3/3/1 2/2/1\n")

local scene = T.runningScene()
cc.Director:getInstance():setProjection(1)

-- Every form of the sample model: the meshes of its parts, its two bones
-- ("root" and its child "arm") and the texture of its first material.
T.cases("model forms", {
    { name = "c3b 0.1", file = kiln_test.write_c3b(dir .. "m01.c3b", 0, 1), meshes = 1 },
    { name = "c3b 0.2", file = kiln_test.write_c3b(dir .. "m02.c3b", 0, 2), meshes = 1 },
    { name = "c3b 0.3", file = kiln_test.write_c3b(dir .. "m03.c3b", 0, 3), meshes = 2 },
    { name = "c3b 0.4", file = kiln_test.write_c3b(dir .. "m04.c3b", 0, 4), meshes = 2 },
    { name = "c3b 0.10", file = kiln_test.write_c3b(dir .. "m10.c3b", 0, 10), meshes = 2 },
    { name = "c3t 1.2", file = kiln_test.write_c3t(dir .. "t12.c3t", "1.2"), meshes = 1 },
    { name = "c3t 0.2", file = kiln_test.write_c3t(dir .. "t02.c3t", "0.2"), meshes = 1 },
    -- Nodes built from the skin name the part "", and these parts have ids:
    -- a sprite without meshes.
    { name = "c3t 0.1", file = kiln_test.write_c3t(dir .. "t01.c3t", "0.1"), meshes = 0 },
    { name = "c3t 0.3", file = kiln_test.write_c3t(dir .. "t03.c3t", "0.3"), meshes = 2 },
}, function(row)
    local sprite = cc.Sprite3D:create(row.file)
    T.eq(tolua.type(sprite), "cc.Sprite3D", row.name)
    T.eq(sprite:getMeshCount(), row.meshes, row.name .. ": meshes")
    T.eq(sprite:getMeshByIndex(row.meshes), nil, row.name .. ": past the last mesh")
    T.eq(sprite:getMeshByIndex(-1), nil, row.name .. ": a negative index")
    local mesh = sprite:getMesh()
    if row.meshes == 0 then
        T.eq(mesh, nil, row.name .. ": no first mesh")
        T.eq(sprite:getMeshByName(""), nil, row.name .. ": none by name")
    else
        T.eq(tolua.type(mesh), "cc.Mesh", row.name .. ": getMesh")
        T.eq(sprite:getMeshByIndex(0), mesh, row.name .. ": the first mesh")
        T.eq(sprite:getMeshByName(mesh:getName()), mesh, row.name .. ": by its name")
        local texture = mesh:getTexture()
        T.eq(tolua.type(texture), "cc.Texture2D", row.name .. ": texture of the first material")
        T.eq(texture and texture:getPixelsWide(), 2, row.name .. ": the 2x2 skin")
    end

    local skeleton = sprite:getSkeleton()
    T.eq(tolua.type(skeleton), "cc.Skeleton3D", row.name .. ": skeleton")
    T.eq(skeleton:getBoneCount(), 2, row.name .. ": bones")
    T.eq(skeleton:getRootCount(), 1, row.name .. ": roots")
    local root = skeleton:getRootBone(0)
    local arm = skeleton:getBoneByName("arm")
    T.eq(tolua.type(root), "cc.Bone3D", row.name .. ": bones are typed objects")
    T.eq(skeleton:getBoneByName("root"), root, row.name .. ": one userdata per bone")
    T.eq(skeleton:getBoneByIndex(skeleton:getBoneIndex(arm)), arm, row.name .. ": index and bone agree")
    T.truthy(skeleton:getBoneIndex(root) ~= skeleton:getBoneIndex(arm), row.name .. ": two indices")
    T.eq(skeleton:getBoneByName("tail"), nil, row.name .. ": unknown bone")
    T.eq(skeleton:getBoneByIndex(2), nil, row.name .. ": index past the bones")
    T.eq(skeleton:getRootBone(1), nil, row.name .. ": root index past the roots")
    T.eq(skeleton:getBoneIndex(nil), -1, row.name .. ": no bone has no index")
    skeleton:updateBoneMatrix()
end)

-- An OBJ model has one mesh and no bones.
local plain = cc.Sprite3D:create(triangle)
T.eq(plain:getMeshCount(), 1, "OBJ meshes")
T.eq(plain:getMesh():getTexture(), nil, "untextured")
T.eq(plain:getSkeleton() == nil or plain:getSkeleton():getBoneCount() == 0, true, "no bones")
T.eq(plain:getAttachNode("root"), nil, "no bone to attach to")
T.eq(cc.Sprite3D:create(dir .. "missing.obj"), nil, "a missing file gives nil")
T.eq(cc.Sprite3D:create(writeText("broken.c3t", '{"version":"0.3","materials":[]}')), nil,
    "a broken document gives nil")

-- Cut short, a binary model gives nil to scripts (and a log line). The
-- animation section comes last: without its last byte the sprite still
-- loads, its animation does not.
local whole = assert(io.open(dir .. "m10.c3b", "rb")):read("*a")
for _, length in ipairs({ 0, 3, 9, 20, math.floor(#whole / 2), #whole - 1 }) do
    local cut = writeText("cut" .. length .. ".c3b", whole:sub(1, length))
    local sprite = cc.Sprite3D:create(cut)
    if length < #whole - 1 then
        T.eq(sprite, nil, "a model cut to " .. length .. " bytes")
    else
        T.eq(tolua.type(sprite), "cc.Sprite3D", "a model without the end of its animation")
    end
    T.eq(cc.Animation3D:create(cut, "walk"), nil, "its animation cut to " .. length .. " bytes")
end

-- Sprite rows (the sprite is kept over the drawing frames below).
local sprite = cc.Sprite3D:create(dir .. "m03.c3b")
sprite:retain()
T.eq(sprite:getLightMask(), 4294967295, "every light by default")
sprite:setLightMask(5)
T.eq(sprite:getLightMask(), 5, "setLightMask")
local blend = sprite:getBlendFunc()
T.eq(blend.src, 770, "non-premultiplied source (GL_SRC_ALPHA)")
T.eq(blend.dst, 771, "destination GL_ONE_MINUS_SRC_ALPHA")
sprite:setBlendFunc(1, 0x303)
T.eq(sprite:getBlendFunc().src, 1, "setBlendFunc(1, 0x303): premultiplied source")
T.eq(sprite:getMesh():getBlendFunc().dst, 0x303, "and every mesh follows")
local other = kiln_test.write_png(dir .. "blue.png", 4, 4, 0, 0, 255)
sprite:setTexture(other)
T.eq(sprite:getMesh():getTexture():getPixelsWide(), 4, "setTexture(path) reaches every mesh")
T.eq(sprite:getMeshByIndex(1):getTexture():getPixelsWide(), 4, "the second mesh too")
local redTexture = cc.Sprite:create(red):getTexture()
sprite:setTexture(redTexture)
T.eq(sprite:getMesh():getTexture(), redTexture, "setTexture(texture)")
sprite:setTexture(nil)
T.eq(sprite:getMesh():getTexture(), nil, "setTexture(nil) clears the texture")
local withTexture = cc.Sprite3D:create(triangle, red)
T.eq(withTexture:getMesh():getTexture():getPixelsWide(), 2, "create(model, texture)")

-- Attach nodes follow a bone; each bone has one.
local hand = sprite:getAttachNode("arm")
T.eq(tolua.type(hand), "cc.AttachNode", "getAttachNode")
T.eq(sprite:getAttachNode("arm"), hand, "the same node again")
T.eq(hand:getParent(), sprite, "under the sprite")
T.eq(sprite:getAttachNode("tail"), nil, "no such bone")
sprite:removeAttachNode("arm")
T.eq(hand:getParent(), nil, "removeAttachNode takes it away")
kiln_test.step()
T.raises(function() hand:getParent() end, "invalid 'self' in function 'lua_kiln_Node_getParent'",
    "and lets it go")
T.truthy(sprite:getAttachNode("arm") ~= nil, "a new one on request")
sprite:getAttachNode("root")
T.eq(sprite:getChildrenCount() >= 2, true, "two attach nodes")
sprite:removeAllAttachNode()
T.eq(sprite:getChildrenCount(), 0, "removeAllAttachNode")
local bone = sprite:getSkeleton():getBoneByName("arm")
local follower = cc.AttachNode:create(bone)
T.eq(tolua.type(follower), "cc.AttachNode", "AttachNode.create(bone)")
T.eq(tolua.type(cc.AttachNode:create(nil)), "cc.AttachNode", "a node without a bone")

-- Mesh rows.
local mesh = sprite:getMesh()
T.eq(mesh:getName(), "model", "the node's name")
T.eq(mesh:isVisible(), true, "visible")
mesh:setVisible(false)
T.eq(mesh:isVisible(), false, "setVisible")
mesh:setVisible(true)
mesh:setTexture(red)
T.eq(mesh:getTexture(), redTexture, "Mesh setTexture(path) finds the cached texture")
mesh:setTexture(nil)
T.eq(mesh:getTexture(), nil, "Mesh setTexture(nil)")
mesh:setTexture(redTexture)
T.eq(mesh:getTexture(), redTexture, "Mesh setTexture(texture)")

-- Drawing: 100 pixels a model unit at the centre of the view.
local function place(model, texture)
    local s = texture and cc.Sprite3D:create(model, texture) or cc.Sprite3D:create(model)
    s:setPosition3D({ x = 480, y = 320, z = 0 })
    s:setScale(100)
    scene:addChild(s)
    return s
end
local function pixelIs(x, y, r, g, b, what)
    local pr, pg, pb = kiln_test.pixel(x, y)
    T.truthy(math.abs(pr - r) <= 3 and math.abs(pg - g) <= 3 and math.abs(pb - b) <= 3,
        string.format("%s: pixel (%d,%d) is %d %d %d, expected %d %d %d", what, x, y, pr, pg, pb, r, g, b))
end

local green = place(triangle)
green:setColor({ r = 0, g = 255, b = 0 })
kiln_test.step()
pixelIs(480, 300, 0, 255, 0, "an untextured green triangle")
pixelIs(480, 430, 0, 0, 0, "nothing above its tip")
green:getMesh():setVisible(false)
kiln_test.step()
pixelIs(480, 300, 0, 0, 0, "a hidden mesh draws nothing")
green:removeFromParent()

local textured = place(quad, white)
textured:setTexture(red)
kiln_test.step()
pixelIs(480, 320, 255, 0, 0, "setTexture(path) draws the new texture")
textured:removeFromParent()

local back = place(backQuad, white)
kiln_test.step()
pixelIs(480, 320, 0, 0, 0, "back faces are culled")
back:setCullFaceEnabled(false)
kiln_test.step()
pixelIs(480, 320, 255, 255, 255, "setCullFaceEnabled(false) shows them")
back:setCullFaceEnabled(true)
back:setCullFace(0x404) -- GL_FRONT: the back face stays
kiln_test.step()
pixelIs(480, 320, 255, 255, 255, "setCullFace(GL_FRONT) culls the front only")
back:removeFromParent()

-- Errors: counts, invalid arguments and the forms they take.
T.cases("model errors", {
    { function() cc.Sprite3D:create() end, T.countOverloaded("cc.Sprite3D:create", 0, 1) },
    { function() cc.Sprite3D:create(triangle, red, 3) end, T.countOverloaded("cc.Sprite3D:create", 3, 1) },
    { function() cc.Sprite3D:create({}) end, T.countOverloaded("cc.Sprite3D:create", 1, 1) },
    { function() sprite:setTexture() end, T.countInstance("cc.Sprite3D:setTexture", 0, 1) },
    { function() sprite:setTexture({}) end, T.countInstance("cc.Sprite3D:setTexture", 1, 1) },
    { function() sprite:setTexture(scene) end, T.countInstance("cc.Sprite3D:setTexture", 1, 1) },
    { function() sprite:getMeshByIndex() end, T.countInstance("cc.Sprite3D:getMeshByIndex", 0, 1) },
    { function() sprite:getMeshByIndex("first") end, T.invalid("lua_kiln_3d_Sprite3D_getMeshByIndex") },
    { function() sprite:setCullFaceEnabled(true, 1) end, T.countInstance("cc.Sprite3D:setCullFaceEnabled", 2, 1) },
    { function() sprite:getAttachNode({}) end, T.invalid("lua_kiln_3d_Sprite3D_getAttachNode") },
    { function() sprite:getBlendFunc(1) end, T.countInstance("cc.Sprite3D:getBlendFunc", 1, 0) },
    { function() sprite:setBlendFunc(1) end, T.countInstance("cc.Sprite3D:setBlendFunc", 1, 2) },
    { function() cc.AttachNode:create() end, T.countStatic("cc.AttachNode:create", 0, 1) },
    { function() cc.AttachNode:create(sprite) end, T.invalid("lua_kiln_3d_AttachNode_create") },
    { function() sprite:getSkeleton():getBoneIndex(sprite) end, T.invalid("lua_kiln_3d_Skeleton3D_getBoneIndex") },
    { function() sprite:getSkeleton():getRootBone() end, T.countInstance("cc.Skeleton3D:getRootBone", 0, 1) },
    { function() mesh:setTexture() end, T.countInstance("cc.Mesh:setTexture", 0, 1) },
    { function() mesh:setTexture(true) end, T.countInstance("cc.Mesh:setTexture", 1, 1) },
    { function() mesh:setBlendFunc({ src = 1, dst = 0 }) end, T.invalid("lua_kiln_3d_Mesh_setBlendFunc") },
    { function() mesh:setBlendFunc(1) end, T.invalid("lua_kiln_3d_Mesh_setBlendFunc") },
    { function() mesh:setBlendFunc() end, T.countInstance("cc.Mesh:setBlendFunc", 0, 1) },
    { function() mesh:setVisible() end, T.countInstance("cc.Mesh:setVisible", 0, 1) },
    { function() cc.Mesh.getName(sprite) end, "invalid 'self' in function 'lua_kiln_3d_Mesh_getName'" },
    { function() cc.Sprite3D.getMesh(mesh) end, "invalid 'self' in function 'lua_kiln_3d_Sprite3D_getMesh'" },
    { function() cc.Skeleton3D.getBoneCount(nil) end,
      "invalid 'self' in function 'lua_kiln_3d_Skeleton3D_getBoneCount'" },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)

-- Dead objects: once the frame's pool lets go, every entry raises.
local doomed = cc.Sprite3D:create(dir .. "m03.c3b")
local doomedMesh = doomed:getMesh()
local doomedSkeleton = doomed:getSkeleton()
local doomedBone = doomedSkeleton:getBoneByName("arm")
local keeper = cc.AttachNode:create(doomedBone) -- keeps its bone alive
keeper:retain()
kiln_test.step()
T.raises(function() doomed:getMeshCount() end, "invalid 'self' in function 'lua_kiln_3d_Sprite3D_getMeshCount'",
    "a destroyed sprite")
T.raises(function() doomedMesh:getName() end, "invalid 'self' in function 'lua_kiln_3d_Mesh_getName'",
    "a destroyed mesh")
T.raises(function() doomedSkeleton:getBoneCount() end,
    "invalid 'self' in function 'lua_kiln_3d_Skeleton3D_getBoneCount'", "a destroyed skeleton")
T.eq(tolua.type(doomedBone), "cc.Bone3D", "a bone kept by a node outlives its skeleton")
keeper:release()
kiln_test.step()
T.raises(function() sprite:getSkeleton():getBoneIndex(doomedBone) end,
    "invalid argument #2 (cc.Bone3D) in function 'lua_kiln_3d_Skeleton3D_getBoneIndex': the object is gone",
    "a destroyed bone is an argument that is gone")
T.raises(function() cc.AttachNode:create(doomedBone) end,
    "invalid argument #2 (cc.Bone3D) in function 'lua_kiln_3d_AttachNode_create': the object is gone",
    "and attaches to nothing")
sprite:release()
