#pragma once

// Whether a compositor draws see-through window parts on this display. On
// X11 a compositor owns the "_NET_WM_CM_S0" selection; a Wayland desktop is
// always composited. Needs the application made.

namespace lanternwick::widget {

bool compositorRunning();

}  // namespace lanternwick::widget
