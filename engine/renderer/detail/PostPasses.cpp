/*
 * Applies full-screen effects by turning each pass's material into a bit mask of effect kinds and
 * drawing one quad with a GLSL program assembled for that mask. The table in postPassKinds sets
 * the layout: its row order gives the mask bits, the order of the shader blocks and the order of
 * the uniform locations. Programs are built on first use and cached by mask until release. init
 * builds mask 0, a plain copy, which stands in when another program cannot be built.
 */
#include "engine/renderer/detail/PostPasses.h"

#include <string>

#include "engine/renderer/TexturedQuad.h"
#include "engine/renderer/detail/MaterialValues.h"
#include "engine/renderer/detail/ShaderProgram.h"

namespace velmaris {
namespace engine {
namespace renderer {

namespace {

// Positions pass through untransformed, so the quad must already be in clip space.
const char* const postVertex = R"(#version 120
varying vec2 vUV;
void main()
{
    vUV = gl_MultiTexCoord0.xy;
    gl_Position = gl_Vertex;
}
)";

// Indexed by size - 1, so size 4 gives vec4; a size outside 1 to 4 would index outside the table.
const char* const glslTypes[] = {"float", "vec2", "vec3", "vec4"};

// The fragment program of the kinds in `mask`.
std::string fragmentSource(unsigned long mask)
{
    const std::vector<PostPassKind>& kinds = postPassKinds();
    std::string uniforms, body;
    // Mask 5 (binary 101) takes rows 0 and 2, tint and vignette, so the colour is tinted first and
    // the tinted result darkened. Each block gets its own braces so that locals such as `g` and
    // `d` cannot clash.
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!(mask & (1ul << k)))
            continue;
        for (const PostParameter& parameter : kinds[k].parameters)
            uniforms += std::string("uniform ") + glslTypes[parameter.size - 1] + " " + parameter.uniform + ";\n";
        body += std::string("    {\n") + kinds[k].code + "    }\n";
    }
    return "#version 120\nuniform sampler2D uScene;\n" + uniforms + "varying vec2 vUV;\nvoid main()\n{\n" +
           "    vec4 c = texture2D(uScene, vUV);\n" + body + "    gl_FragColor = c;\n}\n";
}

void setUniform(GLint location, int size, const float* values)
{
    switch (size) {
    case 1:
        glUniform1fv(location, 1, values);
        break;
    case 2:
        glUniform2fv(location, 1, values);
        break;
    case 3:
        glUniform3fv(location, 1, values);
        break;
    default:
        glUniform4fv(location, 1, values);
        break;
    }
}

} // namespace

// A new kind of pass is one row here and an effect file of script class
// "scene" declaring its parameters (examples/data/*.cgfx).
const std::vector<PostPassKind>& postPassKinds()
{
    // The defaults leave the colour unchanged: a white tint multiplies by 1, and zero amounts mix
    // or darken nothing. With uVignette 1, the middle of an edge lies 0.5 from the centre, where
    // smoothstep gives about 0.42 and the colour keeps about 58 percent.
    static const std::vector<PostPassKind> kinds{
        {"tint", "        c.rgb *= uTint.rgb;\n",
            {{"uTint", 4, {1.0f, 1.0f, 1.0f, 1.0f}, {"tint"}, {"tint", "tintcolor"}}}},
        {"grayscale",
            "        float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
            "        c.rgb = mix(c.rgb, vec3(g), clamp(uGray, 0.0, 1.0));\n",
            {{"uGray", 1, {0.0f}, {"grayscale"}, {"grayscale", "greyscale", "desaturate"}}}},
        {"vignette",
            "        float d = distance(vUV, vec2(0.5));\n"
            "        c.rgb *= 1.0 - clamp(uVignette, 0.0, 1.0) * smoothstep(0.3, 0.75, d);\n",
            {{"uVignette", 1, {0.0f}, {"vignette"}, {"vignette"}}}},
    };
    return kinds;
}

bool PostPasses::init()
{
    return program(0) != nullptr;
}

void PostPasses::release()
{
    for (auto& entry : programs)
        if (entry.second.id)
            glDeleteProgram(entry.second.id);
    programs.clear();
    pingTarget.release();
    pongTarget.release();
}

const PostPasses::Program* PostPasses::program(unsigned long mask)
{
    auto found = programs.find(mask);
    if (found != programs.end())
        return found->second.id ? &found->second : nullptr;
    Program& made = programs[mask]; // a failed build is remembered as 0
    made.id = linkProgram(postVertex, fragmentSource(mask).c_str());
    if (!made.id)
        return nullptr;
    made.scene = glGetUniformLocation(made.id, "uScene");
    const std::vector<PostPassKind>& kinds = postPassKinds();
    // An entry is pushed for each parameter of each kind, with -1 for kinds outside the mask, so
    // that an index means the same parameter here and in run().
    for (std::size_t k = 0; k < kinds.size(); ++k)
        for (const PostParameter& parameter : kinds[k].parameters)
            made.uniforms.push_back((mask & (1ul << k)) ? glGetUniformLocation(made.id, parameter.uniform) : -1);
    return &made;
}

void PostPasses::run(const std::vector<boost::shared_ptr<fx::FXSceneEffect>>& passes, const fx::FXRenderTarget& scene,
    fx::FXRenderTarget& target)
{
    if (passes.empty())
        return;
    const std::vector<PostPassKind>& kinds = postPassKinds();
    glDisable(GL_DEPTH_TEST);
    const fx::FXRenderTarget* source = &scene;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        fx::FXRenderTarget* out = &target;
        if (i + 1 < passes.size()) {
            // Even passes write ping and odd ones pong, so an intermediate pass does not sample
            // the texture it draws into. Three passes go scene to ping, ping to pong, pong to
            // target.
            out = (i % 2 == 0) ? &pingTarget : &pongTarget;
            out->resize(target.getWidth(), target.getHeight());
        }
        // Dereferenced unchecked: the caller must pass only effects that have a material.
        const fx::FXMaterial& material = *passes[i]->getFXMaterial();
        // The values of each kind's parameters; a kind runs when its
        // material has one of them.
        std::vector<boost::shared_ptr<fx::FXMaterialParameter>> found;
        unsigned long mask = 0;
        for (std::size_t k = 0; k < kinds.size(); ++k)
            for (const PostParameter& parameter : kinds[k].parameters) {
                found.push_back(findParameter(material, parameter.semantics.data(),
                    parameter.semantics.data() + parameter.semantics.size(), parameter.names.data(),
                    parameter.names.data() + parameter.names.size()));
                if (found.back())
                    mask |= 1ul << k;
            }
        const Program* pass = program(mask);
        if (!pass)
            pass = program(0); // the plain copy, built by init
        out->bind();
        if (pass) {
            glUseProgram(pass->id);
            glUniform1i(pass->scene, 0);
            std::size_t u = 0;
            for (std::size_t k = 0; k < kinds.size(); ++k)
                for (const PostParameter& parameter : kinds[k].parameters) {
                    if (pass->uniforms[u] >= 0) {
                        // Start from the defaults: readFloats leaves them standing where the
                        // parameter is missing or gives fewer floats.
                        float values[4] = {parameter.defaults[0], parameter.defaults[1], parameter.defaults[2],
                            parameter.defaults[3]};
                        readFloats(found[u], values, parameter.size);
                        setUniform(pass->uniforms[u], parameter.size, values);
                    }
                    // Advances for skipped uniforms too, keeping step with `found`.
                    ++u;
                }
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source->getTextureID());
        drawFullScreenQuad();
        source = out;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
