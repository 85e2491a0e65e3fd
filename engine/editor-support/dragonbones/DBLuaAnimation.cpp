// The "db" classes of playback: IAnimatable, AnimationState, Animation and
// WorldClock.
#include <string>
#include <typeinfo>
#include <vector>

#include "editor-support/dragonbones/DBLuaSupport.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/core/AnimationData.h"

namespace dragonBones::luabind {
namespace {

using kiln::bind::arg;
using kiln::bind::BindError;
using FadeOutMode = Animation::AnimationFadeOutMode;

// ---- db.IAnimatable ----

int IAnimatable_advanceTime(lua_State* L) {
    // Kept in a local so the lambda can name this function to err.invalid when the argument cannot
    // be read.
    const char* fn = "lua_dragonbones_IAnimatable_advanceTime";
    // The 1, 1 bounds allow exactly one argument after self; the lambda's return is the count of
    // values left for Lua, here none.
    return method<IAnimatable>(L, kAnimatable, fn, "db.IAnimatable:advanceTime", 1, 1,
                               [&](IAnimatable* self, int, BindError& err) {
                                   float seconds = 0;
                                   // Stack index 1 holds self, so the first argument sits at index
                                   // 2.
                                   if (!arg(L, 2, &seconds)) {
                                       return err.invalid(fn);
                                   }
                                   self->advanceTime(seconds);
                                   return 0;
                               });
}

// ---- db.AnimationState ----

// A method answering the state itself.
template <class Body>
int stateMethod(lua_State* L, const char* fn, const char* label, int minArgs, int maxArgs, Body body) {
    // The body answers true or false. False sends the call to err.invalid, so a failed read and a
    // false or null result from the setter are reported the same way. On success the state itself
    // is pushed, so Lua can chain calls such as state:setTimeScale(2):play().
    return method<AnimationState>(L, kAnimationState, fn, label, minArgs, maxArgs,
                                  [&](AnimationState* self, int argc, BindError& err) {
                                      if (!body(self, argc)) {
                                          return err.invalid(fn);
                                      }
                                      // Self is pushed, not the setter's own result, which the
                                      // body only tests for truth.
                                      push<AnimationState>(L, kAnimationState, self);
                                      return 1;
                                  });
}

// Value is the getter's return type and picks the kiln::bind::push overload, so one template
// serves each read-only query below whatever it returns.
template <class Value>
int stateGetter(lua_State* L, const char* fn, const char* label, Value (AnimationState::*getter)() const) {
    // Zero arguments are allowed; err is unused because a getter has nothing here that can fail.
    return method<AnimationState>(L, kAnimationState, fn, label, 0, 0, [&](AnimationState* self, int, BindError&) {
        kiln::bind::push(L, (self->*getter)());
        return 1;
    });
}

// No arguments: the state starts from AnimationState's default constructor.
int AnimationState_constructor(lua_State* L) {
    return constructor(L, "db.AnimationState:AnimationState", 0, 0, [&](int, BindError&) {
        // Outside the pool: a plain object Lua owns.
        auto* state = new AnimationState();
        // Ownership passes to the Lua userdata; collectAnimationState is the collector registered
        // for this class and deletes it.
        pushOwnedByScript<AnimationState>(L, state, kAnimationState);
        return 1;
    });
}

int AnimationState_setCurrentTime(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_setCurrentTime", "db.AnimationState:setCurrentTime", 1, 1,
                       [&](AnimationState* self, int) {
                           float seconds = 0;
                           // && keeps the setter from running when the number cannot be read.
                           return arg(L, 2, &seconds) && self->setCurrentTime(seconds);
                       });
}

int AnimationState_setTimeScale(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_setTimeScale", "db.AnimationState:setTimeScale", 1, 1,
                       [&](AnimationState* self, int) {
                           float scale = 0;
                           return arg(L, 2, &scale) && self->setTimeScale(scale);
                       });
}

int AnimationState_setAdditiveBlending(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_setAdditiveBlending",
                       "db.AnimationState:setAdditiveBlending", 1, 1, [&](AnimationState* self, int) {
                           bool value = false;
                           // Same shape as setCurrentTime: one value is read, and the setter runs
                           // only if the read worked.
                           return arg(L, 2, &value) && self->setAdditiveBlending(value);
                       });
}

