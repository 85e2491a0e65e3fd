/*
 * Runs one WebSocket's worker thread and passes WsMessage pointers between it and the main thread
 * through two mutex-guarded lists. The worker calls the socket's onSubThreadLoop until it returns
 * nonzero or _needQuit is set, then destroys the context. On the main thread a per-frame callback
 * on the retained scheduler pops at most one message from the UI list, hands it to the socket and
 * frees it. As a WorkerThreads Stoppable, the helper lets a director purge set _needQuit, wake the
 * socket and join the thread.
 */
#include "network/WsThreadHelper.h"

#include "director/Director.h"
#include "core/Scheduler.h"
#include "network/WebSocket.h"

namespace kiln::network {

// Only send and receive messages own a WebSocket::Data in obj, whose bytes array is freed too; for
// other kinds obj is left alone.
void deleteWsMessage(WsMessage* msg) {
    if (!msg) {
        return;
    }
    if (msg->what == WsMessage::SEND_STRING || msg->what == WsMessage::SEND_BINARY ||
        msg->what == WsMessage::RECEIVED) {
        auto* data = static_cast<WebSocket::Data*>(msg->obj);
        if (data) {
            delete[] data->bytes;
            delete data;
        }
    }
    delete msg;
}

WsThreadHelper::WsThreadHelper() {
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
    // Keyed by this, at priority 0 and not paused, so unschedulePump can remove exactly this
    // callback.
    _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    _scheduled = true;
}

WsThreadHelper::~WsThreadHelper() {
    // The pump stops before the join so no frame callback reaches a helper being torn down; both
    // lists are freed only after the thread is gone and can no longer push to them.
    unschedulePump();
    joinThread();
    WorkerThreads::remove(this);
    for (WsMessage* msg : _UIWsMessageQueue) {
        deleteWsMessage(msg);
    }
    for (WsMessage* msg : _subThreadWsMessageQueue) {
        deleteWsMessage(msg);
    }
    _scheduler->release();
}

bool WsThreadHelper::createThread(const WebSocket& ws) {
    _ws = const_cast<WebSocket*>(&ws);
    // Registered before the thread starts so a purge that follows can stop and join it.
    WorkerThreads::add(this);
    _subThreadInstance = new std::thread(&WsThreadHelper::wsThreadEntryFunc, this);
    return true;
}

void WsThreadHelper::wsThreadEntryFunc() {
    _ws->onSubThreadStarted();
    // The flag is checked once per pass, so a stop takes effect after the current onSubThreadLoop
    // returns.
    while (!_needQuit.load()) {
        if (_ws->onSubThreadLoop() != 0) {
            break;
        }
    }
    // Asked to quit while connected: the context still has to go.
    _ws->destroyContext();
    _ws->onSubThreadEnded();
}

void WsThreadHelper::sendMessageToUIThread(WsMessage* msg) {
    std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
    _UIWsMessageQueue.push_back(msg);
}

void WsThreadHelper::sendMessageToSubThread(WsMessage* msg) {
    std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
    _subThreadWsMessageQueue.push_back(msg);
}

bool WsThreadHelper::hasMessagesForSubThread() {
    std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
    return !_subThreadWsMessageQueue.empty();
}

void WsThreadHelper::update(float) {
    // One message per frame: ten queued events take ten frames to deliver.
    WsMessage* msg = nullptr;
    {
        std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
        if (_UIWsMessageQueue.empty()) {
            return;
        }
        msg = _UIWsMessageQueue.front();
        _UIWsMessageQueue.pop_front();
    }
    // The delegate may destroy the socket, and with it this helper.
    retain();
    if (_ws) {
        _ws->onUIThreadReceiveMessage(msg);
    }
    deleteWsMessage(msg);
    release();
}

void WsThreadHelper::unschedulePump() {
    // The flag makes repeated calls do nothing.
    if (_scheduled) {
        _scheduled = false;
        _scheduler->unscheduleUpdate(this);
    }
}

void WsThreadHelper::joinThread() {
    // The pointer is cleared after the join, so the destructor's call after a stopAll join does
    // nothing.
    if (_subThreadInstance) {
        if (_subThreadInstance->joinable()) {
            _subThreadInstance->join();
        }
        delete _subThreadInstance;
        _subThreadInstance = nullptr;
    }
}

void WsThreadHelper::requestStop() {
    // The flag is set before the wake so the woken worker sees it on its next check.
    _needQuit = true;
    if (_ws) {
        _ws->wake();
    }
}

void WsThreadHelper::joinWorker() {
    joinThread();
}

} // namespace kiln::network
