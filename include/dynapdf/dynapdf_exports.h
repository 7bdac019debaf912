/*
 * The C interface of the PDF engine library (libdynapdf.so): the 34 exports the binding (pdflib/dynapdf.h)
 * resolves by name, the import of a document from memory, three more for the command line's inspection, two
 * for the reasons of failures, and one that removes the temporary files of a program ending on a signal. This
 * header is the documentation of what a caller may rely on; pdf_records.h holds the records the exports
 * fill.
 *
 * Conventions that hold for every export:
 * - Return values. Each export says which of three conventions it follows, kept as callers rely on them:
 *     "true/false"  int32_t 1 on success, 0 on failure (the most common);
 *     "0/-1"        0 on success, -1 on failure (the write-state setters), or a count/handle >= 0 and a
 *                   negative value on failure (documents, pages, templates, links);
 *     "value"       a result that is also the failure value when it is 0 or NULL, as stated.
 * - Failures. An export never lets an exception or a crash cross this boundary: on any failure (a bad
 *   argument, an unknown or deleted inst, no document or no open page where one is needed, an internal
 *   error) it returns its failure value and changes nothing the caller can see unless it says otherwise.
 *   There is no error code or message beyond the return value.
 * - inst is a handle returned by pdfNewPDF and not yet given to pdfDeletePDF; any other pointer (NULL, a
 *   stale or foreign one) is a failure, not a crash.
 * - Byte text (const char*) is zero-terminated 8-bit text: UTF-8, or, when the bytes are not valid UTF-8,
 *   Windows-1252 (its five undefined bytes as the C1 controls of the same value). NULL is a failure unless
 *   an export says otherwise.
 * - UTF-16 text (const uint16_t*) always comes with its count of code units; it need not be terminated.
 * - Ownership. The engine owns everything it points the caller to (the pieces and texts of a TPDFStack,
 *   TPDFFontInfo.BaseFont); the caller owns the records themselves and every buffer it passes. What a record
 *   points to stays valid as stated with each export.
 * - Threads. Separate instances may be used in separate threads at the same time; one instance must not be
 *   used by two threads at once. fntGetFont may be called from any thread.
 * - Booleans are int32_t: non-zero is true. Pages are numbered from 1.
 */
#ifndef DYNAPDF_DYNAPDF_EXPORTS_H
#define DYNAPDF_DYNAPDF_EXPORTS_H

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

/* Called by the engine on errors it reports while working; see pdfSetOnErrorProc. */
typedef int32_t (*TPDFErrorProc)(const void* data, int32_t errCode, const char* errMessage, int32_t errType);

/* ---- Instances ---------------------------------------------------------------------------------------- */

/* Creates an instance: no document, no import file, no output, the default write state (no font, size 10,
   DeviceRGB black fill and stroke, render mode 0). Returns the new handle ("value": NULL on failure, e.g. out
   of memory). The caller owns it and gives it back with pdfDeletePDF. */
DYNAPDF_API void* pdfNewPDF(void);

/* Deletes an instance with all it holds open: open pages and templates are dropped unflushed, an output not
   yet written is removed (the target file stays as it was). The handle is invalid afterwards.
   "true/false": 0 for NULL or a handle that is not live. */
DYNAPDF_API int32_t pdfDeletePDF(void* inst);

/* ---- Documents ---------------------------------------------------------------------------------------- */

/* Replaces the instance's document by a new empty one (open pages and templates of the old one are dropped
   unflushed, its written fonts forgotten). outFile: NULL or "" opens no output (one opened before stays; one
   can be opened later with pdfOpenOutputFileA); else it is opened as the output as pdfOpenOutputFileA does.
   "true/false": 0 when the output cannot be created (the new document is there all the same). */
DYNAPDF_API int32_t pdfCreateNewPDFA(void* inst, const char* outFile);

/* Stores import flags. The engine always imports the whole file (pages, outlines, name trees, forms), so the
   flags have no effect. "true/false": 0 only for a bad inst. */
DYNAPDF_API int32_t pdfSetImportFlags(void* inst, uint32_t flags);

