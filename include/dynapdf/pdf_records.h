/*
 * Records shared between the binding (TPDF) and the engine library (libdynapdf.so).
 *
 * C types only: these layouts cross the library boundary. The engine fills them; the caller owns the
 * storage of TPDFStack and TPDFFontInfo. Memory that the records point to (pieces, their texts, font
 * names) belongs to the engine instance.
 */
#ifndef DYNAPDF_PDF_RECORDS_H
#define DYNAPDF_PDF_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A PDF transformation matrix: maps (x, y) to (x*a + y*c + x0, x*b + y*d + y0). */
typedef struct Matrix {
    double a, b, c, d, x, y;
} Matrix;

/* One run of characters of a text record, preceded by a displacement. */
typedef struct TPDFPiece {
    float Advance;        /* displacement before the characters, text-space units; positive moves backwards */
    const uint16_t* Text; /* UTF-16 code units, owned by the engine */
    int32_t Length;       /* number of code units in Text */
    float Width;          /* advance of the characters, text-space units */
} TPDFPiece;

/* The text stack: one text-showing operator of the open content with the state in force. */
typedef struct TPDFStack {
    Matrix CTM;             /* current transformation matrix, in the open content's space */
    Matrix TextMatrix;      /* text matrix at the start of the string, Tz and Ts folded in */
    double FontSize;        /* Tfs */
    int32_t DrawMode;       /* text render mode (Tr) */
    int32_t FillColorSpace; /* 0 DeviceRGB, 1 DeviceCMYK, 2 DeviceGray */
    int32_t StrokeColorSpace;
    uint32_t FillColor; /* 8 bits a component: R | G<<8 | B<<16, C | M<<8 | Y<<16 | K<<24, gray */
    uint32_t StrokeColor;
    uint32_t TextPresent; /* non-zero on every delivered record, zero when there was none */
    TPDFPiece* Pieces;
    int32_t PieceCount;
    float TextWidth;     /* sum over the pieces of (Width - Advance) */
    int32_t FontHandle;  /* process-wide handle for fntGetFont; 0 when the record has no font */
    float SpaceWidth;    /* width of the font's space glyph at FontSize, text-space units */
    int32_t CutAtPiece;  /* set by the caller before pdfReplacePageTextA; 0 after every read */
    int32_t Reserved[8]; /* engine-private; callers leave them alone */
} TPDFStack;

/* Description of one font, filled by fntGetFont. */
typedef struct TPDFFontInfo {
    uint32_t Flags;       /* font descriptor flags: 1 fixed pitch, 64 italic, 0x40000 force bold */
    const char* BaseFont; /* PDF base font name, may carry a subset prefix; may be NULL */
    int32_t FontKind;     /* 3 for fonts whose program is Type 1 or CFF */
    float ItalicAngle;    /* from the font descriptor */
} TPDFFontInfo;

#ifdef __cplusplus
}
#endif

#endif
