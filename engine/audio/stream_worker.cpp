/*
 * Runs one background thread that refills the registered feeds in passes. A pass drops released
 * feeds, copies the list under the mutex and decodes from the copy unlocked, so adding a feed does
 * not wait for decoding. Destruction sets _stop, wakes the thread and joins it.
 */
#include "engine/audio/stream_worker.hpp"

#include <algorithm>
#include <chrono>

#include "engine/audio/stream_feed.hpp"

namespace jv {

// _thread is declared last, so the members _run uses are built before it starts.
StreamWorker::StreamWorker() : _thread([this] { _run(); }) {}

StreamWorker::~StreamWorker() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void StreamWorker::add(std::shared_ptr<StreamFeed> feed) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _feeds.push_back(std::move(feed));
    }
    _wake.notify_all();
}

size_t StreamWorker::feed_count() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _feeds.size();
}

void StreamWorker::_run() {
    std::vector<std::shared_ptr<StreamFeed>> work;
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stop) {
        _feeds.erase(std::remove_if(_feeds.begin(), _feeds.end(),
                                    [](const std::shared_ptr<StreamFeed>& f) { return f->released(); }),
                     _feeds.end());
        work = _feeds;
        lock.unlock();
        for (auto& f : work) f->fill();
        work.clear();
        lock.lock();
        // A stop notified during decoding woke nobody, so check it before the timed wait.
        if (_stop) break;
        // With feeds to keep up, look again soon; without any, sleep until one comes.
        if (_feeds.empty())
            _wake.wait(lock, [this] { return _stop || !_feeds.empty(); });
        else
            _wake.wait_for(lock, std::chrono::milliseconds(10));
    }
}

}  // namespace jv
