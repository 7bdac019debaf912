/*
 * Recurses through the open content's templates, reading each newly met one before those nested in
 * it and closing it before its next sibling opens.
 */
#include "textedit/template_walk.h"

namespace {

void WalkFrom(TPDF& pdf, const TemplateWalk& walk, int32_t depth) {
    if (depth >= kMaxTemplateDepth) {
        if (walk.tooDeep && pdf.GetTemplCount() > 0) walk.tooDeep();
        return;
    }
    const int32_t count = pdf.GetTemplCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!pdf.EditTemplate(i)) walk.cannotOpen(i);
        const int32_t handle = pdf.GetTemplHandle();
        if (walk.firstVisit(handle)) {
            walk.read(handle);
            WalkFrom(pdf, walk, depth + 1);
        }
        // Also reached for a handle already met, since EditTemplate opened it too.
        pdf.EndTemplate();
    }
}

}  // namespace

void WalkTemplates(TPDF& pdf, const TemplateWalk& walk) {
    WalkFrom(pdf, walk, 0);
}