int AnimationState_getClip(lua_State* L) {
    return method<AnimationState>(L, kAnimationState, "lua_dragonbones_AnimationState_getClip",
                                  "db.AnimationState:getClip", 0, 0, [&](AnimationState* self, int, BindError&) {
                                      // Answers the clip, not the state, so it calls method
                                      // directly and pushes under the kAnimationData key.
                                      push<AnimationData>(L, kAnimationData, self->getClip());
                                      return 1;
                                  });
}

int AnimationState_setPlayTimes(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_setPlayTimes", "db.AnimationState:setPlayTimes", 1, 1,
                       [&](AnimationState* self, int) {
                           int times = 0;
                           return arg(L, 2, &times) && self->setPlayTimes(times);
                       });
}

int AnimationState_removeMixingTransform(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_removeMixingTransform",
                       "db.AnimationState:removeMixingTransform", 1, 2, [&](AnimationState* self, int argc) {
                           std::string name;
                           bool recursive = true;
                           bool ok = arg(L, 2, &name);
                           if (argc > 1) {
                               // The read sits left of &&, so it happens even after the name
                               // failed, and ok ends false if either read failed.
                               ok = arg(L, 3, &recursive) && ok;
                           }
                           return ok && self->removeMixingTransform(name, recursive);
                       });
}

int AnimationState_getGroup(lua_State* L) {
    return method<AnimationState>(L, kAnimationState, "lua_dragonbones_AnimationState_getGroup",
                                  "db.AnimationState:getGroup", 0, 0, [&](AnimationState* self, int, BindError&) {
                                      kiln::bind::push(L, self->getGroup());
                                      return 1;
                                  });
}

int AnimationState_getCurrentPlayTimes(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getCurrentPlayTimes",
                       "db.AnimationState:getCurrentPlayTimes", &AnimationState::getCurrentPlayTimes);
}

int AnimationState_removeAllMixingTransform(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_removeAllMixingTransform",
                       "db.AnimationState:removeAllMixingTransform", 0, 0,
                       [&](AnimationState* self, int) { return self->removeAllMixingTransform() != nullptr; });
}

int AnimationState_addMixingTransform(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_addMixingTransform", "db.AnimationState:addMixingTransform",
                       1, 2, [&](AnimationState* self, int argc) {
                           std::string name;
                           bool recursive = true;
                           // Argument handling matches removeMixingTransform, with recursive true
                           // unless a second argument is given.
                           bool ok = arg(L, 2, &name);
                           if (argc > 1) {
                               ok = arg(L, 3, &recursive) && ok;
                           }
                           return ok && self->addMixingTransform(name, recursive);
                       });
}

int AnimationState_getCurrentTime(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getCurrentTime", "db.AnimationState:getCurrentTime",
                       &AnimationState::getCurrentTime);
}

int AnimationState_setAutoFadeOut(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_setAutoFadeOut", "db.AnimationState:setAutoFadeOut", 1, 2,
                       [&](AnimationState* self, int argc) {
                           bool value = false;
                           // -1 is used when no time is given: state:setAutoFadeOut(true) calls
                           // setAutoFadeOut(true, -1).
                           float time = -1;
                           bool ok = arg(L, 2, &value);
                           if (argc > 1) {
                               ok = arg(L, 3, &time) && ok;
                           }
                           return ok && self->setAutoFadeOut(value, time);
                       });
}

int AnimationState_getTotalTime(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getTotalTime", "db.AnimationState:getTotalTime",
                       &AnimationState::getTotalTime);
}

int AnimationState_getLayer(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getLayer", "db.AnimationState:getLayer",
                       &AnimationState::getLayer);
}

int AnimationState_getPlayTimes(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getPlayTimes", "db.AnimationState:getPlayTimes",
                       &AnimationState::getPlayTimes);
}

int AnimationState_play(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_play", "db.AnimationState:play", 0, 0,
                       [&](AnimationState* self, int) { return self->play() != nullptr; });
}

