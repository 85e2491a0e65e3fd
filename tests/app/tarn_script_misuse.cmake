# Scripts that misuse the engine in ways a game can: one scene popped more
# than were pushed in one frame (a "back" key handled twice), a node added
# below its own child, widget listeners added after a script took one of the
# last handler kinds, and nodes linked below themselves or kept where the tree
# refused them (a stencil, a grid target, a menu item's image, a parallax
# child, a parent that does not hold its node), views made mid-frame and init
# of the director. Each run must end by itself with exit 0, its script
# having reached its last line. Called by CTest with -DTARN=<program> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")

set(pop_past_root [==[
local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
  frame = frame + 1
  if frame == 3 then
    director:pushScene(cc.Scene:create())
    director:popScene()
    director:popScene()
    release_print("misuse: popped twice")
  elseif frame == 5 then
    release_print("misuse: still running after the end")
  end
end, 0, false)
]==])

set(pop_to_root_then_pop [==[
local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
  frame = frame + 1
  if frame == 2 then
    director:pushScene(cc.Scene:create())
  elseif frame == 4 then
    director:popToRootScene()
    director:popScene()
    release_print("misuse: popped to the root and once more")
  end
end, 0, false)
]==])

set(node_below_its_child [==[
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
local a, b = cc.Node:create(), cc.Node:create()
scene:addChild(a)
a:addChild(b)
a:retain()
a:removeFromParent()
b:addChild(a)
a:addChild(a)
b:setParent(b)
assert(a:getParent() == nil and b:getParent() == a, "the tree changed")
scene:addChild(a)
a:release()
release_print("misuse: the tree refused its loops")
]==])

set(custom_kinds_past_the_last [==[
local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
local box = ccui.CheckBox:create()
ScriptHandlerMgr:getInstance():registerScriptHandler(box, function() end, 2147483646)
box:addEventListener(function() end)
box:addEventListener(function() end)
release_print("misuse: two listeners added")
director:endToLua()
]==])

set(links_refused [==[
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
local holder = cc.Node:create(); scene:addChild(holder)
local early = cc.ClippingNode:create()
early:addChild(cc.Node:create())
early:setStencil(early)
holder:addChild(early)
local clip = cc.ClippingNode:create()
clip:addChild(cc.Node:create())
holder:addChild(clip)
local grid = cc.NodeGrid:create(); holder:addChild(grid)
local item = cc.MenuItemSprite:create(cc.Node:create(), cc.Node:create())
scene:addChild(cc.Menu:create(item))
local normal = item:getNormalImage()
local shown = cc.Node:create(); scene:addChild(shown)
item:setNormalImage(shown)
shown:removeFromParent(); shown = nil
local parallax = cc.ParallaxNode:create(); scene:addChild(parallax)
local bg = cc.Node:create()
parallax:addChild(bg, 0, {x = 0.5, y = 0.5}, {x = 0, y = 0})
parallax:addChild(bg, 0, {x = 0.5, y = 0.5}, {x = 0, y = 0})
bg:removeFromParent(); bg = nil
local loose = cc.Node:create(); scene:addChild(loose)
loose:setParent(cc.Node:create())
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
  frame = frame + 1
  if frame == 2 then
    clip:setStencil(clip)
    clip:setStencil(holder)
    grid:setTarget(grid)
    grid:setTarget(holder)
    collectgarbage()
  elseif frame == 4 then
    item:selected()
    parallax:setPosition(10, 10)
    local p = loose:convertToWorldSpace({x = 0, y = 0})
    assert(early:getStencil() == nil and clip:getStencil() == nil, "a loop was kept")
    assert(item:getNormalImage() == normal, "the item kept an image the tree refused")
    assert(loose:getParent() == scene, "the node points at a parent that does not hold it")
    release_print("misuse: the links were refused", p.x, p.y)
  end
end, 0, false)
]==])

