#pragma once

#include "core/Export.h"

namespace velmaris {
namespace core {
namespace interfaces {

// An extra drawer the view calls on the GUI thread with its GL context current.
class VELMARIS_CORE_API IOpenGLHandler {
public:
    virtual ~IOpenGLHandler() = default;
    virtual bool isInitialized() = 0;
    virtual void initialize() = 0;
    virtual void draw() = 0;
};

} // namespace interfaces
} // namespace core
} // namespace velmaris
