// quiverscope-cli spectrum FILE
// The 256 spectrum rows of a 256-per-second record: k, X, Y, Z magnitudes.
#include "base/NumberFormat.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"

namespace quiver {

namespace {

int RunSpectrum(const CliArgs& parsed) {
    QString error;
    if (parsed.positional.size() != 1) {
        return UsageError("spectrum", QStringLiteral("expected one document FILE"));
    }
    CQMDoc doc;
    if (!LoadForCli(parsed.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    if (!doc.record().header.IsSpectralCapture()) {
        PrintError(QStringLiteral("%1 is not a 256-samples-per-second measurement: it has no "
                                  "spectrum.")
                       .arg(parsed.positional[0]));
        return kExitInput;
    }
    std::string out;
    const auto& spectrum = doc.display().spectrum;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        AppendInt(out, static_cast<std::int64_t>(k));
        for (int ch = 0; ch < 3; ++ch) {
            out += '\t';
            out += FormatG17(spectrum[k][ch]);
        }
        out += '\n';
    }
    return WriteStdout(out) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "spectrum",
    .help = "Prints the 256 spectrum rows of a record of 256 samples per second as "
            "k<TAB>X<TAB>Y<TAB>Z, the magnitudes with 17 significant digits.",
    .options = {CliPositional("FILE", "The document.")},
    .run = &RunSpectrum,
});

} // namespace quiver
