#include "cli/CliCommon.h"

#include "base/AtomicFile.h"
#include "base/NativePath.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"

#include <CLI/CLI.hpp>

#include <QFile>

#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quiver {

namespace {

std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

// The width of the left column of --help's lists.
constexpr std::size_t kHelpColumn = 24;

bool IsHelpArgument(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// The engine of both forms: parses `args` with CLI11 against the flags and
// value options named, every other argument positional.
bool ParseWithCli11(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                    const std::vector<std::string>& valueOptions, CliArgs& out, QString& error) {
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    std::vector<std::string> positional;
    app.add_option("arguments", positional)->expected(0, -1);
    std::vector<std::pair<std::string, CLI::Option*>> flagOptions;
    for (const std::string& name : flags) {
        flagOptions.emplace_back(name, app.add_flag(name));
    }
    // Every value of every option, in order: the last one counts, and an
    // option that may repeat sees them all.
    std::vector<std::vector<std::string>> values(valueOptions.size());
    std::vector<CLI::Option*> valueHandles;
    for (std::size_t i = 0; i < valueOptions.size(); ++i) {
        valueHandles.push_back(app.add_option(valueOptions[i], values[i])
                                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                                   ->expected(1)
                                   ->allow_extra_args(false));
    }
    std::vector<const char*> argv = {"quiverscope-cli"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        error = QStringLiteral("the option %1 needs a value")
                    .arg(QString::fromLocal8Bit(what.substr(0, what.find(':'))));
        return false;
    } catch (const CLI::ParseError& e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
    for (const std::string& extra : app.remaining()) {
        error = QStringLiteral("unknown option %1").arg(PathFromNative(extra));
        return false;
    }
    for (const std::string& arg : positional) {
        out.positionalBytes << QByteArray::fromStdString(arg);
        out.positional << PathFromNative(arg);
    }
    for (const auto& [name, option] : flagOptions) {
        if (option->count() > 0) {
            out.flags << QString::fromStdString(name);
        }
    }
    for (std::size_t i = 0; i < valueOptions.size(); ++i) {
        if (valueHandles[i]->count() > 0 && !values[i].empty()) {
            const QString name = QString::fromStdString(valueOptions[i]);
            out.values[name] = PathFromNative(values[i].back());
            for (const std::string& v : values[i]) {
                out.allValues[name] << PathFromNative(v);
            }
        }
    }
    return true;
}

// The first sentence of a help paragraph, for the list of commands.
std::string_view FirstSentence(std::string_view help) {
    for (std::size_t at = help.find(". "); at != std::string_view::npos;
         at = help.find(". ", at + 1)) {
        // "e.g. " and "i.e. " end no sentence.
        if (at < 3 || (help.substr(at - 3, 4) != "e.g." && help.substr(at - 3, 4) != "i.e.")) {
            return help.substr(0, at + 1);
        }
    }
    return help;
}

// One entry of a list in --help: the left column, then the text wrapped beside
// it (below it when the left column is wider).
void AppendHelpEntry(std::string& out, std::string_view left, std::string_view text) {
    out += "  ";
    out += left;
    std::size_t column = 2 + left.size();
    if (column + 2 > kHelpColumn) {
        out += '\n';
        column = 0;
    }
    out.append(kHelpColumn - column, ' ');
    out += WrapCliText(text, kHelpColumn, kHelpColumn);
}

} // namespace

std::vector<CliOption> operator+(std::vector<CliOption> a, const std::vector<CliOption>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string CliCommand::Usage() const {
    if (usage != nullptr) {
        return usage;
    }
    std::string text;
    for (const CliOption& o : options) {
        if (!text.empty()) {
            text += ' ';
        }
        switch (o.kind) {
        case CliOption::Kind::Positional:
            text += o.name;
            break;
        case CliOption::Kind::Flag:
            text += std::string("[") + o.name + "]";
            break;
        case CliOption::Kind::Value:
            text += o.required ? std::string(o.name) + " " + o.value
                               : std::string("[") + o.name + " " + o.value + "]";
            break;
        }
    }
    return text;
}

CliRegistrar::CliRegistrar(CliCommand command) {
    auto& commands = Registry();
    const auto at = std::lower_bound(
        commands.begin(), commands.end(), command,
        [](const CliCommand& a, const CliCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    commands.insert(at, std::move(command));
}

CliRegistrar::CliRegistrar(const char* name, const char* usage, const char* help,
                           int (*run)(const QStringList& args))
    : CliRegistrar(CliCommand{.name = name, .help = help, .usage = usage, .runLegacy = run}) {}

const std::vector<CliCommand>& CliCommands() {
    return Registry();
}

const CliCommand* FindCliCommand(std::string_view name) {
    for (const CliCommand& c : Registry()) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

std::string WrapCliText(std::string_view text, std::size_t indent, std::size_t firstIndent,
                        std::size_t width) {
    std::string out;
    std::size_t column = firstIndent;
    bool lineEmpty = true;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view word = text.substr(at, end - at);
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
        at = end;
    }
    out += '\n';
    return out;
}

std::string CliCommandHelp(const CliCommand& command) {
    const std::string lead = std::string("Usage: quiverscope-cli ") + command.name + " ";
    // A bracketed group ("[--size WxH]") is never broken across lines.
    std::string usage = command.Usage();
    int depth = 0;
    for (char& c : usage) {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (c == ' ' && depth > 0) {
            c = '\x01';
        }
    }
    std::string out = lead + WrapCliText(usage, lead.size(), lead.size());
    std::replace(out.begin(), out.end(), '\x01', ' ');
    out += '\n';
    out += WrapCliText(command.help, 0, 0);
    std::string arguments;
    std::string options;
    for (const CliOption& o : command.options) {
        if (o.kind == CliOption::Kind::Positional) {
            AppendHelpEntry(arguments, o.name, o.help);
        } else {
            const std::string left =
                o.kind == CliOption::Kind::Value ? std::string(o.name) + " " + o.value : o.name;
            AppendHelpEntry(options, left, o.help);
        }
    }
    AppendHelpEntry(options, "-h, --help", "Prints this help.");
    if (!arguments.empty()) {
        out += "\nArguments:\n" + arguments;
    }
    out += "\nOptions:\n" + options;
    return out;
}

std::string CliCommandList() {
    std::string out;
    for (const CliCommand& c : Registry()) {
        AppendHelpEntry(out, c.name, FirstSentence(c.help));
    }
    return out;
}

int RunCliCommand(const CliCommand& command, const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (IsHelpArgument(arg) && (command.run != nullptr || args.size() == 1)) {
            return WriteStdout(CliCommandHelp(command)) ? kExitOk : kExitInput;
        }
    }
    if (command.runLegacy != nullptr) {
        QStringList decoded;
        for (const std::string& arg : args) {
            decoded << PathFromNative(arg);
        }
        return command.runLegacy(decoded);
    }
    std::vector<std::string> flags;
    std::vector<std::string> values;
    for (const CliOption& o : command.options) {
        if (o.kind == CliOption::Kind::Flag) {
            flags.emplace_back(o.name);
        } else if (o.kind == CliOption::Kind::Value) {
            values.emplace_back(o.name);
        }
    }
    CliArgs parsed;
    QString error;
    if (!ParseWithCli11(args, flags, values, parsed, error)) {
        return UsageError(command.name, error);
    }
    for (const CliOption& o : command.options) {
        if (o.kind == CliOption::Kind::Value && o.required &&
            parsed.values.count(QString::fromLatin1(o.name)) == 0) {
            return UsageError(command.name,
                              QStringLiteral("the option %1 is required").arg(o.name));
        }
    }
    return command.run(parsed);
}

void PrintError(const QString& text) {
    const std::string bytes = PrintableUtf8(QStringLiteral("quiverscope-cli: %1\n").arg(text));
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

int UsageError(const char* command, const QString& text) {
    const std::string bytes = PrintableUtf8(
        QStringLiteral("quiverscope-cli %1: %2\nRun 'quiverscope-cli %1 --help' for the usage.\n")
            .arg(QString::fromLatin1(command), text));
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
    return kExitUsage;
}

bool IsSameFile(const QString& input, const QString& out) {
    struct stat in {};
    struct stat to {};
    return ::stat(NativeFromPath(input).constData(), &in) == 0 &&
           ::stat(NativeFromPath(out).constData(), &to) == 0 && in.st_dev == to.st_dev &&
           in.st_ino == to.st_ino;
}

int OutputIsInputError(const char* command) {
    return UsageError(command, QStringLiteral("OUT is the input document"));
}

namespace {

bool stdoutFailureTold = false;

} // namespace

int StdoutFailure(int error) {
    if (!stdoutFailureTold) {
        stdoutFailureTold = true;
        PrintError(QStringLiteral("Cannot write standard output: %1.").arg(SystemErrorText(error)));
    }
    return kExitInput;
}

bool WriteStdout(std::string_view bytes) {
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) {
        return true;
    }
    StdoutFailure(errno);
    return false;
}

std::function<bool(std::string_view)> CliStdoutSink() {
    return [](std::string_view bytes) { return WriteStdout(bytes); };
}

bool WriteCliOutput(const QString& out, const std::function<bool(QIODevice&)>& writer) {
    if (out == QLatin1String("-")) {
        if (std::fflush(stdout) != 0) {
            StdoutFailure(errno);
            return false;
        }
        // Every write goes to the system at once, the first failure kept.
        DescriptorDevice device(STDOUT_FILENO);
        const bool produced = writer(device);
        if (device.error() != 0) {
            StdoutFailure(device.error());
            return false;
        }
        if (!produced) {
            PrintError(QStringLiteral("Cannot write standard output: its content could not be "
                                      "produced."));
            return false;
        }
        return true;
    }
    QString error;
    if (!WriteFileAtomically(out, writer, &error)) {
        PrintError(error);
        return false;
    }
    return true;
}

void SendMessagesToStderr(ScriptedPrompts& prompts) {
    prompts.onMessage = [](const QString& text, PromptIcon) { PrintError(text); };
}

bool LoadForCli(const QString& path, CQMDoc& doc, QString& error) {
    ScriptedPrompts prompts;
    QString ioError;
    const DocumentReadStatus status = LoadDocumentFile(path, doc, prompts, &ioError);
    switch (status) {
    case DocumentReadStatus::Ok:
        return true;
    case DocumentReadStatus::InvalidFormat:
        error = prompts.Messages().value(0, QStringLiteral("Invalid Format!"));
        return false;
    case DocumentReadStatus::Empty:
        error = QStringLiteral("The file %1 is empty: it holds no measurement.")
                    .arg(AbsoluteNativePath(path));
        return false;
    case DocumentReadStatus::Truncated:
    case DocumentReadStatus::IoError:
    case DocumentReadStatus::TooLarge:
        error = ioError;
        return false;
    }
    return false;
}

bool ParseCliArgs(const QStringList& args, const QStringList& knownFlags,
                  const QStringList& knownValueOptions, CliArgs& out, QString& error) {
    const auto bytes = [](const QStringList& list) {
        std::vector<std::string> v;
        for (const QString& s : list) {
            v.push_back(NativeFromPath(s).toStdString());
        }
        return v;
    };
    return ParseWithCli11(bytes(args), bytes(knownFlags), bytes(knownValueOptions), out, error);
}

} // namespace quiver
