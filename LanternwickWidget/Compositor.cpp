/*
 * Asks the X server for the compositor selection's atom, then for its owner, waiting for each
 * reply. Platforms other than xcb, or a missing connection, answer true without asking.
 */
#include "LanternwickWidget/Compositor.hpp"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace lanternwick::widget {

bool compositorRunning() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return true;
  constexpr char name[] = "_NET_WM_CM_S0";
  // The 1 means only if it exists: an atom nobody has created comes back as none, so nothing can
  // own the selection. Replies are malloc'd by xcb, hence std::free.
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr), &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &std::free);
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace lanternwick::widget
