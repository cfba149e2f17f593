#include "PlyLoad.h"

#include <boost/make_shared.hpp>

#include "core/logger/FileWriterFactory.h"
#include "core/logger/MemoryWriter.h"
#include "ply/PlyReader.h"

namespace velmaris {
namespace editor {

namespace {
// Follows the shared "PlySupport.log" writer for as long as it lives. The
// writer's tap list is locked, so attaching and detaching while another
// thread logs is safe; a line that thread writes meanwhile is seen too, which
// is why only the last error line of the load is taken.
class LogTap {
public:
    LogTap()
        : writer(core::logger::FileWriterFactory::getInstance()->getFileWriter("PlySupport.log")),
          memory(boost::make_shared<core::logger::MemoryWriter>())
    {
        writer->addTap(memory);
    }
    ~LogTap() { writer->removeTap(memory); }

    LogTap(const LogTap&) = delete;
    LogTap& operator=(const LogTap&) = delete;

    std::string lastError() const
    {
        const std::vector<std::string> messages = memory->getMessages();
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->compare(0, 7, "[ERROR]") == 0)
                return *it;
        return messages.empty() ? std::string() : messages.back();
    }

private:
    const boost::shared_ptr<core::logger::FileWriter> writer;
    const boost::shared_ptr<core::logger::MemoryWriter> memory;
};
} // namespace

bool loadPlyScene(const std::string& path, const boost::shared_ptr<scene::SceneManager>& scene,
                  std::string& reason)
{
    reason.clear();
    LogTap tap;
    if (ply::PlyReader(path).loadScene(scene))
        return true;
    reason = tap.lastError();
    return false;
}

} // namespace editor
} // namespace velmaris
