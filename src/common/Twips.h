#pragma once

#include <QRect>

// Window layouts are given in twips; the screens the program is made for show 15 twips a pixel.
class Twips {
public:
    static constexpr int kPerPixel = 15;
    static int toPixels(int twips);
    static QRect rect(int left, int top, int width, int height);
};
