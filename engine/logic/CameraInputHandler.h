#pragma once

#include <mutex>
#include <set>

#include <Eigen/Core>

#include "engine/Export.h"
#include "engine/logic/IInputHandler.h"

namespace velmaris {
namespace engine {
namespace logic {

// Moves the viewing camera as editors do: the left button orbits around the
// target, the middle button pans, the wheel zooms; arrow keys orbit,
// W/S or +/- zoom, A/D/Q/E pan. The camera is an eye, a target and an up
// direction in world space. The window seeds it from the active scene
// camera (or a camera fitted to the scene) and draws from it.
class VELMARIS_ENGINE_API CameraInputHandler : public IInputHandler {
public:
    CameraInputHandler();

    void keyPressed(int key, int modifiers) override;
    void keyReleased(int key, int modifiers) override;
    void mousePressed(int button, int x, int y, int modifiers) override;
    void mouseReleased(int button, int x, int y, int modifiers) override;
    void mouseMoved(int x, int y, int modifiers) override;
    void mouseWheel(int axis, int direction, int x, int y, int modifiers) override;
    void resetInputState() override;

    void setView(const Eigen::Vector3f& eye, const Eigen::Vector3f& target, const Eigen::Vector3f& up);
    Eigen::Vector3f getEye() const;
    Eigen::Vector3f getTarget() const;
    Eigen::Vector3f getUp() const;
    // World to camera (right-handed, looking down -z).
    Eigen::Matrix4f getViewMatrix() const;

    // Turns around the target: yaw about the up axis, pitch about the
    // camera's right axis, in degrees.
    void orbit(float yawDegrees, float pitchDegrees);
    // Moves eye and target in the view plane by fractions of the distance.
    void pan(float right, float up);
    // Each step brings the eye 10% closer (negative steps: farther).
    void zoom(float steps);

    // Degrees of orbit per pixel of mouse motion (default 0.5).
    void setOrbitSpeed(float degreesPerPixel);
    // Rises on every change of the view.
    unsigned long getRevision() const;

private:
    mutable std::mutex mutex; // guards everything below
    Eigen::Vector3f eye;
    Eigen::Vector3f target;
    Eigen::Vector3f up;
    float orbitSpeed = 0.5f;
    std::set<int> buttons;
    int lastX = 0;
    int lastY = 0;
    unsigned long revision = 0;

    void orbitLocked(float yawDegrees, float pitchDegrees);
    void panLocked(float right, float upAmount);
    void zoomLocked(float steps);
};

} // namespace logic
} // namespace engine
} // namespace velmaris
