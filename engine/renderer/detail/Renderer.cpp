/*
 * Draws one frame of scene data into a render target: shadow maps first, then the lit or unlit
 * surfaces, then the full-screen passes. render() is the entry and its order matters: meshes are
 * uploaded before anything draws from them, and packFrame stores the view and lights that
 * drawSurfaces hands to the shader variants. Mesh buffers and programs live in GpuState, cached by
 * mesh id and variant key so that unchanged meshes are not sent again. init() must succeed before
 * render() does anything, and release() frees them and allows a new init().
 */
#include "engine/renderer/detail/Renderer.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <algorithm>
#include <cmath>

#include "core/utils/Angles.h"
#include "engine/detail/EngineLog.h"
#include "engine/detail/GL.h"
#include "engine/renderer/detail/MaterialValues.h"
#include "engine/renderer/detail/PostPasses.h"
#include "engine/renderer/detail/Projection.h"
#include "engine/renderer/detail/ShaderProgram.h"
#include "engine/renderer/detail/TextureCache.h"
#include "engine/scenegraph/detail/RenderSceneData.h"

namespace velmaris {
namespace engine {
namespace renderer {

namespace {

// Bounds the light arrays in GpuState and the LIGHTS constant of a shader variant; packFrame drops
// further lights.
constexpr int maxLights = 8;
constexpr int shadowMapSize = 512;

// Has no #version line: surface() prepends one together with LIGHTS, TEXTURED and LIT, and GLSL
// wants it first.
const char* const surfaceVertex = R"(
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec2 aTexcoord;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
varying vec3 vWorld;
varying vec3 vNormal;
#if TEXTURED
varying vec2 vTexcoord;
#endif
void main()
{
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
#if TEXTURED
    vTexcoord = aTexcoord;
#endif
    gl_Position = uViewProjection * world;
}
)";

// Compiled once per light count and kind of surface: the software
// rasteriser runs every branch of a shader, so the variant holds only the
// work its surfaces need.
const char* const surfaceFragment = R"(
uniform vec4 uDiffuse;
uniform vec4 uSpecular;
uniform float uShininess;
uniform vec3 uAmbient;
uniform sampler2D uTexture;
uniform vec4 uLightPosition[LIGHTS];
uniform vec3 uLightColor[LIGHTS];
uniform vec3 uEye;
varying vec3 vWorld;
varying vec3 vNormal;
#if TEXTURED
varying vec2 vTexcoord;
#endif
void main()
{
    vec4 base = uDiffuse;
#if TEXTURED
    base *= texture2D(uTexture, vTexcoord);
#endif
#if LIT
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    if (dot(n, v) < 0.0)
        n = -n;
    vec3 color = uAmbient * base.rgb;
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 l = normalize(uLightPosition[i].xyz - vWorld * uLightPosition[i].w);
        float d = max(dot(n, l), 0.0);
        float s = pow(max(dot(n, normalize(l + v)), 0.0), uShininess) * step(0.0001, d);
        color += uLightColor[i] * (base.rgb * d + uSpecular.rgb * s);
    }
    gl_FragColor = vec4(color, base.a);
#else
    gl_FragColor = base;
#endif
}
)";

const char* const depthVertex = R"(#version 120
attribute vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main()
{
    gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
)";

const char* const depthFragment = R"(#version 120
void main()
{
    gl_FragColor = vec4(1.0);
}
)";

} // namespace

// Buffers of one primitive, with vertices interleaved as eight floats: position, normal, texture
// coordinates. A buffer of 0 marks a primitive that had nothing to upload, which the draw loops
// skip.
struct GpuPrimitive {
    GLuint buffer = 0;      // vertices
    GLuint indexBuffer = 0; // three per triangle
    // Number of indices, not triangles: two triangles give 6.
    GLsizei corners = 0;
};

void freeBuffers(GpuPrimitive& primitive)
{
    // The struct is reset after deleting, so a second call deletes nothing.
    if (primitive.buffer)
        glDeleteBuffers(1, &primitive.buffer);
    if (primitive.indexBuffer)
        glDeleteBuffers(1, &primitive.indexBuffer);
    primitive = GpuPrimitive();
}

// Slot p matches primitive p of the scene's mesh, empty ones included, because material ids are
// looked up by the same p.
struct GpuMesh {
    unsigned long revision = 0;
    std::vector<GpuPrimitive> primitives;
};

