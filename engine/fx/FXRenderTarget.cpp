/*
 * Creates, binds, reads back and frees an off-screen framebuffer with its attachments. resize()
 * does the allocation: it drops the old objects through release(), builds new ones and restores
 * the framebuffer and 2D texture bindings it found. A target has no GL objects until a resize()
 * succeeds, unless it wraps a borrowed framebuffer, for which resize() and release() make no GL
 * calls.
 */
#include "engine/fx/FXRenderTarget.h"

#include "engine/detail/GL.h"
#include "engine/detail/TextureParameters.h"

namespace velmaris {
namespace engine {
namespace fx {

FXRenderTarget::FXRenderTarget(Kind kind_) : kind(kind_) {}

FXRenderTarget::FXRenderTarget(unsigned int framebuffer_, int width_, int height_)
    : kind(Kind::Color), framebuffer(framebuffer_), width(width_), height(height_), borrowed(true)
{
}

// The GL objects outlive nothing: a target dropped without its context
// current leaks its names rather than deleting another context's objects,
// so owners call release() while their context is current.
FXRenderTarget::~FXRenderTarget() = default;

void FXRenderTarget::release()
{
    if (borrowed)
        return;
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    if (texture)
        glDeleteTextures(1, &texture);
    if (depth)
        glDeleteRenderbuffers(1, &depth);
    // The zeroed names make a second call delete nothing and let the next resize() allocate again.
    framebuffer = texture = depth = 0;
    width = height = 0;
}

bool FXRenderTarget::resize(int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    if (borrowed) {
        width = newWidth;
        height = newHeight;
        return true;
    }
    // An unchanged size keeps the objects, their names and their contents, so this can be called
    // for every frame.
    if (framebuffer && newWidth == width && newHeight == height)
        return true;
    release();
    // The size is stored after release(), which sets it to zero.
    width = newWidth;
    height = newHeight;

    // Queried after release(): deleting a bound object resets its binding to 0, so the restore
    // below cannot bring back a deleted name.
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);

    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setLinearTextureParameters(GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (kind == Kind::Color) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
            nullptr);
        // With comparison on, a shadow sampler returns the result of the depth test, which passes
        // where the reference is at most the stored depth.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
        // There is no colour attachment, and a draw or read buffer naming one can make the
        // framebuffer incomplete. The setting belongs to the bound framebuffer.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    // The status is that of the bound framebuffer, so it is read before the previous one is
    // restored.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    // release() also clears the framebuffer name, so a retry with the same size allocates again
    // instead of returning early.
    if (!complete)
        release();
    return complete;
}

void FXRenderTarget::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

void FXRenderTarget::unbind()
{
    // Binds framebuffer 0, not the one bound before bind(), and leaves the viewport at the
    // target's size.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool FXRenderTarget::readPixels(std::vector<std::uint8_t>& rgba) const
{
    if (!framebuffer || kind != Kind::Color)
        return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // The casts come before the products, so they are computed as std::size_t: 640 by 480 gives
    // 1228800 bytes.
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Rows must follow each other without padding to fit the buffer. With an alignment of 8, a
    // width of 3 would take 16 bytes a row instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

} // namespace fx
} // namespace engine
} // namespace velmaris
