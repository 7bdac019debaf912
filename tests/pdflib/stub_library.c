/*
 * A stand-in for the engine library, built in several variants (see CMakeLists.txt) to drive the binding
 * through its failure paths:
 *   STUB_NO_NEW_PDF       pdfNewPDF is not exported
 *   STUB_NULL_INSTANCE    pdfNewPDF returns NULL
 *   STUB_NO_DELETE_PDF    pdfDeletePDF is not exported
 *   STUB_DELETE_FAILS     pdfDeletePDF returns 0x100 (non-zero, but false in its low 8 bits)
 *   STUB_NO_EDIT_TEMPLATE pdfEditTemplate is not exported
 * Every call is recorded in the test's StubProbe.
 */
#include <stdio.h>
#include <string.h>

#include "dynapdf/dynapdf_exports.h"
#include "tests/pdflib/stub_probe.h"

/* The weak attribute lets the library load into a process that defines no such symbol; its address
   is then null, which is why each use tests &stub_probe first. */
extern StubProbe stub_probe __attribute__((weak));

/* Runs when the dynamic loader maps the library, before a caller can look up an export. Opening an
   already loaded library again only raises its reference count and does not run this. */
__attribute__((constructor)) static void StubLoaded(void) {
    if (&stub_probe) stub_probe.loads++;
}

/* Runs when the last reference to the library is closed, or at process exit if it is still loaded
   then. */
__attribute__((destructor)) static void StubUnloaded(void) {
    if (&stub_probe) stub_probe.unloads++;
}

/* Has to be the first recording step of an export: it zeroes the integer and double slots that
   RecordInts and RecordDoubles fill afterwards. The text fields are not cleared, so after a call
   without text they still hold those of an earlier call. Without a probe the result is 0. */
static int32_t Record(const char* name, void* inst) {
    if (!&stub_probe) return 0;
    snprintf(stub_probe.lastCall, sizeof stub_probe.lastCall, "%s", name);
    stub_probe.lastInstance = inst;
    memset(stub_probe.lastInts, 0, sizeof stub_probe.lastInts);
    memset(stub_probe.lastDoubles, 0, sizeof stub_probe.lastDoubles);
    return stub_probe.result;
}

/* Null is stored as an empty string, so lastTextWasNull is what tells a null pointer from "". Text
   beyond 255 bytes is cut, and the copy is still terminated. */
static void RecordText(const char* text) {
    if (!&stub_probe) return;
    stub_probe.lastTextWasNull = text == NULL;
    snprintf(stub_probe.lastText, sizeof stub_probe.lastText, "%s", text ? text : "");
}

/* The length is kept as passed, while at most 64 units are copied: a len of 100 records 100 and
   the first 64 units. A null text or a negative len copies nothing and leaves zeros. */
static void RecordUtf16(const uint16_t* text, int32_t len) {
    if (!&stub_probe) return;
    stub_probe.lastUtf16Length = len;
    memset(stub_probe.lastUtf16, 0, sizeof stub_probe.lastUtf16);
    for (int32_t i = 0; text && i < len && i < 64; ++i) stub_probe.lastUtf16[i] = text[i];
}

static void RecordInts(int32_t a, int32_t b, int32_t c) {
    if (!&stub_probe) return;
    stub_probe.lastInts[0] = a;
    stub_probe.lastInts[1] = b;
    stub_probe.lastInts[2] = c;
}

static void RecordDoubles(double a, double b, double c) {
    if (!&stub_probe) return;
    stub_probe.lastDoubles[0] = a;
    stub_probe.lastDoubles[1] = b;
    stub_probe.lastDoubles[2] = c;
}

#ifndef STUB_NO_NEW_PDF
/* Creation is not recorded, so lastCall and lastInstance keep what the previous recorded call
   left. */
void* pdfNewPDF(void) {
#ifdef STUB_NULL_INSTANCE
    return NULL;
#else
    /* Static storage gives a non-null address that stays valid while the library is loaded. Each
       call returns the same one, so two instances cannot be told apart. */
    static int instanceStorage;
    return &instanceStorage;
#endif
}
#endif

#ifndef STUB_NO_DELETE_PDF
int32_t pdfDeletePDF(void* inst) {
    (void)inst;
#ifdef STUB_DELETE_FAILS
    return 0x100;
#else
    return 1;
#endif
}
#endif

int32_t pdfCreateNewPDFA(void* inst, const char* outFile) {
    int32_t r = Record("pdfCreateNewPDFA", inst);
    RecordText(outFile);
    return r;
}

