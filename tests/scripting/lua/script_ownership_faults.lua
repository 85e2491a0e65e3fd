-- Faults scripts once reached through ownership and saved tables.

-- release drops only references the script holds: an autoreleased object
-- released by the script was freed under the autorelease pool, which then
-- released it again at the end of the frame.
local NOT_HELD = "release: the script holds no reference to this object (retain it first)"
T.raises(function() cc.Node:create():release() end, NOT_HELD, "release of an autoreleased node")
local parent = T.runningScene()
local child = cc.Node:create()
parent:addChild(child)
T.raises(function() child:release() end, NOT_HELD, "release of a node its parent holds")
kiln_test.step()
T.eq(child:getReferenceCount(), 1, "the parent's reference is untouched")
child:removeFromParent()

local kept = cc.Sprite:create()
kept:retain()
kept:retain()
kept:release()
kiln_test.step()
T.eq(kept:getReferenceCount(), 1, "one of two retains released")
kept:release()
T.truthy(T.errorOf(function() kept:getTag() end) ~= nil, "the last release frees it")

-- newImage hands its image to the script: released by the script once, or
-- dropped with the frame when the script forgets it (it once leaked).
local rt = cc.RenderTexture:create(4, 4)
local forgotten = rt:newImage()
local released = rt:newImage()
T.eq(forgotten:getWidth(), 4, "a handed-over image")
released:release()
T.raises(function() released:release() end, NOT_HELD, "a handed-over image released twice")
T.eq(released:getWidth(), 4, "usable until the frame ends")
kiln_test.step()
T.truthy(T.errorOf(function() forgotten:getWidth() end) ~= nil, "a forgotten image goes with the frame")
T.truthy(T.errorOf(function() released:getWidth() end) ~= nil, "a released image goes with the frame")

-- Textures past the largest side are refused before anything is allocated.
T.eq(cc.RenderTexture:create(100000, 100000), nil, "a 100000 square render texture")

-- writeToFile: a Lua error raised while a table was read (an __index
-- metamethod) once left the nesting depth raised for good, and later saves
-- dropped nested tables while answering true. Tables are read raw now, and
-- the depth belongs to each call.
local files = cc.FileUtils:getInstance()
local plist = kiln_test.tmp_dir .. "/faults.plist"
local trap = setmetatable({ 1, nil, 3 }, { __index = function() error("trap") end })
for _ = 1, 40 do
    T.eq(files:writeToFile({ outer = { inner = trap } }, plist), true, "a table with a raising metamethod")
end
local saved = files:getValueMapFromFile(plist)
T.eq(saved.outer and saved.outer.inner and saved.outer.inner[1], 1, "read raw")
T.eq(files:writeToFile({ a = { b = { c = { d = "deep" } } } }, plist), true, "a nested save")
local map = files:getValueMapFromFile(plist)
T.eq(map.a and map.a.b and map.a.b.c and map.a.b.c.d, "deep", "nested tables kept")
