/*
 * Builds the engine's one log at the first call and returns that same object from then on.
 */
#include "engine/detail/EngineLog.h"

#include "core/logger/BasicDecorator.h"
#include "core/logger/ConsoleWriter.h"
#include "core/logger/FileWriterFactory.h"

namespace velmaris {
namespace engine {

core::logger::Logger& engineLog()
{
    // Initialisation of a local static runs once, even when threads make the first call together.
    // The logger is never deleted, so destructors of static objects can still write to it.
    static core::logger::Logger* logger = [] {
        auto* made = new core::logger::Logger();
        boost::shared_ptr<core::logger::IWriter> file =
            core::logger::FileWriterFactory::getInstance()->getFileWriter("Engine.log");
        // Without a file writer the log goes to the console alone.
        if (file) {
            file->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
            made->addWriter(file);
        }
        boost::shared_ptr<core::logger::IWriter> console(new core::logger::ConsoleWriter());
        console->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
        made->addWriter(console);
        return made;
    }();
    return *logger;
}

} // namespace engine
} // namespace velmaris
