#include "base/SettingsFile.h"

#include "base/AtomicFile.h"
#include "base/Blanks.h"
#include "base/NumberFormat.h"
#include "base/Paths.h"
#include "base/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quiver {

namespace {

constexpr std::size_t kTextLimit = 259;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The vertical range the axis setup dialog accepts, in g.
constexpr double kAxisLimit = 20000.0;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = TrimBlanks(line);
    if (line.size() < 2 || line.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlanks(line.substr(1, close - 1));
}

// The key of a "key=value" line (not a comment).
std::optional<std::string_view> KeyOf(std::string_view line) {
    const std::string_view t = TrimBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') {
        return std::nullopt;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlanks(line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
    return TrimBlanks(line.substr(line.find('=') + 1));
}

// The value's leading integer, as the classic profile reader takes it.
std::optional<std::int64_t> LeadingInt(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        return text.front() == '-' ? INT64_MIN : INT64_MAX;
    }
    if (res.ec != std::errc() || res.ptr == text.data()) {
        return std::nullopt;
    }
    return v;
}

// A text converted to a double from its leading number; 0.0 when there is none.
double LeadingDouble(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double v = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    return res.ec == std::errc() ? v : 0.0;
}

// An axis limit as the axis setup dialog could have set it: within its range,
// `fallback` for a text that is not a number. A value beyond the range would be
// written with more digits than a text may hold and read back as another number.
double AxisValue(double value, double fallback) {
    return std::isnan(value) ? fallback : std::clamp(value, -kAxisLimit, kAxisLimit);
}

std::uint8_t Byte(const ProfileFile& f, const char* section, const std::string& key, int fallback) {
    // Kept in one byte: larger values wrap modulo 256.
    return static_cast<std::uint8_t>(f.Int(section, key, fallback) & 0xFF);
}

std::string LoggerKey(int n) {
    return "LOGGERINFOR" + FormatInt(n);
}

// The section and key of our own setting; no classic file has them.
constexpr const char* kFullResolutionSection = "FullResolution";
constexpr const char* kKeepReadingsKey = "KeepReadings";
constexpr const char* kAnalysisWindowSection = "AnalysisWindow";
constexpr const char* kPlaceKey = "Place";

// "x,y,w,h"; an invalid place for any other text.
WindowPlace ParsePlace(const std::string& text) {
    WindowPlace p;
    int values[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? text.find(',', at) : text.size();
        if (end == std::string::npos) {
            return {};
        }
        const std::string field = text.substr(at, end - at);
        const char* first = field.data();
        const auto [ptr, ec] = std::from_chars(first, first + field.size(), values[i]);
        if (ec != std::errc() || ptr != first + field.size() || field.empty()) {
            return {};
        }
        at = end + 1;
    }
    p = {values[0], values[1], values[2], values[3]};
    return p.Valid() ? p : WindowPlace{};
}

const char* const kColorKeys[6] = {"BGColor", "XColor", "YColor", "ZColor", "VColor", "GRIDColor"};

} // namespace

bool ProfileFile::Load(const QString& path) {
    lines_.clear();
    eol_ = "\n";
    bom_ = false;
    unreadable_ = false;
    if (!QFileInfo::exists(path)) {
        return false;
    }
    QFile file;
    QByteArray bytes;
    if (OpenRegularFile(path, file) == RegularFileOpen::Ok) {
        bytes = file.readAll();
    }
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        // Saving over a file that was not read would lose its lines.
        unreadable_ = true;
        return false;
    }
    Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

void ProfileFile::Parse(std::string_view text) {
    lines_.clear();
    eol_ = "\n";
    // An editor's byte-order mark would otherwise hide the first section.
    bom_ = text.starts_with(kUtf8Bom);
    if (bom_) {
        text.remove_prefix(kUtf8Bom.size());
    }
    const std::size_t firstLf = text.find('\n');
    if (firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r') {
        eol_ = "\r\n";
    }
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines_.emplace_back(line);
        if (lf == std::string_view::npos) {
            break;
        }
        text.remove_prefix(lf + 1);
    }
}

