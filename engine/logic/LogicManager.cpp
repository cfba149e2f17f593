/*
 * Records held keys and buttons, the mouse position and the modifiers, and forwards each event to
 * the registered handlers. The event methods work in two steps: they update the state under the
 * mutex, then walk a copy of the handler list with the mutex free. A handler that asks back for
 * the state during a call therefore finds the event already recorded.
 */
#include "engine/logic/LogicManager.h"

#include <algorithm>

namespace velmaris {
namespace engine {
namespace logic {

LogicManager::LogicManager() = default;

// The copied shared pointers keep the handlers alive through a dispatch even if one of them is
// removed meanwhile; a handler removed that way may still receive the event under way.
std::vector<boost::shared_ptr<IInputHandler>> LogicManager::handlersCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return handlers;
}

// Handlers are called outside the mutex, so one may call back into us.
void LogicManager::keyPressed(int key, int mods)
{
    {
        // The inner scope must end before handlersCopy() locks again: std::mutex is not recursive,
        // so holding it there would deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        // The set holds a key once, so several presses in a row are undone by a single release.
        keys.insert(key);
        modifiers = mods;
    }
    for (const auto& handler : handlersCopy())
        handler->keyPressed(key, mods);
}

void LogicManager::keyReleased(int key, int mods)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        keys.erase(key);
        modifiers = mods;
    }
    for (const auto& handler : handlersCopy())
        handler->keyReleased(key, mods);
}

void LogicManager::mousePressed(int button, int x, int y, int mods)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        buttons.insert(button);
        mousePosition = Eigen::Vector2i(x, y);
        modifiers = mods;
    }
    for (const auto& handler : handlersCopy())
        handler->mousePressed(button, x, y, mods);
}

void LogicManager::mouseReleased(int button, int x, int y, int mods)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        buttons.erase(button);
        mousePosition = Eigen::Vector2i(x, y);
        modifiers = mods;
    }
    for (const auto& handler : handlersCopy())
        handler->mouseReleased(button, x, y, mods);
}

void LogicManager::mouseMoved(int x, int y, int mods)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        mousePosition = Eigen::Vector2i(x, y);
        modifiers = mods;
    }
    for (const auto& handler : handlersCopy())
        handler->mouseMoved(x, y, mods);
}

void LogicManager::mouseWheel(int axis, int direction, int x, int y, int mods)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        mousePosition = Eigen::Vector2i(x, y);
        modifiers = mods;
    }
    for (const auto& handler : handlersCopy())
        handler->mouseWheel(axis, direction, x, y, mods);
}

Eigen::Vector2i LogicManager::getMousePosition() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return mousePosition;
}

void LogicManager::resetInputState()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only held input is dropped; the mouse position stays at its last value.
        buttons.clear();
        keys.clear();
        modifiers = 0;
    }
    for (const auto& handler : handlersCopy())
        handler->resetInputState();
}

bool LogicManager::isButtonPressed(int button) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return buttons.count(button) != 0;
}

bool LogicManager::isKeyPressed(int key) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return keys.count(key) != 0;
}

int LogicManager::getModifiers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return modifiers;
}

void LogicManager::addInputHandler(boost::shared_ptr<IInputHandler> handler)
{
    if (!handler)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    // Pointers are compared, so two separate handlers of the same class can both be added.
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(std::move(handler));
}

void LogicManager::removeInputHandler(const boost::shared_ptr<IInputHandler>& handler)
{
    // Removing a handler that is not in the list changes nothing.
    std::lock_guard<std::mutex> lock(mutex);
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

} // namespace logic
} // namespace engine
} // namespace velmaris