// One compiled variant of the surface program with its uniforms.
struct SurfaceProgram {
    GLuint id = 0;
    // Unset until linking succeeds; surface() returns only linked programs, so the draw loop does
    // not read them earlier. A uniform that a variant does not use gets -1, which the glUniform
    // calls ignore.
    GLint model, viewProjection, normalMatrix, diffuse, specular, shininess, ambient, texture, lightPosition,
        lightColor, eye;
    unsigned long frame = 0; // the frame whose uniforms it holds
};

// The material values a surface is drawn with.
struct SurfaceLook {
    // These defaults are what a surface is drawn with when its material is missing or lacks the
    // parameter.
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    float shininess = 32.0f;
    float ambient[4] = {0.15f, 0.15f, 0.15f, 1.0f};
    bool lit = true;
    GLuint texture = 0;
};

struct Renderer::GpuState {
    GLuint depth = 0;
    // A std::map keeps its elements in place, so pointers from surface() survive the building of
    // further variants.
    std::map<int, SurfaceProgram> surfaces; // by variant key
    struct {
        GLint model, viewProjection;
    } d{};
    std::map<std::string, GpuMesh> meshes;
    TextureCache textures;
    PostPasses post;
    fx::FXRenderTarget sceneTarget{fx::FXRenderTarget::Kind::Color};
    // Starts at the largest value so that a scene revision counted up from a small number does not
    // match it, and the first frame renders its shadow maps.
    unsigned long shadowRevision = ~0ul;

    // The frame's view and lights, given to each variant used.
    unsigned long frame = 0;
    Eigen::Matrix4f viewProjection = Eigen::Matrix4f::Identity();
    Eigen::Vector3f eye{0.0f, 0.0f, 0.0f};
    // Stays at least 1, since packFrame adds a head light when the scene gives none.
    int lightCount = 1;
    // Four floats a light: w is 0 for a direction towards the light and 1 for a position.
    float lightPositions[4 * maxLights] = {0};
    float lightColors[3 * maxLights] = {0};

    SurfaceProgram* surface(int lights, bool textured, bool lit);
    void drawDepth(const scenegraph::RenderSceneData& data, const Eigen::Matrix4f& viewProjection);
    void drawSurfaces(const scenegraph::RenderSceneData& data, fx::FXManager& fxManager, unsigned int& triangles,
        unsigned int& vertices);
    SurfaceLook look(const std::string& materialID, fx::FXManager& fxManager);
};

SurfaceProgram* Renderer::GpuState::surface(int lights, bool textured, bool lit)
{
    // LIGHTS sizes the shader's arrays, so it must not be 0.
    lights = std::max(1, std::min(lights, maxLights));
    // The two low bits hold textured and lit, the rest the light count: 3 lights, textured and
    // lit, give 3 * 4 + 2 + 1 = 15.
    const int key = lights * 4 + (textured ? 2 : 0) + (lit ? 1 : 0);
    auto found = surfaces.find(key);
    if (found != surfaces.end())
        return found->second.id ? &found->second : nullptr;
    const std::string header = "#version 120\n#define LIGHTS " + std::to_string(lights) + "\n#define TEXTURED " +
                               (textured ? "1" : "0") + "\n#define LIT " + (lit ? "1" : "0") + "\n";
    const std::string vertex = header + surfaceVertex;
    const std::string fragment = header + surfaceFragment;
    SurfaceProgram& program = surfaces[key]; // a failed build is remembered as 0
    program.id = linkProgram(vertex.c_str(), fragment.c_str());
    if (!program.id)
        return nullptr;
    const GLuint id = program.id;
    program.model = glGetUniformLocation(id, "uModel");
    program.viewProjection = glGetUniformLocation(id, "uViewProjection");
    program.normalMatrix = glGetUniformLocation(id, "uNormalMatrix");
    program.diffuse = glGetUniformLocation(id, "uDiffuse");
    program.specular = glGetUniformLocation(id, "uSpecular");
    program.shininess = glGetUniformLocation(id, "uShininess");
    program.ambient = glGetUniformLocation(id, "uAmbient");
    program.texture = glGetUniformLocation(id, "uTexture");
    program.lightPosition = glGetUniformLocation(id, "uLightPosition");
    program.lightColor = glGetUniformLocation(id, "uLightColor");
    program.eye = glGetUniformLocation(id, "uEye");
    return &program;
}