int AnimationState_fadeOut(lua_State* L) {
    // The 2, 2 bounds make both arguments required, and both are read before either failure is
    // reported.
    return stateMethod(L, "lua_dragonbones_AnimationState_fadeOut", "db.AnimationState:fadeOut", 2, 2,
                       [&](AnimationState* self, int) {
                           float time = 0;
                           bool pause = false;
                           bool ok = arg(L, 2, &time);
                           ok = arg(L, 3, &pause) && ok;
                           return ok && self->fadeOut(time, pause);
                       });
}

int AnimationState_stop(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_stop", "db.AnimationState:stop", 0, 0,
                       [&](AnimationState* self, int) { return self->stop() != nullptr; });
}

int AnimationState_getCurrentWeight(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getCurrentWeight", "db.AnimationState:getCurrentWeight",
                       &AnimationState::getCurrentWeight);
}

int AnimationState_getIsComplete(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getIsComplete", "db.AnimationState:getIsComplete",
                       &AnimationState::getIsComplete);
}

int AnimationState_getTimeScale(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getTimeScale", "db.AnimationState:getTimeScale",
                       &AnimationState::getTimeScale);
}

int AnimationState_setFrameTween(lua_State* L) {
    // Two required flags, autoTween then lastFrame, read the same way as in fadeOut.
    return stateMethod(L, "lua_dragonbones_AnimationState_setFrameTween", "db.AnimationState:setFrameTween", 2, 2,
                       [&](AnimationState* self, int) {
                           bool autoTween = false;
                           bool lastFrame = false;
                           bool ok = arg(L, 2, &autoTween);
                           ok = arg(L, 3, &lastFrame) && ok;
                           return ok && self->setFrameTween(autoTween, lastFrame);
                       });
}

int AnimationState_setWeight(lua_State* L) {
    return stateMethod(L, "lua_dragonbones_AnimationState_setWeight", "db.AnimationState:setWeight", 1, 1,
                       [&](AnimationState* self, int) {
                           float weight = 0;
                           return arg(L, 2, &weight) && self->setWeight(weight);
                       });
}

int AnimationState_getMixingTransform(lua_State* L) {
    const char* fn = "lua_dragonbones_AnimationState_getMixingTransform";
    // Not chained: it answers the looked-up transform, so method is used directly and a name that
    // cannot be read goes to err.invalid here.
    return method<AnimationState>(L, kAnimationState, fn, "db.AnimationState:getMixingTransform", 1, 1,
                                  [&](AnimationState* self, int, BindError& err) {
                                      std::string name;
                                      if (!arg(L, 2, &name)) {
                                          return err.invalid(fn);
                                      }
                                      kiln::bind::push(L, self->getMixingTransform(name));
                                      return 1;
                                  });
}

int AnimationState_getIsPlaying(lua_State* L) {
    return stateGetter(L, "lua_dragonbones_AnimationState_getIsPlaying", "db.AnimationState:getIsPlaying",
                       &AnimationState::getIsPlaying);
}

// ---- db.Animation ----

template <class Body>
int animationMethod(lua_State* L, const char* fn, const char* label, int minArgs, int maxArgs, Body body) {
    // Unlike stateMethod it hands fn to the body, which decides how many values to answer and
    // calls err.invalid itself.
    return method<Animation>(L, kAnimation, fn, label, minArgs, maxArgs,
                             [&](Animation* self, int argc, BindError& err) { return body(self, argc, err, fn); });
}

int Animation_constructor(lua_State* L) {
    return constructor(L, "db.Animation:Animation", 0, 0, [&](int, BindError&) {
        // Plain new, so allocation failure throws rather than giving null; collectAnimation
        // deletes the object once the script owns it.
        auto* animation = new Animation();
        pushOwnedByScript<Animation>(L, animation, kAnimation);
        return 1;
    });
}

int Animation_getAnimationList(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_getAnimationList", "db.Animation:getAnimationList", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               // Converts the list of animation names into one Lua value, hence
                               // the single result.
                               ccvector_std_string_to_luaval(L, self->getAnimationList());
                               return 1;
                           });
}

