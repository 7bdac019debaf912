/*
 * What the stub engine libraries report to the test: the test executable defines `stub_probe` and exports
 * it; each stub library finds it by name when it is loaded. It lives in the test, not in the stub, so that
 * the counts survive the stub being unloaded.
 */
#ifndef VELMORA_TESTS_PDFLIB_STUB_PROBE_H
#define VELMORA_TESTS_PDFLIB_STUB_PROBE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StubProbe {
    int loads;               /* times a stub library was loaded into the process (its constructor ran) */
    int unloads;             /* times one was unloaded (its destructor ran) */
    int32_t result;          /* returned by every int32 export after pdfNewPDF/pdfDeletePDF */
    char lastCall[64];       /* export name of the last call */
    void* lastInstance;      /* instance handle of the last call */
    int32_t lastInts[3];     /* integer arguments of the last call, in order */
    double lastDoubles[3];   /* floating-point arguments of the last call, in order */
    int lastTextWasNull;     /* the last byte-text argument was a null pointer */
    char lastText[256];      /* the last byte-text argument */
    int32_t lastUtf16Length; /* count passed with the last UTF-16 text */
    uint16_t lastUtf16[64];  /* its first code units */
} StubProbe;

#ifdef __cplusplus
}
#endif

#endif
