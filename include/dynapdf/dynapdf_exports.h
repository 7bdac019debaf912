/*
 * The C interface of the PDF engine library (libdynapdf.so): the 34 exports the binding resolves by name.
 *
 * Every export returns its failure value and never lets an exception or a crash cross this boundary.
 * Booleans are int32_t: non-zero is true. Byte text is zero-terminated 8-bit text (UTF-8; bytes that are not
 * valid UTF-8 read as Windows-1252), never NULL. UTF-16 text always comes with a count of code units.
 * "inst" is the handle returned by pdfNewPDF.
 */
#ifndef VELMORA_PDFLIB_DYNAPDF_EXPORTS_H
#define VELMORA_PDFLIB_DYNAPDF_EXPORTS_H

#include <stdint.h>

#include "dynapdf/pdf_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(DYNAPDF_BUILDING_LIBRARY)
#define DYNAPDF_API __attribute__((visibility("default")))
#else
#define DYNAPDF_API
#endif

typedef int32_t (*TPDFErrorProc)(const void* data, int32_t errCode, const char* errMessage, int32_t errType);

/* Instances. */
DYNAPDF_API void* pdfNewPDF(void);            /* NULL: failure */
DYNAPDF_API int32_t pdfDeletePDF(void* inst); /* true: freed with all it holds open */

/* Documents. */
DYNAPDF_API int32_t pdfCreateNewPDFA(void* inst,
                                     const char* outFile); /* new empty document; "" keeps it in memory */
DYNAPDF_API int32_t pdfSetImportFlags(void* inst, uint32_t flags);
DYNAPDF_API int32_t pdfOpenImportFileA(void* inst, const char* path, int32_t pwdType,
                                       const char* pwd); /* < 0: cannot open */
DYNAPDF_API int32_t pdfImportPDFFile(void* inst, int32_t destPage, double scaleX,
                                     double scaleY); /* < 0: failure */
DYNAPDF_API int32_t pdfCloseImportFile(void* inst);
DYNAPDF_API int32_t pdfHaveOpenDoc(void* inst);
DYNAPDF_API int32_t pdfSetOnErrorProc(void* inst, const void* data, TPDFErrorProc proc);
DYNAPDF_API int32_t pdfOpenOutputFileA(void* inst,
                                       const char* path); /* false: the output cannot be created */
DYNAPDF_API int32_t pdfCloseFile(void* inst);             /* true only when the file was written */

/* Pages and links. Pages are numbered from 1. */
DYNAPDF_API int32_t pdfEditPage(void* inst, int32_t page);
DYNAPDF_API int32_t pdfEndPage(void* inst);
DYNAPDF_API int32_t pdfChangeLinkAnnot(void* inst, int32_t handle, const char* url); /* < 0: no such link */

/* Text records of the open content (the page, or the open template). */
DYNAPDF_API int32_t pdfInitStack(void* inst, TPDFStack* stack);
DYNAPDF_API int32_t pdfGetPageText(void* inst, TPDFStack* stack);
DYNAPDF_API int32_t pdfReplacePageTextA(void* inst, const char* newText, TPDFStack* stack);
DYNAPDF_API int32_t pdfFlushPageContent(void* inst, TPDFStack* stack);

/* Templates (form XObjects drawn by the open content). */
DYNAPDF_API int32_t pdfGetTemplCount(void* inst);
DYNAPDF_API int32_t pdfEditTemplate(void* inst, int32_t index);
DYNAPDF_API int32_t pdfGetTemplHandle(void* inst);
DYNAPDF_API int32_t pdfEditTemplate2(void* inst, int32_t handle);
DYNAPDF_API int32_t pdfEndTemplate(void* inst);

/* Fonts. fntGetFont takes no instance: font handles are unique in the process. */
DYNAPDF_API int32_t fntGetFont(int32_t handle, TPDFFontInfo* info);
DYNAPDF_API int32_t pdfSetFontExA(void* inst, const char* family, int32_t style, double size, int32_t embed,
                                  int32_t codePage);
DYNAPDF_API int32_t pdfSetFontA(void* inst, const char* family, int32_t style, double size, int32_t embed,
                                int32_t codePage);

/* State of the text written next, and writing. */
DYNAPDF_API int32_t pdfSetFillColorSpace(void* inst, int32_t space);
DYNAPDF_API int32_t pdfSetFillColor(void* inst, uint32_t color);
DYNAPDF_API int32_t pdfSetStrokeColorSpace(void* inst, int32_t space);
DYNAPDF_API int32_t pdfSetStrokeColor(void* inst, uint32_t color);
DYNAPDF_API int32_t pdfSetTextDrawMode(void* inst, int32_t mode);
DYNAPDF_API int32_t pdfChangeFontSize(void* inst, double size);
DYNAPDF_API int32_t pdfWriteTextMatrixExW(void* inst, const Matrix* m, const uint16_t* text, int32_t len);
DYNAPDF_API double pdfGetTextWidthExW(void* inst, const uint16_t* text, int32_t len);

/* Inspection, beyond the 34 functions the run uses (for the command line's scan and package commands). */
DYNAPDF_API int32_t pdfGetPageCount(void* inst);  /* pages of the document; < 0 without a document */
DYNAPDF_API int32_t pdfGetAnnotCount(void* inst); /* annotation handles over the whole document */
/* Page (from 1) of annotation handle, whether it is a link, and its URI (zero-terminated, cut to uriSize-1
   bytes). Returns the full length of the URI (0 when it has none), < 0 for a handle out of range. */
DYNAPDF_API int32_t pdfGetAnnotInfoA(void* inst, int32_t handle, int32_t* page, int32_t* isLink, char* uri,
                                     int32_t uriSize);

#ifdef __cplusplus
}
#endif

#endif