int Animation_setTimeScale(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_setTimeScale", "db.Animation:setTimeScale", 1, 1,
                           [&](Animation* self, int, BindError& err, const char* fn) {
                               float scale = 0;
                               if (!arg(L, 2, &scale)) {
                                   return err.invalid(fn);
                               }
                               self->setTimeScale(scale);
                               // Animation's setters answer nothing, unlike the chainable
                               // AnimationState setters.
                               return 0;
                           });
}

int Animation_stop(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_stop", "db.Animation:stop", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               self->stop();
                               return 0;
                           });
}

int Animation_clear(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_clear", "db.Animation:clear", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               self->clear();
                               return 0;
                           });
}

int Animation_dispose(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_dispose", "db.Animation:dispose", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               // dispose leaves the pointer in its userdata; collectAnimation
                               // still deletes the object when Lua collects it.
                               self->dispose();
                               return 0;
                           });
}

int Animation_play(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_play", "db.Animation:play", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               self->play();
                               return 0;
                           });
}

int Animation_hasAnimation(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_hasAnimation", "db.Animation:hasAnimation", 1, 1,
                           [&](Animation* self, int, BindError& err, const char* fn) {
                               std::string name;
                               if (!arg(L, 2, &name)) {
                                   return err.invalid(fn);
                               }
                               kiln::bind::push(L, self->hasAnimation(name));
                               return 1;
                           });
}

int Animation_getLastAnimationState(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_getLastAnimationState",
                           "db.Animation:getLastAnimationState", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               // Pushed with push, not pushOwnedByScript, the call the
                               // constructors use for objects Lua owns.
                               push<AnimationState>(L, kAnimationState, self->getLastAnimationState());
                               return 1;
                           });
}

int Animation_gotoAndPlay(lua_State* L) {
    // Only the name is required; up to eight optional arguments follow in the order of
    // gotoAndPlay's parameters.
    return animationMethod(L, "lua_dragonbones_Animation_gotoAndPlay", "db.Animation:gotoAndPlay", 1, 9,
                           [&](Animation* self, int argc, BindError& err, const char* fn) {
                               std::string name;
                               // Defaults used for each argument the caller leaves out.
                               float fadeInTime = -1;
                               float duration = -1;
                               int playTimes = -1;
                               int layer = 0;
                               std::string group;
                               FadeOutMode mode = FadeOutMode::SAME_LAYER_AND_GROUP;
                               bool pauseFadeOut = true;
                               bool pauseFadeIn = true;
                               bool ok = arg(L, 2, &name);
                               // The k-th optional argument is read only when argc is at least k,
                               // from stack index k + 1. Example: anim:gotoAndPlay("walk", 0.2)
                               // has argc 2, so fadeInTime is 0.2 while duration -1, playTimes -1,
                               // layer 0, an empty group, SAME_LAYER_AND_GROUP and both pause
                               // flags true stay as set above.
                               ok = (argc < 2 || arg(L, 3, &fadeInTime)) && ok;
                               ok = (argc < 3 || arg(L, 4, &duration)) && ok;
                               ok = (argc < 4 || arg(L, 5, &playTimes)) && ok;
                               ok = (argc < 5 || arg(L, 6, &layer)) && ok;
                               ok = (argc < 6 || arg(L, 7, &group)) && ok;
                               // The mode is read through an arg overload for FadeOutMode.
                               ok = (argc < 7 || arg(L, 8, &mode)) && ok;
                               ok = (argc < 8 || arg(L, 9, &pauseFadeOut)) && ok;
                               ok = (argc < 9 || arg(L, 10, &pauseFadeIn)) && ok;
                               if (!ok) {
                                   return err.invalid(fn);
                               }
                               AnimationState* state = self->gotoAndPlay(name, fadeInTime, duration, playTimes, layer,
                                                                         group, mode, pauseFadeOut, pauseFadeIn);
                               push<AnimationState>(L, kAnimationState, state);
                               return 1;
                           });
}

