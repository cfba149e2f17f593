#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <Eigen/Core>

#include "engine/fx/FXManager.h"
#include "engine/fx/FXPipeline.h"
#include "engine/fx/FXRenderTarget.h"
#include "engine/renderer/IRenderer.h"
#include "engine/scenegraph/RenderSceneGraph.h"

namespace velmaris {
namespace engine {
namespace renderer {

// Where the frame is seen from.
struct FrameView {
    Eigen::Matrix4f view = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f projection = Eigen::Matrix4f::Identity();
    Eigen::Vector3f eye{0.0f, 0.0f, 0.0f};
};

// The engine's GL renderer: vertex buffers per mesh primitive (uploaded when
// the mesh's copy changes), one shading program driven by the material's
// parameters, shadow maps per light and the full-screen passes. Every call
// needs the window's GL context current.
class Renderer : public IRenderer {
public:
    Renderer();
    ~Renderer() override;

    unsigned int getTriangleCount() const override { return triangles; }
    unsigned int getVertexCount() const override { return vertices; }

    // Compiles the programs; false (with a log line) when GL lacks what
    // the renderer needs.
    bool init();
    bool isInited() const { return inited; }
    // Frees every GL object; needs the context that made them.
    void release();

    // Uploads changed meshes, refreshes shadow maps when the scene changed,
    // draws into `target` (through the pipeline's passes) and counts.
    void render(scenegraph::RenderSceneGraph& scene, fx::FXManager& fxManager, fx::FXPipeline& pipeline,
        const FrameView& frame, fx::FXRenderTarget& target, const Eigen::Vector4f& background);

    // Vertex buffers held (one per drawn primitive), for tests.
    unsigned int getBufferCount() const;
    // Buffer uploads since the renderer was made.
    unsigned long getUploadCount() const { return uploads; }

    struct GpuState;

private:
    // The steps of render, in order.
    void uploadMeshes(const scenegraph::RenderSceneData& data);
    void renderShadowMaps(const scenegraph::RenderSceneData& data, light::LightManager& lights);
    void beginScene(bool withPasses, fx::FXRenderTarget& target, const Eigen::Vector4f& background);
    void packFrame(const scenegraph::RenderSceneData& data, const FrameView& frame);
    void drawScene(const scenegraph::RenderSceneData& data, fx::FXManager& fxManager);

    std::unique_ptr<GpuState> gpu;
    bool inited = false;
    unsigned int triangles = 0;
    unsigned int vertices = 0;
    unsigned long uploads = 0;
};

} // namespace renderer
} // namespace engine
} // namespace velmaris
