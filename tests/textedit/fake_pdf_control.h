// The scripted stand-in for the engine library (libfakepdf.so): the test describes the open page and its
// templates (records, pieces, fonts), injects failures, and reads back every call the binding made.
//
// The test loads the same library file as the binding (the refcount keeps one copy, so the state survives
// TPDF's load and unload) and reaches this state through the exported function fakeState().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dynapdf/pdf_records.h"

struct FakePiece {
    float Advance = 0.0f;
    std::u16string Text;
    float Width = -1.0f;  // < 0: Length x FakeState::DefaultCharWidth
};

struct FakeRecord {
    Matrix CTM{1, 0, 0, 1, 0, 0};
    Matrix TextMatrix{12, 0, 0, 12, 0, 0};
    double FontSize = 1.0;
    int32_t DrawMode = 0;
    int32_t FillColorSpace = 0;
    int32_t StrokeColorSpace = 0;
    uint32_t FillColor = 0;
    uint32_t StrokeColor = 0;
    int32_t FontHandle = 1;
    float SpaceWidth = 0.25f;
    std::vector<FakePiece> Pieces;
    std::optional<float> TextWidth;  // unset: the sum of (Width - Advance)
};

struct FakeContent {
    std::vector<FakeRecord> Records;
    std::vector<int32_t> Templates;  // handles of the templates this content draws, in order
};

struct FakeFont {
    uint32_t Flags = 0;
    std::optional<std::string> BaseFont = std::string("Helvetica");
    int32_t FontKind = 0;
    float ItalicAngle = 0.0f;
};

// One call the binding made: its export name (without the "pdf" prefix), numeric arguments, text arguments.
struct FakeCall {
    std::string Name;
    std::vector<double> Args;
    std::string Str;       // byte text argument
    std::u16string Text;   // UTF-16 text argument
    int32_t Content = -1;  // the content open at the call (-1 the page)
};

// A removal of the record last read (ReplacePageTextA): pieces from Cut on disappear.
struct FakeRemoval {
    int32_t Content;
    int32_t Record;
    int32_t Cut;
};

// Text drawn with WriteTextMatrixExW, with the state in force.
struct FakeWrite {
    int32_t Content;
    Matrix M;
    std::u16string Text;
    std::string Family;
    double CharWidth;
    double FontSize;
};

struct FakeState {
    // Script.
    FakeContent Page;
    std::map<int32_t, FakeContent> Templates;
    std::map<int32_t, FakeFont> Fonts;  // handle -> description; a missing handle fails fntGetFont
    std::map<std::string, double> FamilyCharWidth;  // width of every character in a family, text-space units
    double DefaultCharWidth = 0.5;
    std::set<std::string> MissingFamilies;  // SetFontExA / SetFontA fail for these
    int32_t FailInitStackCall = 0;          // 1-based number of the call that fails; 0: none
    int32_t FailEditTemplateCall = 0;
    int32_t FailEditTemplate2Call = 0;
    int32_t FailFlushCall = 0;
    std::map<int32_t, std::string> NotReadWhole;  // content (-1 the page) -> why it was not read whole
    // The characters of a record's pieces delivered in one block, piece after piece, as the engine library
    // keeps them; off, each piece's characters lie apart.
    bool TextsInOneBlock = false;

    // What happened.
    std::vector<FakeCall> Calls;
    std::vector<FakeRemoval> Removals;
    std::vector<FakeWrite> Writes;
    std::vector<int32_t> Flushed;  // contents flushed, in order

    // Library state.
    std::vector<int32_t> Open{-1};      // open contents, innermost last
    std::map<int32_t, int32_t> Cursor;  // next record per content
    std::string ActiveFamily;
    std::map<std::string, int32_t> CallCounts;
    std::vector<TPDFPiece> Delivered;  // pieces of the record last delivered
    std::u16string DeliveredTexts;     // their characters, with TextsInOneBlock

    void Reset() { *this = FakeState{}; }
    FakeContent* Content(int32_t handle) {
        if (handle < 0) return &Page;
        auto it = Templates.find(handle);
        return it == Templates.end() ? nullptr : &it->second;
    }
    double CharWidthOf(const std::string& family) const {
        auto it = FamilyCharWidth.find(family);
        return it == FamilyCharWidth.end() ? DefaultCharWidth : it->second;
    }
};

extern "C" FakeState* fakeState();
