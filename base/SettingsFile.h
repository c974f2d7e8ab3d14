#pragma once
// The settings file in the classic profile form: "[Section]" lines and
// "key=value" lines; section and key names match without regard to case. An
// existing file keeps every line it has: values are replaced where their keys
// stand, new keys go to the end of their section and new sections to the end
// of the file; a UTF-8 byte-order mark before the first line is kept. Saving
// writes a temporary file beside it and renames it over the old one
// (CAtomicFile). Not QSettings: that would escape keys with blanks ("Y TEMPLOW").
#include "base/Settings.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

class ProfileFile {
public:
    // Reads `path`; a missing or unreadable file gives an empty profile (false).
    // A file that exists but cannot be read (or is no regular file) is then
    // never saved over, so that its lines are not lost.
    bool Load(const QString& path);
    // Parses a file's text.
    void Parse(std::string_view text);

    // The value of `key` in `section` (first match of each), blanks trimmed.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The file's text as it would be saved.
    std::string Text() const;
    // Writes Text() through a temporary file in the same folder, creating the
    // folder if needed; false with a sentence naming the file and the reason
    // on failure, the old file then unchanged.
    bool Save(const QString& path, QString* error = nullptr) const;

    // Classic profile reads: an integer from the value's leading digits
    // (optional sign), `fallback` when the key is missing or holds no digits;
    // a text limited to 259 characters, `fallback` when the key is missing.
    std::int64_t Int(std::string_view section, std::string_view key, std::int64_t fallback) const;
    std::string Text(std::string_view section, std::string_view key,
                     std::string_view fallback) const;

private:
    std::vector<std::string> lines_;
    std::string eol_ = "\n";
    bool bom_ = false;        // the file began with a UTF-8 byte-order mark
    bool unreadable_ = false; // the file exists but Load could not read it
};

// The values the main frame reads at start: LOGGERInfo keys 1 to 6, 14 and 15
// (the others keep their defaults), ColorInfo and RTSAMPInfo.
void ReadFrameSettings(const ProfileFile& file, Settings& settings);
// The values the graph view reads at start: VIEWInfo and the vertical range.
// The range is kept within what the axis setup dialog accepts (-20000 to 20000
// g; a text that is no number gives the default), and so is what is written:
// "%.2f" of a larger value would outgrow the text limit and read back as
// another number.
void ReadViewSettings(const ProfileFile& file, Settings& settings);
// Every value, in the order the program writes them at close.
void WriteSettings(ProfileFile& file, const Settings& settings);

// The same on the settings file at SettingsFilePath() (or `path`).
Settings LoadSettings(const QString& path);
Settings LoadSettings();
bool SaveSettings(const QString& path, const Settings& settings, QString* error = nullptr);
bool SaveSettings(const Settings& settings, QString* error = nullptr);

} // namespace quiver
