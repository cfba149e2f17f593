/*
 * Stores a light's parameters and announces each change by light id; the scene is held weakly, so
 * a light may outlive it and then changes silently.
 */
#include "scene/Light.h"

#include "scene/Events.h"

namespace velmaris {
namespace scene {

Light::Light(boost::shared_ptr<SceneManager> scene, LightType type, std::string id, std::string name)
    : sceneManager(scene), id(std::move(id)), name(std::move(name)), type(type), color(1.0f, 1.0f, 1.0f),
      constantAttenuation(1.0f), linearAttenuation(0.0f), quadraticAttenuation(0.0f), fallOffAngle(180.0f),
      fallOffExponent(0.0f)
{
}

void Light::setColor(float r, float g, float b)
{
    // Forwards to the vector overload, so a colour change raises one event.
    setColor(Eigen::Vector3f(r, g, b));
}

void Light::setColor(Eigen::Vector3f value)
{
    color = value;
    triggerUpdateEvent();
}

void Light::setAttenuation(float constant, float linear, float quadratic)
{
    constantAttenuation = constant;
    linearAttenuation = linear;
    quadraticAttenuation = quadratic;
    // Raised once after all three values are in place, so a listener never reads a half-changed
    // set.
    triggerUpdateEvent();
}

void Light::setFallOff(float angle, float exponent)
{
    fallOffAngle = angle;
    fallOffExponent = exponent;
    triggerUpdateEvent();
}

void Light::triggerUpdateEvent()
{
    events::raise(sceneManager, events::kLightUpdated, id);
}

} // namespace scene
} // namespace velmaris
