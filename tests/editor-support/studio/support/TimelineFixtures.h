#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scene/Node.h"
#include "support/SpriteFixtures.h"

namespace kiln::test {

// Frames built in one expression: `frameAt<PositionFrame>(10, [](auto* f) { f->setX(5); })`.
template <class T, class Setup>
T* frameAt(unsigned int index, Setup&& setup, bool tween = true) {
    T* frame = T::create();
    frame->setFrameIndex(index);
    frame->setTween(tween);
    setup(frame);
    return frame;
}

// A timeline of position frames at (index, x) for the nodes of `tag`.
inline kilnstudio::timeline::Timeline* positionTimeline(int tag, const std::vector<std::pair<unsigned, float>>& keys) {
    auto* timeline = kilnstudio::timeline::Timeline::create();
    timeline->setActionTag(tag);
    for (const auto& key : keys) {
        timeline->addFrame(frameAt<kilnstudio::timeline::PositionFrame>(
            key.first, [&](kilnstudio::timeline::PositionFrame* f) { f->setX(key.second); }));
    }
    return timeline;
}

// A timeline of event frames at (index, name) for the nodes of `tag`.
inline kilnstudio::timeline::Timeline* eventTimeline(int tag, const std::vector<std::pair<unsigned, std::string>>& keys) {
    auto* timeline = kilnstudio::timeline::Timeline::create();
    timeline->setActionTag(tag);
    for (const auto& key : keys) {
        timeline->addFrame(frameAt<kilnstudio::timeline::EventFrame>(
            key.first, [&](kilnstudio::timeline::EventFrame* f) { f->setEvent(key.second); }, false));
    }
    return timeline;
}

// A node tagged for the timelines of `actionTag`.
inline Node* taggedNode(int actionTag) {
    Node* node = Node::create();
    node->setUserObject(kilnstudio::timeline::ActionTimelineData::create(actionTag));
    return node;
}

// The director environment (nodes need it) and a temp folder for images.
class TimelineTest : public ::testing::Test {
protected:
    SpriteSceneEnv sceneEnv;
    TempFolder folder;
};

} // namespace kiln::test
