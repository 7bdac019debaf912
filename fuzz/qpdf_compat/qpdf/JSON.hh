// Stands in for qpdf 11.3's <qpdf/JSON.hh> in builds with clang (the fuzz targets): that header defines
// JSON_array, whose defaulted destructor destroys a std::vector<JSON> while JSON is still incomplete, which
// clang 14 rejects in C++20 with libstdc++ 12. qpdf's other headers only declare functions that take or
// return JSON, and the engine never calls them, so the declaration of the class is all they need. The
// includes are those of the real header, for code that relies on them arriving through it.
#ifndef JSON_HH  // the real header's guard: it is skipped should it be reached later
#define JSON_HH

#include <qpdf/DLL.h>
#include <qpdf/Types.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class JSON;

#endif