Renderer::Renderer() : gpu(new GpuState) {}

Renderer::~Renderer() = default;

bool Renderer::init()
{
    if (inited)
        return true;
    gpu->depth = linkProgram(depthVertex, depthFragment);
    const bool post = gpu->post.init();
    // The variant every scene without lights of its own starts with.
    if (!gpu->depth || !post || !gpu->surface(1, false, true)) {
        logEngine("Renderer: the GL programs could not be built");
        // Frees whichever programs did get built; release() tests the program ids it deletes, so a
        // partial build is fine here.
        release();
        return false;
    }
    gpu->d.model = glGetUniformLocation(gpu->depth, "uModel");
    gpu->d.viewProjection = glGetUniformLocation(gpu->depth, "uViewProjection");
    inited = true;
    return true;
}

void Renderer::release()
{
    for (auto& entry : gpu->surfaces)
        if (entry.second.id)
            glDeleteProgram(entry.second.id);
    gpu->surfaces.clear();
    if (gpu->depth)
        glDeleteProgram(gpu->depth);
    gpu->depth = 0;
    gpu->post.release();
    for (auto& entry : gpu->meshes)
        for (GpuPrimitive& primitive : entry.second.primitives)
            freeBuffers(primitive);
    gpu->meshes.clear();
    gpu->textures.release();
    gpu->sceneTarget.release();
    // Forces the shadow maps to be drawn again after the next init().
    gpu->shadowRevision = ~0ul;
    inited = false;
}

unsigned int Renderer::getBufferCount() const
{
    // Counts vertex buffers only, so an uploaded primitive counts once although it also has an
    // index buffer.
    unsigned int count = 0;
    for (const auto& entry : gpu->meshes)
        for (const GpuPrimitive& primitive : entry.second.primitives)
            count += primitive.buffer ? 1u : 0u;
    return count;
}

// Reads values over the SurfaceLook defaults, so an absent parameter leaves its field alone and a
// three-float diffuse keeps alpha at 1. A texture id of 0 later picks the untextured variant.
SurfaceLook Renderer::GpuState::look(const std::string& materialID, fx::FXManager& fxManager)
{
    SurfaceLook look;
    boost::shared_ptr<fx::FXMaterial> material = fxManager.getFXMaterial(materialID);
    if (!material)
        return look;
    readFloats(findParameter(*material, {"diffuse", "color", "basecolor"}, {"diffuse", "diffusecolor", "color", "basecolor"}),
        look.diffuse, 4);
    readFloats(findParameter(*material, {"specular"}, {"specular", "specularcolor"}), look.specular, 4);
    readFloats(findParameter(*material, {"specularpower", "shininess"}, {"shininess", "specularpower"}), &look.shininess, 1);
    readFloats(findParameter(*material, {"ambient"}, {"ambient", "ambientcolor"}), look.ambient, 4);
    const std::string file =
        readText(findParameter(*material, {"diffusemap", "diffusetexture"}, {"diffusetexture", "diffusemap", "texture"}));
    if (!file.empty())
        look.texture = textures.texture(file, material->getFXEffect().get(), fxManager);
    // A technique whose name contains "unlit", in upper or lower case, turns lighting off; without
    // an effect the surface stays lit.
    if (auto effect = material->getFXEffect())
        look.lit = lower(effect->getTechniqueNameAt(material->getTechnique())).find("unlit") == std::string::npos;
    return look;
}

