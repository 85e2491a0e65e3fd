-- cc.AssetsManager, cc.AssetsManagerEx, cc.Manifest, cc.EventAssetsManagerEx
-- and cc.EventListenerAssetsManagerEx from Lua, against the test HTTP server:
-- full updates of both updaters with their callbacks and events, the error
-- texts, a walk of every entry and destroyed updaters.

local base = kiln_test.http_server()
local tmp = kiln_test.tmp_dir .. "/"
local files = cc.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
local dispatcher = cc.Director:getInstance():getEventDispatcher()

local function read(path)
    local f = io.open(path, "rb")
    if not f then
        return nil
    end
    local text = f:read("*a")
    f:close()
    return text
end

local function write(path, text)
    local f = assert(io.open(path, "wb"))
    f:write(text)
    f:close()
end

-- The package updater: a version file naming the package's digest, the zip.
assert(kiln_test.zip(tmp .. "made.zip", { { "pkg/", "" }, { "pkg/hello.txt", "hello" }, { "top.txt", "top" } }))
local package = read(tmp .. "made.zip")
kiln_test.http_file("/package.zip", package)
kiln_test.http_reply("/version", 200, "7\nmd5:" .. kiln_test.md5(package) .. "\n")
kiln_test.http_reply("/bad-version", 200, "8\nmd5:00000000000000000000000000000000\n")

local AM = cc.AssetsManager
local storage = tmp .. "pkg-storage/"
local am = AM:new(base .. "/package.zip", base .. "/version", storage)
T.eq(tolua.type(am), "cc.AssetsManager", "new with three strings")
T.eq(am:getPackageUrl(), base .. "/package.zip", "getPackageUrl")
T.eq(am:getVersionFileUrl(), base .. "/version", "getVersionFileUrl")
T.eq(am:getStoragePath(), storage, "getStoragePath")
am:setConnectionTimeout(30)
T.eq(am:getConnectionTimeout(), 30, "connection timeout")
am:retain()
am:deleteVersion()

