/*
 * Shows child windows relative to the main window: raise brings an open one to the front,
 * showCentred places a hidden one before raising it, and showDisablingMain shows it and disables
 * the main window.
 */
#include "shell/ChildWindows.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

bool ChildWindows::raise(QWidget* open) {
    if (open == nullptr) {
        return false;
    }
    open->show();
    open->raise();
    open->activateWindow();
    return true;
}

void ChildWindows::showCentred(QWidget* shown) const {
    if (!shown->isVisible()) {
        QRect frame(QPoint(), shown->size());
        frame.moveCenter(main_.geometry().center());
        const QRect area = main_.screen()->availableGeometry();
        // A frame larger than the available area stays centred and unclamped; otherwise it is
        // pushed inside, e.g. an 800-wide frame on a 1920-wide area starting at 0 keeps its left
        // between 0 and 1120.
        if (area.width() >= frame.width() && area.height() >= frame.height()) {
            frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
            frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
        }
        shown->setGeometry(frame);
    }
    raise(shown);
}

void ChildWindows::showDisablingMain(QWidget* shown) const {
    shown->show();
    main_.setEnabled(false);
}
