// Tolerant readers of PDF values for the font decoders: a value of the wrong type counts as absent.
#pragma once

#include <cmath>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

namespace pdfengine {

inline std::optional<double> NumberOf(QPDFObjectHandle value) {
    if (!value.isNumber()) return std::nullopt;
    const double number = value.getNumericValue();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

inline double NumberOr(QPDFObjectHandle value, double fallback) {
    return NumberOf(value).value_or(fallback);
}

// An integer value, clamped to [low, high]; fractional numbers are truncated.
inline std::optional<long long> IntegerOf(QPDFObjectHandle value, long long low, long long high) {
    std::optional<double> number = NumberOf(value);
    if (!number) return std::nullopt;
    if (*number < static_cast<double>(low)) return low;
    if (*number > static_cast<double>(high)) return high;
    return static_cast<long long>(*number);
}

// A name without its slash; empty when value is no name.
inline std::string NameOf(QPDFObjectHandle value) {
    if (!value.isName()) return {};
    return value.getName().substr(1);
}

// The dictionary under key, or a null handle.
inline QPDFObjectHandle DictionaryAt(QPDFObjectHandle dict, const char* key) {
    if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle value = dict.getKey(key);
    return value.isDictionary() ? value : QPDFObjectHandle::newNull();
}

}  // namespace pdfengine
