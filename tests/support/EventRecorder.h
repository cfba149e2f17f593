#pragma once

// Test helpers: record the events a manager delivers and the log lines a
// shared log file receives, without reading files.

#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "core/event/EventListener.h"
#include "core/event/EventManager.h"
#include "core/logger/FileWriterFactory.h"
#include "core/logger/MemoryWriter.h"

namespace velmaris {
namespace testing {

// Records (type, data) of every event of the given types, in delivery order.
class EventRecorder : public core::event::EventListener {
public:
    EventRecorder(boost::shared_ptr<core::event::EventManager> manager, std::initializer_list<const char*> types)
        : manager(std::move(manager))
    {
        for (const char* type : types)
            this->manager->registerEventListener(this, core::event::EventType(type));
    }
    ~EventRecorder() override { manager->removeEventListener(this); }

    void handleEvent(core::event::Event event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(event.getEventType().getName(), event.getEventData().getData());
    }

    std::vector<std::pair<std::string, std::string>> get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    // Types only, in order.
    std::vector<std::string> types() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.first);
        return out;
    }
    std::size_t count(const std::string& type) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t n = 0;
        for (const auto& e : events)
            n += e.first == type;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }

private:
    boost::shared_ptr<core::event::EventManager> manager;
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> events;
};

// Mirrors every message written to the shared log file of that name while
// it lives.
class LogRecorder {
public:
    explicit LogRecorder(const std::string& fileName)
        : writer(core::logger::FileWriterFactory::getInstance()->getFileWriter(fileName)),
          memory(boost::make_shared<core::logger::MemoryWriter>())
    {
        writer->addTap(memory);
    }
    ~LogRecorder() { writer->removeTap(memory); }

    std::vector<std::string> messages() const { return memory->getMessages(); }
    bool contains(const std::string& message) const { return memory->contains(message); }
    std::size_t count(const std::string& message) const { return memory->count(message); }
    void clear() { memory->clear(); }

private:
    boost::shared_ptr<core::logger::FileWriter> writer;
    boost::shared_ptr<core::logger::MemoryWriter> memory;
};

} // namespace testing
} // namespace velmaris
