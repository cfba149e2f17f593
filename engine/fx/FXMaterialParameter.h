#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/fx/FXAnnotation.h"
#include "engine/fx/FXChangeNotifier.h"

namespace velmaris {
namespace engine {
namespace fx {

// A material's value of one effect parameter. The values are floats (a
// colour has 3 or 4) or, for a "texture", one std::string file name.
// Safe to read and set from any thread.
class VELMARIS_ENGINE_API FXMaterialParameter {
public:
    FXMaterialParameter(std::string name, std::string type, std::string semantic,
        std::vector<boost::shared_ptr<FXAnnotation>> annotations, std::vector<boost::any> values);

    std::string getParameterName() const { return name; }
    // "float", "float3", "float4", "texture", ... as declared.
    std::string getParameterType() const { return type; }
    // The declared semantic, empty when none.
    std::string getParameterSemantic() const { return semantic; }

    std::vector<boost::any> getParameterValues() const;
    // Values of other kinds than float and std::string are ignored; returns
    // whether the values were taken.
    bool setParameterValue(const std::vector<boost::any>& values);
    // One text value (a texture's file name), or, for a numeric parameter,
    // numbers separated by blanks or commas ("1 0.5 0").
    bool setParameterValue(const std::string& value);

    // Empty pointer when the parameter has no annotation of that name.
    boost::shared_ptr<FXAnnotation> getAnnotationByName(const std::string& name) const;
    unsigned int getAnnotationCount() const { return static_cast<unsigned int>(annotations.size()); }
    boost::shared_ptr<FXAnnotation> getAnnotationAt(unsigned int index) const;

    // Rises on every accepted change; lets a renderer notice changes cheaply.
    unsigned long getRevision() const;

    // Told of every accepted change; may be empty.
    void setChangeNotifier(std::shared_ptr<const FXChangeNotifier> notifier);

private:
    void changed() const;

    std::string name;
    std::string type;
    std::string semantic;
    std::vector<boost::shared_ptr<FXAnnotation>> annotations;
    mutable std::mutex mutex; // guards values and revision
    std::vector<boost::any> values;
    unsigned long revision = 0;
    std::shared_ptr<const FXChangeNotifier> notifier; // set before the parameter is shared
};

} // namespace fx
} // namespace engine
} // namespace velmaris
