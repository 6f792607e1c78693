#pragma once
// The hidden web-view hosts stay out of the user's way: a host marked hidden never keeps keyboard
// focus (focus that lands inside it goes back where it came from), and assistive technology sees
// it, its view and everything under them only as one invisible element without children, so a
// screen reader never announces a page nobody can see. The watch host lifts the mark while it
// shows the video site's sign-in window.

#include <QWidget>

namespace fc::screens {

// Marks `host` hidden or not. Call it again whenever the host mounts a new view, so the mark
// reaches the view and what the web engine makes under it.
void setHiddenWebHost(QWidget* host, bool hidden);
// True when `widget` is a hidden host or lies inside one.
bool insideHiddenWebHost(const QWidget* widget);

} // namespace fc::screens
