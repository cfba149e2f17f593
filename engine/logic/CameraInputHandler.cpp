/*
 * Turns key, mouse and direct calls into changes of one camera: an eye, a target and a unit up
 * vector kept at right angles to the view. The public methods take the mutex and hand over to
 * orbitLocked, panLocked and zoomLocked, which expect it to be held already. Each of these helpers
 * raises the revision, so a caller can compare revisions to learn whether the view may have
 * changed.
 */
#include "engine/logic/CameraInputHandler.h"

#include <cmath>

#include <Eigen/Geometry>

#include "core/utils/Angles.h"
#include "engine/logic/detail/InputCodes.h"
#include "engine/renderer/detail/Projection.h"

namespace velmaris {
namespace engine {
namespace logic {

namespace {
// Keys move by these steps per press.
constexpr float keyOrbitDegrees = 5.0f;
constexpr float keyPanFraction = 0.05f;
// Mouse panning moves by this fraction of the distance per pixel.
constexpr float mousePanFraction = 0.002f;
} // namespace

CameraInputHandler::CameraInputHandler() : eye(0.0f, 0.0f, 5.0f), target(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f) {}

void CameraInputHandler::keyPressed(int key, int)
{
    std::lock_guard<std::mutex> lock(mutex);
    switch (key) {
    case Key_Left: orbitLocked(-keyOrbitDegrees, 0.0f); break;
    case Key_Right: orbitLocked(keyOrbitDegrees, 0.0f); break;
    case Key_Up: orbitLocked(0.0f, keyOrbitDegrees); break;
    case Key_Down: orbitLocked(0.0f, -keyOrbitDegrees); break;
    case Key_W: case Key_Plus: case Key_PageUp: zoomLocked(1.0f); break;
    case Key_S: case Key_Minus: case Key_PageDown: zoomLocked(-1.0f); break;
    case Key_A: panLocked(-keyPanFraction, 0.0f); break;
    case Key_D: panLocked(keyPanFraction, 0.0f); break;
    case Key_Q: panLocked(0.0f, -keyPanFraction); break;
    case Key_E: panLocked(0.0f, keyPanFraction); break;
    default: break;
    }
}

void CameraInputHandler::keyReleased(int, int) {}

void CameraInputHandler::mousePressed(int button, int x, int y, int)
{
    std::lock_guard<std::mutex> lock(mutex);
    buttons.insert(button);
    lastX = x;
    lastY = y;
}

void CameraInputHandler::mouseReleased(int button, int x, int y, int)
{
    std::lock_guard<std::mutex> lock(mutex);
    buttons.erase(button);
    lastX = x;
    lastY = y;
}

void CameraInputHandler::mouseMoved(int x, int y, int)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The move is measured from the position stored by the last press, release or move, so a drag
    // starts where the button went down.
    const int dx = x - lastX;
    const int dy = y - lastY;
    lastX = x;
    lastY = y;
    // Leaving here keeps the revision as it is when the pointer has not moved.
    if (dx == 0 && dy == 0)
        return;
    // Left is tested first, so it wins when both buttons are held. At the default 0.5 degrees per
    // pixel, a move of 10 pixels to the right gives a yaw of -5 degrees.
    if (buttons.count(LeftButton))
        orbitLocked(-dx * orbitSpeed, -dy * orbitSpeed);
    else if (buttons.count(MiddleButton))
        panLocked(-dx * mousePanFraction, -dy * mousePanFraction);
}

void CameraInputHandler::mouseWheel(int, int direction, int, int, int)
{
    std::lock_guard<std::mutex> lock(mutex);
    zoomLocked(direction > 0 ? 1.0f : -1.0f);
}

void CameraInputHandler::resetInputState()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The last position may stay, since the next press stores its own.
    buttons.clear();
}

void CameraInputHandler::setView(const Eigen::Vector3f& eye_, const Eigen::Vector3f& target_, const Eigen::Vector3f& up_)
{
    std::lock_guard<std::mutex> lock(mutex);
    eye = eye_;
    target = target_;
    // A target equal to the eye gives no viewing direction, so a point one unit down -z replaces
    // it and the normalized() calls have a length to divide by.
    if ((target - eye).squaredNorm() <= 0.0f)
        target = eye - Eigen::Vector3f::UnitZ();
    Eigen::Vector3f u = up_;
    const Eigen::Vector3f forward = (target - eye).normalized();
    // An up that is zero or parallel to the view cannot fix the roll. World y replaces it, or z
    // when the view runs nearly along y: forward (0, -1, 0) with up (0, 1, 0) takes z.
    if (u.squaredNorm() <= 0.0f || u.normalized().cross(forward).squaredNorm() < 1e-8f)
        u = std::fabs(forward.y()) < 0.99f ? Eigen::Vector3f::UnitY() : Eigen::Vector3f::UnitZ();
    // Keep up orthogonal to the viewing direction.
    up = (u - forward * forward.dot(u)).normalized();
    ++revision;
}

Eigen::Vector3f CameraInputHandler::getEye() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return eye;
}

