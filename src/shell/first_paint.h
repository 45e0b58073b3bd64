#pragma once

#include <functional>

class QWidget;

namespace vellora {

// Start-up keeps for after the first frame what that frame does not need.

// Runs `work` once, after the first paint of `widget`: once the frame that paint belongs to
// has been painted and shown. `ahead` puts the work before other work waiting for that frame.
void afterFirstPaint(QWidget *widget, std::function<void()> work, bool ahead = false);

// Runs `work` once, as the first paint of `widget` begins.
void atFirstPaint(QWidget *widget, std::function<void()> work);

} // namespace vellora
