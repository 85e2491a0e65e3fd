-- Calls with plain numbers and booleans take the bindings' fast path; the
-- values it does not decide itself (zero, texts, other types) and every
-- error go the general way. Either way the results and the errors are those
-- of the general shape.
local node = cc.Node:create()
node:retain()

T.cases("values through the fast path", {
    { name = "zero position", run = function() node:setPosition(0, 0); return node:getPositionX() end, want = 0 },
    { name = "negative zero", run = function() node:setPositionX(-0.0); return node:getPositionX() end, want = 0 },
    { name = "numeric texts", run = function() node:setPosition("7", "0"); return node:getPositionX() end, want = 7 },
    { name = "hex text", run = function() node:setRotation("0x10"); return node:getRotation() end, want = 16 },
    { name = "not a number", run = function() node:setRotation(0 / 0); return node:getRotation() ~= node:getRotation() end,
      want = true },
    { name = "int pinned to its range", run = function() node:setTag(1e300); return node:getTag() end, want = 2147483647 },
    { name = "int zero text", run = function() node:setTag("0"); return node:getTag() end, want = 0 },
    { name = "false", run = function() node:setVisible(false); return node:isVisible() end, want = false },
    { name = "true", run = function() node:setVisible(true); return node:isVisible() end, want = true },
    { name = "int result", run = function() node:setLocalZOrder(-5); return node:getLocalZOrder() end, want = -5 },
}, function(row)
    T.eq(row.run(), row.want, row.name)
end)

T.cases("what the fast path leaves to the general shape", {
    { name = "table for a number", call = function() node:setRotation({}) end,
      err = T.invalid("lua_kiln_Node_setRotation") },
    { name = "text that is no number", call = function() node:setTag("twelve") end,
      err = T.invalid("lua_kiln_Node_setTag") },
    { name = "too many", call = function() node:setRotation(1, 2) end,
      err = T.countInstance("cc.Node:setRotation", 2, 1) },
    { name = "another class", call = function() cc.Node.setRotation(cc.Director:getInstance(), 1) end,
      err = "invalid 'self' in function 'lua_kiln_Node_setRotation'" },
    { name = "nothing", call = function() cc.Node.setRotation() end,
      err = "invalid 'self' in function 'lua_kiln_Node_setRotation'" },
}, function(row)
    T.raises(row.call, row.err, row.name)
end)

node:release()
kiln_test.step()
T.raises(function() node:setRotation(1) end, "invalid 'self' in function 'lua_kiln_Node_setRotation'", "dead")
