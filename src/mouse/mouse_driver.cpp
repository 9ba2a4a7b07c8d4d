// PROVISIONAL: being replaced by the driver over the terminal's mouse reporting.
#include "mouse/mouse_driver.h"

namespace mouse {

MouseDriver::MouseDriver(console::Console& console) : console_(console) {}
std::int16_t MouseDriver::detectMouse() { return 0; }
void MouseDriver::showPointer() {}
void MouseDriver::hidePointer() {}
void MouseDriver::readPointer(std::int16_t& x, std::int16_t& y, std::int16_t& buttons) {
  x = y = buttons = 0;
}
void MouseDriver::setPointerPosition(std::int16_t, std::int16_t) {}
void MouseDriver::setVerticalRange(std::int16_t, std::int16_t) {}
std::int16_t MouseDriver::mouseSlot(std::int16_t, std::int16_t&) { return 0; }

}  // namespace mouse
