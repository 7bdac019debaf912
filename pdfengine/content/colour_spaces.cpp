/*
 * Turns a PDF colour space object and its component values into one packed device colour.
 * ResolveColourSpace walks the name or array through mutually recursive helpers into a ColourSpace
 * that holds plain values and no document objects. ReportColour then evaluates that for given
 * components, stepping from an Indexed or Tint space to its base until a device space packs the
 * bytes. Both walks carry a depth checked against kMaxSpaceDepth, so resolving a space that refers
 * to itself ends as Unsupported, which reports as gray 0.
 */
#include "pdfengine/content/colour_spaces.h"

#include <algorithm>
#include <cmath>

#include "pdfengine/limits.h"

namespace pdfengine {

namespace {

uint32_t ToByte(double v) {
    // Infinities give 0 like NaN, so positive infinity does not saturate to 255. Finite values
    // round to nearest: 0.5 becomes 127.5 and then 128.
    if (!std::isfinite(v)) return 0;
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

std::shared_ptr<const ColourSpace> Make(ColourSpace::Family family) {
    auto space = std::make_shared<ColourSpace>();
    space->family = family;
    return space;
}

// Gives the bytes one lookup entry of an Indexed space takes when called with its base; families
// other than the device ones count as one component.
int ComponentCount(const ColourSpace& space) {
    switch (space.family) {
        case ColourSpace::Family::Gray:
            return 1;
        case ColourSpace::Family::RGB:
            return 3;
        case ColourSpace::Family::CMYK:
            return 4;
        default:
            return 1;
    }
}

std::vector<double> NumbersOf(QPDFObjectHandle array) {
    std::vector<double> out;
    if (!array.isArray()) return out;
    for (QPDFObjectHandle item : array.aitems()) {
        if (item.isNumber()) out.push_back(item.getNumericValue());
    }
    return out;
}

std::shared_ptr<const ColourSpace> Resolve(QPDFObjectHandle object, QPDFObjectHandle resources, int depth);

std::shared_ptr<const ColourSpace> ResolveName(const std::string& name, QPDFObjectHandle resources,
                                               int depth) {
    // The built-in names are tested before the resources, so a /ColorSpace entry called /DeviceRGB
    // can't replace the device space. Going through the resources below raises the depth, which is
    // what ends an entry that names itself.
    if (name == "/DeviceGray" || name == "/G" || name == "/CalGray")
        return DeviceColourSpace(ColourSpace::Family::Gray);
    if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB")
        return DeviceColourSpace(ColourSpace::Family::RGB);
    if (name == "/DeviceCMYK" || name == "/CMYK") return DeviceColourSpace(ColourSpace::Family::CMYK);
    if (name == "/Pattern") return DeviceColourSpace(ColourSpace::Family::Unsupported);
    if (resources.isDictionary()) {
        QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
        if (spaces.isDictionary() && spaces.hasKey(name))
            return Resolve(spaces.getKey(name), resources, depth + 1);
    }
    return DeviceColourSpace(ColourSpace::Family::Unsupported);
}

std::shared_ptr<const ColourSpace> ResolveIccBased(QPDFObjectHandle profile, QPDFObjectHandle resources,
                                                   int depth) {
    if (!profile.isStream()) return DeviceColourSpace(ColourSpace::Family::Unsupported);
    QPDFObjectHandle dict = profile.getDict();
    QPDFObjectHandle n = dict.getKey("/N");
    // The profile data isn't read: /N decides, and /Alternate is tried when /N is missing, not an
    // integer, or not 1, 3 or 4.
    if (n.isInteger()) {
        switch (n.getIntValue()) {
            case 1:
                return DeviceColourSpace(ColourSpace::Family::Gray);
            case 3:
                return DeviceColourSpace(ColourSpace::Family::RGB);
            case 4:
                return DeviceColourSpace(ColourSpace::Family::CMYK);
            default:
                break;
        }
    }
    if (dict.hasKey("/Alternate")) return Resolve(dict.getKey("/Alternate"), resources, depth + 1);
    return DeviceColourSpace(ColourSpace::Family::Unsupported);
}

std::shared_ptr<const ColourSpace> ResolveIndexed(QPDFObjectHandle array, QPDFObjectHandle resources,
                                                  int depth) {
    if (array.getArrayNItems() < 4) return DeviceColourSpace(ColourSpace::Family::Unsupported);
    auto space = std::make_shared<ColourSpace>();
    space->family = ColourSpace::Family::Indexed;
    space->base = Resolve(array.getArrayItem(1), resources, depth + 1);
    QPDFObjectHandle highest = array.getArrayItem(2);
    // Held to 0..255 so that the index Report computes from it stays small and not negative; a
    // value that isn't an integer leaves just entry 0 reachable.
    space->highest =
        highest.isInteger() ? static_cast<int>(std::clamp<long long>(highest.getIntValue(), 0, 255)) : 0;
    QPDFObjectHandle lookup = array.getArrayItem(3);
    if (lookup.isString()) {
        space->lookup = lookup.getStringValue();
    } else if (lookup.isStream()) {
        // A table that can't be decoded stays empty and the space is still returned; Report then
        // reads 0 for the base components.
        try {
            auto data = lookup.getStreamData(qpdf_dl_generalized);
            space->lookup.assign(reinterpret_cast<const char*>(data->getBuffer()),
                                 std::min(data->getSize(), kMaxLookupBytes));
        } catch (const std::exception&) {
        }
    }
    if (space->lookup.size() > kMaxLookupBytes) space->lookup.resize(kMaxLookupBytes);
    return space;
}

std::shared_ptr<const ColourSpace> ResolveTint(QPDFObjectHandle array, QPDFObjectHandle resources,
                                               int depth) {
    if (array.getArrayNItems() < 4) return DeviceColourSpace(ColourSpace::Family::Unsupported);
    auto space = std::make_shared<ColourSpace>();
    space->family = ColourSpace::Family::Tint;
    space->base = Resolve(array.getArrayItem(2), resources, depth + 1);
    QPDFObjectHandle function = array.getArrayItem(3);
    QPDFObjectHandle dict = function.isStream() ? function.getDict() : function;
    // A Separation has a name in element 1 and a DeviceN an array of names, so a DeviceN with one
    // name passes too. With more inputs the parameters stay unset and Report falls back to ink
    // coverage.
    const bool oneInput = !array.getArrayItem(1).isArray() || array.getArrayItem(1).getArrayNItems() == 1;
    if (oneInput && dict.isDictionary() && dict.getKey("/FunctionType").isInteger() &&
        dict.getKey("/FunctionType").getIntValue() == 2 && dict.getKey("/N").isNumber()) {
        space->exponential = true;
        space->exponent = dict.getKey("/N").getNumericValue();
        space->c0 = dict.hasKey("/C0") ? NumbersOf(dict.getKey("/C0")) : std::vector<double>{0.0};
        space->c1 = dict.hasKey("/C1") ? NumbersOf(dict.getKey("/C1")) : std::vector<double>{1.0};
    }
    return space;
}

std::shared_ptr<const ColourSpace> Resolve(QPDFObjectHandle object, QPDFObjectHandle resources, int depth) {
    if (depth > kMaxSpaceDepth) return DeviceColourSpace(ColourSpace::Family::Unsupported);
    if (object.isName()) return ResolveName(object.getName(), resources, depth);
    if (!object.isArray() || object.getArrayNItems() < 1 || !object.getArrayItem(0).isName())
        return DeviceColourSpace(ColourSpace::Family::Unsupported);
    const std::string family = object.getArrayItem(0).getName();
    if (family == "/ICCBased" && object.getArrayNItems() >= 2)
        return ResolveIccBased(object.getArrayItem(1), resources, depth);
    if (family == "/Indexed" || family == "/I") return ResolveIndexed(object, resources, depth);
    if (family == "/Separation" || family == "/DeviceN") return ResolveTint(object, resources, depth);
    if (family == "/CalRGB") return DeviceColourSpace(ColourSpace::Family::RGB);
    if (family == "/CalGray") return DeviceColourSpace(ColourSpace::Family::Gray);
    // An array of one name, such as [/DeviceRGB], means the same as the bare name. The calibrated
    // spaces are matched above because their arrays also hold a dictionary.
    if (object.getArrayNItems() == 1) return ResolveName(family, resources, depth);
    return DeviceColourSpace(ColourSpace::Family::Unsupported);  // Lab, Pattern with a base, unknown
}

ReportedColour Report(const ColourSpace& space, const std::vector<double>& components, int depth) {
    // Operands may be too few. A missing component takes the fallback its case passes, which is 1
    // for K, so an empty list gives black in CMYK as it does in RGB.
    auto component = [&](size_t i, double fallback) {
        return i < components.size() ? components[i] : fallback;
    };
    switch (space.family) {
        case ColourSpace::Family::Gray:
            return PackDeviceColour(kSpaceGray, {component(0, 0)});
        case ColourSpace::Family::RGB:
            return PackDeviceColour(kSpaceRGB, {component(0, 0), component(1, 0), component(2, 0)});
        case ColourSpace::Family::CMYK:
            return PackDeviceColour(kSpaceCMYK,
                                    {component(0, 0), component(1, 0), component(2, 0), component(3, 1)});
        case ColourSpace::Family::Indexed: {
            if (!space.base || depth > kMaxSpaceDepth) break;
            const long index =
                std::lround(std::clamp(component(0, 0), 0.0, static_cast<double>(space.highest)));
            const int n = ComponentCount(*space.base);
            std::vector<double> base;
            for (int i = 0; i < n; ++i) {
                // Entries lie one after another, n bytes each: index 2 over an RGB base reads
                // bytes 6, 7 and 8. Bytes past the end of a short table count as 0.0.
                const size_t at = static_cast<size_t>(index) * n + i;
                base.push_back(at < space.lookup.size() ? static_cast<unsigned char>(space.lookup[at]) / 255.0
                                                        : 0.0);
            }
            return Report(*space.base, base, depth + 1);
        }
        case ColourSpace::Family::Tint: {
            if (space.exponential && space.base && depth <= kMaxSpaceDepth) {
                // Interpolates from c0 at tint 0 to c1 at tint 1. With c0 {0, 0, 0, 0}, c1 {0, 1,
                // 1, 0}, exponent 1 and tint 0.5, out is {0, 0.5, 0.5, 0}, which a CMYK base packs
                // as bytes 0, 128, 128, 0.
                const double t = std::clamp(component(0, 1), 0.0, 1.0);
                const double f = std::pow(t, space.exponent);
                std::vector<double> out;
                // The shorter list is filled up, c0 with 0 and c1 with 1, so a one-value default
                // works beside a list of four.
                const size_t n = std::max(space.c0.size(), space.c1.size());
                for (size_t i = 0; i < n; ++i) {
                    const double a = i < space.c0.size() ? space.c0[i] : 0.0;
                    const double b = i < space.c1.size() ? space.c1[i] : 1.0;
                    out.push_back(a + f * (b - a));
                }
                return Report(*space.base, out, depth + 1);
            }
            // Without a usable function the strongest ink sets the darkness: {0.25, 0.75} gives
            // gray 0.25, byte 64. An empty list counts as no ink, hence white.
            double ink = 0;
            for (double v : components) ink = std::max(ink, v);
            return PackDeviceColour(kSpaceGray, {1.0 - ink});
        }
        case ColourSpace::Family::Unsupported:
            break;
    }
    return PackDeviceColour(kSpaceGray, {0.0});
}

}  // namespace

// The four spaces are made together on the first call and shared afterwards, so callers get
// pointers to the same constant objects. Indexed and Tint need data of their own and give
// unsupported here.
std::shared_ptr<const ColourSpace> DeviceColourSpace(ColourSpace::Family family) {
    static const std::shared_ptr<const ColourSpace> gray = Make(ColourSpace::Family::Gray);
    static const std::shared_ptr<const ColourSpace> rgb = Make(ColourSpace::Family::RGB);
    static const std::shared_ptr<const ColourSpace> cmyk = Make(ColourSpace::Family::CMYK);
    static const std::shared_ptr<const ColourSpace> unsupported = Make(ColourSpace::Family::Unsupported);
    switch (family) {
        case ColourSpace::Family::Gray:
            return gray;
        case ColourSpace::Family::RGB:
            return rgb;
        case ColourSpace::Family::CMYK:
            return cmyk;
        default:
            return unsupported;
    }
}

std::shared_ptr<const ColourSpace> ResolveColourSpace(QPDFObjectHandle nameOrArray,
                                                      QPDFObjectHandle resources) {
    try {
        return Resolve(nameOrArray, resources, 0);
    } catch (const std::exception&) {
        return DeviceColourSpace(ColourSpace::Family::Unsupported);
    }
}

ReportedColour InitialColour(const ColourSpace& space) {
    switch (space.family) {
        case ColourSpace::Family::CMYK:
            return PackDeviceColour(kSpaceCMYK, {0, 0, 0, 1});
        case ColourSpace::Family::Tint:
            // Full ink has to be passed explicitly: with an empty list the ink coverage fallback
            // would report white.
            return ReportColour(space, {1.0});
        default:
            return ReportColour(space, {});
    }
}

ReportedColour ReportColour(const ColourSpace& space, const std::vector<double>& components) {
    return Report(space, components, 0);
}

ReportedColour PackDeviceColour(int32_t space, const std::vector<double>& components) {
    ReportedColour colour;
    colour.space = space;
    // The first component goes in the lowest byte, so RGB {1, 0.5, 0} packs to 255 + 128 * 256 =
    // 33023. Components after the fourth are dropped.
    for (size_t i = 0; i < components.size() && i < 4; ++i) colour.value |= ToByte(components[i]) << (8 * i);
    return colour;
}

}  // namespace pdfengine
