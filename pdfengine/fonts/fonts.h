// The interface of pdfengine/fonts to the rest of the engine: decoded PDF fonts (from shown bytes to codes,
// Unicode text and widths), the provider that hands them out, the process-wide table of system font faces
// and the one lock over fontconfig. Text conversion is platform/text_encoding.h. The other headers of this
// folder are its own.
#pragma once

#include "pdfengine/fonts/font_decode_base.h"
#include "pdfengine/fonts/font_decoder.h"
#include "pdfengine/fonts/font_face_cache.h"
#include "pdfengine/fonts/font_provider.h"
#include "pdfengine/fonts/fontconfig_lock.h"