std::optional<std::string> ProfileFile::Value(std::string_view section,
                                              std::string_view key) const {
    bool inSection = false;
    bool seenSection = false;
    for (const std::string& line : lines_) {
        if (const auto name = SectionOf(line)) {
            if (seenSection && inSection) {
                // Only the first section of that name counts.
                return std::nullopt;
            }
            inSection = SameName(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (inSection) {
            if (const auto k = KeyOf(line); k && SameName(*k, key)) {
                return std::string(ValueOf(line));
            }
        }
    }
    return std::nullopt;
}

void ProfileFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string entry = std::string(key) + "=" + std::string(value);
    std::size_t i = 0;
    for (; i < lines_.size(); ++i) {
        if (const auto name = SectionOf(lines_[i]); name && SameName(*name, section)) {
            break;
        }
    }
    if (i == lines_.size()) {
        // A new section at the end, after a blank line when the file has text.
        if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) {
            lines_.emplace_back();
        }
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::move(entry));
        return;
    }
    // Within the section: replace the key where it stands, or add it after the
    // section's last non-blank line.
    std::size_t lastContent = i;
    for (std::size_t j = i + 1; j < lines_.size() && !SectionOf(lines_[j]); ++j) {
        if (const auto k = KeyOf(lines_[j]); k && SameName(*k, key)) {
            lines_[j] = std::move(entry);
            return;
        }
        if (!TrimBlanks(lines_[j]).empty()) {
            lastContent = j;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), std::move(entry));
}

std::string ProfileFile::Text() const {
    std::string out(bom_ ? kUtf8Bom : std::string_view());
    for (const std::string& line : lines_) {
        out += line;
        out += eol_;
    }
    return out;
}

bool ProfileFile::Save(const QString& path, QString* error) const {
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (unreadable_) {
        if (error) {
            *error = QStringLiteral("Cannot write %1: it could not be read, and its lines would "
                                    "be lost.")
                         .arg(shown);
        }
        return false;
    }
    if (!EnsureParentDir(path)) {
        if (error) {
            *error = QStringLiteral("Cannot create the folder of %1.").arg(shown);
        }
        return false;
    }
    const std::string text = Text();
    return WriteFileAtomically(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                               error);
}

std::int64_t ProfileFile::Int(std::string_view section, std::string_view key,
                              std::int64_t fallback) const {
    const auto value = Value(section, key);
    if (!value) {
        return fallback;
    }
    return LeadingInt(*value).value_or(fallback);
}

std::string ProfileFile::Text(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
    auto value = Value(section, key);
    if (!value) {
        return std::string(fallback.substr(0, kTextLimit));
    }
    if (value->size() > kTextLimit) {
        value->resize(kTextLimit);
    }
    return *value;
}

// The section of the program's own additions; the other sections keep the
// keys they have always had.
constexpr const char* kExportSection = "Export";
constexpr const char* kVerdictsSection = "Verdicts";
constexpr const char* kVerdictsKeys[] = {"Standard", "Class", "Line",   "Exposure",
                                         "Baseline", "AxisK", "Profile"};
constexpr const char* kAnalysisReportSection = "AnalysisReport";
constexpr const char* kAnalysisReportKeys[] = {"Title",     "Site",  "Object", "Notes",
                                               "Standards", "Class", "Pages",  "Paper"};

void ReadAnalysisChoices(const ProfileFile& f, AnalysisChoices& c) {
    const char* const section = kAnalysisWindowSection;
    const AnalysisChoices d;
    c.known = f.Value(section, "Show").has_value();
    const auto choice = [&](const char* key, int fallback, int count) {
        const std::int64_t v = f.Int(section, key, fallback);
        return v >= 0 && v < count ? static_cast<int>(v) : fallback;
    };
    const auto number = [&](const char* key, double fallback, double low, double high) {
        const std::optional<std::string> text = f.Value(section, key);
        if (!text) {
            return fallback;
        }
        double v = 0.0;
        const auto res = std::from_chars(text->data(), text->data() + text->size(), v);
        return res.ec == std::errc() && v >= low && v <= high ? v : fallback;
    };
    c.show = choice("Show", d.show, 3);
    c.window = choice("Window", d.window, 3);
    c.units = choice("Units", d.units, 2);
    c.logFrequency = f.Int(section, "LogFrequency", d.logFrequency) != 0;
    c.logLevel = f.Int(section, "LogLevel", d.logLevel) != 0;
    c.harmonics = f.Int(section, "Harmonics", d.harmonics) != 0;
    c.bandLowHz = number("BandLow", d.bandLowHz, 0.0, 1e6);
    c.bandHighHz = number("BandHigh", d.bandHighHz, 0.0, 1e6);
    c.segment = choice("Segment", d.segment, 65537);
    c.overlap = number("Overlap", d.overlap, 0.0, 0.9999);
    c.highPassHz = number("HighPass", d.highPassHz, 0.0, 1e6);
    c.visibleRange = f.Int(section, "VisibleRange", d.visibleRange) != 0;
    c.page = choice("Page", d.page, 16);
}