/* Opens the PDF at path as the import file; one opened before is closed, also when this one fails. pwdType is
   ignored; pwd (NULL or "" for none) is the password: without one the empty user password is tried, which
   opens most protected files. Files of at most 2 GiB are read; damaged files are repaired where qpdf can.
   The file stays open while its document lives and is read as needed, not copied into memory: renaming,
   deleting or replacing it at its path changes nothing, but a file changed in place meanwhile makes
   pdfCloseFile fail without writing. "0/-1": 0 when opened; -1 for NULL or "" path, a file that cannot be
   read, is no PDF, has no page tree, or needs another password. */
DYNAPDF_API int32_t pdfOpenImportFileA(void* inst, const char* path, int32_t pwdType, const char* pwd);

/* Opens the PDF at path exactly as pdfOpenImportFileA does, once its bytes are known to be the expected ones:
   their MD5 digest written as 32 lower-case hexadecimal digits must equal md5 exactly (letter case
   significant). The digest is taken through the descriptor the document is then read from, so what is
   parsed is what was checked (pdfCloseFile makes sure the file did not change in place). "0/-1/-2": -2 when
   the digest differs (nothing of the file was parsed); -1 for NULL or "" md5 and as pdfOpenImportFileA. */
DYNAPDF_API int32_t pdfOpenImportFileCheckedA(void* inst, const char* path, const char* md5, int32_t pwdType,
                                              const char* pwd);

/* Opens the count bufSize bytes at buffer as the import file, exactly as pdfOpenImportFileA opens a file
   (pwdType, pwd and the failures alike; buffer may be NULL only with bufSize 0). The engine copies the bytes
   before it returns: the caller may free them at once, and the document opened is exactly those bytes,
   whatever happens to the file they came from (batch hashes them once and hands them to every row). "0/-1".
 */
DYNAPDF_API int32_t pdfOpenImportBuffer(void* inst, const void* buffer, uint32_t bufSize, int32_t pwdType,
                                        const char* pwd);

/* Opens the bufSize bytes at buffer as pdfOpenImportBuffer does, but reads them where they are instead of
   copying them: the caller keeps them unchanged and readable until pdfDeletePDF of this instance has
   returned. Many instances may read the same bytes at once (batch rows share the one checked copy, so no
   row takes memory or time for a copy of its own). "0/-1". */
DYNAPDF_API int32_t pdfOpenImportSharedBuffer(void* inst, const void* buffer, uint32_t bufSize,
                                              int32_t pwdType, const char* pwd);

/* For a program ending on a signal, from any thread: removes the temporary file of every output being
   written (pdfCloseFile then fails, and later outputs cannot be opened), so that no hidden partial file is
   left beside a target. Files already written stay. No instance; no result. */
DYNAPDF_API void pdfDiscardTemporaryFiles(void);

/* Makes the import file the document, whole (every page, outline, name tree, form...): only supported for
   destPage 1 or less, scaleX and scaleY 1, and a document without pages of its own (none, or a new empty
   one), which it replaces (an output opened before stays). The import file is consumed: none is open
   afterwards. "0/-1": the number of pages of the document; -1 when
   no import file is open or the arguments are not supported. */
DYNAPDF_API int32_t pdfImportPDFFile(void* inst, int32_t destPage, double scaleX, double scaleY);

/* Closes the import file, if any. "true/false": 1 also when none was open; 0 only for a bad inst. */
DYNAPDF_API int32_t pdfCloseImportFile(void* inst);

/* "true/false": whether the instance has a document (created, or imported). */
DYNAPDF_API int32_t pdfHaveOpenDoc(void* inst);
/* proc (when not NULL) is called with data for every failure of a later call on inst, errCode -1, errType 1
   and the reason as errMessage (valid during the call); its result is ignored. NULL proc: no callback. */
DYNAPDF_API int32_t pdfSetOnErrorProc(void* inst, const void* data, TPDFErrorProc proc);

