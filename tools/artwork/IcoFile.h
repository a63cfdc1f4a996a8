#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

// A Windows icon file holding each image as an embedded PNG (the form Windows
// has read since Vista and Qt's ico reader understands). Qt's own ico writer
// stores a single bitmap, so the container is written here. Images must be
// square and at most 256 pixels wide. Returns an empty array when one is not.
QByteArray icoFile(const std::vector<QImage> &images);
