/*
 * Tests the platform OperationQueue and the shared NotificationCenter. The queue test adds five
 * operations to a suspended queue, resumes it and lets the queue's destruction at the end of its
 * scope wait for them. It then checks that they ran in order, off the test's thread, and that the
 * queue gave back its references. The notification test posts names and checks which observer
 * callbacks fire, including a removal from inside a handler.
 */
#include "audio/platform/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/platform/NotificationCenter.h"

namespace KilnAudio::platform {
namespace {

// An Operation whose main runs a supplied function, so each test operation can record when and
// where the queue ran it.
class RecordingOperation : public Operation {
public:
    RecordingOperation(std::function<void()> work) : _work(std::move(work)) {}
    void main() override { _work(); }

private:
    std::function<void()> _work;
};

TEST(OperationQueueTest, RunsInOrderOffTheCallingThreadAndWaitsWhenDestroyed) {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> onCaller{false};
    std::thread::id caller = std::this_thread::get_id();
    RecordingOperation* kept = nullptr;
    {
        OperationQueue queue;
        // Suspended so all five are queued before any runs, which lets operationCount see 5 while
        // order is still empty.
        queue.setSuspended(true);
        for (int i = 0; i < 5; ++i) {
            // The locals captured by reference outlive the queue, whose destruction at the closing
            // brace is expected to wait for every operation.
            auto* op = new RecordingOperation([&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
                onCaller = onCaller || std::this_thread::get_id() == caller;
            });
            queue.addOperation(op);
            if (i == 0) {
                kept = op;  // still ours after the queue lets go
            } else {
                // The queue holds its own reference, so dropping ours here leaves the operation
                // alive until it runs.
                op->release();
            }
        }
        EXPECT_EQ(queue.operationCount(), 5u);
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_TRUE(order.empty());
        }
        queue.setSuspended(false);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(onCaller);
    // Back to 1 shows that the queue released the reference it took in addOperation.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST(NotificationCenterTest, PostsReachObserversOfTheNameUntilRemoved) {
    NotificationCenter* center = NotificationCenter::defaultCenter();
    int a = 0, b = 0;
    center->addObserver(&a, "one", [&] { ++a; });
    center->addObserver(&b, "one", [&] { ++b; });
    center->addObserver(&b, "two", [&] { b += 10; });
    center->postNotification("one");
    center->postNotification("two");
    center->removeObserver(&b, "one");
    center->postNotification("one");
    // a counts both posts of "one"; b counts one post of "one" before its removal, plus 10 from
    // "two".
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 11);
    // A handler may remove observers while the post goes on.
    center->addObserver(&a, "three", [&] { center->removeObserver(&a); });
    center->postNotification("three");
    // The handler removed a from every name and b left "one" earlier, so nothing observes "one".
    EXPECT_EQ(center->observerCount("one"), 0u);
    center->removeObserver(&b);
    EXPECT_EQ(center->observerCount("two"), 0u);
}

} // namespace
} // namespace KilnAudio::platform
