-- cc.Console rows, on the director's console.
local console = cc.Director:getInstance():getConsole()
T.truthy(console == nil or tolua.type(console) == "cc.Console", "getConsole")
T.truthy(console ~= nil, "the director has a console")
if console then
    T.raises(function() console:listenOnTCP("x") end, T.invalid("lua_kiln_Console_listenOnTCP"), "listenOnTCP text")
    T.raises(function() console:listenOnTCP() end, T.countInstance("cc.Console:listenOnTCP", 0, 1), "listenOnTCP count")
    console:log("from a script")
    T.eq(console:listenOnFileDescriptor(-1), false, "a bad descriptor")
    console:stop()
end
