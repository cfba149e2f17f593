/*
 * Builds a GL program from a vertex and a fragment source: linkProgram compiles both stages
 * through compile, binds the attribute slots, links, and reports a failed step through logFailure
 * before it returns 0.
 */
#include "engine/renderer/detail/ShaderProgram.h"

#include "engine/detail/EngineLog.h"

namespace velmaris {
namespace engine {
namespace renderer {

namespace {

// Writes what the GL tells of a shader or program that failed, at most 2 KiB.
template <typename GetInfoLog>
void logFailure(const char* what, GLuint object, GetInfoLog getInfoLog)
{
    char log[2048] = {0};
    // The array is zeroed and its last byte is left out of the size, so the text ends even if GL
    // writes nothing.
    getInfoLog(object, sizeof log - 1, nullptr, log);
    logEngine(what, log);
}

GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        logFailure("Shader compile failed: ", shader, glGetShaderInfoLog);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint linkProgram(const char* vertex, const char* fragment)
{
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    // Both stages are compiled before this test, so two bad sources give two log lines; a stage
    // that did compile is freed here.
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
    // Attribute bindings take effect only at a link, so they must come before it.
    glLinkProgram(program);
    // GL only marks an attached shader for deletion; it goes with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        logFailure("Program link failed: ", program, glGetProgramInfoLog);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
