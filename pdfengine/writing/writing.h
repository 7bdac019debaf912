// The interface of pdfengine/writing to the rest of the engine: the state text is written with, system fonts
// (matching, layout with fallback, measuring), their embedding into a document, the operators of written
// text, the document's own fonts chosen for written text, the choice of system face (same font, twin, class)
// and kerning, and the per-instance font registry. The other headers of this folder are its own.
#pragma once

#include "pdfengine/writing/content_operands.h"
#include "pdfengine/writing/document_font_writer.h"
#include "pdfengine/writing/face_choice.h"
#include "pdfengine/writing/font_embedding.h"
#include "pdfengine/writing/font_registry.h"
#include "pdfengine/writing/font_selection.h"
#include "pdfengine/writing/system_fonts.h"
#include "pdfengine/writing/text_shaping.h"
#include "pdfengine/writing/write_state.h"
#include "pdfengine/writing/written_text.h"
