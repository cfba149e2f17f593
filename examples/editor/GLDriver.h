#pragma once

namespace velmaris {
namespace editor {

// Keeps the GL driver libraries loaded now (those of the current context)
// loaded until the process ends. Qt's teardown at exit closes the display,
// which unloads the driver with allocations of its own still live; a leak
// check that runs after that cannot name the library they came from.
void keepGLDriverLoaded();

} // namespace editor
} // namespace velmaris
