// A Windows-style profile (INI) file held in memory: sections and keys are
// matched without regard to letter case, a value is the text after the
// first "=" with blanks trimmed, and writing one key leaves every other
// byte of the file (comments, other sections, order, line ends) as it was.
// Texts are bytes (Windows-1252); no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Far more than any INI file of this program holds (a few hundred bytes,
// a [Ports] section, comments): a larger one is not read.
inline constexpr int64_t IniSizeLimit = 1 << 20;

// The INI file's CommPort when it names none.
inline constexpr std::string_view DefaultCommPort = "COM2";

class ProfileFile
{
  public:
    ProfileFile() = default;
    explicit ProfileFile(std::string_view content);

    // The value of a key, cut to 255 characters; nullopt when the section or
    // the key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // A whole number: decimal, or hexadecimal with a leading "0x" or "$";
    // a missing key or any other text gives the fallback.
    long long GetInteger(std::string_view section, std::string_view key, long long fallback) const;
    bool GetBool(std::string_view section, std::string_view key, bool fallback) const;

    // Replaces the value of the key where it stands, or adds the key at the
    // end of its section, or adds the section at the end of the file.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The whole file as it is to be written.
    std::string Content() const;

    static std::optional<long long> ParseInteger(std::string_view text);

  private:
    struct Line {
        std::string Text; // without its line end
        std::string End;  // "\r\n", "\n", "\r" or "" for the last line
    };
    int FindSection(std::string_view section) const;
    int FindKey(int sectionLine, std::string_view key) const;
    int SectionEnd(int sectionLine) const;
    std::string NewLineEnd() const;

    std::vector<Line> Lines;
};
