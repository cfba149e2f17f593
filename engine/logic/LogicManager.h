#pragma once

#include <mutex>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <Eigen/Core>

#include "engine/Export.h"
#include "engine/logic/IInputHandler.h"

namespace velmaris {
namespace engine {
namespace logic {

// Keeps the input a view forwards (y counted from the bottom) and passes it
// on to its input handlers in the order added.
class VELMARIS_ENGINE_API LogicManager {
public:
    LogicManager();
    virtual ~LogicManager() = default;

    virtual void keyPressed(int key, int modifiers);
    virtual void keyReleased(int key, int modifiers);
    virtual void mousePressed(int button, int x, int y, int modifiers);
    virtual void mouseReleased(int button, int x, int y, int modifiers);
    virtual void mouseMoved(int x, int y, int modifiers);
    // axis 0; direction +1 or -1.
    virtual void mouseWheel(int axis, int direction, int x, int y, int modifiers);

    // The last mouse position given (x, y from the bottom).
    Eigen::Vector2i getMousePosition() const;
    // Clears held buttons and keys here and in every handler.
    void resetInputState();

    bool isButtonPressed(int button) const;
    bool isKeyPressed(int key) const;
    // Modifiers of the last input.
    int getModifiers() const;

    // An empty pointer is ignored; a handler added twice is called once.
    void addInputHandler(boost::shared_ptr<IInputHandler> handler);
    void removeInputHandler(const boost::shared_ptr<IInputHandler>& handler);

private:
    std::vector<boost::shared_ptr<IInputHandler>> handlersCopy() const;

    mutable std::mutex mutex; // guards the state and the handler list
    Eigen::Vector2i mousePosition{0, 0};
    std::set<int> buttons;
    std::set<int> keys;
    int modifiers = 0;
    std::vector<boost::shared_ptr<IInputHandler>> handlers;
};

} // namespace logic
} // namespace engine
} // namespace velmaris
