/*
 * Converts twips to pixels at 15 twips a pixel, rounding to the nearest: 1000 twips give 67
 * pixels.
 */
#include "common/Twips.h"

#include <cmath>

int Twips::toPixels(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kPerPixel));
}

QRect Twips::rect(int left, int top, int width, int height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}