int32_t pdfSetImportFlags(void* inst, uint32_t flags) {
    int32_t r = Record("pdfSetImportFlags", inst);
    /* The cast keeps the 32 bits: flags of 0x80000000 are recorded as INT_MIN, and casting back to
       uint32_t restores them. */
    RecordInts((int32_t)flags, 0, 0);
    return r;
}

int32_t pdfOpenImportFileA(void* inst, const char* path, int32_t pwdType, const char* pwd) {
    int32_t r = Record("pdfOpenImportFileA", inst);
    RecordInts(pwdType, 0, 0);
    RecordText(path);
    /* Must follow RecordText, which overwrites the flag. Afterwards it is 1 if either the path or
       the password was null; the password's text is not kept. */
    if (&stub_probe && pwd == NULL) stub_probe.lastTextWasNull = 1;
    return r;
}

int32_t pdfImportPDFFile(void* inst, int32_t destPage, double scaleX, double scaleY) {
    int32_t r = Record("pdfImportPDFFile", inst);
    RecordInts(destPage, 0, 0);
    RecordDoubles(scaleX, scaleY, 0);
    return r;
}

int32_t pdfCloseImportFile(void* inst) {
    return Record("pdfCloseImportFile", inst);
}
int32_t pdfHaveOpenDoc(void* inst) {
    return Record("pdfHaveOpenDoc", inst);
}

int32_t pdfSetOnErrorProc(void* inst, const void* data, TPDFErrorProc proc) {
    int32_t r = Record("pdfSetOnErrorProc", inst);
    /* Only whether each pointer was set is recorded, as 1 or 0. The callback is not stored, so the
       stub never calls it. */
    RecordInts(data != NULL, proc != NULL, 0);
    return r;
}

int32_t pdfOpenOutputFileA(void* inst, const char* path) {
    int32_t r = Record("pdfOpenOutputFileA", inst);
    RecordText(path);
    return r;
}

int32_t pdfCloseFile(void* inst) {
    return Record("pdfCloseFile", inst);
}

int32_t pdfEditPage(void* inst, int32_t page) {
    int32_t r = Record("pdfEditPage", inst);
    RecordInts(page, 0, 0);
    return r;
}

int32_t pdfEndPage(void* inst) {
    return Record("pdfEndPage", inst);
}

int32_t pdfChangeLinkAnnot(void* inst, int32_t handle, const char* url) {
    int32_t r = Record("pdfChangeLinkAnnot", inst);
    RecordInts(handle, 0, 0);
    RecordText(url);
    return r;
}

int32_t pdfInitStack(void* inst, TPDFStack* stack) {
    int32_t r = Record("pdfInitStack", inst);
    /* The stack is neither read nor written, so the caller's structure keeps its contents. */
    RecordInts(stack != NULL, 0, 0);
    return r;
}

/* Returns the probe's fixed result on each call, so a loop that runs until this gives 0 ends only
   once the test sets the result to 0. */
int32_t pdfGetPageText(void* inst, TPDFStack* stack) {
    int32_t r = Record("pdfGetPageText", inst);
    RecordInts(stack != NULL, 0, 0);
    return r;
}

int32_t pdfReplacePageTextA(void* inst, const char* newText, TPDFStack* stack) {
    int32_t r = Record("pdfReplacePageTextA", inst);
    RecordInts(stack != NULL, 0, 0);
    RecordText(newText);
    return r;
}

int32_t pdfFlushPageContent(void* inst, TPDFStack* stack) {
    int32_t r = Record("pdfFlushPageContent", inst);
    RecordInts(stack != NULL, 0, 0);
    return r;
}

int32_t pdfGetTemplCount(void* inst) {
    return Record("pdfGetTemplCount", inst);
}

#ifndef STUB_NO_EDIT_TEMPLATE
/* Puts its argument in the same slot as pdfEditTemplate2; lastCall tells which of the two was
   used. */
int32_t pdfEditTemplate(void* inst, int32_t index) {
    int32_t r = Record("pdfEditTemplate", inst);
    RecordInts(index, 0, 0);
    return r;
}
#endif

int32_t pdfGetTemplHandle(void* inst) {
    return Record("pdfGetTemplHandle", inst);
}

int32_t pdfEditTemplate2(void* inst, int32_t handle) {
    int32_t r = Record("pdfEditTemplate2", inst);
    RecordInts(handle, 0, 0);
    return r;
}

int32_t pdfEndTemplate(void* inst) {
    return Record("pdfEndTemplate", inst);
}

int32_t fntGetFont(int32_t handle, TPDFFontInfo* info) {
    /* There is no instance parameter, so lastInstance becomes NULL here. The info structure is not
       filled in. */
    int32_t r = Record("fntGetFont", NULL);
    RecordInts(handle, info != NULL, 0);
    return r;
}

