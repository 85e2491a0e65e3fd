-- The older global script interface: value classes, CCArray, CCString, the
-- kmGL matrix functions and tolua.cast (the old labels: deprecated_labels.lua).

-- Value classes give plain tables.
local p = CCPoint(3, 4)
T.eq(type(p), "table", "CCPoint is a table")
T.eq(p.x + p.y, 7, "CCPoint call")
T.eq(CCPoint:new(3, 4).y, 4, "new")
T.eq(CCPoint:new_local(3, 4).x, 3, "new_local")
local s = CCSize()
T.eq(s.width + s.height, 0, "CCSize of nothing")
local r = CCRect(1, 2, 3, 4)
T.eq(r.x .. r.y .. r.width .. r.height, "1234", "CCRect")
T.eq(CCPoint(0.1, 0).x, 0.10000000149011612, "through a float")
T.raises(function() CCRect(1, 2) end, "#ferror in function 'new'.", "CCRect with two numbers")
T.raises(function() CCPoint.new({}, 1, 2) end, "#ferror in function 'new'.", "not the class table")
T.raises(function() CCSize("a", "b") end, "#ferror in function 'new'.", "not numbers")

-- CCArray.
local a = CCArray:create()
T.eq(a:count(), 0, "empty")
T.eq(a:capacity(), 7, "room for 7")
T.eq(a:lastObject(), nil, "lastObject of empty")
T.eq(a:randomObject(), nil, "randomObject of empty")
local n1, n2, n3 = cc.Node:create(), cc.Node:create(), cc.Sprite:create()
a:addObject(n1)
a:addObject(n2)
a:insertObject(n3, 1)
T.eq(a:count(), 3, "three")
T.eq(a:objectAtIndex(1), n3, "inserted in the middle")
T.eq(tolua.type(a:objectAtIndex(1)), "cc.Sprite", "pushed under its own type")
T.eq(a:indexOfObject(n2), 2, "index")
T.eq(a:indexOfObject(cc.Node:create()), 4294967295, "absent")
T.eq(a:containsObject(n1), true, "contains")
a:insertObject(cc.Node:create(), 3)
T.eq(a:count(), 4, "insert at the count appends")
a:removeLastObject()
a:exchangeObjectAtIndex(0, 2)
T.eq(a:objectAtIndex(0), n2, "exchanged")
a:exchangeObject(n2, n1)
T.eq(a:objectAtIndex(0), n1, "exchanged back")
a:reverseObjects()
T.eq(a:lastObject(), n1, "reversed")
local b = CCArray:createWithObject(n1)
T.eq(CCArray:create():isEqualToArray(b), true, "empty equals anything")
T.eq(b:isEqualToArray(a), false, "different")
a:removeObjectsInArray(b)
T.eq(a:containsObject(n1), false, "removed via another array")
a:replaceObjectAtIndex(0, n1)
T.eq(a:objectAtIndex(0), n1, "replaced")
a:fastRemoveObjectAtIndex(0)
T.eq(a:count(), 1, "fast removal")
a:removeAllObjects()
T.eq(a:count(), 0, "all removed")
a:removeLastObject()
T.eq(a:count(), 0, "removeLastObject of empty does nothing")
T.eq(CCArray:createWithCapacity(20):capacity(), 20, "capacity")
T.eq(a.retain, nil, "no functions of cc.Ref")
-- Indexes outside the array, wrong types and dead objects raise.
local bad = {
    { function() a:objectAtIndex(0) end, "#ferror in function 'objectAtIndex'." },
    { function() a:objectAtIndex(-1) end, "#ferror in function 'objectAtIndex'." },
    { function() a:insertObject(n1, 5) end, "#ferror in function 'insertObject'." },
    { function() a:removeObjectAtIndex(0 / 0) end, "#ferror in function 'removeObjectAtIndex'." },
    { function() a:exchangeObjectAtIndex(0, 1e300) end, "#ferror in function 'exchangeObjectAtIndex'." },
    { function() a:replaceObjectAtIndex(3, n1) end, "#ferror in function 'replaceObjectAtIndex'." },
    { function() a:addObject(42) end, "#ferror in function 'addObject'." },
    { function() a:count(1) end, "#ferror in function 'count'." },
    { function() CCArray.count(nil) end, "invalid 'self' in function 'count'" },
    { function() CCArray.count(cc.Node:create()) end, "#ferror in function 'count'." },
    { function() CCArray:createWithCapacity(-1) end, "#ferror in function 'createWithCapacity'." },
}
for _, case in ipairs(bad) do
    T.raises(case[1], case[2], case[2])
end

-- CCString.
local str = CCString:create("42abc")
T.eq(str:intValue(), 42, "atoi")
T.eq(str:length(), 5, "length")
T.eq(str:getCString(), "42abc", "text")
T.truthy(str:compare("42abd") < 0, "compare")
T.eq(CCString:create("2.5"):doubleValue(), 2.5, "double")
for text, expected in pairs({ ["0"] = false, ["false"] = false, [""] = false, ["False"] = true, ["yes"] = true }) do
    T.eq(CCString:create(text):boolValue(), expected, "boolValue of '" .. text .. "'")
end
T.eq(CCString:createWithData("a\0b", 3):getCString(), "a", "data up to the zero byte")
T.eq(CCString:createWithData("abc", 99):getCString(), "abc", "a length past the string stops at its end")
T.eq(CCString:createWithData("abc", -4):getCString(), "", "a negative length is nothing")
T.eq(str:isEqual(nil), false, "isEqual accepts only nil")
T.raises(function() str:isEqual(CCString:create("42abc")) end, "#ferror in function 'isEqual'.", "isEqual object")
T.eq(CCString:createWithContentsOfFile("/no/such/file"):getCString(), "", "unreadable file")

-- kmGL functions on the model-view stack.
kmGLPushMatrix()
kmGLLoadMatrix({ 2 })
kmGLTranslatef(1, 2, 3)
local all = {}
for i = 1, 16 do
    all[i] = i
end
kmGLLoadMatrix(all)
kmGLPopMatrix()
T.raises(function() kmGLLoadMatrix({ 1, "x" }) end, "#ferror in function 'kmGLLoadMatrix'.", "non-number")
all[17] = 17
T.raises(function() kmGLLoadMatrix(all) end, "#ferror in function 'kmGLLoadMatrix'.", "more than 16")
T.raises(function() kmGLTranslatef(1, 2) end, "#ferror in function 'kmGLTranslatef'.", "two numbers")
T.raises(function() kmGLPushMatrix(1) end, "#ferror in function 'kmGLPushMatrix'.", "push takes nothing")

-- tolua.cast: names through the cast table, objects only as what they are.
local node = cc.Sprite:create()
local asNode = tolua.cast(node, "cc.Node")
T.eq(asNode, node, "a sprite is a node")
T.eq(tolua.cast(node, "CCSprite"), node, "CC prefix stripped and looked up")
T.eq(tolua.cast(cc.Node:create(), "cc.Sprite"), nil, "a plain node is no sprite")
T.eq(tolua.cast(node), nil, "no name")
T.eq(tolua.cast(node, "CC"), nil, "empty remainder")
T.eq(tolua.cast(nil, "cc.Node"), nil, "no object")
