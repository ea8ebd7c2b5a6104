/*
 * Reverses the direction of every arrow, key, wheel and track step on a bar, leaving drags of the
 * handle alone.
 */
#include "platform/scrollbars.h"

#include <QScrollBar>

namespace platform {

void stepUpwardsAdds(QScrollBar* bar) {
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar](int action) {
    const bool step = action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderSingleStepSub ||
                      action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub;
    const bool wheel = action == QAbstractSlider::SliderMove && !bar->isSliderDown();
    // Qt has moved the position but not yet the value: from value 10, a step to 11 becomes 2·10−11
    // = 9.
    if (step || wheel) bar->setSliderPosition(2 * bar->value() - bar->sliderPosition());
  });
}

}  // namespace platform