int32_t pdfSetFontExA(void* inst, const char* family, int32_t style, double size, int32_t embed,
                      int32_t codePage) {
    int32_t r = Record("pdfSetFontExA", inst);
    /* The slots skip the size, which goes to the doubles: style, embed, codePage. */
    RecordInts(style, embed, codePage);
    RecordDoubles(size, 0, 0);
    RecordText(family);
    return r;
}

int32_t pdfSetFontA(void* inst, const char* family, int32_t style, double size, int32_t embed,
                    int32_t codePage) {
    int32_t r = Record("pdfSetFontA", inst);
    RecordInts(style, embed, codePage);
    RecordDoubles(size, 0, 0);
    RecordText(family);
    return r;
}

int32_t pdfSetFillColorSpace(void* inst, int32_t space) {
    int32_t r = Record("pdfSetFillColorSpace", inst);
    RecordInts(space, 0, 0);
    return r;
}

int32_t pdfSetFillColor(void* inst, uint32_t color) {
    int32_t r = Record("pdfSetFillColor", inst);
    /* A colour with the top bit set shows up negative, for example 0xFFFFFFFF as -1. */
    RecordInts((int32_t)color, 0, 0);
    return r;
}

int32_t pdfSetStrokeColorSpace(void* inst, int32_t space) {
    int32_t r = Record("pdfSetStrokeColorSpace", inst);
    RecordInts(space, 0, 0);
    return r;
}

int32_t pdfSetStrokeColor(void* inst, uint32_t color) {
    int32_t r = Record("pdfSetStrokeColor", inst);
    RecordInts((int32_t)color, 0, 0);
    return r;
}

int32_t pdfSetTextDrawMode(void* inst, int32_t mode) {
    int32_t r = Record("pdfSetTextDrawMode", inst);
    RecordInts(mode, 0, 0);
    return r;
}

int32_t pdfChangeFontSize(void* inst, double size) {
    int32_t r = Record("pdfChangeFontSize", inst);
    RecordDoubles(size, 0, 0);
    return r;
}

int32_t pdfWriteTextMatrixExW(void* inst, const Matrix* m, const uint16_t* text, int32_t len) {
    int32_t r = Record("pdfWriteTextMatrixExW", inst);
    /* Of the matrix only a, x and y are kept, in that order; a null matrix records three zeros. */
    RecordDoubles(m ? m->a : 0, m ? m->x : 0, m ? m->y : 0);
    RecordUtf16(text, len);
    return r;
}

double pdfGetTextWidthExW(void* inst, const uint16_t* text, int32_t len) {
    int32_t r = Record("pdfGetTextWidthExW", inst);
    RecordUtf16(text, len);
    /* The added half reveals a binding that passes the width through an integer: a result of 12
       must arrive as 12.5. */
    return r + 0.5;
}

int32_t pdfGetPageCount(void* inst) {
    return Record("pdfGetPageCount", inst);
}
int32_t pdfGetAnnotCount(void* inst) {
    return Record("pdfGetAnnotCount", inst);
}

/* Handle 0: a link on page 2 with a short URI; handle 1: a non-link on page 3 whose URI is longer than
   any first guess at a buffer; other handles are out of range. */
int32_t pdfGetAnnotInfoA(void* inst, int32_t handle, int32_t* page, int32_t* isLink, char* uri,
                         int32_t uriSize) {
    static char longUri[1001];
    const char* text;
    /* The returned probe result is dropped on purpose, since this export answers with a text
       length or -1. */
    Record("pdfGetAnnotInfoA", inst);
    RecordInts(handle, uriSize, 0);
    if (handle == 0) {
        text = "https://a.example/x";
        *page = 2;
        *isLink = 1;
    } else if (handle == 1) {
        memset(longUri, 'u', 1000);
        longUri[1000] = 0;
        text = longUri;
        *page = 3;
        *isLink = 0;
    } else {
        /* The call is already recorded, but page, isLink and uri are left untouched. */
        return -1;
    }
    /* A size of 0 leaves uri untouched, so it may be null then. A short buffer gets a terminated
       prefix: size 8 holds 7 characters. */
    if (uriSize > 0) snprintf(uri, (size_t)uriSize, "%s", text);
    /* The full length without the terminator, even if the copy was cut: 19 for handle 0 and 1000
       for handle 1, which need buffers of 20 and 1001 bytes. A return value not below uriSize
       therefore means truncation. */
    return (int32_t)strlen(text);
}
