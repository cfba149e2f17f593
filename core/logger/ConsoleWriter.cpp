/*
 * Writes messages to std::cout under two locks: each writer's own guards its decorator, and the
 * shared one keeps the output of different writers from mixing.
 */
#include "core/logger/ConsoleWriter.h"

#include <iostream>

namespace velmaris {
namespace core {
namespace logger {

namespace {
// All console writers share standard output.
std::mutex& consoleMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

void ConsoleWriter::write(const std::string& message)
{
    // This copy keeps the decorator alive if setDecorator replaces it meanwhile, and lets decorate
    // run with no lock held.
    boost::shared_ptr<IDecorator> current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = decorator;
    }
    const std::string text = current ? current->decorate(message) : message + "\n";
    std::lock_guard<std::mutex> lock(consoleMutex());
    std::cout << text;
}

void ConsoleWriter::flush()
{
    std::lock_guard<std::mutex> lock(consoleMutex());
    std::cout.flush();
}

void ConsoleWriter::setDecorator(boost::shared_ptr<IDecorator> newDecorator)
{
    std::lock_guard<std::mutex> lock(mutex);
    decorator = std::move(newDecorator);
}

} // namespace logger
} // namespace core
} // namespace velmaris