int Animation_getState(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_getState", "db.Animation:getState", 1, 2,
                           [&](Animation* self, int argc, BindError& err, const char* fn) {
                               std::string name;
                               int layer = 0;
                               bool ok = arg(L, 2, &name);
                               // layer stays 0 when only the name is given.
                               ok = (argc < 2 || arg(L, 3, &layer)) && ok;
                               if (!ok) {
                                   return err.invalid(fn);
                               }
                               push<AnimationState>(L, kAnimationState, self->getState(name, layer));
                               return 1;
                           });
}

int Animation_getIsComplete(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_getIsComplete", "db.Animation:getIsComplete", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               kiln::bind::push(L, self->getIsComplete());
                               return 1;
                           });
}

int Animation_advanceTime(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_advanceTime", "db.Animation:advanceTime", 1, 1,
                           [&](Animation* self, int, BindError& err, const char* fn) {
                               float seconds = 0;
                               if (!arg(L, 2, &seconds)) {
                                   return err.invalid(fn);
                               }
                               self->advanceTime(seconds);
                               return 0;
                           });
}

int Animation_getIsPlaying(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_getIsPlaying", "db.Animation:getIsPlaying", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               kiln::bind::push(L, self->getIsPlaying());
                               return 1;
                           });
}

int Animation_gotoAndStop(lua_State* L) {
    // The 2, 8 bounds make name and time required; the six after them are optional.
    return animationMethod(L, "lua_dragonbones_Animation_gotoAndStop", "db.Animation:gotoAndStop", 2, 8,
                           [&](Animation* self, int argc, BindError& err, const char* fn) {
                               std::string name;
                               float time = 0;
                               float normalizedTime = -1;
                               float fadeInTime = 0;
                               float duration = -1;
                               int layer = 0;
                               std::string group;
                               // Defaults differ from gotoAndPlay: fadeInTime is 0 instead of -1
                               // and the fade-out mode is ALL instead of SAME_LAYER_AND_GROUP.
                               FadeOutMode mode = FadeOutMode::ALL;
                               bool ok = arg(L, 2, &name);
                               // time is read without an argc test because minArgs is 2.
                               ok = arg(L, 3, &time) && ok;
                               // Example: anim:gotoAndStop("idle", 0.5) has argc 2, so the call is
                               // gotoAndStop("idle", 0.5, -1, 0, -1, 0, "", ALL).
                               ok = (argc < 3 || arg(L, 4, &normalizedTime)) && ok;
                               ok = (argc < 4 || arg(L, 5, &fadeInTime)) && ok;
                               ok = (argc < 5 || arg(L, 6, &duration)) && ok;
                               ok = (argc < 6 || arg(L, 7, &layer)) && ok;
                               ok = (argc < 7 || arg(L, 8, &group)) && ok;
                               ok = (argc < 8 || arg(L, 9, &mode)) && ok;
                               if (!ok) {
                                   return err.invalid(fn);
                               }
                               AnimationState* state = self->gotoAndStop(name, time, normalizedTime, fadeInTime,
                                                                         duration, layer, group, mode);
                               push<AnimationState>(L, kAnimationState, state);
                               return 1;
                           });
}

int Animation_getTimeScale(lua_State* L) {
    return animationMethod(L, "lua_dragonbones_Animation_getTimeScale", "db.Animation:getTimeScale", 0, 0,
                           [&](Animation* self, int, BindError&, const char*) {
                               kiln::bind::push(L, self->getTimeScale());
                               return 1;
                           });
}

// ---- db.WorldClock ----

int WorldClock_constructor(lua_State* L) {
    const char* fn = "lua_dragonbones_WorldClock_constructor";
    // Zero to two arguments: with none it builds WorldClock(-1, 1), with one value t it builds
    // WorldClock(t, 1).
    return constructor(L, "db.WorldClock:WorldClock", 0, 2, [&](int argc, BindError& err) {
        float time = -1;
        float timeScale = 1;
        // ok starts from the first optional read; with argc 0 neither read happens and ok is true.
        bool ok = argc < 1 || arg(L, 2, &time);
        ok = (argc < 2 || arg(L, 3, &timeScale)) && ok;
        if (!ok) {
            return err.invalid(fn);
        }
        auto* clock = new WorldClock(time, timeScale);
        // Lua owns the clock, but its collector releases it through WorldClock::releaseByOwner
        // instead of deleting it.
        pushOwnedByScript<WorldClock>(L, clock, kWorldClock);
        return 1;
    });
}

