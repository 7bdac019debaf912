// What the spacing tests need around the engine, from the shared test support, and finding a word.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/poppler_page.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace spacingtest {

using ScratchDir = testsupport::ScratchFolder;
using testsupport::RunTool;
using testsupport::ToolResult;

using testsupport::DifferingPixels;
using testsupport::GrayImage;
using testsupport::Render;
using testsupport::Word;
using testsupport::Words;

// The first word with this text; fails the test (and gives an empty word) when there is none.
Word FindWord(const std::vector<Word>& words, const std::string& text);

}  // namespace spacingtest
