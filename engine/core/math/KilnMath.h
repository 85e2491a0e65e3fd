#pragma once

// All of the float math types in one include.
#include "core/math/MathBase.h"
#include "core/math/MathUtil.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
