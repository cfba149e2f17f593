#pragma once

#include <string>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class SceneManager;

// A light's colour, attenuation and fall-off. Changes raise "LightUpdated"
// (data: the light id) through the scene while it lives.
class VELMARIS_SCENE_API Light {
public:
    // Stored and passed on; the scene gives the values no meaning.
    enum LightType { AMBIENT = 0, DIRECTIONAL = 1, POINT = 2, SPOT = 3 };

    // Colour (1, 1, 1), attenuations 1, 0, 0, fall-off angle 180, exponent 0.
    Light(boost::shared_ptr<SceneManager> scene, LightType type, std::string id, std::string name);
    virtual ~Light() = default;

    std::string getID() const { return id; }
    std::string getName() const { return name; }
    LightType getLightType() const { return type; }
    Eigen::Vector3f getColor() const { return color; }
    float getConstantAttenuation() const { return constantAttenuation; }
    float getLinearAttenuation() const { return linearAttenuation; }
    float getQuadraticAttenuation() const { return quadraticAttenuation; }
    float getFallOffAngle() const { return fallOffAngle; }
    float getFallOffExponent() const { return fallOffExponent; }

    void setColor(float r, float g, float b);
    void setColor(Eigen::Vector3f value);
    void setAttenuation(float constant, float linear, float quadratic);
    void setFallOff(float angle, float exponent);
    // Raises nothing.
    void setLightType(LightType value) { type = value; }

protected:
    void triggerUpdateEvent();

private:
    boost::weak_ptr<SceneManager> sceneManager;
    std::string id;
    std::string name;
    LightType type;
    Eigen::Vector3f color;
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
    float fallOffAngle;
    float fallOffExponent;
};

} // namespace scene
} // namespace velmaris
