#pragma once
// Vertical scroll bars whose top end is the larger value.
class QScrollBar;

namespace platform {

// Makes every step the user takes upwards (up arrow, Up key, wheel up, a click in the track
// above the handle) add to the value and every step downwards subtract. The bar is drawn with
// its larger value at the top, while Qt steps by where the control sits, so each step is
// mirrored before the value changes. Dragging the handle needs no help.
void stepUpwardsAdds(QScrollBar* bar);

}  // namespace platform
