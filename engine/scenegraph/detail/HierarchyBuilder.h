#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/scenegraph/detail/RenderSceneData.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

class MeshBVH;

// Builds picking hierarchies on a worker thread of its own, from triangle
// arrays handed over with the job: the worker reads nothing else, so what
// the window keeps may change meanwhile. Finished hierarchies wait to be
// taken on the owner's thread, which installs those whose revision still
// matches. The destructor stops the build under way and joins the worker.
class HierarchyBuilder {
public:
    struct Built {
        std::string meshID;
        unsigned long revision = 0;
        std::shared_ptr<MeshBVH> bvh;
    };

    HierarchyBuilder() = default;
    ~HierarchyBuilder();
    HierarchyBuilder(const HierarchyBuilder&) = delete;
    HierarchyBuilder& operator=(const HierarchyBuilder&) = delete;

    // `arrays` holds the mesh's primitives with their vertex and index
    // arrays; the builder owns it from here.
    void queue(std::unique_ptr<RenderMesh> arrays);
    // Queued or being built, and not yet taken.
    bool isPending(const std::string& meshID, unsigned long revision) const;
    std::vector<Built> takeBuilt();
    // Blocks until every queued job is built.
    void waitUntilIdle();
    // Called on the worker after each hierarchy it finishes; set it before
    // the first job.
    void setBuiltCallback(std::function<void()> callback);

private:
    void run();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<RenderMesh>> jobs;
    std::unique_ptr<RenderMesh> current; // the job being built
    std::vector<Built> built;
    std::function<void()> onBuilt;
    bool stopping = false;
    std::atomic<bool> cancel{false};
    std::thread worker; // started by the first job
};

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