# Loops through a stencil or a grid target closed by a later link: the
# closing link is refused, so the frames after draw and the run ends.
set(loops_closed_later [==[
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
local kept = {}
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
  frame = frame + 1
  if frame == 2 then
    for _, kind in ipairs({"stencil", "grid"}) do
      local root, held = cc.Node:create(), cc.Node:create()
      if kind == "stencil" then
        local clip = cc.ClippingNode:create(); clip:addChild(cc.Node:create())
        root:addChild(clip); clip:setStencil(held)
      else
        local grid = cc.NodeGrid:create(); root:addChild(grid); grid:setTarget(held)
      end
      held:addChild(root)
      scene:addChild(held)
      if root:getParent() ~= nil then kept[#kept + 1] = kind .. "-parent" end
    end
    local a, b = cc.ClippingNode:create(), cc.ClippingNode:create()
    a:addChild(cc.Node:create()); b:addChild(cc.Node:create())
    a:setStencil(b); b:setStencil(a); scene:addChild(a)
    if b:getStencil() ~= nil then kept[#kept + 1] = "stencil-pair" end
    local clip = cc.ClippingNode:create(); scene:addChild(clip)
    clip:addChild(cc.Sprite:create())
    local s = cc.Node:create(); clip:setStencil(s)
    s:addChild(scene)
    if scene:getParent() ~= nil then kept[#kept + 1] = "stencil-scene" end
    collectgarbage()
  elseif frame == 4 then
    assert(#kept == 0, "loops kept: " .. table.concat(kept, ", "))
    release_print("misuse: no loop was closed")
  end
end, 0, false)
]==])

# Views a script makes mid-frame: the frame goes on drawing into the
# director's view; the end of one the director does not hold leaves it to its
# owner; one the director takes draws the frames after.
set(views_made_by_a_script [==[
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
scene:addChild(cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 50, 50))
scene:addChild(cc.Label:createWithSystemFont("drawn in quads", "", 12))
local taken
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
  frame = frame + 1
  if frame == 2 then
    local other = cc.GLViewImpl:createWithRect("other", {x = 0, y = 0, width = 64, height = 32})
    other["end"](other)
    assert(other:isOpenGLReady(), "the end of a view the director does not hold freed it")
  elseif frame == 4 then
    taken = cc.GLViewImpl:create("taken")
    director:setOpenGLView(taken)
  elseif frame == 6 then
    assert(director:getOpenGLView() == taken, "the director did not take the view")
    release_print("misuse: the frames drew on")
  end
end, 0, false)
]==])

# init of the director, which would make its services again over the live
# ones, raises an error instead; the run goes on.
set(director_init [==[
local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
local scheduler = director:getScheduler()
local frame = 0
scheduler:scheduleScriptFunc(function()
  frame = frame + 1
  if frame == 2 then
    local ok, err = pcall(director.init, director)
    assert(not ok and err:find("the director is made once", 1, true), "init was not refused: " .. tostring(err))
  elseif frame == 4 then
    assert(director:getScheduler() == scheduler and director:getOpenGLView(), "init changed the director")
    release_print("misuse: init was refused")
  end
end, 0, false)
]==])

foreach(name pop_past_root pop_to_root_then_pop node_below_its_child custom_kinds_past_the_last links_refused
             loops_closed_later views_made_by_a_script director_init)
  file(MAKE_DIRECTORY "${OUT}/${name}/src")
  file(WRITE "${OUT}/${name}/src/main.lua" "${${name}}")
  kiln_run_tarn("${name}: " "${TARN}" --headless --frames 30 --fixed-dt 0.016666 --resource-root "${OUT}/${name}"
                --writable-path "${OUT}/${name}-writable" --entry src/main.lua TIMEOUT 60)
  string(FIND "${output}" "misuse: " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the script did not reach its last line:\n${output}")
  endif()
  foreach(unwanted "still running after the end" "LUA ERROR")
    string(FIND "${output}" "${unwanted}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name}: \"${unwanted}\" in the output:\n${output}")
    endif()
  endforeach()
endforeach()
