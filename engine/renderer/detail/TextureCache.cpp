#include "engine/renderer/detail/TextureCache.h"

#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <sys/stat.h>

#include "core/io/RegularFile.h"
#include "engine/detail/EngineLog.h"
#include "engine/detail/TextureParameters.h"

namespace velmaris {
namespace engine {
namespace renderer {

namespace {

// Texture files larger than this are not read.
constexpr std::size_t maxTextureFileSize = std::size_t(64) << 20;

// Images of more pixels than this are not decoded (the effect editor's
// preview keeps the same bound): a small compressed file may hold an image
// whose decoded copies would take gigabytes.
constexpr long long maxTexturePixels = 8192LL * 8192LL;

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The first regular file among the places a relative name is looked for;
// empty when there is none.
std::string resolve(const std::string& file, const fx::FXEffect* effect, const fx::FXManager& fxManager)
{
    std::vector<std::string> candidates{file};
    if (file[0] != '/') {
        if (effect && !effect->getResolvedFileName().empty())
            candidates.push_back(folderOf(effect->getResolvedFileName()) + "/" + file);
        for (const std::string& folder : fxManager.getSearchPaths())
            candidates.push_back(folder + "/" + file);
    }
    for (const std::string& candidate : candidates)
        if (isRegularFile(candidate))
            return candidate;
    return std::string();
}

// The image held in `bytes`, or a null image with the reason in `error`
// when it is past the bounds or cannot be decoded. Its size is read before
// anything is decoded.
QImage decode(const std::string& bytes, int maxSide, std::string& error)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) {
        error = "its size cannot be read";
        return QImage();
    }
    if (size.width() > maxSide || size.height() > maxSide ||
        static_cast<long long>(size.width()) * size.height() > maxTexturePixels) {
        error = std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels, past the bound of " + std::to_string(maxSide) + " pixels a side and " +
                std::to_string(maxTexturePixels) + " pixels in all";
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull())
        error = "it cannot be decoded";
    return image;
}

GLuint upload(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    setLinearTextureParameters(GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.constBits());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

} // namespace

GLuint TextureCache::texture(const std::string& file, const fx::FXEffect* effect, const fx::FXManager& fxManager)
{
    if (file.empty())
        return 0;
    const unsigned long stamp = effect ? effect->getLoadStamp() : 0;
    Entry& entry = entries[std::make_pair(effect ? effect->getID() : std::string(), file)];
    if (entry.read && entry.loadStamp == stamp)
        return entry.name;
    if (entry.name)
        glDeleteTextures(1, &entry.name);
    entry = Entry();
    entry.read = true;
    entry.loadStamp = stamp;

    const std::string resolved = resolve(file, effect, fxManager);
    QImage image;
    std::string bytes, error;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (resolved.empty())
        error = "not found";
    else if (core::io::readRegularFile(resolved, maxTextureFileSize, bytes, error))
        image = decode(bytes, std::max(1, static_cast<int>(maxSide)), error);
    if (!image.isNull())
        entry.name = upload(image);
    else
        logEngine("Texture \"", file, "\" could not be read (", error, "): the surface is drawn untextured");
    return entry.name;
}

void TextureCache::release()
{
    for (auto& entry : entries)
        if (entry.second.name)
            glDeleteTextures(1, &entry.second.name);
    entries.clear();
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
