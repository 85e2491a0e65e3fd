// The filter classes and filtered sprites in the module "cc". These bindings
// raise nothing: a count that selects no form, an argument that does not
// convert or a first value that is not a live object of the class makes the
// call do nothing and return no value.
#include <string>
#include <typeinfo>

#include <tolua++.h>

#include "extra/filters/filters/BlurFilters.h"
#include "extra/filters/filters/ColorFilters.h"
#include "extra/filters/filters/CustomFilter.h"
#include "extra/filters/filters/EffectFilters.h"
#include "extra/filters/filters/MaskFilter.h"
#include "extra/filters/nodes/FilteredSpriteWithMulti.h"
#include "extra/filters/nodes/FilteredSpriteWithOne.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteFrame.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

namespace kiln::extension {
namespace {

// Slot 1 holds self, or the class table for a class call, so it is not counted. For f:m(a) the top
// is 2 and the count is 1.
int argCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// The type test runs before any conversion, so only a real Lua number passes. A numeric string
// such as "2" fails here and selects no form.
bool number(lua_State* L, int index, float* out) {
    return lua_type(L, index) == LUA_TNUMBER && bind::arg(L, index, out);
}

// Yields null when slot 1 is not a live object of `type`. Each method below tests the pointer
// before it reads any argument.
template <class T>
T* selfOf(lua_State* L, const char* type) {
    return bind::self<T>(L, type);
}

// An object argument of `type` (or a subclass); nil only where `nilAllowed`.
template <class T>
bool object(lua_State* L, int index, const char* type, T** out, bool nilAllowed) {
    // Nil is tested first, so a nil argument never reaches the live-object check. *out is set to
    // null in that case, and the result is nilAllowed. Only the sprite-frame and texture setters
    // of the multi-filter sprite, and createWithSpriteFrame, pass true.
    if (lua_isnil(L, index)) {
        *out = nullptr;
        return nilAllowed;
    }
    return bind::argLive(L, index, out, type);
}

template <class T>
int pushAs(lua_State* L, T* object, const char* type) {
    // Returns 1 even when object is null, so a getter or creator whose native call returns null
    // still reports one result.
    object_to_luaval<T>(L, type, object);
    return 1;
}

// --- shared entries ---

// "new": the constructor only (no parameters set, no program built, a
// multi-filter sprite neither initialised nor scheduled), autoreleased.
template <class T>
int newObject(lua_State* L) {
    // With nothrow, a failed allocation gives null instead of throwing. In that case the type name
    // falls back to "cc.Ref" and pushNew receives the null pointer. Otherwise getLuaTypeName picks
    // the name from the object itself.
    T* object = new (std::nothrow) T();
    return bind::pushNew(L, static_cast<Ref*>(object), object ? getLuaTypeName(object, "cc.Ref") : "cc.Ref");
}

// Needs exactly one argument, and it must be a live FilteredSprite. Nil is refused (nilAllowed is
// false), so initSprite never receives null from this entry.
int filterInitSprite(lua_State* L) {
    Filter* filter = selfOf<Filter>(L, "cc.Filter");
    FilteredSprite* sprite = nullptr;
    if (filter && argCount(L) == 1 && object(L, 2, "cc.FilteredSprite", &sprite, false)) {
        filter->initSprite(sprite);
    }
    return 0;
}

// Takes no arguments. Any extra argument returns no value rather than ignoring the extra.
int filterGetGLProgramState(lua_State* L) {
    Filter* filter = selfOf<Filter>(L, "cc.Filter");
    if (!filter || argCount(L) != 0) {
        return 0;
    }
    return pushAs(L, filter->getGLProgramState(), "cc.GLProgramState");
}

int filterDraw(lua_State* L) {
    Filter* filter = selfOf<Filter>(L, "cc.Filter");
    if (filter && argCount(L) == 0) {
        filter->draw();
    }
    return 0;
}

int filterGetProgram(lua_State* L) {
    Filter* filter = selfOf<Filter>(L, "cc.Filter");
    if (!filter || argCount(L) != 0) {
        return 0;
    }
    return pushAs(L, filter->getProgram(), "cc.GLProgram");
}

// setParameter(number) through the virtual slot: each class clamps its own way.
int singleSetParameter(lua_State* L) {
    // Bound to every single-parameter class and to BlurBaseFilter. For example,
    // f:setParameter(0.5) reaches the setter, while f:setParameter("0.5") fails the number test
    // and does nothing.
    auto* filter = selfOf<SingleFloatParamFilter>(L, "cc.SingleFloatParamFilter");
    float value = 0;
    if (filter && argCount(L) == 1 && number(L, 2, &value)) {
        filter->setParameter(value);
    }
    return 0;
}

// create() and create(number) of the filters that have both.
template <class T>
int createOptionalNumber(lua_State* L, const char* type) {
    // Zero arguments select T::create(). One real number selects T::create(value). Any other
    // count, or a non-number, returns no value.
    float value = 0;
    if (argCount(L) == 0) {
        return pushAs(L, T::create(), type);
    }
    if (argCount(L) == 1 && number(L, 2, &value)) {
        return pushAs(L, T::create(value), type);
    }
    return 0;
}

// Defines createHueFilter and the others. The script type is "cc." joined to the class name by
// string-literal pasting, e.g. "cc.HueFilter".
#define KILN_CREATE_OPTIONAL_NUMBER(Class)                                   \
    int create##Class(lua_State* L) { return createOptionalNumber<Class>(L, "cc." #Class); }

KILN_CREATE_OPTIONAL_NUMBER(SaturationFilter)
KILN_CREATE_OPTIONAL_NUMBER(BrightnessFilter)
KILN_CREATE_OPTIONAL_NUMBER(ContrastFilter)
KILN_CREATE_OPTIONAL_NUMBER(ExposureFilter)
KILN_CREATE_OPTIONAL_NUMBER(GammaFilter)
KILN_CREATE_OPTIONAL_NUMBER(HueFilter)
KILN_CREATE_OPTIONAL_NUMBER(HBlurFilter)
KILN_CREATE_OPTIONAL_NUMBER(VBlurFilter)
KILN_CREATE_OPTIONAL_NUMBER(GaussianHBlurFilter)
KILN_CREATE_OPTIONAL_NUMBER(GaussianVBlurFilter)
KILN_CREATE_OPTIONAL_NUMBER(SepiaFilter)
KILN_CREATE_OPTIONAL_NUMBER(TestFilter)
KILN_CREATE_OPTIONAL_NUMBER(DropShadowFilter)

#undef KILN_CREATE_OPTIONAL_NUMBER

// --- per-class parameters ---

int graySetParameter(lua_State* L) {
    // Four forms are told apart by the count: 1 (a colour table), 3 or 4 (numbers). Any other
    // count does nothing.
    auto* filter = selfOf<GrayFilter>(L, "cc.GrayFilter");
    // Zeroed so the three-number form passes 0 as the fourth value. For example, setParameter(1,
    // 2, 3) calls setParameter(1, 2, 3, 0).
    float v[4] = {0, 0, 0, 0};
    Color4F colour;
    const int n = argCount(L);
    if (!filter) {
        return 0;
    }
    // The table test comes before the colour conversion, so a single number never reaches
    // bind::arg as a Color4F.
    if (n == 1 && lua_istable(L, 2) && bind::arg(L, 2, &colour)) {
        filter->setParameter(colour);
    } else if ((n == 3 || n == 4) && number(L, 2, &v[0]) && number(L, 3, &v[1]) && number(L, 4, &v[2]) &&
               (n == 3 || number(L, 5, &v[3]))) {
        filter->setParameter(v[0], v[1], v[2], v[3]);
    }
    return 0;
}

// Has the same forms as graySetParameter, plus zero arguments for the default create. With three
// numbers the fourth value passed is 0.
int grayCreate(lua_State* L) {
    float v[4] = {0, 0, 0, 0};
    Color4F colour;
    const int n = argCount(L);
    if (n == 0) {
        return pushAs(L, GrayFilter::create(), "cc.GrayFilter");
    }
    if (n == 1 && lua_istable(L, 2) && bind::arg(L, 2, &colour)) {
        return pushAs(L, GrayFilter::create(colour), "cc.GrayFilter");
    }
    if ((n == 3 || n == 4) && number(L, 2, &v[0]) && number(L, 3, &v[1]) && number(L, 4, &v[2]) &&
        (n == 3 || number(L, 5, &v[3]))) {
        return pushAs(L, GrayFilter::create(v[0], v[1], v[2], v[3]), "cc.GrayFilter");
    }
    return 0;
}

// Binds only the no-argument setParameter. Any argument makes the call do nothing.
int sepiaSetParameter(lua_State* L) {
    auto* filter = selfOf<SepiaFilter>(L, "cc.SepiaFilter");
    if (filter && argCount(L) == 0) {
        filter->setParameter();
    }
    return 0;
}

// TestFilter and DropShadowFilter take one number and change nothing.
template <class T>
int ignoredSetParameter(lua_State* L, const char* type) {
    // Requires exactly one real number before calling the setter. Any other argument list does
    // nothing.
    T* filter = selfOf<T>(L, type);
    float value = 0;
    if (filter && argCount(L) == 1 && number(L, 2, &value)) {
        filter->setParameter(value);
    }
    return 0;
}

int testSetParameter(lua_State* L) {
    return ignoredSetParameter<TestFilter>(L, "cc.TestFilter");
}

int dropShadowSetParameter(lua_State* L) {
    return ignoredSetParameter<DropShadowFilter>(L, "cc.DropShadowFilter");
}

// Needs exactly two real numbers, which are passed to setParameter in argument order.
int hazeSetParameter(lua_State* L) {
    auto* filter = selfOf<HazeFilter>(L, "cc.HazeFilter");
    float d = 0;
    float s = 0;
    if (filter && argCount(L) == 2 && number(L, 2, &d) && number(L, 3, &s)) {
        filter->setParameter(d, s);
    }
    return 0;
}

// Zero arguments select the default create, and exactly two numbers select create(d, s). A single
// number, or any other count, returns no value.
int hazeCreate(lua_State* L) {
    float d = 0;
    float s = 0;
    if (argCount(L) == 0) {
        return pushAs(L, HazeFilter::create(), "cc.HazeFilter");
    }
    if (argCount(L) == 2 && number(L, 2, &d) && number(L, 3, &s)) {
        return pushAs(L, HazeFilter::create(d, s), "cc.HazeFilter");
    }
    return 0;
}

// Checks the count of exactly 3 itself, so callers need no separate count test. It fills v[0..2]
// only on the way to success.
bool threeNumbers(lua_State* L, float v[3]) {
    return argCount(L) == 3 && number(L, 2, &v[0]) && number(L, 3, &v[1]) && number(L, 4, &v[2]);
}

int rgbSetParameter(lua_State* L) {
    auto* filter = selfOf<RGBFilter>(L, "cc.RGBFilter");
    // Left unset; it is read only after threeNumbers has filled all three slots.
    float v[3];
    if (filter && threeNumbers(L, v)) {
        filter->setParameter(v[0], v[1], v[2]);
    }
    return 0;
}

int rgbCreate(lua_State* L) {
    float v[3];
    if (argCount(L) == 0) {
        return pushAs(L, RGBFilter::create(), "cc.RGBFilter");
    }
    return threeNumbers(L, v) ? pushAs(L, RGBFilter::create(v[0], v[1], v[2]), "cc.RGBFilter") : 0;
}

int zoomSetParameter(lua_State* L) {
    auto* filter = selfOf<ZoomBlurFilter>(L, "cc.ZoomBlurFilter");
    float v[3];
    if (filter && threeNumbers(L, v)) {
        filter->setParameter(v[0], v[1], v[2]);
    }
    return 0;
}

int zoomCreate(lua_State* L) {
    float v[3];
    if (argCount(L) == 0) {
        return pushAs(L, ZoomBlurFilter::create(), "cc.ZoomBlurFilter");
    }
    return threeNumbers(L, v) ? pushAs(L, ZoomBlurFilter::create(v[0], v[1], v[2]), "cc.ZoomBlurFilter") : 0;
}

// Size comes from slot 2 and angle from slot 3. Both must be real numbers, and the count must be
// exactly 2.
int motionSetParameter(lua_State* L) {
    auto* filter = selfOf<MotionBlurFilter>(L, "cc.MotionBlurFilter");
    float size = 0;
    float angle = 0;
    if (filter && argCount(L) == 2 && number(L, 2, &size) && number(L, 3, &angle)) {
        filter->setParameter(size, angle);
    }
    return 0;
}

int motionCreate(lua_State* L) {
    float size = 0;
    float angle = 0;
    if (argCount(L) == 0) {
        return pushAs(L, MotionBlurFilter::create(), "cc.MotionBlurFilter");
    }
    if (argCount(L) == 2 && number(L, 2, &size) && number(L, 3, &angle)) {
        return pushAs(L, MotionBlurFilter::create(size, angle), "cc.MotionBlurFilter");
    }
    return 0;
}

bool numberAndInteger(lua_State* L, float* sharpness, int* amount) {
    // The second argument must be a Lua number that bind::arg can convert to int. The first is
    // read as a float into *sharpness.
    return argCount(L) == 2 && number(L, 2, sharpness) && lua_type(L, 3) == LUA_TNUMBER && bind::arg(L, 3, amount);
}

// The three-number form is tried first. With two arguments, threeNumbers fails on its count, and
// numberAndInteger reads the first value into v[0] and the second into amount.
int sharpenSetParameter(lua_State* L) {
    auto* filter = selfOf<SharpenFilter>(L, "cc.SharpenFilter");
    float v[3];
    int amount = 0;
    if (!filter) {
        return 0;
    }
    if (threeNumbers(L, v)) {
        filter->setParameter(v[0], v[1], v[2]);
    } else if (numberAndInteger(L, &v[0], &amount)) {
        filter->setParameter(v[0], amount);
    }
    return 0;
}

// The forms are tried in the opposite order to sharpenSetParameter. Since the count alone
// separates them (2 against 3), the order changes no outcome.
int sharpenCreate(lua_State* L) {
    float v[3];
    int amount = 0;
    if (argCount(L) == 0) {
        return pushAs(L, SharpenFilter::create(), "cc.SharpenFilter");
    }
    if (numberAndInteger(L, &v[0], &amount)) {
        return pushAs(L, SharpenFilter::create(v[0], amount), "cc.SharpenFilter");
    }
    return threeNumbers(L, v) ? pushAs(L, SharpenFilter::create(v[0], v[1], v[2]), "cc.SharpenFilter") : 0;
}

// setParameter receives the address of a local copy of the string, which lives only until this
// function returns.
int maskSetParameter(lua_State* L) {
    auto* filter = selfOf<MaskFilter>(L, "cc.MaskFilter");
    std::string name;
    if (filter && argCount(L) == 1 && lua_type(L, 2) == LUA_TSTRING && bind::arg(L, 2, &name)) {
        filter->setParameter(&name);
    }
    return 0;
}

// Only a real boolean passes the lua_isboolean test. A number or nil argument does nothing.
int maskSetIsSpriteFrame(lua_State* L) {
    auto* filter = selfOf<MaskFilter>(L, "cc.MaskFilter");
    bool value = false;
    if (filter && argCount(L) == 1 && lua_isboolean(L, 2) && bind::arg(L, 2, &value)) {
        filter->setIsSpriteFrame(value);
    }
    return 0;
}

// The name is copied with lua_tostring right after the type test, and its address is passed to
// create. Any other argument list returns no value.
int maskCreate(lua_State* L) {
    if (argCount(L) == 0) {
        return pushAs(L, MaskFilter::create(), "cc.MaskFilter");
    }
    if (argCount(L) == 1 && lua_type(L, 2) == LUA_TSTRING) {
        std::string name = lua_tostring(L, 2);
        return pushAs(L, MaskFilter::create(&name), "cc.MaskFilter");
    }
    return 0;
}

// Takes exactly one string, passing the address of a local copy. Zero arguments return nothing
// here, unlike maskCreate.
int maskCreateWithSpriteFrameName(lua_State* L) {
    if (argCount(L) == 1 && lua_type(L, 2) == LUA_TSTRING) {
        std::string name = lua_tostring(L, 2);
        return pushAs(L, MaskFilter::createWithSpriteFrameName(&name), "cc.MaskFilter");
    }
    return 0;
}

// The pointer from lua_tostring belongs to the Lua string at slot 2 and stays valid only while
// that string is on the stack, which holds for the length of this call.
int customSetParameter(lua_State* L) {
    auto* filter = selfOf<CustomFilter>(L, "cc.CustomFilter");
    if (filter && argCount(L) == 1 && lua_type(L, 2) == LUA_TSTRING) {
        filter->setParameter(lua_tostring(L, 2));
    }
    return 0;
}

// The string is copied into a std::string before the call. With no argument, the default create is
// used.
int customCreate(lua_State* L) {
    if (argCount(L) == 0) {
        return pushAs(L, CustomFilter::create(), "cc.CustomFilter");
    }
    if (argCount(L) == 1 && lua_type(L, 2) == LUA_TSTRING) {
        std::string json = lua_tostring(L, 2);
        return pushAs(L, CustomFilter::create(json), "cc.CustomFilter");
    }
    return 0;
}

// --- filtered sprites ---

int spriteGetFilters(lua_State* L) {
    // Builds a fresh array, and index grows only when a filter was pushed. If the second of three
    // filters is null or unregistered, the table is {first, third} with length 2.
    auto* sprite = selfOf<FilteredSprite>(L, "cc.FilteredSprite");
    if (!sprite || argCount(L) != 0) {
        return 0;
    }
    lua_newtable(L);
    int index = 1;
    for (Filter* filter : sprite->getFilters()) {
        // Filters whose class has no script type are left out, without a gap.
        if (filter && luaconv::pushRegisteredRef(L, filter)) {
            lua_rawseti(L, -2, index++);
        }
    }
    return 1;
}

// Any argument other than one table does nothing and leaves the sprite's filters as they were.
// Entries that are not cc.Filter userdata, or that convert to a null pointer, are skipped. The
// rest, possibly none, go to setFilters in array order.
int spriteSetFilters(lua_State* L) {
    auto* sprite = selfOf<FilteredSprite>(L, "cc.FilteredSprite");
    if (!sprite || argCount(L) != 1 || !lua_istable(L, 2)) {
        return 0;
    }
    Vector<Filter*> list;
    // Entries are read from 1 up to this length with raw gets, so metatables on the table are not
    // consulted.
    const int n = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        const int entry = lua_gettop(L);  // tolua++ wants an absolute position
        tolua_Error err;
        if (lua_isuserdata(L, entry) && tolua_isusertype(L, entry, "cc.Filter", 0, &err)) {
            if (auto* filter = luaconv::toNative<Filter>(tolua_tousertype(L, entry, nullptr))) {
                list.pushBack(filter);
            }
        }
        // Popping each entry returns the stack to the same height, so lua_gettop gives the same
        // absolute slot on every pass.
        lua_pop(L, 1);
    }
    sprite->setFilters(list);
    return 0;
}

// With no argument the index is 0. One number must convert to unsigned int. The result is always
// one value, even when getFilter returns null.
int spriteGetFilter(lua_State* L) {
    auto* sprite = selfOf<FilteredSprite>(L, "cc.FilteredSprite");
    unsigned int index = 0;
    if (!sprite) {
        return 0;
    }
    if (argCount(L) == 0) {
        return pushAs(L, sprite->getFilter(0), "cc.Filter");
    }
    if (argCount(L) == 1 && lua_type(L, 2) == LUA_TNUMBER && bind::arg(L, 2, &index)) {
        return pushAs(L, sprite->getFilter(index), "cc.Filter");
    }
    return 0;
}

// Takes no arguments. With any argument it does nothing.
int spriteClearFilter(lua_State* L) {
    auto* sprite = selfOf<FilteredSprite>(L, "cc.FilteredSprite");
    if (sprite && argCount(L) == 0) {
        sprite->clearFilter();
    }
    return 0;
}

// Nil is refused, so setFilter from this entry always receives a live filter.
int spriteSetFilter(lua_State* L) {
    auto* sprite = selfOf<FilteredSprite>(L, "cc.FilteredSprite");
    Filter* filter = nullptr;
    if (sprite && argCount(L) == 1 && object(L, 2, "cc.Filter", &filter, false)) {
        sprite->setFilter(filter);
    }
    return 0;
}

// The creators shared by both concrete sprite classes.
template <class T>
struct SpriteCreators {
    // With a string first, a count of 1 selects create(file) and a count of 2 selects create(file,
    // rect), but only if slot 3 converts to a Rect. Zero arguments select create(). Anything else
    // returns no value.
    static int create(lua_State* L, const char* type) {
        Rect rect;
        const int n = argCount(L);
        if (n == 0) {
            return pushAs(L, T::create(), type);
        }
        if ((n == 1 || n == 2) && lua_type(L, 2) == LUA_TSTRING) {
            std::string file = lua_tostring(L, 2);
            if (n == 1) {
                return pushAs(L, T::create(file.c_str()), type);
            }
            if (bind::arg(L, 3, &rect)) {
                return pushAs(L, T::create(file.c_str(), rect), type);
            }
        }
        return 0;
    }
    // The texture must be a live, non-nil Texture2D. The rect form also needs slot 3 to convert.
    static int createWithTexture(lua_State* L, const char* type) {
        Texture2D* texture = nullptr;
        Rect rect;
        const int n = argCount(L);
        if ((n == 1 || n == 2) && object(L, 2, "cc.Texture2D", &texture, false)) {
            if (n == 1) {
                return pushAs(L, T::createWithTexture(texture), type);
            }
            if (bind::arg(L, 3, &rect)) {
                return pushAs(L, T::createWithTexture(texture, rect), type);
            }
        }
        return 0;
    }
    // The name is copied before its c_str() is passed, so the pointer outlives any stack change
    // made by the create call.
    static int createWithSpriteFrameName(lua_State* L, const char* type) {
        if (argCount(L) == 1 && lua_type(L, 2) == LUA_TSTRING) {
            std::string name = lua_tostring(L, 2);
            return pushAs(L, T::createWithSpriteFrameName(name.c_str()), type);
        }
        return 0;
    }
    // Nil is allowed here, so createWithSpriteFrame(nil) passes a null frame through to the native
    // create.
    static int createWithSpriteFrame(lua_State* L, const char* type) {
        SpriteFrame* frame = nullptr;
        if (argCount(L) == 1 && object(L, 2, "cc.SpriteFrame", &frame, true)) {
            return pushAs(L, T::createWithSpriteFrame(frame), type);
        }
        return 0;
    }
};

using OneCreators = SpriteCreators<FilteredSpriteWithOne>;
using MultiCreators = SpriteCreators<FilteredSpriteWithMulti>;
// Used both for the self check of the multi-sprite methods and as the type of the pushed results.
constexpr const char* kOne = "cc.FilteredSpriteWithOne";
constexpr const char* kMulti = "cc.FilteredSpriteWithMulti";

int oneCreate(lua_State* L) { return OneCreators::create(L, kOne); }
int oneCreateWithTexture(lua_State* L) { return OneCreators::createWithTexture(L, kOne); }
int oneCreateWithSpriteFrameName(lua_State* L) { return OneCreators::createWithSpriteFrameName(L, kOne); }
int oneCreateWithSpriteFrame(lua_State* L) { return OneCreators::createWithSpriteFrame(L, kOne); }
int multiCreate(lua_State* L) { return MultiCreators::create(L, kMulti); }
int multiCreateWithTexture(lua_State* L) { return MultiCreators::createWithTexture(L, kMulti); }
int multiCreateWithSpriteFrameName(lua_State* L) { return MultiCreators::createWithSpriteFrameName(L, kMulti); }
int multiCreateWithSpriteFrame(lua_State* L) { return MultiCreators::createWithSpriteFrame(L, kMulti); }

// Nil is accepted and passed as a null frame, as are the texture setter's nil arguments below.
int multiSetTSFrame(lua_State* L) {
    auto* sprite = selfOf<FilteredSpriteWithMulti>(L, kMulti);
    SpriteFrame* frame = nullptr;
    if (sprite && argCount(L) == 1 && object(L, 2, "cc.SpriteFrame", &frame, true)) {
        sprite->setTSFrame(frame);
    }
    return 0;
}

int multiSetTSTexture(lua_State* L) {
    auto* sprite = selfOf<FilteredSpriteWithMulti>(L, kMulti);
    Texture2D* texture = nullptr;
    if (sprite && argCount(L) == 1 && object(L, 2, "cc.Texture2D", &texture, true)) {
        sprite->setTSTexture(texture);
    }
    return 0;
}

// There is no type test before the conversion, so any value that bind::arg turns into a Rect is
// accepted.
int multiSetTSRect(lua_State* L) {
    auto* sprite = selfOf<FilteredSpriteWithMulti>(L, kMulti);
    Rect rect;
    if (sprite && argCount(L) == 1 && bind::arg(L, 2, &rect)) {
        sprite->setTSRect(rect);
    }
    return 0;
}

// Always reports one result when self is valid and there are no arguments, even if no frame is
// set.
int multiGetTSFrame(lua_State* L) {
    auto* sprite = selfOf<FilteredSpriteWithMulti>(L, kMulti);
    return sprite && argCount(L) == 0 ? pushAs(L, sprite->getTSFrame(), "cc.SpriteFrame") : 0;
}

int multiGetTSTexture(lua_State* L) {
    auto* sprite = selfOf<FilteredSpriteWithMulti>(L, kMulti);
    return sprite && argCount(L) == 0 ? pushAs(L, sprite->getTSTexture(), "cc.Texture2D") : 0;
}

// Pushes the rect through bind::push instead of pushAs, since a Rect is a value and not a
// registered object.
int multiGetTSRect(lua_State* L) {
    auto* sprite = selfOf<FilteredSpriteWithMulti>(L, kMulti);
    if (!sprite || argCount(L) != 0) {
        return 0;
    }
    bind::push(L, sprite->getTSRect());
    return 1;
}

// --- registration ---

struct ClassRow {
    // The class name without prefix. The script name is built from it at registration as "cc." +
    // name.
    const char* name;
    // The full script name of the base, e.g. "cc.Filter". For FilteredSprite it is "cc.Sprite",
    // which this file does not register.
    const char* base;
    // Compiler-specific typeid name of the native class, passed so registerClass can relate the
    // native type to the script type.
    const char* typeidName;
    // A table ending in the {nullptr, nullptr} row added by KILN_FUNCTIONS.
    const luaL_Reg* functions;
};

// Appends the terminating row, so no table below lists it by hand.
#define KILN_FUNCTIONS(name, ...) const luaL_Reg name[] = {__VA_ARGS__, {nullptr, nullptr}}

// This table and kOneFunctions are the only ones without a "new" entry.
KILN_FUNCTIONS(kFilteredSprite, {"getFilters", spriteGetFilters}, {"setFilters", spriteSetFilters},
               {"getFilter", spriteGetFilter}, {"clearFilter", spriteClearFilter}, {"setFilter", spriteSetFilter});
KILN_FUNCTIONS(kFilter, {"new", newObject<Filter>}, {"getGLProgramState", filterGetGLProgramState},
               {"draw", filterDraw}, {"initSprite", filterInitSprite}, {"getProgram", filterGetProgram});
// There is no initSprite entry here, unlike the test, motion, mask, sharpen and other tables that
// list it again.
KILN_FUNCTIONS(kRGB, {"new", newObject<RGBFilter>}, {"setParameter", rgbSetParameter}, {"create", rgbCreate});
KILN_FUNCTIONS(kTest, {"new", newObject<TestFilter>}, {"setParameter", testSetParameter},
               {"initSprite", filterInitSprite}, {"create", createTestFilter});
KILN_FUNCTIONS(kZoom, {"new", newObject<ZoomBlurFilter>}, {"setParameter", zoomSetParameter},
               {"create", zoomCreate});
KILN_FUNCTIONS(kMotion, {"new", newObject<MotionBlurFilter>}, {"setParameter", motionSetParameter},
               {"initSprite", filterInitSprite}, {"create", motionCreate});
KILN_FUNCTIONS(kMultiFunctions, {"new", newObject<FilteredSpriteWithMulti>}, {"setTSFrame", multiSetTSFrame},
               {"setTSTexture", multiSetTSTexture}, {"setTSRect", multiSetTSRect}, {"getTSFrame", multiGetTSFrame},
               {"clearFilter", spriteClearFilter}, {"getTSRect", multiGetTSRect},
               {"getTSTexture", multiGetTSTexture}, {"setFilter", spriteSetFilter}, {"create", multiCreate},
               {"createWithTexture", multiCreateWithTexture},
               {"createWithSpriteFrameName", multiCreateWithSpriteFrameName},
               {"createWithSpriteFrame", multiCreateWithSpriteFrame});
KILN_FUNCTIONS(kMask, {"new", newObject<MaskFilter>}, {"setParameter", maskSetParameter},
               {"initSprite", filterInitSprite}, {"setIsSpriteFrame", maskSetIsSpriteFrame}, {"create", maskCreate},
               {"createWithSpriteFrameName", maskCreateWithSpriteFrameName});
KILN_FUNCTIONS(kDropShadow, {"new", newObject<DropShadowFilter>}, {"setParameter", dropShadowSetParameter},
               {"initSprite", filterInitSprite}, {"create", createDropShadowFilter});
// Lists "new" for the base class itself, which newObject builds with its default constructor.
KILN_FUNCTIONS(kSingle, {"new", newObject<SingleFloatParamFilter>}, {"setParameter", singleSetParameter});
KILN_FUNCTIONS(kBlurBase, {"new", newObject<BlurBaseFilter>}, {"setParameter", singleSetParameter});
KILN_FUNCTIONS(kGaussianH, {"new", newObject<GaussianHBlurFilter>}, {"initSprite", filterInitSprite},
               {"create", createGaussianHBlurFilter});
KILN_FUNCTIONS(kExposure, {"new", newObject<ExposureFilter>}, {"setParameter", singleSetParameter},
               {"create", createExposureFilter});
KILN_FUNCTIONS(kSharpen, {"new", newObject<SharpenFilter>}, {"setParameter", sharpenSetParameter},
               {"initSprite", filterInitSprite}, {"create", sharpenCreate});
// Binds only "new" and "create"; there is no setParameter entry in this table, and kVBlur is the
// same.
KILN_FUNCTIONS(kHBlur, {"new", newObject<HBlurFilter>}, {"create", createHBlurFilter});
KILN_FUNCTIONS(kBrightness, {"new", newObject<BrightnessFilter>}, {"setParameter", singleSetParameter},
               {"create", createBrightnessFilter});
KILN_FUNCTIONS(kSaturation, {"new", newObject<SaturationFilter>}, {"setParameter", singleSetParameter},
               {"create", createSaturationFilter});
KILN_FUNCTIONS(kHue, {"new", newObject<HueFilter>}, {"setParameter", singleSetParameter},
               {"create", createHueFilter});
KILN_FUNCTIONS(kContrast, {"new", newObject<ContrastFilter>}, {"setParameter", singleSetParameter},
               {"create", createContrastFilter});
KILN_FUNCTIONS(kHaze, {"new", newObject<HazeFilter>}, {"setParameter", hazeSetParameter}, {"create", hazeCreate});
KILN_FUNCTIONS(kOneFunctions, {"setFilters", spriteSetFilters}, {"getFilter", spriteGetFilter},
               {"clearFilter", spriteClearFilter}, {"setFilter", spriteSetFilter}, {"create", oneCreate},
               {"createWithTexture", oneCreateWithTexture},
               {"createWithSpriteFrameName", oneCreateWithSpriteFrameName},
               {"createWithSpriteFrame", oneCreateWithSpriteFrame});
KILN_FUNCTIONS(kGray, {"new", newObject<GrayFilter>}, {"setParameter", graySetParameter}, {"create", grayCreate});
KILN_FUNCTIONS(kGaussianV, {"new", newObject<GaussianVBlurFilter>}, {"initSprite", filterInitSprite},
               {"create", createGaussianVBlurFilter});
KILN_FUNCTIONS(kCustom, {"new", newObject<CustomFilter>}, {"setParameter", customSetParameter},
               {"create", customCreate});
KILN_FUNCTIONS(kSepia, {"new", newObject<SepiaFilter>}, {"setParameter", sepiaSetParameter},
               {"create", createSepiaFilter});
KILN_FUNCTIONS(kVBlur, {"new", newObject<VBlurFilter>}, {"create", createVBlurFilter});
KILN_FUNCTIONS(kGamma, {"new", newObject<GammaFilter>}, {"setParameter", singleSetParameter},
               {"create", createGammaFilter});

#undef KILN_FUNCTIONS

// #Class gives the bare name, e.g. "RGBFilter", and typeid(Class).name() gives the compiler's name
// for the same class.
#define KILN_ROW(Class, base, functions) {#Class, base, typeid(Class).name(), functions}

// Each base registered here comes before its subclasses: Filter, then SingleFloatParamFilter, then
// BlurBaseFilter, then the four blurs; FilteredSprite comes before both concrete sprites.
const ClassRow kClasses[] = {
    KILN_ROW(FilteredSprite, "cc.Sprite", kFilteredSprite),
    KILN_ROW(Filter, "cc.Ref", kFilter),
    KILN_ROW(RGBFilter, "cc.Filter", kRGB),
    KILN_ROW(TestFilter, "cc.Filter", kTest),
    KILN_ROW(ZoomBlurFilter, "cc.Filter", kZoom),
    KILN_ROW(MotionBlurFilter, "cc.Filter", kMotion),
    KILN_ROW(FilteredSpriteWithMulti, "cc.FilteredSprite", kMultiFunctions),
    KILN_ROW(MaskFilter, "cc.Filter", kMask),
    KILN_ROW(DropShadowFilter, "cc.Filter", kDropShadow),
    KILN_ROW(SingleFloatParamFilter, "cc.Filter", kSingle),
    KILN_ROW(BlurBaseFilter, "cc.SingleFloatParamFilter", kBlurBase),
    KILN_ROW(GaussianHBlurFilter, "cc.BlurBaseFilter", kGaussianH),
    KILN_ROW(ExposureFilter, "cc.SingleFloatParamFilter", kExposure),
    KILN_ROW(SharpenFilter, "cc.Filter", kSharpen),
    KILN_ROW(HBlurFilter, "cc.BlurBaseFilter", kHBlur),
    KILN_ROW(BrightnessFilter, "cc.SingleFloatParamFilter", kBrightness),
    KILN_ROW(SaturationFilter, "cc.SingleFloatParamFilter", kSaturation),
    KILN_ROW(HueFilter, "cc.SingleFloatParamFilter", kHue),
    KILN_ROW(ContrastFilter, "cc.SingleFloatParamFilter", kContrast),
    KILN_ROW(HazeFilter, "cc.Filter", kHaze),
    KILN_ROW(FilteredSpriteWithOne, "cc.FilteredSprite", kOneFunctions),
    KILN_ROW(GrayFilter, "cc.Filter", kGray),
    KILN_ROW(GaussianVBlurFilter, "cc.BlurBaseFilter", kGaussianV),
    KILN_ROW(CustomFilter, "cc.Filter", kCustom),
    KILN_ROW(SepiaFilter, "cc.Filter", kSepia),
    KILN_ROW(VBlurFilter, "cc.BlurBaseFilter", kVBlur),
    KILN_ROW(GammaFilter, "cc.SingleFloatParamFilter", kGamma),
};

#undef KILN_ROW

} // namespace
} // namespace kiln::extension

// Uses the same stack pattern as inModuleCC: the top is saved, the globals are pushed if no table
// is on top, and the height is restored at the end. A null state returns 0, otherwise 1.
int register_all_kiln_extension_filter(lua_State* L) {
    if (!L) {
        return 0;
    }
    const int top = lua_gettop(L);
    if (!lua_istable(L, -1)) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    tolua_open(L);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    for (const auto& row : kiln::extension::kClasses) {
        // For example, the row for "HueFilter" registers the script type "cc.HueFilter" with the
        // base "cc.SingleFloatParamFilter".
        std::string luaType = std::string("cc.") + row.name;
        kiln::bind::registerClass(L, row.name, luaType.c_str(), row.base, row.functions, row.typeidName);
    }
    tolua_endmodule(L);
    lua_settop(L, top);
    return 1;
}
