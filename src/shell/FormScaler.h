#pragma once

class QWidget;

// Lays every control of a window out again for the window's inner size: places and sizes follow
// the horizontal and vertical ratios to the designed size, fonts the vertical one. The designed
// geometry is recorded once and never changed, so any number of resizes comes back exactly.
class FormScaler {
public:
    // Records the window's inner size and each control's geometry record.
    void ResizeInit(QWidget& form);
    // Scales each control that has a record; does nothing for a window without inner size.
    void ResizeForm(QWidget& form) const;

    int BaseScaleWidth() const { return BaseScaleWidth_; }
    int BaseScaleHeight() const { return BaseScaleHeight_; }

private:
    int BaseScaleWidth_ = 0;
    int BaseScaleHeight_ = 0;
};
