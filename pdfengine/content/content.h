// The interface of pdfengine/content to the rest of the engine: one open content (a page or a form XObject)
// with its text records, removal, written text and flush, and where a content's resources are. The other
// headers of this folder are its own.
#pragma once

#include "pdfengine/content/content_cache.h"
#include "pdfengine/content/content_editor.h"
#include "pdfengine/content/content_resources.h"
#include "pdfengine/content/content_storage.h"
