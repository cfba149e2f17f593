#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "scene/SceneManager.h"

namespace velmaris {
namespace editor {

// Loads an ASCII PLY file into the scene with the PLY reader. On refusal the
// result is false and reason holds the line the reader logged for it
// ("[ERROR] Could not load Ply. ..."); the reader's own log files are
// written as always. The caller holds the scene lock when the scene thread
// runs.
bool loadPlyScene(const std::string& path, const boost::shared_ptr<scene::SceneManager>& scene,
                  std::string& reason);

} // namespace editor
} // namespace velmaris
