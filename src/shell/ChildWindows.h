#pragma once

class QWidget;

// The one way the main window's child windows come up: one already open comes to the front where
// the operator left it; a window of our own opens centred over the main window and kept on its
// screen; a window that needs the operator's whole attention disables the main window, which the
// shell gives back when that window closes.
class ChildWindows {
public:
    explicit ChildWindows(QWidget& mainWindow) : main_(mainWindow) {}

    // Brings an open window to the front; false when none is open.
    static bool raise(QWidget* open);
    // A window not yet shown is centred; the client areas are centred, since a window's frame
    // is not known before it is first shown.
    void showCentred(QWidget* shown) const;
    void showDisablingMain(QWidget* shown) const;

private:
    QWidget& main_;
};
