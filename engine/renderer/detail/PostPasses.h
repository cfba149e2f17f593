#pragma once

#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/detail/GL.h"
#include "engine/fx/FXRenderTarget.h"
#include "engine/fx/FXSceneEffect.h"

namespace velmaris {
namespace engine {
namespace renderer {

// One value a full-screen pass reads from its material: found by semantic,
// else by name (lower case, compared without regard to case), given to the
// shader as a uniform of `size` floats, `defaults` where the material has
// no such parameter.
struct PostParameter {
    const char* uniform;
    int size; // 1 to 4
    float defaults[4];
    std::vector<const char*> semantics;
    std::vector<const char*> names;
};

// A kind of full-screen pass: GLSL that changes `vec4 c`, the colour so far
// at `vec2 vUV`, reading the uniforms of its parameters. A pass runs the
// kinds whose parameters its material has, in table order, in one draw.
struct PostPassKind {
    const char* name;
    const char* code;
    std::vector<PostParameter> parameters;
};

// The kinds, in the order they apply (PostPasses.cpp).
const std::vector<PostPassKind>& postPassKinds();

// Runs an FXPipeline's passes: scene -> ping -> pong ... -> target. Every
// call needs the renderer's GL context current.
class PostPasses {
public:
    PostPasses() = default;
    PostPasses(const PostPasses&) = delete;
    PostPasses& operator=(const PostPasses&) = delete;

    // Builds the plain copy; false when it cannot be built.
    bool init();
    void release();

    void run(const std::vector<boost::shared_ptr<fx::FXSceneEffect>>& passes, const fx::FXRenderTarget& scene,
        fx::FXRenderTarget& target);

private:
    struct Program {
        GLuint id = 0;
        GLint scene = -1;
        std::vector<GLint> uniforms; // by kind, then parameter; -1 for kinds not in the program
    };

    // The program of the kinds in `mask` (bit k: kind k); null when it
    // cannot be built (remembered).
    const Program* program(unsigned long mask);

    std::map<unsigned long, Program> programs;
    fx::FXRenderTarget pingTarget{fx::FXRenderTarget::Kind::Color};
    fx::FXRenderTarget pongTarget{fx::FXRenderTarget::Kind::Color};
};

} // namespace renderer
} // namespace engine
} // namespace velmaris