void WriteAnalysisChoices(ProfileFile& f, const AnalysisChoices& c) {
    const char* const section = kAnalysisWindowSection;
    const auto number = [](double v) {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, res.ptr);
    };
    f.SetValue(section, "Show", FormatInt(c.show));
    f.SetValue(section, "Window", FormatInt(c.window));
    f.SetValue(section, "Units", FormatInt(c.units));
    f.SetValue(section, "LogFrequency", c.logFrequency ? "1" : "0");
    f.SetValue(section, "LogLevel", c.logLevel ? "1" : "0");
    f.SetValue(section, "Harmonics", c.harmonics ? "1" : "0");
    f.SetValue(section, "BandLow", number(c.bandLowHz));
    f.SetValue(section, "BandHigh", number(c.bandHighHz));
    f.SetValue(section, "Segment", FormatInt(c.segment));
    f.SetValue(section, "Overlap", number(c.overlap));
    f.SetValue(section, "HighPass", number(c.highPassHz));
    f.SetValue(section, "VisibleRange", c.visibleRange ? "1" : "0");
    f.SetValue(section, "Page", FormatInt(c.page));
}

void ReadFrameSettings(const ProfileFile& f, Settings& s) {
    const Settings defaults;
    for (const int n : {1, 2, 3, 4, 5, 6, 14, 15}) {
        s.setupBytes[n - 1] = Byte(f, "LOGGERInfo", LoggerKey(n), defaults.setupBytes[n - 1]);
    }
    for (int i = 0; i < 6; ++i) {
        s.colors.index[i] = Byte(f, "ColorInfo", kColorKeys[i], defaults.colors.index[i]);
    }
    const std::int64_t rt = f.Int("RTSAMPInfo", "RTSAMP", defaults.rtSampIndex);
    s.rtSampIndex = static_cast<int>(std::clamp<std::int64_t>(rt, INT32_MIN, INT32_MAX));
    s.rtSampPoints = f.Text("RTSAMPInfo", "RTSAMPPONT", defaults.rtSampPoints);
    s.keepReadings = f.Int(kFullResolutionSection, kKeepReadingsKey, defaults.keepReadings) != 0;
    s.analysisWindow = ParsePlace(f.Text(kAnalysisWindowSection, kPlaceKey, ""));
    ReadAnalysisChoices(f, s.analysisChoices);
    if (const auto visible = f.Value(kExportSection, "VisibleRange")) {
        s.exportVisibleRange = *visible == "1";
    }
    s.exportFolder = f.Text(kExportSection, "Folder", "");
    if (const auto units = f.Value(kExportSection, "Units");
        units && (*units == "g" || *units == "m/s2")) {
        s.exportUnits = *units;
    }
    if (const auto band = f.Value(kExportSection, "WhiteBand")) {
        s.exportWhiteBand = *band == "1";
    }
    for (const char* key : kVerdictsKeys) {
        if (const auto value = f.Value(kVerdictsSection, key)) {
            s.verdicts[key] = *value;
        }
    }
    for (const char* key : kAnalysisReportKeys) {
        if (const auto value = f.Value(kAnalysisReportSection, key)) {
            s.analysisReport[key] = *value;
        }
    }
    if (const auto freeFall = f.Value("Logger", "FreeFallDetection")) {
        s.freeFallDetection = *freeFall == "1";
    }
}