/* Opens path as the output of the next pdfCloseFile; an output opened before is closed (its target left as it
   was), also when this one fails. A temporary file is
   created beside path now; path itself is only replaced, whole, once the document is written. Writing
   through a symbolic link replaces the file it points to. "true/false": 0 for NULL, a path naming a folder
   or without a file name, a folder that does not exist or cannot be written. */
DYNAPDF_API int32_t pdfOpenOutputFileA(void* inst, const char* path);

/* Stores the changes of open templates and the page, embeds the fonts written text uses (subsets), writes
   the document to the output (the file is synced to disk, then renamed over the target, which keeps its
   permissions) and closes document and output, whether or not the write succeeded. "true/false": 1 only
   when the file was written; on 0 the target is as it was and no temporary file is left (also when the
   file the document was opened from was changed in place meanwhile). Without a document or without an
   output: 0, and only the output (if any) is closed. */
DYNAPDF_API int32_t pdfCloseFile(void* inst);

/* ---- Pages and links ---------------------------------------------------------------------------------- */

/* Opens page (from 1) of the document for editing; it becomes the open content. A page or templates open
   before are ended first, their changes stored. "true/false": 0 without a document or for a page out of
   range. */
DYNAPDF_API int32_t pdfEditPage(void* inst, int32_t page);

/* Ends every open template and the page, storing their changes. "true/false": 0 when no page was open or a
   change could not be stored (a content the engine could not read whole is left unchanged). */
DYNAPDF_API int32_t pdfEndPage(void* inst);

/* Makes the link annotation handle (see pdfGetAnnotCount) open url: its action becomes a URI action with the
   bytes of url as they are (an earlier action or destination goes). "0/-1": 0 when changed; -1 for a
   handle out of range, NULL url or no document; -2 when the annotation is no link. */
DYNAPDF_API int32_t pdfChangeLinkAnnot(void* inst, int32_t handle, const char* url);

/* ---- Text records of the open content (the open template, else the page) ------------------------------ */

/* Prepares the reading of the open content's text records from the first: the next pdfGetPageText delivers
   record 0. Forgets the spacing that written text takes from the record read last, and on success clears
   *stack (TextPresent 0). "true/false": 0 for NULL stack, no open content, or a content that cannot be
   read. */
DYNAPDF_API int32_t pdfInitStack(void* inst, TPDFStack* stack);

/* Fills *stack with the next text record (one text-showing operator: Tj, TJ, ' or ") and the state in force;
   CutAtPiece is 0 and TextPresent non-zero on every record delivered. stack->Pieces and their texts belong
   to the engine and stay valid until the next pdfGetPageText or pdfInitStack, or the flush or end of this
   content.
   Text written next keeps the record's character and word spacing. "true/false": 0 when there is no record
   left (on the first read of an empty content TextPresent stays 0), for NULL stack or no open content. */
DYNAPDF_API int32_t pdfGetPageText(void* inst, TPDFStack* stack);

/* Removes the glyphs of the record pdfGetPageText delivered last, from piece stack->CutAtPiece on (all of
   them for 0 or less), keeping the operator's effect on the text position; stored by the next flush.
   newText must be "": the engine only removes text (new text is written with pdfWriteTextMatrixExW), and
   any other text is a failure. "true/false": 1 also when CutAtPiece is at or beyond the last piece (nothing
   to remove); 0 for NULL stack or newText, a newText other than "", no open content, or when the last
   pdfGetPageText delivered no record. */
DYNAPDF_API int32_t pdfReplacePageTextA(void* inst, const char* newText, TPDFStack* stack);

/* Stores the removals and written text of the open content in the document now (a page content shared with
   another page gets a copy of its own; a template changes in place) and starts its records afresh: read
   them again from pdfInitStack. stack is ignored (may be NULL). "true/false": 1 also when there was nothing
   to store; 0 without an open content, or when the content could not be read whole (then it stays as it
   was). */
DYNAPDF_API int32_t pdfFlushPageContent(void* inst, TPDFStack* stack);

/* ---- Templates (form XObjects the open content draws with Do) ----------------------------------------- */

