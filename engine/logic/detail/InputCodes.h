#pragma once

namespace velmaris {
namespace engine {
namespace logic {

// Button, key and modifier codes the LogicManager expects. They have the
// values Qt uses, so a Qt view passes its codes through unchanged.
enum MouseButton : int {
    NoButton = 0x0,
    LeftButton = 0x1,
    RightButton = 0x2,
    MiddleButton = 0x4
};

enum Modifier : int {
    NoModifier = 0x0,
    ShiftModifier = 0x02000000,
    ControlModifier = 0x04000000,
    AltModifier = 0x08000000
};

enum Key : int {
    Key_Left = 0x01000012,
    Key_Up = 0x01000013,
    Key_Right = 0x01000014,
    Key_Down = 0x01000015,
    Key_PageUp = 0x01000016,
    Key_PageDown = 0x01000017,
    Key_Plus = 0x2b,
    Key_Minus = 0x2d,
    Key_A = 0x41,
    Key_D = 0x44,
    Key_E = 0x45,
    Key_Q = 0x51,
    Key_S = 0x53,
    Key_W = 0x57
};

} // namespace logic
} // namespace engine
} // namespace velmaris
