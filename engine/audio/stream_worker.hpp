#pragma once
// StreamWorker: one thread that keeps every streamed voice's feed decoded ahead, so the audio
// callback never touches a file. Feeds are dropped once their owner releases them.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jv {

class StreamFeed;

class StreamWorker {
public:
    StreamWorker();
    ~StreamWorker();
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void add(std::shared_ptr<StreamFeed> feed);
    size_t feed_count() const;

private:
    void _run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<std::shared_ptr<StreamFeed>> _feeds;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace jv
