-- cc.Timer, cc.Scheduler, cc.FileUtils and cc.UserDefault rows.

local files = cc.FileUtils:getInstance()
T.eq(files, cc.FileUtils:getInstance(), "one file utilities object")
local savedPaths, savedOrder, savedWritable = files:getSearchPaths(), files:getSearchResolutionsOrder(),
    files:getWritablePath()
T.eq(tolua.type(files), "cc.FileUtils", "plain typed object")
local dir = kiln_test.tmp_dir .. "/kiln_script_files"
T.eq(files:createDirectory(dir), true, "createDirectory")
T.eq(files:isDirectoryExist(dir), true, "isDirectoryExist")
files:setWritablePath(dir .. "/")
T.eq(files:getWritablePath(), dir .. "/", "writable path")

-- Property lists: write a map, read it back, parse text.
local plist = dir .. "/settings.plist"
T.eq(files:writeToFile({ name = "kiln", level = 3, on = true, list = { 1, 2 } }, plist), true, "writeToFile")
T.eq(files:isFileExist(plist), true, "isFileExist")
T.eq(files:isAbsolutePath(plist), true, "isAbsolutePath")
local map = files:getValueMapFromFile(plist)
T.eq(map.name, "kiln", "string value")
T.eq(map.level, 3, "number value")
T.eq(map.on, true, "boolean value")
T.eq(map.list[2], 2, "nested list")
local text = files:getStringFromFile(plist)
T.truthy(text:find("<plist") ~= nil, "getStringFromFile reads the whole text")
local fromData = files:getValueMapFromData(text, #text)
T.eq(fromData.name, "kiln", "getValueMapFromData")
T.eq(files:getValueMapFromData(text, #text + 1000).level, 3, "an oversized count is clamped to the text")
T.eq(files:getStringFromFile(dir .. "/missing.txt"), "", "missing file reads as empty")
T.raises(function() files:getStringFromFile() end, T.countManual("cc.FileUtils:getStringFromFile", 0, 1),
    "hand-written getStringFromFile")
T.eq(files:getFileSize(plist), #text, "getFileSize")
local arrayFile = dir .. "/array.plist"
local handle = io.open(arrayFile, "w")
handle:write('<?xml version="1.0"?><plist version="1.0"><array><string>a</string><integer>5</integer></array></plist>')
handle:close()
local vector = files:getValueVectorFromFile(arrayFile)
T.eq(vector[1], "a", "getValueVectorFromFile")
T.eq(vector[2], 5, "vector number")

-- Search paths and resolution.
local before = #files:getSearchPaths()
files:addSearchPath(dir)
T.eq(#files:getSearchPaths(), before + 1, "addSearchPath appends")
files:addSearchPath(dir .. "/front", true)
T.truthy(files:getSearchPaths()[1]:find("front") ~= nil, "addSearchPath in front")
T.raises(function() files:addSearchPath() end, T.countInstance("cc.FileUtils:addSearchPath", 0, 1), "count")
T.eq(files:fullPathForFilename("settings.plist"), plist, "fullPathForFilename through the search paths")
files:setSearchResolutionsOrder({ "hd", "sd" })
files:addSearchResolutionsOrder("ld")
local order = files:getSearchResolutionsOrder()
T.eq(order[1], "hd/", "resolution order")
files:setSearchPaths({ dir })
local found = false
for _, p in ipairs(files:getSearchPaths()) do
    found = found or p:find("kiln_script_files", 1, true) ~= nil
end
T.truthy(found, "setSearchPaths")
files:purgeCachedEntries()
T.eq(files:renameFile(dir .. "/", "array.plist", "renamed.plist"), true, "renameFile")
T.eq(files:removeFile(dir .. "/renamed.plist"), true, "removeFile")
files:setPopupNotify(false)
T.eq(files:isPopupNotify(), false, "popup notify")
T.raises(function() files:loadFilenameLookup() end,
    T.countInstance("cc.FileUtils:loadFilenameLookupDictionaryFromFile", 0, 1), "renamed entry keeps the member's label")
T.raises(function() files:writeToFile(1, "x") end, T.invalid("lua_kiln_FileUtils_writeToFile"), "a map must be a table")

-- User defaults: set, read, defaults, and the overloaded getters' errors.
local defaults = cc.UserDefault:getInstance()
T.eq(tolua.type(defaults), "cc.UserDefault", "getInstance (hand-written)")
defaults:setIntegerForKey("kiln.int", 42)
defaults:setBoolForKey("kiln.bool", true)
defaults:setFloatForKey("kiln.float", 1.5)
defaults:setDoubleForKey("kiln.double", 2.25)
defaults:setStringForKey("kiln.string", "hello")
defaults:flush()
T.cases("user defaults", {
    { "getIntegerForKey", "kiln.int", 42 }, { "getBoolForKey", "kiln.bool", true },
    { "getFloatForKey", "kiln.float", 1.5 }, { "getDoubleForKey", "kiln.double", 2.25 },
    { "getStringForKey", "kiln.string", "hello" },
}, function(row)
    T.eq(defaults[row[1]](defaults, row[2]), row[3], row[1])
end)
T.eq(defaults:getIntegerForKey("kiln.absent", 7), 7, "caller's default")
T.eq(defaults:getIntegerForKey("kiln.absent"), 0, "engine's default")
T.eq(defaults:getStringForKey("kiln.absent", "d"), "d", "string default")
T.raises(function() defaults:getBoolForKey("kiln.bool", "x") end, T.countInstance("cc.UserDefault:getBoolForKey", 2, 1),
    "overloaded getter never reports the conversion")
T.raises(function() defaults:setIntegerForKey("k") end, T.countInstance("cc.UserDefault:setIntegerForKey", 1, 2), "count")
T.eq(type(cc.UserDefault:getXMLFilePath()), "string", "XML path")
T.eq(type(cc.UserDefault:isXMLFileExist()), "boolean", "isXMLFileExist")
T.raises(function() cc.UserDefault:getInstance(1) end, T.countManual("cc.UserDefault:getInstance", 1, 0), "getInstance count")

-- Scheduler: a scheduler of its own leaves the director's untouched.
local scheduler = cc.Scheduler:new()
scheduler:setTimeScale(2)
T.eq(scheduler:getTimeScale(), 2, "time scale")
T.eq(cc.Director:getInstance():getScheduler():getTimeScale(), 1, "director's scheduler untouched")
T.raises(function() cc.Scheduler:new(1) end, T.countInstance("cc.Scheduler:Scheduler", 1, 0), "constructor count")
T.eq(type(cc.Timer.setupTimerWithInterval), "function", "timer table")
T.raises(function() cc.Timer.getInterval(scheduler) end, "invalid 'self' in function 'lua_kiln_Timer_getInterval'",
    "a scheduler is no timer")

-- Leave the shared file utilities as they were for the files that follow.
files:setSearchPaths(savedPaths)
files:setSearchResolutionsOrder(savedOrder)
files:setWritablePath(savedWritable)
T.eq(files:getWritablePath(), savedWritable, "writable path restored")

-- Destroying a singleton that is not reference counted empties its userdata;
-- the next getInstance gives a new object.
T.cases("destroyed singletons", {
    { class = cc.FileUtils, use = "isPopupNotify", fn = "lua_kiln_FileUtils_isPopupNotify" },
    { class = cc.UserDefault, use = "flush", fn = "lua_kiln_UserDefault_flush" },
}, function(row)
    local old = row.class:getInstance()
    row.class:destroyInstance()
    T.raises(function() old[row.use](old) end, "invalid 'self' in function '" .. row.fn .. "'", row.fn)
    local fresh = row.class:getInstance()
    T.eq(fresh[row.use](fresh), fresh[row.use](fresh), row.fn .. " on the new object")
end)
