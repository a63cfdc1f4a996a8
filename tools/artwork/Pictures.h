#pragma once

#include "ArtKit.h"

#include <vector>

// One picture of the program: where it goes, its size in pixels, the design
// grid its drawing uses and the drawing itself.
struct Picture {
    const char *path;  // resource path, one of ResourcePaths::AllImages
    int width;
    int height;
    double gridW;
    double gridH;
    void (*draw)(Art::Canvas &);
};

// Every picture, in the order of ResourcePaths::AllImages. The program icon
// is listed at its largest size; the .ico holds it at every size of
// iconSizes(), each drawn anew (small sizes get a simpler mark).
const std::vector<Picture> &pictures();
const std::vector<int> &iconSizes();

// Draws a picture at its own size (or at `size` x `size` for the icon).
QImage render(const Picture &picture, int width = 0, int height = 0);
