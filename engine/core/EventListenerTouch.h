#pragma once

// Both touch listener kinds, for code that uses either.
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
