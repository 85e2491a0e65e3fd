-- The utils module inside cc and the global math functions.

T.eq(type(cc.utils), "table", "utils module")
local names = {}
for k in pairs(cc.utils) do
    if type(cc.utils[k]) == "function" then
        names[#names + 1] = k
    end
end
table.sort(names)
T.eq(table.concat(names, ","), "captureScreen,findChildren", "exactly the two functions")

-- findChildren: every match, fresh table each call.
local root = cc.Node:create()
for i = 1, 3 do
    local child = cc.Node:create()
    child:setName(i == 2 and "other" or "kid")
    root:addChild(child)
end
local found = cc.utils:findChildren(root, "kid")
T.eq(#found, 2, "two matches")
T.eq(tolua.type(found[1]), "cc.Node", "typed nodes")
T.truthy(found ~= cc.utils:findChildren(root, "kid"), "a fresh table each call")
T.eq(#cc.utils:findChildren(nil, "kid"), 0, "no node, no matches")

-- captureScreen: called once after the frame is drawn.
local scene = T.runningScene()
local files = cc.FileUtils:getInstance()
local savedWritable = files:getWritablePath()
files:setWritablePath(kiln_test.tmp_dir .. "/")
local calls = {}
cc.utils:captureScreen(function(ok, path) calls[#calls + 1] = { ok, path } end, "kiln_capture.png")
kiln_test.step()
kiln_test.step()
T.eq(#calls, 1, "called once")
if calls[1] then
    T.eq(calls[1][1], true, "captured")
    T.truthy(calls[1][2]:find("kiln_capture.png", 1, true) ~= nil, "path in the writable folder")
end
files:setWritablePath(savedWritable)

-- Math globals.
local cross = vec3_cross({ x = 1, y = 0, z = 0 }, { x = 0, y = 1, z = 0 })
T.eq(cross.z, 1, "vec3_cross")
T.eq(vec3_cross({ x = 0, y = 1, z = 0 }, { x = 1, y = 0, z = 0 }, { x = 9, y = 9, z = 9 }).z, -1, "cross into a destination")
local identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }
local scale, rotation, translation = mat4_decompose(identity, {}, {}, {})
T.eq(scale.x, 1, "decompose scale")
T.eq(rotation.w, 1, "decompose rotation")
T.eq(translation.z, 0, "decompose translation")
local moved = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1 }
T.eq(mat4_getInversed(moved)[13], -5, "inverse")
T.eq(mat4_transformVector(moved, 1, 2, 3, 1, {}).x, 6, "transform a point")
T.eq(mat4_transformVector(moved, { x = 1, y = 2, z = 3, w = 0 }, {}).x, 1, "transform a direction")
T.eq(select("#", mat4_getInversed({ 1, 2 })), 0, "a failed conversion returns nothing")
T.eq(select("#", vec3_cross({})), 0, "another count returns nothing")