/* "0/-1": the number of templates the open content draws, each counted once in order of first use; -1
   without an open content. */
DYNAPDF_API int32_t pdfGetTemplCount(void* inst);

/* Opens template index (from 0, as counted by pdfGetTemplCount) of the open content on top of it; it
   becomes the open content. At most 64 templates are open at once. "true/false": 0 without an open
   content, for an index out of range or when 64 are open already. */
DYNAPDF_API int32_t pdfEditTemplate(void* inst, int32_t index);

/* "0/-1": the handle of the open template (its object number, stable for the document's life: give it to
   pdfEditTemplate2 later); -1 when no template is open (only the page). */
DYNAPDF_API int32_t pdfGetTemplHandle(void* inst);

/* Opens the template with handle (from pdfGetTemplHandle, or any form XObject's object number) on top of the
   open content, as pdfEditTemplate does. "true/false": 0 without an open page, for a handle that names no
   form XObject, or when 64 are open already. */
DYNAPDF_API int32_t pdfEditTemplate2(void* inst, int32_t handle);

/* Ends the open template, storing its changes; the content below it is open again. "true/false": 0 when no
   template is open or its changes could not be stored (the template is ended either way). */
DYNAPDF_API int32_t pdfEndTemplate(void* inst);

/* ---- Fonts -------------------------------------------------------------------------------------------- */

/* Describes the font of a text record (TPDFStack.FontHandle) into *info. Takes no instance: font handles
   are unique in the process and valid while the instance that met the font lives. info->BaseFont belongs to
   the engine and stays valid while that instance lives. "true/false": 0 for NULL info or an unknown handle
   (0 included). */
DYNAPDF_API int32_t fntGetFont(int32_t handle, TPDFFontInfo* info);

/* Selects the font of the text written next by family name (family of a fntGetFont BaseFont, or any
   installed family) and style (0 regular, 1 italic, 2 bold, 3 bold italic). The document's own fonts of the
   family draw the text they can draw whole (the font fntGetFont described last first); a system face draws
   the rest: the family itself or a metric-compatible alias fontconfig declares for it, else the name read
   as a PostScript name ("Arial-BoldMT"), else, when the document has fonts of the family, a
   metric-compatible stand-in for them. size > 0 (finite) also sets the font size; otherwise the size stays.
   embed and codePage are ignored (fonts are always embedded as subsets; text is Unicode). "value": the face
   handle (>= 0); -1 for NULL or unusable family, a style out of range, or when no face is found (the write
   state is then unchanged). */
DYNAPDF_API int32_t pdfSetFontExA(void* inst, const char* family, int32_t style, double size, int32_t embed,
                                  int32_t codePage);

/* As pdfSetFontExA, except that a family that is not installed still gets fontconfig's best face for the
   name (the default font at worst): -1 only when no font at all is installed or the arguments are bad. */
DYNAPDF_API int32_t pdfSetFontA(void* inst, const char* family, int32_t style, double size, int32_t embed,
                                int32_t codePage);

/* ---- State of the text written next, and writing ------------------------------------------------------ */

/* The colour space of the fill colour: 0 DeviceRGB, 1 DeviceCMYK, 2 DeviceGray. "0/-1": -1 for any other
   value. */
DYNAPDF_API int32_t pdfSetFillColorSpace(void* inst, int32_t space);

/* The fill colour, packed 8 bits a component as TPDFStack.FillColor. "0/-1". */
DYNAPDF_API int32_t pdfSetFillColor(void* inst, uint32_t color);

/* As pdfSetFillColorSpace and pdfSetFillColor, for the stroke colour. "0/-1". */
DYNAPDF_API int32_t pdfSetStrokeColorSpace(void* inst, int32_t space);
DYNAPDF_API int32_t pdfSetStrokeColor(void* inst, uint32_t color);

/* The text render mode (Tr, 0 to 7). "0/-1": -1 for any other value. */
DYNAPDF_API int32_t pdfSetTextDrawMode(void* inst, int32_t mode);

