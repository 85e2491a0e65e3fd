#pragma once

// What the skeleton reader's files share.
namespace spine {

struct Json;
struct spSkeletonJson;
struct spSkeletonData;

// A channel of an eight-digit colour text (red, green, blue, alpha) in 0 to 1;
// -1 for a text of another length or a pair that is not hexadecimal.
float _spSkeletonJson_colorChannel(const char* color, int index);

// Reads one animation into the data; false (with the error set and nothing
// kept) when the animation names something the data lacks.
bool _spSkeletonJson_readAnimation(spSkeletonJson* json, const Json* animationMap, spSkeletonData* data);

} // namespace spine
