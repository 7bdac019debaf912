// Fitting a window into the part of a screen that windows may use (the screen without panels and docks).
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// The client geometry for a window that wants `wanted` and has `frame` around its client area: no larger
// than fits in available together with its frame, centred there, and never with its frame (the title bar
// above all) outside it.
QRect FittedGeometry(const QRect& available, const QSize& wanted, const QMargins& frame);
