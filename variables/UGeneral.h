// Variable records and the variables file ("variables.dat").
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One variable of the branded PDF. Strings are 8-bit text as stored in the variables file.
struct TFormat {
    bool Enabled = false;
    std::string TaggedText;
    std::string Value;
    std::string ItemType;
    std::string Page;
    std::string LinkHandle;
    std::string Variable;
};

// Pairs (key, record) in the order added; duplicate keys allowed; owns its records.
class TFormats {
  public:
    int Count() const { return static_cast<int>(entries_.size()); }
    TFormat& Record(int index) { return *entries_.at(index).second; }
    const TFormat& Record(int index) const { return *entries_.at(index).second; }
    const std::string& Key(int index) const { return entries_.at(index).first; }
    void Add(std::string key, std::unique_ptr<TFormat> record);

    // Appends the records of the variables file at path (nothing when there is no file there).
    // A file that exists but cannot be read raises AppError.
    void LoadAll(const std::string& path);
    // Destroys every record, then removes all entries.
    void ClearAll();

  private:
    std::vector<std::pair<std::string, std::unique_ptr<TFormat>>> entries_;
};

// Empties target, then appends the pieces of text between separators (see UGeneral.cpp).
void SplitString(char separator, const std::string& text, std::vector<std::string>& target);

// Reads a text file into lines: CR LF, lone LF and lone CR end a line; a final line without an ending
// counts; a zero byte ends the text. Raises AppError when the file cannot be opened or read.
std::vector<std::string> ReadLines(const std::string& path);
// The same line rules on text already in memory.
std::vector<std::string> SplitLines(const std::string& text);
