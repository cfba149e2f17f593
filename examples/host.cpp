// A small host: creates the event manager and a scene, lets the scene thread
// run, prints the scene's settings and libraries, and stops cleanly.
#include <chrono>
#include <iostream>
#include <thread>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "scene/SceneManager.h"

using velmaris::core::event::EventManager;
using velmaris::scene::SceneManager;

int main()
{
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(true);
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);

    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::cout << "Scene: " << scene->getSceneName() << " (" << scene->getSceneID() << ")\n"
              << "Meter unit: " << scene->getMeterUnit() << "\n"
              << "Up axis: " << scene->getUpAxis() << "\n\n"
              << scene->effectLibraryToString() << "\n"
              << "MaterialLibrary:\n"
              << scene->materialLibraryToString();

    scene->stop();
    return 0;
}
