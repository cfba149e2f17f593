#pragma once

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace logic {

// Receives the input a LogicManager is given; y counts from the bottom.
// Codes are those of logic/InputCodes.h.
class VELMARIS_ENGINE_API IInputHandler {
public:
    virtual ~IInputHandler() = default;
    virtual void keyPressed(int key, int modifiers) = 0;
    virtual void keyReleased(int key, int modifiers) = 0;
    virtual void mousePressed(int button, int x, int y, int modifiers) = 0;
    virtual void mouseReleased(int button, int x, int y, int modifiers) = 0;
    virtual void mouseMoved(int x, int y, int modifiers) = 0;
    // direction +1 (away from the user) or -1.
    virtual void mouseWheel(int axis, int direction, int x, int y, int modifiers) = 0;
    // Forget held buttons and keys.
    virtual void resetInputState() = 0;
};

} // namespace logic
} // namespace engine
} // namespace velmaris
