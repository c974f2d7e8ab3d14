#pragma once
// The command-line tool's framework. Every command lives in its own file
// cli/Cmd<Name>.cpp, declares its arguments and options there and registers
// itself with one statement at namespace scope:
//
//     int RunDump(const CliArgs& args);   // args.positional, Has(), Value()
//
//     QUIVER_CLI_DEFINE({
//         .name = "dump",
//         .help = "Prints the header fields of a document ...",
//         .options = {CliPositional("FILE", "The document."),
//                     CliValue("--format", "text|json", "text (the default) or json.")},
//         .run = &RunDump,
//     });
//
// Add the file to cli/CMakeLists.txt; main.cpp needs no change. The options
// are parsed (CLI11) before `run` is called: an unknown option or one without
// its value is a usage error, `--name VALUE` and `--name=VALUE` are the same,
// `--` ends the options, and the positional arguments are handed over as they
// came (their number is for the command to check, with its own message).
// `COMMAND --help` (or -h) lists the usage, the help and every argument and
// option with its own text, wrapped; the usage line is made from the options
// unless `.usage` gives it.
//
// The older form still compiles and runs, for commands written before it:
//
//     QUIVER_CLI_COMMAND("name", "FILE [--flag]", "One paragraph for --help.", &RunName);
//
// where RunName is `int (const QStringList& args)`, the arguments after the
// command name, which it parses with ParseCliArgs. Porting one to the new form
// is mechanical: move the flags and value options of its ParseCliArgs call into
// `.options` (with a sentence each), change its parameter to `const CliArgs&`
// named as the parsed arguments were, and delete the ParseCliArgs call.
//
// By the time a command runs, a QApplication exists on the offscreen platform
// (unless QT_QPA_PLATFORM chose another), so commands may draw.
//
// Conventions for every command: exit 0 on success, kExitUsage (1) for a usage
// error, kExitInput (2) for input that cannot be used; messages go to standard
// error through PrintError, results to standard output through WriteStdout
// (JSON through base/JsonWriter.h with CliStdoutSink()), files through
// WriteCliOutput or the atomic writer, an OUT of "-" being standard output.
// File names are the arguments' bytes (base/NativePath.h): give the QStrings
// of `positional` and `values` to the atomic writer, LoadForCli and
// NativeFromPath, never to QFile or QFileInfo by name, and show them in
// tables and JSON with PrintableUtf8.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace quiver {

class CQMDoc;
class ScriptedPrompts;

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitInput = 2;

// A command's arguments once parsed: positional arguments, flags (--name) and
// options with a value (--name VALUE or --name=VALUE). The texts are decoded
// from the locale's encoding for messages and Qt; `positionalBytes` keeps each
// positional argument's bytes as the shell gave them (file names).
struct CliArgs {
    QStringList positional;
    QList<QByteArray> positionalBytes;
    QStringList flags;
    std::map<QString, QString> values;        // the last value given
    std::map<QString, QStringList> allValues; // every value, for options that repeat

