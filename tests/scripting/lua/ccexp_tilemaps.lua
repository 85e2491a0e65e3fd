-- The experimental module in "ccexp": the buffer-drawn map and layer made
-- from a TMX file and text written here, every entry's results and error
-- texts, the hand-written getTileGIDAt on the generated layer class, and
-- the table shared with the modules registered later.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

-- A 64 x 32 tileset image (two 32-pixel tiles), drawn and saved here.
local rt = cc.RenderTexture:create(64, 32)
scene:addChild(rt)
rt:beginWithClear(0.25, 0.5, 1, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
T.eq(image:saveToFile(dir .. "/exp_tiles.png"), true, "tileset image saved")
image:release()
rt:removeFromParent()

local function mapXml(body)
    return [[<?xml version="1.0"?><map version="1.0" orientation="orthogonal" width="3" height="2" ]] ..
        [[tilewidth="32" tileheight="32"><properties><property name="title" value="town"/></properties>]] ..
        [[<tileset firstgid="1" name="t" tilewidth="32" tileheight="32"><image source="exp_tiles.png"/>]] ..
        [[<tile id="1"><properties><property name="solid" value="yes"/></properties></tile></tileset>]] .. body ..
        [[</map>]]
end
-- Row 0 (the top row) holds gids 1, 2 and an empty cell; row 1 a
-- horizontally flipped 2 and two 1s.
local layerXml = [[<layer name="ground" width="3" height="2"><properties><property name="p" value="q"/>]] ..
    [[</properties><data encoding="csv">1,2,0,2147483650,1,1</data></layer>]]
local xml = mapXml(layerXml ..
    [[<objectgroup name="things"><object name="door" x="32" y="0" width="32" height="32"/></objectgroup>]])
local tmx = dir .. "/exp_town.tmx"
local handle = io.open(tmx, "wb")
handle:write(xml)
handle:close()

---------------------------------------------------------------------------
-- The table and its classes.
T.eq(type(ccexp), "table", "the ccexp table exists")
T.eq(type(ccexp.TMXTiledMap), "table", "ccexp.TMXTiledMap")
T.eq(type(ccexp.TMXLayer), "table", "ccexp.TMXLayer")
T.eq(rawget(ccexp.TMXTiledMap, "new"), nil, "the map has no new of its own")
T.eq(type(rawget(ccexp.TMXLayer, "getTileGIDAt")), "function", "the hand-written addition")
T.eq(type(ccexp.TMXLayer.addChild), "function", "cc.Node's entries are inherited")
T.eq(cc.TMXLayer ~= ccexp.TMXLayer, true, "the core layer keeps its own class")

---------------------------------------------------------------------------
-- Maps.
local map = ccexp.TMXTiledMap:create(tmx)
T.eq(tolua.type(map), "ccexp.TMXTiledMap", "create from a file")
scene:addChild(map)
local fromText = ccexp.TMXTiledMap:createWithXML(xml, dir)
T.eq(tolua.type(fromText), "ccexp.TMXTiledMap", "createWithXML")
T.eq(ccexp.TMXTiledMap:create(dir .. "/none.tmx"), nil, "a missing file gives nil")
T.eq(ccexp.TMXTiledMap:createWithXML("<map", dir), nil, "a malformed document gives nil")

T.eq(map:getMapSize().width, 3, "map width in tiles")
T.eq(map:getMapSize().height, 2, "map height in tiles")
T.eq(map:getTileSize().width, 32, "tile size")
T.eq(map:getMapOrientation(), 0, "orthogonal")
map:setMapOrientation(2)
T.eq(map:getMapOrientation(), 2, "setMapOrientation")
map:setMapOrientation(0)
map:setMapSize({ width = 4, height = 5 })
T.eq(map:getMapSize().height, 5, "setMapSize")
map:setMapSize({ width = 3, height = 2 })
map:setTileSize({ width = 16, height = 8 })
T.eq(map:getTileSize().height, 8, "setTileSize")
map:setTileSize({ width = 32, height = 32 })

T.eq(map:getProperty("title"), "town", "map property")
T.eq(map:getProperty("none"), nil, "a missing property is nil")
T.eq(map:getProperties().title, "town", "map properties")
map:setProperties({ a = "1", b = "two" })
local props = map:getProperties()
T.eq(props.a .. props.b .. tostring(props.title), "1twonil", "setProperties replaces, getProperties answers them")
T.eq(map:getPropertiesForGID(2).solid, "yes", "tile properties by gid")
T.eq(map:getPropertiesForGID(1), nil, "a gid without properties")

local group = map:getObjectGroup("things")
T.eq(tolua.type(group), "cc.TMXObjectGroup", "getObjectGroup")
T.eq(group:getObject("door").x, 32, "its object")
T.eq(map:getObjectGroup("none"), nil, "a missing group")
local groups = map:getObjectGroups()
T.eq(#groups, 1, "getObjectGroups")
T.eq(groups[1], group, "the same userdata")
local made = cc.TMXObjectGroup:new()
made:setGroupName("made")
map:setObjectGroups({ made, group })
T.eq(#map:getObjectGroups(), 2, "setObjectGroups")
T.eq(map:getObjectGroups()[1], made, "in the given order")
map:setObjectGroups({})
T.eq(#map:getObjectGroups(), 0, "an empty table clears the groups")
local bare = ccexp.TMXTiledMap:createWithXML(mapXml(layerXml), dir)
T.eq(#bare:getObjectGroups(), 0, "a map without object groups answers an empty table")

T.eq(map:getLayer("none"), nil, "getLayer of a missing name")
local layer = map:getLayer("ground")
T.eq(tolua.type(layer), "ccexp.TMXLayer", "getLayer")
T.eq(map:getLayer("ground"), layer, "the same layer each time")

T.cases("map errors", {
    { function() ccexp.TMXTiledMap:createWithXML(xml) end, T.countStatic("ccexp.TMXTiledMap:createWithXML", 1, 2) },
    { function() ccexp.TMXTiledMap:create() end, T.countStatic("ccexp.TMXTiledMap:create", 0, 1) },
    { function() ccexp.TMXTiledMap:create({}) end, T.invalid("lua_kiln_experimental_TMXTiledMap_create") },
    { function() map:getLayer() end, T.countInstance("ccexp.TMXTiledMap:getLayer", 0, 1) },
    { function() map:setMapSize(1) end, T.invalid("lua_kiln_experimental_TMXTiledMap_setMapSize") },
    { function() map:setObjectGroups(1) end, T.invalid("lua_kiln_experimental_TMXTiledMap_setObjectGroups") },
    { function() map:getPropertiesForGID() end, T.countInstance("ccexp.TMXTiledMap:getPropertiesForGID", 0, 1) },
    { function() ccexp.TMXTiledMap.getMapSize(cc.Node:create()) end,
        "invalid 'self' in function 'lua_kiln_experimental_TMXTiledMap_getMapSize'" },
    { function() ccexp.TMXTiledMap.getMapSize(cc.TMXTiledMap:createWithXML(xml, dir)) end,
        "invalid 'self' in function 'lua_kiln_experimental_TMXTiledMap_getMapSize'" },
}, function(row)
    T.raises(row[1], row[2])
end)

---------------------------------------------------------------------------
-- Layers and their cells.
T.eq(layer:getLayerName(), "ground", "layer name")
T.eq(layer:getLayerSize().width, 3, "layer size")
T.eq(layer:getMapTileSize().height, 32, "map tile size")
T.eq(layer:getLayerOrientation(), 0, "orientation")
T.eq(layer:getProperty("p"), "q", "layer property")
T.eq(layer:getProperties().p, "q", "layer properties")
local at = layer:getPositionAt({ x = 1, y = 0 })
T.eq(at.x .. "," .. at.y, "32,32", "tile (1, 0) sits on the top row")

local gid, flags = layer:getTileGIDAt({ x = 0, y = 1 }, 0)
T.eq(gid, 2, "getTileGIDAt on the generated class")
T.eq(flags, -2147483648, "with its horizontal flip")

local tile = layer:getTileAt({ x = 1, y = 0 })
T.eq(tolua.type(tile), "cc.Sprite", "getTileAt")
T.eq(layer:getTileAt({ x = 1, y = 0 }), tile, "the same sprite on later calls")
T.eq(tile:getPositionX() .. "," .. tile:getPositionY(), "32,32", "the tile sprite sits at its cell")
T.eq(layer:getTileAt({ x = 2, y = 0 }), nil, "an empty cell gives nil")

layer:setTileGID(1, { x = 2, y = 0 })
T.eq(layer:getTileGIDAt({ x = 2, y = 0 }), 1, "setTileGID(gid, position)")
layer:setTileGID(2, { x = 2, y = 0 }, 1073741824)
gid, flags = layer:getTileGIDAt({ x = 2, y = 0 }, 0)
T.eq(gid .. " " .. flags, "2 1073741824", "setTileGID(gid, position, flags)")
layer:setTileGID(1, { x = 2, y = 0 }, -2147483648)
gid, flags = layer:getTileGIDAt({ x = 2, y = 0 }, 0)
T.eq(gid .. " " .. flags, "1 -2147483648", "a horizontal flip passed as the signed number")
layer:removeTileAt({ x = 2, y = 0 })
T.eq(layer:getTileGIDAt({ x = 2, y = 0 }), 0, "removeTileAt")
T.eq(layer:getTileAt({ x = 2, y = 0 }), nil, "no tile after removeTileAt")
-- setTileGID only ever raises its count error, expecting 2.
T.cases("setTileGID errors", {
    { function() layer:setTileGID(true, { x = 0, y = 0 }) end, 2 },
    { function() layer:setTileGID(1, 5) end, 2 },
    { function() layer:setTileGID(1, { x = 0, y = 0 }, "flip") end, 3 },
    { function() layer:setTileGID(1) end, 1 },
    { function() layer:setTileGID(1, {}, 0, 0) end, 4 },
}, function(row)
    T.raises(row[1], T.countInstance("ccexp.TMXLayer:setTileGID", row[2], 2))
end)

-- Coordinates outside the layer reach no cell: reads answer nothing, writes
-- change nothing.
local before = {}
for y = 0, 1 do
    for x = 0, 2 do
        before[#before + 1] = layer:getTileGIDAt({ x = x, y = y })
    end
end
T.cases("cells outside the layer", {
    { x = 3, y = 0 }, { x = 0, y = 2 }, { x = -1, y = 0 }, { x = 0, y = -1 }, { x = 1e12, y = 1e12 },
    { x = 0 / 0, y = 0 },
}, function(at)
    T.eq(layer:getTileAt(at), nil, "getTileAt outside")
    T.eq(layer:getTileGIDAt(at), 0, "getTileGIDAt outside")
    layer:setTileGID(2, at)
    layer:setTileGID(2, at, 1073741824)
    layer:removeTileAt(at)
end)
local after = {}
for y = 0, 1 do
    for x = 0, 2 do
        after[#after + 1] = layer:getTileGIDAt({ x = x, y = y })
    end
end
T.eq(table.concat(after, ","), table.concat(before, ","), "the layer's cells are unchanged")

-- A sprite placed on a cell with the cell's position and the gid's flips.
local sprite = cc.Sprite:create(dir .. "/exp_tiles.png")
layer:setupTileSprite(sprite, { x = 1, y = 1 }, 1 + 1073741824)
T.eq(sprite:getPositionX() .. "," .. sprite:getPositionY(), "32,0", "setupTileSprite places the sprite")
T.eq(sprite:isFlippedY(), true, "and applies the vertical flip")
T.eq(sprite:getAnchorPoint().x, 0, "anchored at its corner")
T.raises(function() layer:setupTileSprite(sprite, { x = 0, y = 0 }) end,
    T.countInstance("ccexp.TMXLayer:setupTileSprite", 2, 3))
T.raises(function() layer:setupTileSprite(1, { x = 0, y = 0 }, 1) end,
    T.invalid("lua_kiln_experimental_TMXLayer_setupTileSprite"))

layer:setLayerName("renamed")
T.eq(map:getLayer("renamed"), layer, "setLayerName renames the layer the map finds")
layer:setLayerOrientation(1)
T.eq(layer:getLayerOrientation(), 1, "setLayerOrientation")
layer:setLayerOrientation(0)
layer:setLayerSize({ width = 3, height = 2 })
T.eq(layer:getLayerSize().height, 2, "setLayerSize")
layer:setMapTileSize({ width = 32, height = 32 })
T.eq(layer:getMapTileSize().width, 32, "setMapTileSize")
layer:setProperties({ k = "v", n = "3" })
local layerProps = layer:getProperties()
T.eq(layerProps.k .. layerProps.n .. tostring(layerProps.p), "v3nil", "layer setProperties / getProperties")

local tileset = layer:getTileSet()
T.eq(tolua.type(tileset), "cc.TMXTilesetInfo", "getTileSet")
local otherSet = cc.TMXTilesetInfo:new()
layer:setTileSet(otherSet)
T.eq(layer:getTileSet(), otherSet, "setTileSet")
kiln_test.step()
T.eq(tolua.type(layer:getTileSet()), "cc.TMXTilesetInfo", "the layer keeps the tile set it was given alive")
-- The first tile set went with the swap; its handle is gone. No tile set:
layer:setTileSet(nil)
layer:setupTiles()
T.eq(layer:getTileGIDAt({ x = 0, y = 0 }), 1, "setupTiles keeps the cells")
kiln_test.step()

T.cases("layer errors", {
    { function() layer:getPositionAt() end, T.countInstance("ccexp.TMXLayer:getPositionAt", 0, 1) },
    { function() layer:getTileAt(3) end, T.invalid("lua_kiln_experimental_TMXLayer_getTileAt") },
    { function() layer:setTileSet(cc.Node:create()) end, T.invalid("lua_kiln_experimental_TMXLayer_setTileSet") },
    { function() layer:getLayerName(1) end, T.countInstance("ccexp.TMXLayer:getLayerName", 1, 0) },
    { function() ccexp.TMXLayer.getLayerName(map) end,
        "invalid 'self' in function 'lua_kiln_experimental_TMXLayer_getLayerName'" },
    { function() ccexp.TMXLayer:new(1) end, T.countInstance("ccexp.TMXLayer:TMXLayer", 1, 0) },
    { function() ccexp.TMXLayer:create(nil, nil) end, T.countStatic("ccexp.TMXLayer:create", 2, 3) },
    { function() ccexp.TMXLayer:create(1, 2, 3) end, T.invalid("lua_kiln_experimental_TMXLayer_create") },
}, function(row)
    T.raises(row[1], row[2])
end)

-- Layers made by hand and from the map records.
local blank = ccexp.TMXLayer:new()
T.eq(tolua.type(blank), "ccexp.TMXLayer", "new")
blank:setupTiles()
T.eq(blank:getTileAt({ x = 0, y = 0 }), nil, "a layer without cells has no tiles")
T.eq(blank:getTileSet(), nil, "nor a tile set")
local info = cc.TMXMapInfo:createWithXML(xml, dir)
local built = ccexp.TMXLayer:create(info:getTilesets()[1], info:getLayers()[1], info)
T.eq(tolua.type(built), "ccexp.TMXLayer", "create from the map records")
T.eq(built:getTileGIDAt({ x = 1, y = 0 }), 2, "its cells")
T.eq(ccexp.TMXLayer:create(nil, nil, nil), nil, "create without records gives nil")

-- Dead objects raise Lua errors.
kiln_test.step()
T.raises(function() blank:getLayerSize() end, "invalid 'self' in function 'lua_kiln_experimental_TMXLayer_getLayerSize'")
T.raises(function() fromText:getMapSize() end,
    "invalid 'self' in function 'lua_kiln_experimental_TMXTiledMap_getMapSize'")
map:removeFromParent()
kiln_test.step()