local heard = {}
am:setDelegate(function(percent) heard.percent = percent end, 0)
am:setDelegate(function() heard[#heard + 1] = "success" end, 1)
am:setDelegate(function(code) heard[#heard + 1] = "error " .. code end, 2)
-- A number whose kind (31 + n) would leave the fixed kinds is refused.
for _, n in ipairs({ 2147483647, 9969, -32, 0 / 0 }) do
    T.raises(function() am:setDelegate(function() end, n) end,
        "bad argument #2 to 'setDelegate' (handler kind out of range)", "setDelegate number " .. tostring(n))
end
T.eq(am:checkUpdate(), true, "a new version")
am:update()
T.truthy(kiln_test.wait_until(function() return #heard > 0 end), "the update ended")
T.eq(heard[1], "success", "success reached the script")
T.eq(heard.percent, 100, "progress reached 100")
T.eq(read(storage .. "pkg/hello.txt"), "hello", "the unpacked file")
T.eq(read(storage .. "top.txt"), "top", "the top-level file")
T.truthy(am:getVersion():match("^7%s*$"), "the installed version")
T.eq(files:getSearchPaths()[1], storage, "the storage folder comes first")
heard = {}
T.eq(am:checkUpdate(), false, "no new version")
T.truthy(kiln_test.wait_until(function() return #heard > 0 end), "the check reported")
T.eq(heard[1], "error 2", "NO_NEW_VERSION reached the error handler")
am:deleteVersion()

-- create calls the script's callbacks (error, progress, success).
local created = {}
local made = AM:create(base .. "/package.zip", base .. "/version", tmp .. "created/",
    function(code) created[#created + 1] = "error " .. code end,
    function(percent) created.percent = percent end,
    function() created[#created + 1] = "success" end)
T.eq(tolua.type(made), "cc.AssetsManager", "create")
made:retain()
made:update()
T.truthy(kiln_test.wait_until(function() return #created > 0 end), "the created updater ended")
T.eq(created[1], "success", "create's success callback")
T.eq(created.percent, 100, "create's progress callback")
T.eq(read(tmp .. "created/pkg/hello.txt"), "hello", "unpacked by the created updater")
made:deleteVersion()
made:setVersionFileUrl(base .. "/bad-version")
created = {}
made:update()
T.truthy(kiln_test.wait_until(function() return #created > 0 end), "the bad package ended")
T.eq(created[1], "error 1", "a package that fails its digest is a NETWORK error")
made:setVersionFileUrl(base .. "/missing")
created = {}
T.eq(made:checkUpdate(), false, "no version file")
T.truthy(kiln_test.wait_until(function() return #created > 0 end), "the failed check reported")
T.eq(created[1], "error 1", "NETWORK reached create's error callback")
made:deleteVersion()
made:release()

-- Arguments that are not functions register nothing; nil paths are empty.
local quiet = AM:create(nil, nil, nil, 1, 2, 3)
T.eq(quiet:getPackageUrl(), "", "nil package URL")
local blank = AM:new()
blank:retain()
T.eq(blank:getPackageUrl(), "", "new without arguments")
blank:setPackageUrl(12)
T.eq(blank:getPackageUrl(), "12", "a number is its text")
blank:setStoragePath(tmp .. "other")
T.eq(blank:getStoragePath(), tmp .. "other/", "the storage path ends with a slash")

-- The manifest-driven updater with its listener and events.
local app = tmp .. "app/"
local live = tmp .. "ex-storage/"
files:createDirectory(app)
local function manifest(version, assets)
    local rows = {}
    for _, a in ipairs(assets) do
        rows[#rows + 1] = string.format('"%s": {"path": "%s", "md5": "%s"}', a[1], a[1], kiln_test.md5(a[2]))
    end
    return string.format('{"version": "%s", "packageUrl": "%s/assets", "remoteManifestUrl": "%s/project.manifest",'
        .. ' "remoteVersionUrl": "%s/version.manifest", "searchPaths": [], "assets": {%s}}',
        version, base, base, base, table.concat(rows, ", "))
end
write(app .. "project.manifest", manifest("1.0", {}))
kiln_test.http_reply("/version.manifest", 200, '{"version": "1.10"}')
kiln_test.http_file("/project.manifest", manifest("1.10", { { "a.txt", "alpha" } }))
kiln_test.http_file("/assets/a.txt", "alpha")

local EX = cc.AssetsManagerEx
local ex = EX:create(app .. "project.manifest", live)
T.eq(tolua.type(ex), "cc.AssetsManagerEx", "create")
ex:retain()
T.eq(ex:getStoragePath(), live, "getStoragePath")
local localManifest = ex:getLocalManifest()
T.eq(tolua.type(localManifest), "cc.Manifest", "getLocalManifest")
T.eq(tolua.type(ex:getRemoteManifest()), "cc.Manifest", "getRemoteManifest")
T.eq(localManifest:isLoaded(), true, "the local manifest is loaded")
T.eq(localManifest:isVersionLoaded(), true, "and its version")
T.eq(localManifest:getVersion(), "1.0", "its version")
T.eq(localManifest:getPackageUrl(), base .. "/assets/", "its package URL (a folder)")
T.eq(localManifest:getManifestFileUrl(), base .. "/project.manifest", "its manifest URL")
T.eq(localManifest:getVersionFileUrl(), base .. "/version.manifest", "its version URL")

local events = {}
local listener = cc.EventListenerAssetsManagerEx:create(ex, function(event)
    events[#events + 1] = {
        code = event:getEventCode(), id = event:getAssetId(), message = event:getMessage(),
        percent = event:getPercent(), byFile = event:getPercentByFile(), e = event:getCURLECode(),
        m = event:getCURLMCode(), manager = event:getAssetsManagerEx(), type = tolua.type(event),
    }
end)
T.eq(tolua.type(listener), "cc.EventListenerAssetsManagerEx", "the listener")
dispatcher:addEventListenerWithFixedPriority(listener, 1)
ex:update()
local function codes()
    local out = {}
    for _, e in ipairs(events) do
        if e.code ~= 5 then
            out[#out + 1] = e.code
        end
    end
    return out
end
T.truthy(kiln_test.wait_until(function()
    local c = codes()
    return c[#c] == 8 or c[#c] == 9
end), "the update finished")
T.eq(table.concat(codes(), ","), "3,3,6,8", "event codes (progress aside)")
T.eq(ex:getState(), 9, "UP_TO_DATE")
T.eq(read(live .. "a.txt"), "alpha", "the asset in the storage folder")
T.eq(ex:getLocalManifest():getVersion(), "1.10", "the local manifest's new version")
for _, e in ipairs(events) do
    if e.code == 6 then
        T.eq(e.id, "a.txt", "ASSET_UPDATED names the asset")
    end
    T.eq(e.type, "cc.EventAssetsManagerEx", "event type")
    T.eq(e.manager, ex, "the event's updater")
    T.eq(e.e, 0, "no curl error")
    T.eq(e.m, 0, "no curl multi error")
end
local progress = 0
for _, e in ipairs(events) do
    if e.code == 5 then
        progress = math.max(progress, e.percent)
    end
end
T.near(progress, 100, "progress reaches 100")
dispatcher:removeEventListener(listener)

-- An updater without its local manifest reports so.
local lost = EX:create(tmp .. "nowhere/project.manifest", tmp .. "lost/")
lost:retain()
events = {}
local lostListener = cc.EventListenerAssetsManagerEx:create(lost, function(event)
    events[#events + 1] = { code = event:getEventCode(), message = event:getMessage() }
end)
dispatcher:addEventListenerWithFixedPriority(lostListener, 1)
lost:checkUpdate()
T.truthy(kiln_test.wait_until(function() return #events > 0 end), "the check reported")
T.eq(events[1] and events[1].code, 0, "ERROR_NO_LOCAL_MANIFEST")
dispatcher:removeEventListener(lostListener)

-- Error texts. The manifest an updater had before an update is gone after
-- it: the current one is asked for again.
localManifest = ex:getLocalManifest()
T.cases("count errors", {
    { function() AM:new("a", "b", "c", "d") end, T.countInstance("cc.AssetsManager:AssetsManager", 4, 0) },
    { function() AM:create("a", "b", "c") end, T.countStatic("cc.AssetsManager:create", 3, 6) },
    { function() EX:create("a") end, T.countStatic("cc.AssetsManagerEx:create", 1, 2) },
    { function() am:setDelegate(function() end) end, T.countManual("cc.AssetsManager:setDelegate", 1, 2) },
    { function() cc.EventListenerAssetsManagerEx:create(ex) end, T.countInstance("create", 1, 2) },
    { function() am:setConnectionTimeout() end, T.countInstance("cc.AssetsManager:setConnectionTimeout", 0, 1) },
    { function() ex:update(1) end, T.countInstance("cc.AssetsManagerEx:update", 1, 0) },
    { function() localManifest:getVersion(1) end, T.countInstance("cc.Manifest:getVersion", 1, 0) },
}, function(row)
    T.raises(row[1], row[2])
end)
T.cases("conversion errors", {
    { function() AM:new({}) end, "lua_kiln_assetsmanager_AssetsManager_constructor" },
    { function() AM:create({}, "b", "c", nil, nil, nil) end, "lua_kiln_assetsmanager_AssetsManager_create" },
    { function() EX:create("a", {}) end, "lua_kiln_assetsmanager_AssetsManagerEx_create" },
    { function() am:setConnectionTimeout("x") end, "lua_kiln_assetsmanager_AssetsManager_setConnectionTimeout" },
    { function() cc.EventListenerAssetsManagerEx:create(am, print) end,
        "lua_kiln_assetsmanager_EventListenerAssetsManagerEx_create" },
}, function(row)
    T.raises(row[1], T.invalid(row[2]))
end)

-- Every instance entry once with valid arguments, on live objects.
local walk = {
    ["cc.AssetsManagerEx"] = { object = lost, args = { getState = {}, checkUpdate = {}, getStoragePath = {},
        update = {}, getLocalManifest = {}, getRemoteManifest = {}, downloadFailedAssets = {} } },
    ["cc.AssetsManager"] = { object = blank, args = { setStoragePath = { tmp .. "walk" },
        setPackageUrl = { "http://127.0.0.1:1/p.zip" }, checkUpdate = {}, getStoragePath = {}, update = {},
        setConnectionTimeout = { 1 }, setVersionFileUrl = { "" }, getPackageUrl = {}, getConnectionTimeout = {},
        getVersion = {}, getVersionFileUrl = {}, deleteVersion = {} } },
    ["cc.Manifest"] = { object = localManifest, args = { getManifestFileUrl = {}, isVersionLoaded = {},
        isLoaded = {}, getPackageUrl = {}, getVersion = {}, getVersionFileUrl = {} } },
}
local walked = 0
for _, item in ipairs(kiln_test.manifest("assetsmanager")) do
    local class, name = item[1], item[2]
    local plan = walk[class]
    if plan and plan.args[name] then
        local ok, err = pcall(plan.object[name], plan.object, unpack(plan.args[name]))
        T.truthy(ok, class .. ":" .. name .. " with valid arguments: " .. tostring(err))
        walked = walked + 1
    end
end
T.eq(walked, 25, "instance entries of the updaters and the manifest walked")

-- Destroyed objects raise.
local ended = ex
ex:release()
lost:release()
am:release()
blank:release()
kiln_test.step()
T.raises(function() return ended:getState() end,
    "invalid 'self' in function 'lua_kiln_assetsmanager_AssetsManagerEx_getState'", "a released updater")
T.raises(function() return am:getVersion() end,
    "invalid 'self' in function 'lua_kiln_assetsmanager_AssetsManager_getVersion'", "a released package updater")
T.raises(function() return am:setDelegate(print, 0) end,
    "invalid 'self' in function 'lua_kiln_assetsmanager_AssetsManager_setDelegate'", "setDelegate on it")

files:setSearchPaths(savedPaths)