    bool Has(const QString& flag) const { return flags.contains(flag); }
    QString Value(const QString& name, const QString& fallback = {}) const {
        const auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// One argument or option of a command, for the parser and for --help.
struct CliOption {
    enum class Kind { Positional, Flag, Value };
    Kind kind = Kind::Flag;
    const char* name = "";  // "FILE", "FILE...", "--frequency", "--format"
    const char* value = ""; // a value option's value in the usage: "text|json", "N"
    const char* help = "";  // one or more sentences
    bool required = false;  // a value option the command cannot do without
};
inline CliOption CliPositional(const char* name, const char* help) {
    return {CliOption::Kind::Positional, name, "", help, true};
}
inline CliOption CliFlag(const char* name, const char* help) {
    return {CliOption::Kind::Flag, name, "", help, false};
}
inline CliOption CliValue(const char* name, const char* value, const char* help) {
    return {CliOption::Kind::Value, name, value, help, false};
}
inline CliOption CliRequiredValue(const char* name, const char* value, const char* help) {
    return {CliOption::Kind::Value, name, value, help, true};
}
// `a` followed by `b` (a command's own options, then a shared group).
std::vector<CliOption> operator+(std::vector<CliOption> a, const std::vector<CliOption>& b);

struct CliCommand {
    const char* name = "";
    const char* help = ""; // one paragraph for --help; its first sentence in the list
    std::vector<CliOption> options;
    int (*run)(const CliArgs& args) = nullptr;
    const char* usage = nullptr; // the arguments after the name; made from `options` if null
    // The older form: the raw arguments, parsed by the command itself.
    int (*runLegacy)(const QStringList& args) = nullptr;

    // The arguments after the name, as --help shows them.
    std::string Usage() const;
};

// All registered commands, sorted by name.
const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(std::string_view name);

struct CliRegistrar {
    explicit CliRegistrar(CliCommand command);
    CliRegistrar(const char* name, const char* usage, const char* help,
                 int (*run)(const QStringList& args));
};

// Runs a command on its arguments (the bytes after its name): its help for
// -h or --help, a usage error for what the parser refuses, else `run`.
int RunCliCommand(const CliCommand& command, const std::vector<std::string>& args);
// The text of `COMMAND --help`.
std::string CliCommandHelp(const CliCommand& command);
// The list of commands in the tool's --help: each name and its first sentence.
std::string CliCommandList();
// `text` wrapped at `width` columns, every line after `indent` blanks; the
// first line starts after `firstIndent` blanks (the caller may have written
// something before it).
std::string WrapCliText(std::string_view text, std::size_t indent, std::size_t firstIndent,
                        std::size_t width = 79);

#define QUIVER_CLI_CONCAT2(a, b) a##b
#define QUIVER_CLI_CONCAT(a, b) QUIVER_CLI_CONCAT2(a, b)
// Registers a command declared with its options; one statement at namespace scope.
#define QUIVER_CLI_DEFINE(...)                                                                     \
    [[maybe_unused]] static const ::quiver::CliRegistrar QUIVER_CLI_CONCAT(                        \
        cliRegistrar_, __LINE__)(::quiver::CliCommand __VA_ARGS__)
// Registers a command in the older form (see above).
#define QUIVER_CLI_COMMAND(name, usage, help, run)                                                 \
    [[maybe_unused]] static const ::quiver::CliRegistrar QUIVER_CLI_CONCAT(                        \
        cliRegistrar_, __LINE__)(name, usage, help, run)

// "quiverscope-cli: <text>" on standard error.
void PrintError(const QString& text);
// "quiverscope-cli <command>: <text>" on standard error, then kExitUsage, with a
// hint to run --help.
int UsageError(const char* command, const QString& text);
// Bytes to standard output as they are; false on a write error, which is
// told once: "Cannot write standard output: <reason>." on standard error.
bool WriteStdout(std::string_view bytes);
// Tells (once) that standard output could not be written, with the system's
// reason for `error` (errno), and gives kExitInput.
int StdoutFailure(int error);
// The JSON writer's sink for standard output, through WriteStdout.
std::function<bool(std::string_view)> CliStdoutSink();
// Writes OUT through `writer`: a file through the atomic writer, or standard
// output for "-". False once the failure is printed.
bool WriteCliOutput(const QString& out, const std::function<bool(QIODevice&)>& writer);

// Makes every message box shown through `prompts` a line on standard error;
// questions keep the prompts' queued or default answers.
void SendMessagesToStderr(ScriptedPrompts& prompts);

// Loads a document as the Open command does. False with the message for the
// user in `error`: "Invalid Format!" for a foreign file, otherwise a sentence
// naming the file and the problem (also for an empty file, which leaves
// nothing to work on).
bool LoadForCli(const QString& path, CQMDoc& doc, QString& error);

// True when `out` names the very file `input` names: the same path, another
// spelling of it, a hard or symbolic link to it (the same device and inode).
// An `out` that does not exist yet is never the input.
bool IsSameFile(const QString& input, const QString& out);
// The usage error of a command whose OUT would overwrite its own input.
int OutputIsInputError(const char* command);

// Parses the raw arguments of a command in the older form: positional
// arguments, `knownFlags` and `knownValueOptions`. Unknown options and a
// missing value are usage errors: false with a sentence in `error`.
bool ParseCliArgs(const QStringList& args, const QStringList& knownFlags,
                  const QStringList& knownValueOptions, CliArgs& out, QString& error);

} // namespace quiver
