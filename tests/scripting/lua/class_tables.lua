-- What scripts see of the class tables: method lookup through the class
-- chain, fields stored in objects (peer tables) that win over methods, peers
-- set by tolua.setpeer, class tables extended from scripts, type checks and
-- casts. The bindings resolve methods without tolua++'s C lookup; none of
-- this may change.

-- Inherited methods, through objects and through class tables.
local sprite = cc.Sprite:create()
sprite:retain()
T.eq(sprite.setPosition, cc.Node.setPosition, "an inherited method is the base's function")
-- Class tables find their bases' entries too (so cc.Sprite.setPosition is
-- cc.Node's function, as the objects see it).
T.eq(cc.Sprite.setPosition, cc.Node.setPosition, "the class table inherits")
T.eq(cc.Sprite.getReferenceCount, cc.Ref.getReferenceCount, "two levels up")
T.eq(sprite.noSuchMethod, nil, "a missing name is nil")
T.eq(sprite[1], nil, "a number key is nil")
T.eq(cc.Sprite.noSuchMethod, nil, "a missing name on a class table is nil")
T.raises(function() sprite:noSuchMethod() end, "attempt to call method 'noSuchMethod' (a nil value)")

-- A script extends a base class table (raw: tolua++'s assignment to a class
-- table recurses); every derived class and object sees it.
rawset(cc.Node, "twice", function(self, x) return 2 * x end)
T.eq(sprite:twice(4), 8, "a method added to the base later")
T.eq(cc.Layer:create():twice(5), 10, "in another derived class")
rawset(cc.Node, "twice", nil)
T.eq(sprite.twice, nil, "and removed again")
-- Replacing a method is seen at once too.
local getTag = rawget(cc.Node, "getTag")
rawset(cc.Node, "getTag", function() return "replaced" end)
T.eq(sprite:getTag(), "replaced", "a replaced base method")
rawset(cc.Node, "getTag", getTag)

-- Fields stored in an object live in its peer and come first.
local node = cc.Node:create()
node.score = 7
T.eq(node.score, 7, "a field stored in an object")
T.eq(cc.Node:create().score, nil, "other objects do not see it")
node.getTag = function() return "mine" end
T.eq(node:getTag(), "mine", "a field hides the class's method")
T.eq(cc.Node:create():getTag(), -1, "for that object only")
node.getTag = nil
T.eq(node:getTag(), -1, "the method again once the field is gone")
T.eq(type(tolua.getpeer(node)), "table", "the field went into the peer")
node:setTag(3)
T.eq(node:getTag(), 3, "methods still work on an object with a peer")
T.eq(tolua.type(node), "cc.Node", "its type is unchanged")

-- Peers set by tolua.setpeer: a table whose own metatable serves lookups.
local class = setmetatable({}, { __index = { hello = function(self) return "hello " .. self:getTag() end } })
local other = cc.Sprite:create()
other:setTag(9)
tolua.setpeer(other, class)
T.eq(other:hello(), "hello 9", "a method of the peer's class")
T.eq(other:getTag(), 9, "the bound methods behind it")
class.getTag = function() return 0 end
T.eq(other:getTag(), 0, "the peer wins over the bound method")
tolua.setpeer(other, nil)
T.eq(other.hello, nil, "no peer: no peer methods")
T.eq(other:getTag(), 9, "and the bound method again")

-- The object keeps its peer when it is pushed again (the same userdata).
local parent = cc.Node:create()
local child = cc.Sprite:create()
child.mark = "kept"
parent:addChild(child)
T.eq(parent:getChildren()[1], child, "pushed again: the same userdata")
T.eq(parent:getChildren()[1].mark, "kept", "with its peer")
T.eq(parent:getChildByTag(child:getTag()) == child, true, "by another path too")

-- Casts keep working and keep the peer.
local asNode = tolua.cast(child, "cc.Node")
T.eq(asNode, child, "a cast gives the same userdata")
T.eq(child.mark, "kept", "and keeps the peer")

-- Dead objects with peers raise like the others.
local dying = cc.Node:create()
dying.x = 1
kiln_test.step()
T.raises(function() dying:getTag() end, "invalid 'self' in function 'lua_kiln_Node_getTag'")

-- Self of the wrong class and a foreign value.
T.raises(function() cc.Sprite.getTexture(cc.Node:create()) end,
    "invalid 'self' in function 'lua_kiln_Sprite_getTexture'")
T.raises(function() cc.Node.getTag({}) end, "invalid 'self' in function 'lua_kiln_Node_getTag'")
T.raises(function() cc.Node.getTag(io.stdout) end, "invalid 'self' in function 'lua_kiln_Node_getTag'")
-- A table carrying its object in ".c_instance" stands for it.
local wrapper = { [".c_instance"] = sprite }
T.eq(cc.Node.getTag(wrapper), sprite:getTag(), "a table with .c_instance")
sprite:release()