/* The font size of the text written next (any finite value, 0 and negative ones included). "0/-1": -1 for
   an infinite or NaN size. */
DYNAPDF_API int32_t pdfChangeFontSize(void* inst, double size);

/* Writes text (len UTF-16 code units) into the open content at matrix m (text space to the content's
   space), with the write state: one text object that sets every parameter it depends on, drawn after the
   content's own operators by the next flush. A document font of the selection that draws the whole text
   draws it, else the selected face with per-character fallback to installed fonts (unpaired surrogates as
   U+FFFD, control characters dropped, a tab as a space). The record read last gives the character and word
   spacing. "true/false": 1 also for len 0 (nothing written); 0 without an open content or a selected font,
   for NULL m, negative len, or NULL text with len > 0. */
DYNAPDF_API int32_t pdfWriteTextMatrixExW(void* inst, const Matrix* m, const uint16_t* text, int32_t len);

/* The advance of text (len UTF-16 code units) as pdfWriteTextMatrixExW would draw it with the write state,
   in text-space units at the font size, spacing included. "value": 0.0 also on failure (no font selected,
   NULL text, len <= 0). */
DYNAPDF_API double pdfGetTextWidthExW(void* inst, const uint16_t* text, int32_t len);

/* ---- Inspection (the command line's scan and package commands; the run does not use them) ------------ */

/* Which fonts drew text (len UTF-16 code units) the last time exactly this text was written with
   pdfWriteTextMatrixExW on the page open now (for velmora rebrand --verbose): their names into font
   (PostScript names without subset prefix, "[unnamed]" for a font of the document that has no name, the
   face that drew most of the text first, then the faces that drew characters no face of the design has,
   separated by ", "; zero-terminated, cut to fontSize - 1 bytes; untouched when font is NULL or
   fontSize <= 0). "0/-1": how the first was found: 0 the document's own font, 1 the same font installed,
   2 its design twin, 3 the installed font preferred for the name, 4 a font of the same class; -1 when that
   text was not written on this page, or without a document. */
DYNAPDF_API int32_t pdfGetTextFontA(void* inst, const uint16_t* text, int32_t len, char* font,
                                    int32_t fontSize);

/* "0/-1": the number of pages of the document; -1 without a document. */
DYNAPDF_API int32_t pdfGetPageCount(void* inst);

/* "0/-1": the number of annotation handles over the whole document: 0, 1, 2... over page 1's /Annots in
   array order (every dictionary entry counts, whatever its subtype), then page 2's, and so on; an annotation
   several pages share has a handle for each. -1 without a document. */
DYNAPDF_API int32_t pdfGetAnnotCount(void* inst);

/* Describes annotation handle: *page (from 1) and *isLink (true for /Subtype /Link) when not NULL, and its
   URI action's address into uri (zero-terminated, cut to uriSize - 1 bytes; untouched when uri is NULL or
   uriSize <= 0). "0/-1": the full length of the address in bytes (0 when it has none), so that a caller can
   retry with a larger buffer; -1 for a handle out of range or no document. */
DYNAPDF_API int32_t pdfGetAnnotInfoA(void* inst, int32_t handle, int32_t* page, int32_t* isLink, char* uri,
                                     int32_t uriSize);

/* Reasons, beyond the 34 functions (a binding that lacks them still works, without reasons). */
/* Why the call made last on inst failed, in words for the user, naming the file where there is one
   ("/home/u/out.pdf: No space left on device", "there is no page 7: the document has 3 pages"); "" when it
   did not fail or inst is unknown. Valid until the next call on inst. Every other export clears it. */
DYNAPDF_API const char* pdfGetLastErrorA(void* inst);
/* 1 when the open content (the open template, else the page) was read whole: a search saw all of its text
   and its changes can be stored. 0 when reading it stopped early (larger than the engine's bounds, out of
   memory, data that cannot be decoded, damage): its text records are only a part, and pdfGetLastErrorA says
   why. -1 without an open content. */
DYNAPDF_API int32_t pdfIsContentReadWhole(void* inst);

#ifdef __cplusplus
}
#endif

#endif