// Sets uniforms of the bound program, so the caller must already have made the depth program
// current and enabled attribute 0.
void Renderer::GpuState::drawDepth(const scenegraph::RenderSceneData& data, const Eigen::Matrix4f& matrix)
{
    // Eigen stores matrices column by column by default, as GL expects, hence no transpose.
    glUniformMatrix4fv(d.viewProjection, 1, GL_FALSE, matrix.data());
    for (const scenegraph::RenderNode& node : data.nodes) {
        glUniformMatrix4fv(d.model, 1, GL_FALSE, node.world.data());
        for (const scenegraph::RenderInstance& instance : node.instances) {
            auto mesh = meshes.find(instance.meshID);
            if (mesh == meshes.end())
                continue;
            for (const GpuPrimitive& primitive : mesh->second.primitives) {
                if (!primitive.buffer || !primitive.corners)
                    continue;
                glBindBuffer(GL_ARRAY_BUFFER, primitive.buffer);
                // Only the position is read; the stride still steps over all eight floats.
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(0));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, primitive.indexBuffer);
                glDrawElements(GL_TRIANGLES, primitive.corners, GL_UNSIGNED_INT, nullptr);
            }
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::GpuState::drawSurfaces(const scenegraph::RenderSceneData& data, fx::FXManager& fxManager,
    unsigned int& triangles, unsigned int& vertices)
{
    // Material values are read once per material and frame.
    std::map<std::string, SurfaceLook> looks;
    // What the bound program last received. Comparing pointers is enough, since neither the looks
    // map nor data.nodes moves its elements during the loop; it saves uniform and texture calls
    // between neighbours that share a look or node.
    SurfaceProgram* current = nullptr;
    const SurfaceLook* currentLook = nullptr;
    const scenegraph::RenderNode* currentNode = nullptr;
    for (const scenegraph::RenderNode& node : data.nodes) {
        Eigen::Matrix3f normalMatrix = node.world.block<3, 3>(0, 0);
        // Normals need the inverse transpose: under a scale of (2, 1, 1) they are scaled by (0.5,
        // 1, 1), which keeps them perpendicular to the surface. A flattened node has determinant 0
        // and no inverse, so it keeps the plain 3x3 part. eval() makes a temporary, because the
        // result is assigned over its own source.
        if (std::fabs(normalMatrix.determinant()) > 1e-12f)
            normalMatrix = normalMatrix.inverse().transpose().eval();
        for (const scenegraph::RenderInstance& instance : node.instances) {
            auto mesh = meshes.find(instance.meshID);
            auto copied = data.meshes.find(instance.meshID);
            if (mesh == meshes.end() || copied == data.meshes.end())
                continue;
            for (std::size_t p = 0; p < mesh->second.primitives.size(); ++p) {
                const GpuPrimitive& primitive = mesh->second.primitives[p];
                if (!primitive.buffer || !primitive.corners)
                    continue;
                // Primitives beyond the list of ids share one default material. The conditional
                // yields a temporary string, which the const reference keeps alive for the rest of
                // the loop body.
                const std::string& materialID =
                    p < instance.materialIDs.size() ? instance.materialIDs[p] : std::string("defaultMaterial");
                auto lookIt = looks.find(materialID);
                if (lookIt == looks.end())
                    lookIt = looks.emplace(materialID, look(materialID, fxManager)).first;
                const SurfaceLook& surfaceLook = lookIt->second;
                SurfaceProgram* program = surface(lightCount, surfaceLook.texture != 0, surfaceLook.lit);
                if (!program)
                    continue;
                if (program != current) {
                    glUseProgram(program->id);
                    // View and lights hold for the whole frame, so a variant takes them once, at
                    // its first use. A new program holds frame 0 while packFrame has already
                    // counted to 1 or more, so that first use does upload them.
                    if (program->frame != frame) {
                        glUniformMatrix4fv(program->viewProjection, 1, GL_FALSE, viewProjection.data());
                        glUniform3fv(program->eye, 1, eye.data());
                        glUniform4fv(program->lightPosition, std::max(1, lightCount), lightPositions);
                        glUniform3fv(program->lightColor, std::max(1, lightCount), lightColors);
                        glUniform1i(program->texture, 0);
                        program->frame = frame;
                    }
                    current = program;
                    // Uniform values belong to a program, so the look and node must be sent again
                    // to the new one.
                    currentLook = nullptr;
                    currentNode = nullptr;
                }
                if (currentLook != &surfaceLook) {
                    glUniform4fv(program->diffuse, 1, surfaceLook.diffuse);
                    glUniform4fv(program->specular, 1, surfaceLook.specular);
                    // Kept at 1 or more: the shader raises a value that can be 0 to this power,
                    // and GLSL leaves pow undefined there for exponents of 0 or less.
                    glUniform1f(program->shininess, std::max(1.0f, surfaceLook.shininess));
                    glUniform3fv(program->ambient, 1, surfaceLook.ambient);
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, surfaceLook.texture);
                    currentLook = &surfaceLook;
                }
                if (currentNode != &node) {
                    glUniformMatrix4fv(program->model, 1, GL_FALSE, node.world.data());
                    glUniformMatrix3fv(program->normalMatrix, 1, GL_FALSE, normalMatrix.data());
                    currentNode = &node;
                }
                glBindBuffer(GL_ARRAY_BUFFER, primitive.buffer);
                const GLsizei stride = 8 * sizeof(float);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
                glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
                glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, primitive.indexBuffer);
                glDrawElements(GL_TRIANGLES, primitive.corners, GL_UNSIGNED_INT, nullptr);
                // Counts follow draws, not meshes: a 12-triangle mesh with three instances adds
                // 36.
                if (p < copied->second.primitives.size()) {
                    triangles += copied->second.primitives[p].triangles;
                    vertices += copied->second.primitives[p].vertexCount;
                }
            }
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

namespace {

// The GL state the renderer changes, saved when made and given back when it
// goes: saving every attribute costs more than the few the renderer touches.
class SavedGLState {
public:
    SavedGLState()
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
        cull = glIsEnabled(GL_CULL_FACE);
    }
    ~SavedGLState()
    {
        glUseProgram(static_cast<GLuint>(program));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glDepthFunc(static_cast<GLenum>(depthFunc));
        glDepthMask(depthMask);
        glActiveTexture(static_cast<GLenum>(activeTexture));
        (depthTest ? glEnable : glDisable)(GL_DEPTH_TEST);
        (blend ? glEnable : glDisable)(GL_BLEND);
        (cull ? glEnable : glDisable)(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    }
    SavedGLState(const SavedGLState&) = delete;
    SavedGLState& operator=(const SavedGLState&) = delete;

private:
    GLint framebuffer = 0;
    GLint program = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat clear[4] = {0, 0, 0, 0};
    GLint depthFunc = GL_LESS;
    GLboolean depthMask = GL_TRUE;
    GLint activeTexture = GL_TEXTURE0;
    GLboolean depthTest = GL_FALSE;
    GLboolean blend = GL_FALSE;
    GLboolean cull = GL_FALSE;
};

// The light's view for its shadow map, around the scene's bounds.
Eigen::Matrix4f shadowMatrix(const scenegraph::RenderLightData& source, const Eigen::Vector3f& center, float radius)
{
    if (source.type == 1) {
        // For a directional light the eye stands two radii back, so the bounding sphere lies
        // between one and three radii deep. With radius 5 it spans depths 5 to 15, between planes
        // at 0.05 and 20. This takes the direction to be of unit length.
        const Eigen::Vector3f eye = center - source.direction * (2.0f * radius);
        return orthographic(radius, radius, 0.01f * radius, 4.0f * radius) * lookAt(eye, center, Eigen::Vector3f::UnitY());
    }
    const float distance = (source.position - center).norm();
    // Outside the sphere the angle just encloses it: radius 1 seen from distance 2 gives 2 *
    // asin(0.5) = 60 degrees, widened below to 66. Close to the surface that angle nears 180, and
    // inside it does not exist, so a fixed 120 takes over, widened to 132.
    const float fov =
        distance > radius * 1.05f ? 2.0f * std::asin(radius / distance) * 180.0f / core::utils::kPiFloat : 120.0f;
    // Inside the sphere distance - radius is negative; the floor keeps the near plane in front of
    // the light.
    const float znear = std::max(distance - radius, 0.01f * radius);
    // The cap of 150 acts just outside the sphere: at 1.06 radii the angle is about 141 degrees,
    // which widening would take to 155. A light exactly at the centre has no line of sight towards
    // it, so it looks along its own direction instead.
    return perspective(std::min(fov * 1.1f, 150.0f), 1.0f, znear, distance + radius) *
           lookAt(source.position, distance > 0.0f ? center : Eigen::Vector3f(source.position + source.direction),
               Eigen::Vector3f::UnitY());
}

std::vector<boost::shared_ptr<fx::FXSceneEffect>> enabledPasses(const fx::FXPipeline& pipeline)
{
    // Keeps the pipeline's order, and the material test lets PostPasses::run dereference without
    // checking.
    std::vector<boost::shared_ptr<fx::FXSceneEffect>> passes;
    for (const auto& effect : pipeline.getEffects())
        if (effect && effect->isEnabled() && effect->getFXMaterial())
            passes.push_back(effect);
    return passes;
}

} // namespace

// Upload what changed since the last frame; the window releases the
// copies' arrays afterwards (its picking may still need them).
void Renderer::uploadMeshes(const scenegraph::RenderSceneData& data)
{
    // Frees meshes gone from the scene; erase returns the next iterator, so the loop advances by
    // hand.
    for (auto it = gpu->meshes.begin(); it != gpu->meshes.end();) {
        if (data.meshes.count(it->first)) {
            ++it;
            continue;
        }
        for (GpuPrimitive& primitive : it->second.primitives)
            freeBuffers(primitive);
        it = gpu->meshes.erase(it);
    }
    for (auto& entry : data.meshes) {
        GpuMesh& mesh = gpu->meshes[entry.first];
        // A new entry starts at revision 0 with no primitives, so the size test is what gets a
        // mesh uploaded the first time when its own revision is 0.
        if (mesh.revision == entry.second.revision && mesh.primitives.size() == entry.second.primitives.size())
            continue;
        for (GpuPrimitive& primitive : mesh.primitives)
            freeBuffers(primitive);
        mesh.primitives.assign(entry.second.primitives.size(), GpuPrimitive());
        for (std::size_t p = 0; p < entry.second.primitives.size(); ++p) {
            const scenegraph::RenderPrimitive& source = entry.second.primitives[p];
            // Leaves the slot with buffer 0, keeping later primitives at their index.
            if (source.indices.empty() || source.vertices.empty())
                continue;
            GpuPrimitive& primitive = mesh.primitives[p];
            glGenBuffers(1, &primitive.buffer);
            glBindBuffer(GL_ARRAY_BUFFER, primitive.buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(source.vertices.size() * sizeof(float)),
                source.vertices.data(), GL_STATIC_DRAW);
            glGenBuffers(1, &primitive.indexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, primitive.indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(source.indices.size() * sizeof(std::uint32_t)),
                source.indices.data(), GL_STATIC_DRAW);
            primitive.corners = static_cast<GLsizei>(source.indices.size());
            ++uploads;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        mesh.revision = entry.second.revision;
    }
}

// Shadow maps, rendered again only when the scene or its lights changed.
void Renderer::renderShadowMaps(const scenegraph::RenderSceneData& data, light::LightManager& lights)
{
    if (gpu->shadowRevision == data.revision)
        return;
    const Eigen::Vector3f center = 0.5f * (data.boundsMin + data.boundsMax);
    // Half the diagonal of the bounds: a cube from -1 to 1 gives about 1.73. The floor keeps a
    // scene without extent from dividing by zero in the projection.
    const float radius = std::max(0.5f * (data.boundsMax - data.boundsMin).norm(), 1e-3f);
    std::vector<std::string> ids;
    for (const auto& light : data.lights)
        ids.push_back(light.id);
    // The loop below pairs data.lights[i] with the manager's light i, so the manager is first
    // given the ids in that order.
    lights.retain(ids);
    glUseProgram(gpu->depth);
    glEnableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    for (std::size_t i = 0; i < data.lights.size(); ++i) {
        const auto& source = data.lights[i];
        auto light = lights.getLightAt(static_cast<unsigned int>(i));
        // Clamped to 0..3 before the cast, so a type of 7 becomes 3.
        light->set(static_cast<light::RenderLight::Type>(std::min(std::max(source.type, 0), 3)), source.color,
            source.position, source.direction);
        if (source.type == 0) {
            light->setShadowMap(light->getShadowMap(), false); // ambient light: nothing to cast
            continue;
        }
        const Eigen::Matrix4f matrix = shadowMatrix(source, center, radius);
        light->setShadowMatrix(matrix);
        // The light holds on to its map between renders, so a depth target is made only when it
        // has none.
        boost::shared_ptr<fx::FXRenderTarget> map = light->getShadowMap();
        if (!map)
            map.reset(new fx::FXRenderTarget(fx::FXRenderTarget::Kind::Depth));
        if (!map->resize(shadowMapSize, shadowMapSize)) {
            // Turns the flag off for this light alone and goes on with the others.
            light->setShadowMap(map, false);
            continue;
        }
        map->bind();
        glClear(GL_DEPTH_BUFFER_BIT);
        gpu->drawDepth(data, matrix);
        light->setShadowMap(map, true);
    }
    gpu->shadowRevision = data.revision;
}

// The scene goes into the target or, with full-screen passes, into the
// scene target they read.
void Renderer::beginScene(bool withPasses, fx::FXRenderTarget& target, const Eigen::Vector4f& background)
{
    fx::FXRenderTarget* sceneOut = &target;
    if (withPasses) {
        gpu->sceneTarget.resize(target.getWidth(), target.getHeight());
        sceneOut = &gpu->sceneTarget;
    }
    sceneOut->bind();
    glClearColor(background.x(), background.y(), background.z(), background.w());
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Surfaces show from both sides: the lit fragment shader turns the normal towards the eye to
    // match.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
}

// The frame's view and lights, which each surface program variant takes
// once a frame.
void Renderer::packFrame(const scenegraph::RenderSceneData& data, const FrameView& frame)
{
    // Makes the frame number stored in each variant stale, so it takes the new values at its next
    // use.
    ++gpu->frame;
    gpu->viewProjection = frame.projection * frame.view;
    gpu->eye = frame.eye;
    std::fill(std::begin(gpu->lightPositions), std::end(gpu->lightPositions), 0.0f);
    std::fill(std::begin(gpu->lightColors), std::end(gpu->lightColors), 0.0f);
    float* positions = gpu->lightPositions;
    float* colors = gpu->lightColors;
    int count = 0;
    for (const auto& light : data.lights) {
        // Ambient lights add nothing here: the material's ambient term stands for them.
        if (light.type == 0 || count >= maxLights)
            continue;
        if (light.type == 1) {
            // The shader wants the vector towards the light, so the direction is negated, and w 0
            // drops the surface position from its subtraction. A light shining along (0, -1, 0) is
            // packed as (0, 1, 0, 0) and gives (0, 1, 0) at every point.
            positions[4 * count] = -light.direction.x();
            positions[4 * count + 1] = -light.direction.y();
            positions[4 * count + 2] = -light.direction.z();
            positions[4 * count + 3] = 0.0f;
        } else {
            // Types other than 0 and 1 are all lit as points, with neither cone nor falloff.
            positions[4 * count] = light.position.x();
            positions[4 * count + 1] = light.position.y();
            positions[4 * count + 2] = light.position.z();
            positions[4 * count + 3] = 1.0f;
        }
        colors[3 * count] = light.color.x();
        colors[3 * count + 1] = light.color.y();
        colors[3 * count + 2] = light.color.z();
        ++count;
    }
    if (count == 0) {
        // A head light at the eye.
        positions[0] = frame.eye.x();
        positions[1] = frame.eye.y();
        positions[2] = frame.eye.z();
        positions[3] = 1.0f;
        colors[0] = colors[1] = colors[2] = 1.0f;
        count = 1;
    }
    gpu->lightCount = count;
}

void Renderer::drawScene(const scenegraph::RenderSceneData& data, fx::FXManager& fxManager)
{
    unsigned int frameTriangles = 0, frameVertices = 0;
    gpu->drawSurfaces(data, fxManager, frameTriangles, frameVertices);
    triangles = frameTriangles;
    vertices = frameVertices;
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Renderer::render(scenegraph::RenderSceneGraph& sceneGraph, fx::FXManager& fxManager, fx::FXPipeline& pipeline,
    const FrameView& frame, fx::FXRenderTarget& target, const Eigen::Vector4f& background)
{
    // Without GL programs or a framebuffer nothing is touched, not even the meshes.
    if (!inited || !target.getFramebufferID())
        return;
    scenegraph::RenderSceneData& data = sceneGraph.getData();
    uploadMeshes(data);
    // Made after the upload, which changes only buffer bindings, and those are not saved here. It
    // lives until the end of render(), so the state returns after the last pass.
    const SavedGLState saved;
    // Binds framebuffers of its own, so it has to come before beginScene binds the scene's output.
    renderShadowMaps(data, *sceneGraph.getLightManager());
    const std::vector<boost::shared_ptr<fx::FXSceneEffect>> passes = enabledPasses(pipeline);
    beginScene(!passes.empty(), target, background);
    packFrame(data, frame);
    drawScene(data, fxManager);
    // With no enabled pass this returns at once, as the scene is already in the target.
    gpu->post.run(passes, gpu->sceneTarget, target);
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
