// The interface of pdfengine/document to the rest of the engine: opening and writing documents, and their
// link annotations.
#pragma once

#include "pdfengine/document/document_io.h"
#include "pdfengine/document/link_annotations.h"