Eigen::Vector3f CameraInputHandler::getTarget() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return target;
}

Eigen::Vector3f CameraInputHandler::getUp() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return up;
}

Eigen::Matrix4f CameraInputHandler::getViewMatrix() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return renderer::lookAt(eye, target, up);
}

void CameraInputHandler::orbit(float yawDegrees, float pitchDegrees)
{
    std::lock_guard<std::mutex> lock(mutex);
    orbitLocked(yawDegrees, pitchDegrees);
}

void CameraInputHandler::pan(float right, float upAmount)
{
    std::lock_guard<std::mutex> lock(mutex);
    panLocked(right, upAmount);
}

void CameraInputHandler::zoom(float steps)
{
    std::lock_guard<std::mutex> lock(mutex);
    zoomLocked(steps);
}

void CameraInputHandler::setOrbitSpeed(float degreesPerPixel)
{
    std::lock_guard<std::mutex> lock(mutex);
    orbitSpeed = degreesPerPixel;
}

unsigned long CameraInputHandler::getRevision() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return revision;
}

void CameraInputHandler::orbitLocked(float yawDegrees, float pitchDegrees)
{
    Eigen::Vector3f offset = eye - target;
    const Eigen::Vector3f forward = -offset.normalized();
    const Eigen::Vector3f right = forward.cross(up).normalized();
    const Eigen::AngleAxisf yaw(core::utils::degreesToRadians(yawDegrees), up);
    const Eigen::AngleAxisf pitch(core::utils::degreesToRadians(pitchDegrees), right);
    // Pitch is applied first, then yaw, both about axes taken before the turn. Turning offset and
    // up by the same rotation keeps them at right angles, even when the eye passes over the top.
    const Eigen::Matrix3f rotation = (yaw * pitch).toRotationMatrix();
    offset = rotation * offset;
    up = (rotation * up).normalized();
    eye = target + offset;
    ++revision;
}

void CameraInputHandler::panLocked(float right, float upAmount)
{
    const float distance = (eye - target).norm();
    const Eigen::Vector3f forward = (target - eye).normalized();
    const Eigen::Vector3f side = forward.cross(up).normalized();
    // Scaling by the distance makes a pan look alike near and far: 0.05 moves by 0.25 at distance
    // 5. Eye and target shift together, so direction and distance stay.
    const Eigen::Vector3f shift = (side * right + up * upAmount) * distance;
    eye += shift;
    target += shift;
    ++revision;
}

void CameraInputHandler::zoomLocked(float steps)
{
    const Eigen::Vector3f offset = eye - target;
    // The power also handles fractional and negative steps: 2 steps leave 0.81 of the distance, -1
    // step gives about 1.11 times it.
    const float factor = std::pow(0.9f, steps);
    Eigen::Vector3f scaled = offset * factor;
    // This floor keeps the eye from reaching the target, where later moves would have no
    // direction.
    if (scaled.norm() < 1e-4f)
        scaled = offset.normalized() * 1e-4f;
    eye = target + scaled;
    ++revision;
}

} // namespace logic
} // namespace engine
} // namespace velmaris
