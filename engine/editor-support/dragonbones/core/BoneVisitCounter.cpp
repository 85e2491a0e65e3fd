/*
 * Storage for the running count of bones looked at, starting at zero.
 */
#include "editor-support/dragonbones/core/BoneVisitCounter.h"

namespace dragonBones {

std::uint64_t BoneVisitCounter::s_total = 0;

} // namespace dragonBones
