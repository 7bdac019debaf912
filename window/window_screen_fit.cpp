#include "window/window_screen_fit.h"

#include <algorithm>

QRect FittedGeometry(const QRect& available, const QSize& wanted, const QMargins& frame) {
    const QRect room = available.marginsRemoved(frame);
    const QSize size(std::max(1, std::min(wanted.width(), room.width())),
                     std::max(1, std::min(wanted.height(), room.height())));
    QRect fitted(QPoint(0, 0), size);
    fitted.moveCenter(room.center());
    // Centring an odd remainder may leave the frame a pixel outside: the top-left corner wins.
    fitted.moveLeft(std::max(fitted.left(), room.left()));
    fitted.moveTop(std::max(fitted.top(), room.top()));
    return fitted;
}
