#pragma once

#include <functional>
#include <mutex>

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace fx {

// Tells whoever shows the engine's picture that a change waits for the next
// frame. Shared by a manager, its materials and their parameters, which may
// outlive the window that listens; callable from any thread.
class VELMARIS_ENGINE_API FXChangeNotifier {
public:
    // An empty function stops the calls; once it returns, no call of the
    // previous listener is under way.
    void setListener(std::function<void()> callback)
    {
        std::lock_guard<std::mutex> lock(mutex);
        listener = std::move(callback);
    }

    void notify() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (listener)
            listener();
    }

private:
    // Held while the listener runs, so that clearing it waits for a call
    // under way; a listener must therefore only queue work.
    mutable std::mutex mutex;
    std::function<void()> listener;
};

} // namespace fx
} // namespace engine
} // namespace velmaris
