#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "core/Ref.h"
#include "network/WorkerThreads.h"

namespace kiln {
class Scheduler;
}

namespace kiln::network {

class WebSocket;

// One queued event or outgoing message of a WebSocket.
struct WsMessage {
    enum {
        SEND_STRING = 0,    // main to worker
        SEND_BINARY = 1,    // main to worker
        OPENED = 2,         // worker to main
        RECEIVED = 3,       // worker to main (payload)
        ERROR = 4,          // worker to main
        CLOSED = 5,         // worker to main
    };
    int what = 0;
    void* obj = nullptr;  // a WebSocket::Data for SEND_STRING, SEND_BINARY and RECEIVED
};

// The worker thread of a WebSocket with its two queues, and the per-frame
// pump that hands one event to the main thread each frame.
class WsThreadHelper : public Ref, public WorkerThreads::Stoppable {
public:
    WsThreadHelper();
    ~WsThreadHelper() override;

    bool createThread(const WebSocket& ws);
    void quitSubThread() { _needQuit = true; }
    bool needsToQuit() const { return _needQuit.load(); }

    void sendMessageToUIThread(WsMessage* msg);
    void sendMessageToSubThread(WsMessage* msg);
    // Whether the worker queue holds anything to send.
    bool hasMessagesForSubThread();

    // The per-frame pump (main thread).
    virtual void update(float dt);
    void unschedulePump();
    void joinThread();

    void requestStop() override;
    void joinWorker() override;

private:
    friend class WebSocket;
    void wsThreadEntryFunc();

    std::list<WsMessage*> _UIWsMessageQueue;
    std::list<WsMessage*> _subThreadWsMessageQueue;
    std::mutex _UIWsMessageQueueMutex;
    std::mutex _subThreadWsMessageQueueMutex;
    std::thread* _subThreadInstance = nullptr;
    WebSocket* _ws = nullptr;
    std::atomic<bool> _needQuit{false};
    Scheduler* _scheduler = nullptr;  // retained: the pump's scheduler
    bool _scheduled = false;
};

// Frees a message and its payload.
void deleteWsMessage(WsMessage* msg);

} // namespace kiln::network