template <class Body>
int clockMethod(lua_State* L, const char* fn, const char* label, int minArgs, int maxArgs, Body body) {
    // Same shape as animationMethod: fn goes to the body for its own err.invalid calls.
    return method<WorldClock>(L, kWorldClock, fn, label, minArgs, maxArgs,
                              [&](WorldClock* self, int argc, BindError& err) { return body(self, argc, err, fn); });
}

int WorldClock_play(lua_State* L) {
    return clockMethod(L, "lua_dragonbones_WorldClock_play", "db.WorldClock:play", 0, 0,
                       [&](WorldClock* self, int, BindError&, const char*) {
                           self->play();
                           return 0;
                       });
}

int WorldClock_setTimeScale(lua_State* L) {
    return clockMethod(L, "lua_dragonbones_WorldClock_setTimeScale", "db.WorldClock:setTimeScale", 1, 1,
                       [&](WorldClock* self, int, BindError& err, const char* fn) {
                           float scale = 0;
                           if (!arg(L, 2, &scale)) {
                               return err.invalid(fn);
                           }
                           self->setTimeScale(scale);
                           // No result, like Animation's setters.
                           return 0;
                       });
}

int WorldClock_getTime(lua_State* L) {
    return clockMethod(L, "lua_dragonbones_WorldClock_getTime", "db.WorldClock:getTime", 0, 0,
                       [&](WorldClock* self, int, BindError&, const char*) {
                           kiln::bind::push(L, self->getTime());
                           return 1;
                       });
}

int WorldClock_stop(lua_State* L) {
    return clockMethod(L, "lua_dragonbones_WorldClock_stop", "db.WorldClock:stop", 0, 0,
                       [&](WorldClock* self, int, BindError&, const char*) {
                           self->stop();
                           return 0;
                       });
}

int WorldClock_dispose(lua_State* L) {
    return clockMethod(L, "lua_dragonbones_WorldClock_dispose", "db.WorldClock:dispose", 0, 0,
                       [&](WorldClock* self, int, BindError&, const char*) {
                           // The clock stays in its userdata after dispose; collection later still
                           // goes through collectWorldClock.
                           self->dispose();
                           return 0;
                       });
}

int WorldClock_getTimeScale(lua_State* L) {
    return clockMethod(L, "lua_dragonbones_WorldClock_getTimeScale", "db.WorldClock:getTimeScale", 0, 0,
                       [&](WorldClock* self, int, BindError&, const char*) {
                           kiln::bind::push(L, self->getTimeScale());
                           return 1;
                       });
}

int WorldClock_getInstance(lua_State* L) {
    // A static function with no self and no arguments; the shared clock is pushed with push, not
    // the pushOwnedByScript call the constructor uses.
    return staticFunction(L, "db.WorldClock:getInstance", 0, 0, [&](int, BindError&) {
        push<WorldClock>(L, kWorldClock, WorldClock::getInstance());
        return 1;
    });
}

int collectAnimationState(lua_State* L) {
    // Deletes the object of the userdata being collected; if collectedObject yields null, delete
    // does nothing.
    delete collectedObject<AnimationState>(L);
    return 0;
}

int collectAnimation(lua_State* L) {
    delete collectedObject<Animation>(L);
    return 0;
}

// Unlike the other two collectors it does not delete; the clock goes through
// WorldClock::releaseByOwner.
int collectWorldClock(lua_State* L) {
    // Nodes the clock drives keep it until they go.
    WorldClock::releaseByOwner(collectedObject<WorldClock>(L));
    return 0;
}

} // namespace
} // namespace dragonBones::luabind

using namespace dragonBones;
using namespace dragonBones::luabind;