void ReadViewSettings(const ProfileFile& f, Settings& s) {
    ViewOptions& v = s.view;
    const ViewOptions d;
    v.showX = Byte(f, "VIEWInfo", "VIEW1", d.showX);
    v.showY = Byte(f, "VIEWInfo", "VIEW2", d.showY);
    v.showZ = Byte(f, "VIEWInfo", "VIEW3", d.showZ);
    v.showVectorSum = Byte(f, "VIEWInfo", "VIEW7", d.showVectorSum);
    v.markPoints = Byte(f, "VIEWInfo", "VIEW4", d.markPoints);
    v.verticalAxis = Byte(f, "VIEWInfo", "VIEW5", d.verticalAxis);
    v.horizontalAxis = Byte(f, "VIEWInfo", "VIEW6", d.horizontalAxis);
    const Settings defaults;
    s.axisLow =
        AxisValue(LeadingDouble(f.Text("Y AXISInfo", "Y TEMPLOW", "-20.00")), defaults.axisLow);
    s.axisHigh =
        AxisValue(LeadingDouble(f.Text("Y AXISInfo", "Y TEMPHI", "20.00")), defaults.axisHigh);
}

void WriteSettings(ProfileFile& f, const Settings& s) {
    for (int n = 1; n <= 15; ++n) {
        f.SetValue("LOGGERInfo", LoggerKey(n), FormatInt(s.setupBytes[n - 1]));
    }
    const ViewOptions& v = s.view;
    const std::uint8_t views[7] = {v.showX,        v.showY,          v.showZ,        v.markPoints,
                                   v.verticalAxis, v.horizontalAxis, v.showVectorSum};
    for (int i = 0; i < 7; ++i) {
        f.SetValue("VIEWInfo", "VIEW" + FormatInt(i + 1), FormatInt(views[i]));
    }
    for (int i = 0; i < 6; ++i) {
        f.SetValue("ColorInfo", kColorKeys[i], FormatInt(s.colors.index[i]));
    }
    const Settings defaults;
    f.SetValue("Y AXISInfo", "Y TEMPLOW", FormatFixed(AxisValue(s.axisLow, defaults.axisLow), 2));
    f.SetValue("Y AXISInfo", "Y TEMPHI", FormatFixed(AxisValue(s.axisHigh, defaults.axisHigh), 2));
    f.SetValue("RTSAMPInfo", "RTSAMP", FormatInt(s.rtSampIndex));
    f.SetValue("RTSAMPInfo", "RTSAMPPONT", s.rtSampPoints);
    // Written once it differs from the default (or is already there), so a file
    // that never changed it keeps exactly the classic keys.
    if (!s.keepReadings || f.Value(kFullResolutionSection, kKeepReadingsKey)) {
        f.SetValue(kFullResolutionSection, kKeepReadingsKey, s.keepReadings ? "1" : "0");
    }
    if (const WindowPlace& p = s.analysisWindow; p.Valid()) {
        f.SetValue(kAnalysisWindowSection, kPlaceKey,
                   FormatInt(p.x) + ',' + FormatInt(p.y) + ',' + FormatInt(p.width) + ',' +
                       FormatInt(p.height));
    }
    if (s.analysisChoices.known) {
        WriteAnalysisChoices(f, s.analysisChoices);
    }
    if (s.exportVisibleRange) {
        f.SetValue(kExportSection, "VisibleRange", *s.exportVisibleRange ? "1" : "0");
    }
    if (!s.exportFolder.empty()) {
        f.SetValue(kExportSection, "Folder", s.exportFolder);
    }
    if (s.exportUnits) {
        f.SetValue(kExportSection, "Units", *s.exportUnits);
    }
    if (s.exportWhiteBand) {
        f.SetValue(kExportSection, "WhiteBand", *s.exportWhiteBand ? "1" : "0");
    }
    for (const auto& [key, value] : s.verdicts) {
        f.SetValue(kVerdictsSection, key, value);
    }
    for (const auto& [key, value] : s.analysisReport) {
        f.SetValue(kAnalysisReportSection, key, value);
    }
    if (s.freeFallDetection) {
        f.SetValue("Logger", "FreeFallDetection", *s.freeFallDetection ? "1" : "0");
    }
}

Settings LoadSettings(const QString& path) {
    ProfileFile f;
    f.Load(path);
    Settings s;
    ReadFrameSettings(f, s);
    ReadViewSettings(f, s);
    return s;
}

Settings LoadSettings() {
    return LoadSettings(SettingsFilePath());
}

bool SaveSettings(const QString& path, const Settings& settings, QString* error) {
    ProfileFile f;
    f.Load(path);
    WriteSettings(f, settings);
    return f.Save(path, error);
}

bool SaveSettings(const Settings& settings, QString* error) {
    return SaveSettings(SettingsFilePath(), settings, error);
}

} // namespace quiver
