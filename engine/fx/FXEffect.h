#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/fx/FXAnnotation.h"

namespace velmaris {
namespace engine {
namespace fx {

// A parameter as the effect file declares it, with its initial values.
struct VELMARIS_ENGINE_API FXParameterDeclaration {
    std::string name;
    std::string type;
    std::string semantic;
    std::vector<boost::shared_ptr<FXAnnotation>> annotations;
    std::vector<boost::any> values;
};

// The parsed form of an effect file (engine/README.md describes the format).
struct VELMARIS_ENGINE_API FXEffectDescription {
    std::string scriptClass; // from the effect's own annotations; empty for a surface effect
    std::vector<FXParameterDeclaration> parameters;
    std::vector<std::string> techniques;
};

// An effect loaded from a file. The file is only read as data.
class VELMARIS_ENGINE_API FXEffect {
public:
    FXEffect(std::string id, std::string fileName);

    std::string getID() const { return id; }
    std::string getFileName() const { return fileName; }
    // The file name actually read (after the search paths), empty when none.
    std::string getResolvedFileName() const { return resolvedFileName; }
    // The source text read, empty when the file could not be read.
    std::string getEffectCode() const { return code; }
    // "scene" (any case) marks a full-screen effect.
    std::string getScriptClass() const { return description.scriptClass; }
    bool isSceneEffect() const;
    unsigned int getTechniqueCount() const { return static_cast<unsigned int>(description.techniques.size()); }
    // Empty for an index out of range.
    std::string getTechniqueNameAt(unsigned int index) const;
    const std::vector<FXParameterDeclaration>& getParameterDeclarations() const { return description.parameters; }
    // Whether the last load parsed without error.
    bool isValid() const { return valid; }
    // Differs after every load, across all effects: what was made from the
    // effect's files before (its textures) is stale once it changes.
    unsigned long getLoadStamp() const { return loadStamp; }

    // Sets what a load found; used by FXManager.
    void setLoaded(std::string resolvedFileName, std::string code, FXEffectDescription description, bool valid);

private:
    std::string id;
    std::string fileName;
    std::string resolvedFileName;
    std::string code;
    FXEffectDescription description;
    bool valid = false;
    unsigned long loadStamp = 0;
};

} // namespace fx
} // namespace engine
} // namespace velmaris
