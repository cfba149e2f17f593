/*
 * Passes picking builds to one background thread and gives the results back through a list. A job
 * moves from jobs to current to built under the mutex, so isPending can find it at any point until
 * takeBuilt empties the list. The build itself runs unlocked, which leaves callers free to queue
 * or collect meanwhile.
 */
#include "engine/scenegraph/detail/HierarchyBuilder.h"

#include "engine/scenegraph/detail/MeshBVH.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

HierarchyBuilder::~HierarchyBuilder()
{
    {
        // Setting the flag under the mutex keeps the worker from testing its wait condition before
        // the change and then sleeping through the notification.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        jobs.clear();
    }
    // Reaches a build that is running without the lock; run then sees stopping and drops the
    // partial hierarchy.
    cancel = true;
    changed.notify_all();
    if (worker.joinable())
        worker.join();
}

void HierarchyBuilder::queue(std::unique_ptr<RenderMesh> arrays)
{
    if (!arrays)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back(std::move(arrays));
    if (!worker.joinable())
        worker = std::thread(&HierarchyBuilder::run, this);
    changed.notify_all();
}

bool HierarchyBuilder::isPending(const std::string& meshID, unsigned long revision) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto matches = [&](const std::unique_ptr<RenderMesh>& job) {
        return job && job->id == meshID && job->revision == revision;
    };
    if (matches(current))
        return true;
    for (const auto& job : jobs)
        if (matches(job))
            return true;
    for (const Built& done : built)
        if (done.meshID == meshID && done.revision == revision)
            return true;
    return false;
}

std::vector<HierarchyBuilder::Built> HierarchyBuilder::takeBuilt()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Built> out;
    out.swap(built);
    return out;
}

void HierarchyBuilder::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    // A job being built has already left the queue, so current is tested too. The wait can end
    // before the callback has run.
    changed.wait(lock, [this] { return jobs.empty() && !current; });
}

void HierarchyBuilder::setBuiltCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(mutex);
    onBuilt = std::move(callback);
}

void HierarchyBuilder::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping)
            return;
        current = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        // Only this thread touches `current` between the two locks.
        auto bvh = std::make_shared<MeshBVH>(*current, &cancel);
        lock.lock();
        if (stopping)
            return;
        built.push_back(Built{current->id, current->revision, std::move(bvh)});
        // The arrays go with the job, on this thread.
        std::unique_ptr<RenderMesh> finished = std::move(current);
        // Copied under the lock but called after its release, so the callback can call takeBuilt
        // or queue without deadlocking.
        const std::function<void()> callback = onBuilt;
        lock.unlock();
        finished.reset();
        changed.notify_all();
        if (callback)
            callback();
        lock.lock();
    }
}

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
