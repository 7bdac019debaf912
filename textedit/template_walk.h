// The walk over the templates (form XObjects) an open page draws, shared by the text engine's search and the
// command line's page inventory: each template once per walk, depth first in the engine's order.
#pragma once

#include <cstdint>
#include <functional>

#include "pdflib/dynapdf.h"

// Templates nested deeper than this below the page are not entered (hostile or broken documents): the
// record of visited templates already ends cycles, the bound also keeps a document whose templates nest
// without end (or report a fresh handle at every level) from exhausting the stack.
inline constexpr int32_t kMaxTemplateDepth = 32;

struct TemplateWalk {
    // Called with each template's handle while it is open; true when the walk meets it for the first time
    // (the caller records it), false to pass it by.
    std::function<bool(int32_t handle)> firstVisit;
    // Reads the content of the open template (the walk then enters the templates it draws).
    std::function<void(int32_t handle)> read;
    // Called when the index-th template of the open content cannot be opened; expected to throw.
    std::function<void(int32_t index)> cannotOpen;
    // Optional: called when the walk stops at kMaxTemplateDepth although the content there draws templates
    // (their text is not searched).
    std::function<void()> tooDeep;
};

// Walks the templates of pdf's open content (the page) as described above, closing each one it opened.
void WalkTemplates(TPDF& pdf, const TemplateWalk& walk);
