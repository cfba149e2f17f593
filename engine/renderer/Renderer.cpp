/*
 * Draws a scene copy through OpenGL into a given target. render() first brings the GPU buffers in
 * line with the scene's meshes, then redraws the shadow maps if the scene revision changed, then
 * draws the surfaces and last runs the enabled full-screen effects. GpuState keeps the GL names
 * and the caches of programs, meshes and textures until release(). The GL work needs a current
 * context, and render() does nothing until init() has succeeded. Surface variants and textures are
 * built on first use, and a failed build is cached as 0.
 */
#include "engine/renderer/Renderer.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <algorithm>
#include <cctype>
#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <sys/stat.h>

#include "engine/EngineLog.h"
#include "engine/io/RegularFile.h"
#include "engine/renderer/GL.h"
#include "engine/renderer/Projection.h"
#include "engine/scenegraph/RenderSceneData.h"

namespace velmaris {
namespace engine {
namespace renderer {

namespace {

// Sizes the light arrays in GpuState and caps LIGHTS in the shader; surface() clamps to it, so the
// uniform uploads and the shader arrays agree.
constexpr int maxLights = 8;
// Side of each light's square depth map in texels; being square is why the shadow projection uses
// an aspect of 1.
constexpr int shadowMapSize = 512;

// Normals go through their own matrix because uModel may scale unevenly. vWorld stays in world
// space, where the fragment shader compares it with the lights and the eye.
const char* const surfaceVertex = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec2 aTexcoord;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vTexcoord;
void main()
{
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vTexcoord = aTexcoord;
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
varying vec2 vTexcoord;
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
        vec3 l = uLightPosition[i].w == 0.0 ? normalize(uLightPosition[i].xyz)
                                            : normalize(uLightPosition[i].xyz - vWorld);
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

// Uses the same aPosition slot as the surface program, so both draw from the same vertex buffers;
// here uViewProjection is the light's matrix, not the camera's.
const char* const depthVertex = R"(#version 120
attribute vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main()
{
    gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
)";

// The colour written does not matter, since this program draws into depth targets.
const char* const depthFragment = R"(#version 120
void main()
{
    gl_FragColor = vec4(1.0);
}
)";

// Takes the fixed-function vertex and texture coordinate that render() sends with glBegin; the
// vertex is already in clip space, so no matrix is applied.
const char* const postVertex = R"(#version 120
varying vec2 vUV;
void main()
{
    vUV = gl_MultiTexCoord0.xy;
    gl_Position = gl_Vertex;
}
)";

// Applies tint, then gray, then vignette. The gray weights add up to 1, so white stays white. The
// vignette depends on the distance from the middle of the image: none up to 0.3, about 42 percent
// darker at the middle of an edge (0.5) when uVignette is 1, and nearly black in the corners
// (about 0.71). Only the rgb part of uTint is used.
const char* const postFragment = R"(#version 120
uniform sampler2D uScene;
uniform vec4 uTint;
uniform float uGray;
uniform float uVignette;
varying vec2 vUV;
void main()
{
    vec4 c = texture2D(uScene, vUV);
    c.rgb *= uTint.rgb;
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(g), clamp(uGray, 0.0, 1.0));
    float d = distance(vUV, vec2(0.5));
    c.rgb *= 1.0 - clamp(uVignette, 0.0, 1.0) * smoothstep(0.3, 0.75, d);
    gl_FragColor = c;
}
)";

// Returns the shader name, or 0 after logging the driver's message; the caller owns the shader.
GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        logEngine("Shader compile failed: ", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds a program from two sources and returns 0 on failure, with whatever had been created
// deleted again. Both stages are compiled before the test, so one run logs the errors of both.
GLuint link(const char* vertex, const char* fragment)
{
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Fixed attribute slots, shared by the surface and depth programs.
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aNormal");
    glBindAttribLocation(program, 2, "aTexcoord");
    // Attribute bindings take effect at link time, so they must come before this call. drawDepth
    // and drawSurfaces rely on slots 0, 1 and 2; a bound name that a program does not use is
    // ignored.
    glLinkProgram(program);
    // A deleted shader that is still attached lives on until its program is deleted, so nothing
    // else has to keep track of it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        logEngine("Program link failed: ", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A material parameter known by one of its semantics, else one of its names
// (both without regard to case).
boost::shared_ptr<fx::FXMaterialParameter> findParameter(const fx::FXMaterial& material,
    std::initializer_list<const char*> semantics, std::initializer_list<const char*> names)
{
    // All parameters are searched by semantic before any is searched by name, so a semantic match
    // on the last parameter beats a name match on the first. The lists passed in must be in lower
    // case, since only the material's side is lowered.
    const unsigned int n = material.getParameterCount();
    for (unsigned int i = 0; i < n; ++i) {
        auto parameter = material.getParameterAt(i);
        const std::string semantic = lower(parameter->getParameterSemantic());
        for (const char* s : semantics)
            if (!semantic.empty() && semantic == s)
                return parameter;
    }
    for (unsigned int i = 0; i < n; ++i) {
        auto parameter = material.getParameterAt(i);
        const std::string name = lower(parameter->getParameterName());
        for (const char* s : names)
            if (name == s)
                return parameter;
    }
    return boost::shared_ptr<fx::FXMaterialParameter>();
}

// The parameter's floats into `out` (up to its size); false when none.
bool readFloats(const boost::shared_ptr<fx::FXMaterialParameter>& parameter, float* out, int size)
{
    if (!parameter)
        return false;
    // Writes only as many values as the parameter has, so the caller's defaults fill the rest: a
    // diffuse of three floats keeps the default alpha of 1. Extra values are ignored.
    const auto values = parameter->getParameterValues();
    int k = 0;
    for (const auto& value : values) {
        if (k >= size)
            break;
        // Values before a non-float one have already been written to out at this point, so false
        // does not mean that out is untouched.
        if (value.type() != typeid(float))
            return false;
        out[k++] = boost::any_cast<float>(value);
    }
    return k > 0;
}

std::string readText(const boost::shared_ptr<fx::FXMaterialParameter>& parameter)
{
    if (!parameter)
        return std::string();
    const auto values = parameter->getParameterValues();
    // Only the first value counts, and it must be a std::string; anything else reads as no text,
    // which look() takes as no texture.
    if (values.empty() || values.front().type() != typeid(std::string))
        return std::string();
    return boost::any_cast<std::string>(values.front());
}

// Texture files larger than this are not read.
constexpr std::size_t maxTextureFileSize = std::size_t(64) << 20;
// Images of more pixels than this are not decoded (the effect editor's
// preview keeps the same bound): a small compressed file may hold an image
// whose decoded copies would take gigabytes.
constexpr long long maxTexturePixels = 8192LL * 8192LL;

// The image held in `bytes`, or a null image with the reason in `error`
// when it is past the bounds or cannot be decoded. Its size is read before
// anything is decoded.
QImage decodeTexture(const std::string& bytes, int maxSide, std::string& error)
{
    // fromRawData does not copy, so bytes must outlive the reader. The cast to int fits because
    // the caller reads at most maxTextureFileSize bytes, 64 MiB.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) {
        error = "its size cannot be read";
        return QImage();
    }
    // Both bounds are needed: with a maxSide of 16384, an image of 16384 x 4096 has exactly the
    // 67108864 pixels allowed, while 16384 x 8192 passes the side test and fails the total. The
    // product is taken in long long so that it cannot overflow an int.
    if (size.width() > maxSide || size.height() > maxSide ||
        static_cast<long long>(size.width()) * size.height() > maxTexturePixels) {
        error = std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels, past the bound of " + std::to_string(maxSide) + " pixels a side and " +
                std::to_string(maxTexturePixels) + " pixels in all";
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull())
        error = "it cannot be decoded";
    return image;
}

// stat follows symbolic links, so a link to a file counts, while a folder, a pipe or a missing
// path does not.
bool isRegularFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string folderOf(const std::string& path)
{
    // "/fx/a.cgfx" gives "/fx" and "a.cgfx" gives ".". "/a.cgfx" gives an empty string, which
    // still works because the caller appends "/" before the file name.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}




} // namespace

// GL buffers of one drawable part of a mesh. All zero means nothing to draw, which the draw loops
// test for; corners is the index count handed to glDrawElements.
struct GpuPrimitive {
    GLuint buffer = 0;      // vertices
    GLuint indexBuffer = 0; // three per triangle
    GLsizei corners = 0;
};

// Resetting the names to 0 makes a second call on the same primitive do nothing.
void freeBuffers(GpuPrimitive& primitive)
{
    if (primitive.buffer)
        glDeleteBuffers(1, &primitive.buffer);
    if (primitive.indexBuffer)
        glDeleteBuffers(1, &primitive.indexBuffer);
    primitive = GpuPrimitive();
}

// GPU side of one scene mesh. The primitives keep the order of the scene's copy, so index p means
// the same part in both; revision is that of the copy last uploaded.
struct GpuMesh {
    unsigned long revision = 0;
    std::vector<GpuPrimitive> primitives;
};

// One compiled variant of the surface program with its uniforms.
struct SurfaceProgram {
    GLuint id = 0;
    // Uniform locations. One that the variant compiled out, such as uTexture without TEXTURED, is
    // -1, and GL ignores uploads to -1, so drawing code need not ask which uniforms exist.
    GLint model, viewProjection, normalMatrix, diffuse, specular, shininess, ambient, texture, lightPosition,
        lightColor, eye;
    unsigned long frame = 0; // the frame whose uniforms it holds
};

// The material values a surface is drawn with.
struct SurfaceLook {
    // These defaults stay wherever the material is missing or lacks a usable parameter.
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    float shininess = 32.0f;
    float ambient[4] = {0.15f, 0.15f, 0.15f, 1.0f};
    bool lit = true;
    // 0 means no texture and selects the untextured shader variant.
    GLuint texture = 0;
};

// Everything the renderer keeps on the GPU plus the per-frame values shared by the surface
// variants. It holds plain GL names, which no destructor here deletes; Renderer::release() does
// that.
struct Renderer::GpuState {
    GLuint depth = 0;
    GLuint post = 0;
    std::map<int, SurfaceProgram> surfaces; // by variant key
    // Uniform locations of the depth program, filled by init().
    struct {
        GLint model, viewProjection;
    } d{};
    // Uniform locations of the post program, filled by init().
    struct {
        GLint scene, tint, gray, vignette;
    } p{};
    // By mesh id, the same key as RenderSceneData::meshes, so render() can match the two maps.
    std::map<std::string, GpuMesh> meshes;
    std::map<std::string, GLuint> textures; // by resolved path; 0: could not be read
    // The scene is drawn here when full-screen passes follow; the ping and pong targets below
    // carry the image between passes. They take the size of the output target when used.
    fx::FXRenderTarget sceneTarget{fx::FXRenderTarget::Kind::Color};
    fx::FXRenderTarget pingTarget{fx::FXRenderTarget::Kind::Color};
    fx::FXRenderTarget pongTarget{fx::FXRenderTarget::Kind::Color};
    // Scene revision the shadow maps were drawn for; the largest value stands for none yet, so the
    // first frame draws them.
    unsigned long shadowRevision = ~0ul;

    // The frame's view and lights, given to each variant used.
    unsigned long frame = 0;
    Eigen::Matrix4f viewProjection = Eigen::Matrix4f::Identity();
    Eigen::Vector3f eye{0.0f, 0.0f, 0.0f};
    // Stays at 1 or more because render() adds a head light when the scene offers none; GLSL
    // arrays cannot have size 0.
    int lightCount = 1;
    float lightPositions[4 * maxLights] = {0};
    float lightColors[3 * maxLights] = {0};

    SurfaceProgram* surface(int lights, bool textured, bool lit);
    void drawDepth(const scenegraph::RenderSceneData& data, const Eigen::Matrix4f& viewProjection);
    void drawSurfaces(const scenegraph::RenderSceneData& data, fx::FXManager& fxManager, unsigned int& triangles,
        unsigned int& vertices);
    SurfaceLook look(const std::string& materialID, fx::FXManager& fxManager);
    GLuint texture(const std::string& file, const fx::FXEffect* effect, fx::FXManager& fxManager);
};

// Returns the program for a light count and kind of surface, building it on first use, or null
// when it cannot be built. The pointer stays good until release(), since std::map does not move
// its entries when others are added.
SurfaceProgram* Renderer::GpuState::surface(int lights, bool textured, bool lit)
{
    lights = std::max(1, std::min(lights, maxLights));
    // The two flags take the low bits and the light count the rest, so no two variants share a
    // key: one light, untextured and lit gives 5; eight lights, textured and lit gives 35.
    const int key = lights * 4 + (textured ? 2 : 0) + (lit ? 1 : 0);
    auto found = surfaces.find(key);
    if (found != surfaces.end())
        return found->second.id ? &found->second : nullptr;
    // The header supplies the #version line, which must come before any other code; that is why
    // surfaceFragment has none of its own.
    const std::string header = "#version 120\n#define LIGHTS " + std::to_string(lights) + "\n#define TEXTURED " +
                               (textured ? "1" : "0") + "\n#define LIT " + (lit ? "1" : "0") + "\n";
    const std::string fragment = header + surfaceFragment;
    SurfaceProgram& program = surfaces[key]; // a failed build is remembered as 0
    program.id = link(surfaceVertex, fragment.c_str());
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

// Frees no GL names, so release() has to run first, while their context is current.
Renderer::~Renderer() = default;

bool Renderer::init()
{
    if (inited)
        return true;
    // The programs are built before inited is set; if one fails, release() deletes those that
    // worked and clears the cached failures, so a later init() starts anew.
    gpu->depth = link(depthVertex, depthFragment);
    gpu->post = link(postVertex, postFragment);
    // The variant every scene without lights of its own starts with.
    if (!gpu->depth || !gpu->post || !gpu->surface(1, false, true)) {
        logEngine("Renderer: the GL programs could not be built");
        release();
        return false;
    }
    gpu->d.model = glGetUniformLocation(gpu->depth, "uModel");
    gpu->d.viewProjection = glGetUniformLocation(gpu->depth, "uViewProjection");
    gpu->p.scene = glGetUniformLocation(gpu->post, "uScene");
    gpu->p.tint = glGetUniformLocation(gpu->post, "uTint");
    gpu->p.gray = glGetUniformLocation(gpu->post, "uGray");
    gpu->p.vignette = glGetUniformLocation(gpu->post, "uVignette");
    inited = true;
    return true;
}

// Deletes the GL objects with their context current and empties the caches. It also copes with a
// half-built state, as names of 0 are skipped, and init() uses it that way.
void Renderer::release()
{
    for (auto& entry : gpu->surfaces)
        if (entry.second.id)
            glDeleteProgram(entry.second.id);
    gpu->surfaces.clear();
    if (gpu->depth)
        glDeleteProgram(gpu->depth);
    if (gpu->post)
        glDeleteProgram(gpu->post);
    gpu->depth = gpu->post = 0;
    for (auto& entry : gpu->meshes)
        for (GpuPrimitive& primitive : entry.second.primitives)
            freeBuffers(primitive);
    gpu->meshes.clear();
    for (auto& entry : gpu->textures)
        if (entry.second)
            glDeleteTextures(1, &entry.second);
    gpu->textures.clear();
    gpu->sceneTarget.release();
    gpu->pingTarget.release();
    gpu->pongTarget.release();
    // Makes the next render() after a new init() draw the shadow maps again, even if the scene has
    // not changed.
    gpu->shadowRevision = ~0ul;
    inited = false;
}

// Counts vertex buffers only, one for each primitive uploaded; index buffers are left out.
unsigned int Renderer::getBufferCount() const
{
    unsigned int count = 0;
    for (const auto& entry : gpu->meshes)
        for (const GpuPrimitive& primitive : entry.second.primitives)
            count += primitive.buffer ? 1u : 0u;
    return count;
}

GLuint Renderer::GpuState::texture(const std::string& file, const fx::FXEffect* effect, fx::FXManager& fxManager)
{
    if (file.empty())
        return 0;
    // Order of the search: the name as given, then the effect's folder, then the manager's search
    // paths. For "wood.png" in "/fx/a.cgfx" that is "wood.png", "/fx/wood.png" and so on; an
    // absolute path is tried alone.
    std::vector<std::string> candidates{file};
    if (file[0] != '/') {
        if (effect && !effect->getResolvedFileName().empty())
            candidates.push_back(folderOf(effect->getResolvedFileName()) + "/" + file);
        for (const std::string& folder : fxManager.getSearchPaths())
            candidates.push_back(folder + "/" + file);
    }
    std::string resolved;
    for (const std::string& candidate : candidates)
        if (isRegularFile(candidate)) {
            resolved = candidate;
            break;
        }
    // Two names for the same resolved path share one texture. A missing file is cached under its
    // raw name, but the search above runs each time, so a file that turns up later gets a new key
    // and is loaded.
    const std::string key = resolved.empty() ? file : resolved;
    auto found = textures.find(key);
    if (found != textures.end())
        return found->second;
    GLuint name = 0;
    QImage image;
    std::string bytes, error;
    // The driver's limit on a side goes to decodeTexture, so an image too large for glTexImage2D
    // is refused before it is decoded.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (resolved.empty())
        error = "not found";
    else if (io::readRegularFile(resolved, maxTextureFileSize, bytes, error))
        image = decodeTexture(bytes, std::max(1, static_cast<int>(maxSide)), error);
    if (!image.isNull()) {
        // Qt stores the top row first, while GL takes the first row as the bottom, v = 0;
        // mirroring turns the image the right way up.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Set explicitly because the value is context state that other code may have changed.
        // RGBA8888 rows are a multiple of 4 bytes, so they carry no padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
            rgba.constBits());
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        logEngine("Texture \"", file, "\" could not be read (", error, "): the surface is drawn untextured");
    }
    textures[key] = name; // a failed file is not tried again every frame
    return name;
}

// Collects a material's values by semantic or name, over the defaults of SurfaceLook. An unknown
// material id gives the defaults alone. It may load a texture, so it needs the GL context.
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
        look.texture = texture(file, material->getFXEffect().get(), fxManager);
    // The technique's name decides the lighting: one containing "unlit" in any case, such as
    // "SimpleUnlit", turns it off. A material without an effect stays lit.
    if (auto effect = material->getFXEffect())
        look.lit = lower(effect->getTechniqueNameAt(material->getTechnique())).find("unlit") == std::string::npos;
    return look;
}

// Draws the positions of all instances with the given light matrix. The caller must have made the
// depth program current, enabled attribute 0 and bound and cleared the target.
void Renderer::GpuState::drawDepth(const scenegraph::RenderSceneData& data, const Eigen::Matrix4f& matrix)
{
    // Eigen stores matrices by column, as GL expects, so no transpose is asked for.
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
                // The stride skips the normal and texture coordinate that share each vertex, as
                // laid out in drawSurfaces.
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
    // These three remember what GL was last given, so uniforms are sent only on a change.
    // Comparing addresses works because entries of looks stay in place while the map grows and
    // data.nodes is not changed here.
    SurfaceProgram* current = nullptr;
    const SurfaceLook* currentLook = nullptr;
    const scenegraph::RenderNode* currentNode = nullptr;
    for (const scenegraph::RenderNode& node : data.nodes) {
        Eigen::Matrix3f normalMatrix = node.world.block<3, 3>(0, 0);
        // The inverse transpose keeps normals at right angles under uneven scale: a scale of (2,
        // 1, 1) gives (0.5, 1, 1). A nearly singular matrix, such as one that flattens an axis, is
        // used as it is, since its inverse would blow up. eval() makes a copy so that the
        // assignment does not read what it overwrites.
        if (std::fabs(normalMatrix.determinant()) > 1e-12f)
            normalMatrix = normalMatrix.inverse().transpose().eval();
        for (const scenegraph::RenderInstance& instance : node.instances) {
            auto mesh = meshes.find(instance.meshID);
            auto copied = data.meshes.find(instance.meshID);
            // An instance may name a mesh that the scene does not hold; it is skipped.
            if (mesh == meshes.end() || copied == data.meshes.end())
                continue;
            for (std::size_t p = 0; p < mesh->second.primitives.size(); ++p) {
                const GpuPrimitive& primitive = mesh->second.primitives[p];
                if (!primitive.buffer || !primitive.corners)
                    continue;
                // Material ids run parallel to the primitives; a primitive past the end of the
                // list gets "defaultMaterial".
                const std::string& materialID =
                    p < instance.materialIDs.size() ? instance.materialIDs[p] : std::string("defaultMaterial");
                auto lookIt = looks.find(materialID);
                if (lookIt == looks.end())
                    lookIt = looks.emplace(materialID, look(materialID, fxManager)).first;
                const SurfaceLook& surfaceLook = lookIt->second;
                // The variant follows the look, so lit and unlit or textured and plain surfaces
                // may switch programs within one frame.
                SurfaceProgram* program = surface(lightCount, surfaceLook.texture != 0, surfaceLook.lit);
                if (!program)
                    continue;
                if (program != current) {
                    glUseProgram(program->id);
                    // Uniforms belong to a program and survive a switch away from it, so the view
                    // and lights are sent once per variant and frame. A new variant holds frame 0,
                    // and render() raises the counter before drawing, so it gets them at first
                    // use.
                    if (program->frame != frame) {
                        glUniformMatrix4fv(program->viewProjection, 1, GL_FALSE, viewProjection.data());
                        glUniform3fv(program->eye, 1, eye.data());
                        glUniform4fv(program->lightPosition, std::max(1, lightCount), lightPositions);
                        glUniform3fv(program->lightColor, std::max(1, lightCount), lightColors);
                        glUniform1i(program->texture, 0);
                        program->frame = frame;
                    }
                    current = program;
                    // Material and node uniforms belong to the program too, so both must be sent
                    // again after a switch.
                    currentLook = nullptr;
                    currentNode = nullptr;
                }
                if (currentLook != &surfaceLook) {
                    glUniform4fv(program->diffuse, 1, surfaceLook.diffuse);
                    glUniform4fv(program->specular, 1, surfaceLook.specular);
                    // The floor of 1 keeps the exponent of the shader's pow() away from zero and
                    // negative values.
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
                // A vertex is 8 floats, 32 bytes: position at byte 0, normal at 12, texture
                // coordinate at 24. The depth pass relies on the same layout.
                const GLsizei stride = 8 * sizeof(float);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
                glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
                glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, primitive.indexBuffer);
                glDrawElements(GL_TRIANGLES, primitive.corners, GL_UNSIGNED_INT, nullptr);
                // The counts come from the scene's copy, whose vertex and index arrays render()
                // has emptied by now. A mesh drawn by several instances is counted once for each.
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

void Renderer::render(scenegraph::RenderSceneGraph& sceneGraph, fx::FXManager& fxManager, fx::FXPipeline& pipeline,
    const FrameView& frame, fx::FXRenderTarget& target, const Eigen::Vector4f& background)
{
    // Returning here leaves the triangle and vertex counts of the last drawn frame in place.
    if (!inited || !target.getFramebufferID())
        return;
    scenegraph::RenderSceneData& data = sceneGraph.getData();

    // Upload what changed since the last frame; the copies' arrays are then
    // released, the buffers hold them.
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
        // The size is compared as well because a new entry starts at revision 0, which a scene
        // mesh could also have.
        if (mesh.revision == entry.second.revision && mesh.primitives.size() == entry.second.primitives.size())
            continue;
        for (GpuPrimitive& primitive : mesh.primitives)
            freeBuffers(primitive);
        // One entry per source primitive, even for those skipped below, keeps the indices in step
        // with the materials and the counts.
        mesh.primitives.assign(entry.second.primitives.size(), GpuPrimitive());
        for (std::size_t p = 0; p < entry.second.primitives.size(); ++p) {
            scenegraph::RenderPrimitive& source = entry.second.primitives[p];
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
            // Swapping with an empty vector gives the memory back; clear() would keep the
            // capacity.
            std::vector<float>().swap(source.vertices);
            std::vector<std::uint32_t>().swap(source.indices);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        mesh.revision = entry.second.revision;
    }

    // Must be read before the first bind() below, or the caller's framebuffer would be lost.
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLint previousProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    // The state changed here, given back at the end: pushing every attribute
    // costs more than the few the renderer touches.
    GLint previousViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    GLfloat previousClear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
    GLint previousDepthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &previousDepthFunc);
    GLboolean previousDepthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &previousDepthMask);
    GLint previousActiveTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActiveTexture);
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean cull = glIsEnabled(GL_CULL_FACE);

    const Eigen::Vector3f center = 0.5f * (data.boundsMin + data.boundsMax);
    // Half the diagonal of the bounds: the radius of a sphere around the whole scene. The floor
    // keeps near and far planes apart when the scene is a single point.
    const float radius = std::max(0.5f * (data.boundsMax - data.boundsMin).norm(), 1e-3f);

    // Shadow maps, rendered again only when the scene or its lights changed.
    light::LightManager& lights = *sceneGraph.getLightManager();
    if (gpu->shadowRevision != data.revision) {
        std::vector<std::string> ids;
        for (const auto& light : data.lights)
            ids.push_back(light.id);
        // Puts the engine lights in the order of data.lights, so index i below means the same
        // light in both and getLightAt(i) is never empty.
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
            // The clamp keeps the cast within the enumerators: a type of 7 becomes 3, Spot.
            light->set(static_cast<light::RenderLight::Type>(std::min(std::max(source.type, 0), 3)), source.color,
                source.position, source.direction);
            if (source.type == 0) {
                light->setShadowMap(light->getShadowMap(), false); // ambient light: nothing to cast
                continue;
            }
            Eigen::Matrix4f matrix;
            if (source.type == 1) {
                // For a unit direction the eye stands two radii before the center, so the scene's
                // sphere lies one to three radii away, inside the range of 0.01 to 4 radii.
                const Eigen::Vector3f eye = center - source.direction * (2.0f * radius);
                matrix = orthographic(radius, radius, 0.01f * radius, 4.0f * radius) *
                         lookAt(eye, center, Eigen::Vector3f::UnitY());
            } else {
                const float distance = (source.position - center).norm();
                // Outside the sphere the cone just encloses it: at a distance of two radii,
                // asin(0.5) is 30 degrees, so the angle is 60. Close to or inside the sphere no
                // such cone fits, and asin would fail past 1, so a fixed 120 is taken.
                const float fov = distance > radius * 1.05f ? 2.0f * std::asin(radius / distance) * 180.0f / 3.14159265f
                                                            : 120.0f;
                // Near and far hug the sphere to spend the depth precision on the scene; inside it
                // the difference is negative, so a small positive near is used.
                const float znear = std::max(distance - radius, 0.01f * radius);
                // Ten percent is added as a margin, 60 to 66 degrees, and the result stays at or
                // below 150. A light exactly at the center has nothing to aim at and looks along
                // its own direction.
                matrix = perspective(std::min(fov * 1.1f, 150.0f), 1.0f, znear, distance + radius) *
                         lookAt(source.position, distance > 0.0f ? center : Eigen::Vector3f(source.position + source.direction),
                             Eigen::Vector3f::UnitY());
            }
            light->setShadowMatrix(matrix);
            boost::shared_ptr<fx::FXRenderTarget> map = light->getShadowMap();
            if (!map)
                map.reset(new fx::FXRenderTarget(fx::FXRenderTarget::Kind::Depth));
            // A map that cannot be sized is kept but marked as not rendered, and the other lights
            // still get theirs.
            if (!map->resize(shadowMapSize, shadowMapSize)) {
                light->setShadowMap(map, false);
                continue;
            }
            map->bind();
            glClear(GL_DEPTH_BUFFER_BIT);
            gpu->drawDepth(data, matrix);
            light->setShadowMap(map, true);
        }
        // Set even when a map failed, so a failure is not tried again until the scene's revision
        // changes.
        gpu->shadowRevision = data.revision;
    }

    // The scene, into the target or, with full-screen passes, into the
    // scene target they read.
    std::vector<boost::shared_ptr<fx::FXSceneEffect>> passes;
    // Effects without a material are dropped here, which is what lets the pass loop dereference
    // getFXMaterial() unchecked.
    for (const auto& effect : pipeline.getEffects())
        if (effect && effect->isEnabled() && effect->getFXMaterial())
            passes.push_back(effect);
    fx::FXRenderTarget* sceneOut = &target;
    if (!passes.empty()) {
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
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);

    ++gpu->frame;
    // View is applied first, then projection, as the vertex shader multiplies from the left.
    gpu->viewProjection = frame.projection * frame.view;
    gpu->eye = frame.eye;
    // Clears what an earlier frame with more lights left behind.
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
            // The shader wants the vector toward the light, hence the minus: a light shining along
            // (0, 0, -1) is stored as (0, 0, 1). The fourth value 0 marks it as a direction, 1 as
            // a position.
            positions[4 * count] = -light.direction.x();
            positions[4 * count + 1] = -light.direction.y();
            positions[4 * count + 2] = -light.direction.z();
            positions[4 * count + 3] = 0.0f;
        } else {
            positions[4 * count] = light.position.x();
            positions[4 * count + 1] = light.position.y();
            positions[4 * count + 2] = light.position.z();
            positions[4 * count + 3] = 1.0f;
        }
        colors[3 * count] = light.color.x();
        colors[3 * count + 1] = light.color.y();
        colors[3 * count + 2] = light.color.z();
        // Counts only the lights stored, so ambient ones leave no gap; with ten others, the first
        // eight in scene order are used.
        ++count;
    }
    // Also taken when the scene has ambient lights alone, so surfaces facing the viewer do not
    // stay at the ambient term.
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

    unsigned int frameTriangles = 0, frameVertices = 0;
    gpu->drawSurfaces(data, fxManager, frameTriangles, frameVertices);
    // Stored only after drawing, so these totals cover the surfaces and not the shadow or
    // full-screen passes.
    triangles = frameTriangles;
    vertices = frameVertices;

    // The arrays must be off before the quads below, which send their vertices with glBegin;
    // attribute 0 doubles as the vertex position there.
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Full-screen passes: scene -> ping -> pong ... -> target.
    if (!passes.empty()) {
        glUseProgram(gpu->post);
        // The depth test would otherwise let old depth values in the output reject parts of the
        // quad.
        glDisable(GL_DEPTH_TEST);
        glUniform1i(gpu->p.scene, 0);
        const fx::FXRenderTarget* source = &gpu->sceneTarget;
        for (std::size_t i = 0; i < passes.size(); ++i) {
            fx::FXRenderTarget* out = &target;
            if (i + 1 < passes.size()) {
                // With three passes: scene to ping, ping to pong, pong to target. Alternating
                // means a pass never draws into the texture it reads; a single pass goes straight
                // from scene to target.
                out = (i % 2 == 0) ? &gpu->pingTarget : &gpu->pongTarget;
                out->resize(target.getWidth(), target.getHeight());
            }
            const fx::FXMaterial& material = *passes[i]->getFXMaterial();
            // Neutral values: a pass whose material names none of these parameters copies the
            // image unchanged.
            float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            float gray = 0.0f, vignette = 0.0f;
            readFloats(findParameter(material, {"tint"}, {"tint", "tintcolor"}), tint, 4);
            readFloats(findParameter(material, {"grayscale"}, {"grayscale", "greyscale", "desaturate"}), &gray, 1);
            readFloats(findParameter(material, {"vignette"}, {"vignette"}), &vignette, 1);
            out->bind();
            glUniform4fv(gpu->p.tint, 1, tint);
            glUniform1f(gpu->p.gray, gray);
            glUniform1f(gpu->p.vignette, vignette);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, source->getTextureID());
            // One quad over all of clip space, -1 to 1, with texture coordinates 0 to 1, so each
            // output pixel reads the same place in the source.
            glBegin(GL_QUADS);
            glTexCoord2f(0.0f, 0.0f);
            glVertex2f(-1.0f, -1.0f);
            glTexCoord2f(1.0f, 0.0f);
            glVertex2f(1.0f, -1.0f);
            glTexCoord2f(1.0f, 1.0f);
            glVertex2f(1.0f, 1.0f);
            glTexCoord2f(0.0f, 1.0f);
            glVertex2f(-1.0f, 1.0f);
            glEnd();
            // What this pass drew is the input of the next one.
            source = out;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Hands the saved state back, so a caller sharing the context finds its program, viewport and
    // framebuffer again.
    glUseProgram(static_cast<GLuint>(previousProgram));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
    glDepthFunc(static_cast<GLenum>(previousDepthFunc));
    glDepthMask(previousDepthMask);
    glActiveTexture(static_cast<GLenum>(previousActiveTexture));
    (depthTest ? glEnable : glDisable)(GL_DEPTH_TEST);
    (blend ? glEnable : glDisable)(GL_BLEND);
    (cull ? glEnable : glDisable)(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
