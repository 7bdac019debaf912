// Colour spaces of a content as the text records report them: DeviceRGB (0), DeviceCMYK (1) or DeviceGray
// (2), with the colour packed 8 bits a component. Other spaces are reported as the nearest of the three:
// ICC-based by component count, Indexed through its base, Separation/DeviceN through the alternate space
// when the tint transform is a simple exponential function, and everything else as black.
#pragma once

#include <cstdint>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "pdfengine/writing/writing.h"

namespace pdfengine {

struct ReportedColour {
    int32_t space = kSpaceGray;
    uint32_t value = 0;  // R | G<<8 | B<<16, C | M<<8 | Y<<16 | K<<24, or gray in the low byte
};

struct ColourSpace {
    enum class Family { Gray, RGB, CMYK, Indexed, Tint, Unsupported };
    Family family = Family::Gray;
    // Indexed: the base space, the highest index and the lookup table (components as bytes).
    std::shared_ptr<const ColourSpace> base;
    int highest = 0;
    std::string lookup;
    // Separation and DeviceN: the alternate space and, for a one-input exponential tint transform, its
    // parameters; without them a tint is reported as gray ink coverage.
    bool exponential = false;
    std::vector<double> c0, c1;
    double exponent = 1;
};

std::shared_ptr<const ColourSpace> DeviceColourSpace(ColourSpace::Family family);

// The space named by a cs/CS operand (a device name or a /ColorSpace resource) or given as an array.
std::shared_ptr<const ColourSpace> ResolveColourSpace(QPDFObjectHandle nameOrArray,
                                                      QPDFObjectHandle resources);

// The colour a space starts with after cs/CS.
ReportedColour InitialColour(const ColourSpace& space);

ReportedColour ReportColour(const ColourSpace& space, const std::vector<double>& components);

// Packs device components given as 0..1 values.
ReportedColour PackDeviceColour(int32_t space, const std::vector<double>& components);

}  // namespace pdfengine