int lua_register_dragonbones_IAnimatable(lua_State* L) {
    // By the luaL_Reg convention the array ends with a pair of nulls; static const builds each
    // table once.
    static const luaL_Reg functions[] = {
        {"advanceTime", IAnimatable_advanceTime},
        {nullptr, nullptr},
    };
    // An empty parent key and no collector argument, so no collector is given for IAnimatable.
    registerClass(L, "IAnimatable", kAnimatable, "", functions, typeid(IAnimatable).name());
    return 1;
}

int lua_register_dragonbones_AnimationState(lua_State* L) {
    // Each entry pairs a Lua method name with its function; "new" maps to the constructor.
    static const luaL_Reg functions[] = {
        {"new", AnimationState_constructor},
        {"setCurrentTime", AnimationState_setCurrentTime},
        {"setTimeScale", AnimationState_setTimeScale},
        {"setAdditiveBlending", AnimationState_setAdditiveBlending},
        {"getClip", AnimationState_getClip},
        {"setPlayTimes", AnimationState_setPlayTimes},
        {"removeMixingTransform", AnimationState_removeMixingTransform},
        {"getGroup", AnimationState_getGroup},
        {"getCurrentPlayTimes", AnimationState_getCurrentPlayTimes},
        {"removeAllMixingTransform", AnimationState_removeAllMixingTransform},
        {"addMixingTransform", AnimationState_addMixingTransform},
        {"getCurrentTime", AnimationState_getCurrentTime},
        {"setAutoFadeOut", AnimationState_setAutoFadeOut},
        {"getTotalTime", AnimationState_getTotalTime},
        {"getLayer", AnimationState_getLayer},
        {"getPlayTimes", AnimationState_getPlayTimes},
        {"play", AnimationState_play},
        {"fadeOut", AnimationState_fadeOut},
        {"stop", AnimationState_stop},
        {"getCurrentWeight", AnimationState_getCurrentWeight},
        {"getIsComplete", AnimationState_getIsComplete},
        {"getTimeScale", AnimationState_getTimeScale},
        {"setFrameTween", AnimationState_setFrameTween},
        {"setWeight", AnimationState_setWeight},
        {"getMixingTransform", AnimationState_getMixingTransform},
        {"getIsPlaying", AnimationState_getIsPlaying},
        {nullptr, nullptr},
    };
    // collectAnimationState is passed as the collector, pairing with the constructor's
    // pushOwnedByScript.
    registerClass(L, "AnimationState", kAnimationState, "", functions, typeid(AnimationState).name(),
                  collectAnimationState);
    return 1;
}

int lua_register_dragonbones_Animation(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"new", Animation_constructor},
        {"getAnimationList", Animation_getAnimationList},
        {"setTimeScale", Animation_setTimeScale},
        {"stop", Animation_stop},
        {"clear", Animation_clear},
        {"dispose", Animation_dispose},
        {"play", Animation_play},
        {"hasAnimation", Animation_hasAnimation},
        {"getLastAnimationState", Animation_getLastAnimationState},
        {"gotoAndPlay", Animation_gotoAndPlay},
        {"getState", Animation_getState},
        {"getIsComplete", Animation_getIsComplete},
        {"advanceTime", Animation_advanceTime},
        {"getIsPlaying", Animation_getIsPlaying},
        {"gotoAndStop", Animation_gotoAndStop},
        {"getTimeScale", Animation_getTimeScale},
        {nullptr, nullptr},
    };
    // collectAnimation is passed as the collector, the delete that pairs with
    // Animation_constructor.
    registerClass(L, "Animation", kAnimation, "", functions, typeid(Animation).name(), collectAnimation);
    return 1;
}

int lua_register_dragonbones_WorldClock(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"new", WorldClock_constructor},
        {"play", WorldClock_play},
        {"setTimeScale", WorldClock_setTimeScale},
        {"getTime", WorldClock_getTime},
        {"stop", WorldClock_stop},
        {"dispose", WorldClock_dispose},
        {"getTimeScale", WorldClock_getTimeScale},
        {"getInstance", WorldClock_getInstance},
        {nullptr, nullptr},
    };
    // Only WorldClock names a parent, kAnimatable; the other three classes pass an empty string.
    registerClass(L, "WorldClock", kWorldClock, kAnimatable, functions, typeid(WorldClock).name(), collectWorldClock);
    return 1;
}
