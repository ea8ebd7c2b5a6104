#pragma once
// The moment a window is first on the screen: for timing a start from outside the process (the
// benchmark of the first paint starts the program and a bare Qt window the same way and waits
// for this signal from each).
#include <QWidget>
#include <functional>

namespace platform {

// Calls `done` once, when `window`'s first frame has been painted: after the first paint event
// of the window or any widget in it, once the painting of that frame (all its widgets) and its
// hand-over to the window system are finished.
void onFirstPaint(QWidget* window, std::function<void()> done);

// Called once at that moment, just before `done`: a mark a profiler can stop at
// (valgrind --tool=callgrind --dump-before='platform::firstPaintReached*').
void firstPaintReached();

}  // namespace platform
