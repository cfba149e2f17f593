#pragma once

// A current GL context (compatibility profile) on an off-screen surface for
// the engine's GL tests, made once for the whole program.

#include <gtest/gtest.h>

#include <memory>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace velmaris {
namespace testing {

class GLTestContext {
public:
    // Never destroyed: the GL driver keeps its state until the process
    // ends, reachable, instead of being unloaded with it half freed.
    static GLTestContext& instance()
    {
        static GLTestContext* context = new GLTestContext();
        return *context;
    }

    bool isValid() const { return valid; }
    void makeCurrent() { context->makeCurrent(surface.get()); }

private:
    GLTestContext()
    {
        static int argc = 1;
        static char name[] = "engine_gl_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            app.reset(new QGuiApplication(argc, argv));
        QSurfaceFormat format;
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setDepthBufferSize(24);
        surface.reset(new QOffscreenSurface());
        surface->setFormat(format);
        surface->create();
        context.reset(new QOpenGLContext());
        context->setFormat(format);
        valid = context->create() && context->makeCurrent(surface.get());
    }

    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    bool valid = false;
};

} // namespace testing
} // namespace velmaris
