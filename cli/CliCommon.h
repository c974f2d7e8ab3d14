#pragma once
// The command-line tool's framework. Every command lives in its own file
// cli/Cmd<Name>.cpp and registers itself with one line at namespace scope:
//
//     QUIVER_CLI_COMMAND("name", "FILE [--flag]", "One sentence for --help.", &RunName);
//
// where RunName is `int (const QStringList& args)`, the arguments after
// the command name. Add the file to cli/CMakeLists.txt; main.cpp needs no change.
// By the time a command runs, a QApplication exists on the offscreen platform
// (unless QT_QPA_PLATFORM chose another), so commands may draw.
//
// Conventions for every command: exit 0 on success, kExitUsage (1) for a usage
// error, kExitInput (2) for input that cannot be used; messages go to standard
// error through PrintError, results to standard output through WriteStdout.
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

class CQMDoc;
class ScriptedPrompts;

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitInput = 2;

struct CliCommand {
    const char* name;
    const char* usage; // the arguments after the name, for --help
    const char* help;  // one or two sentences for --help
    int (*run)(const QStringList& args);
};

// All registered commands, sorted by name.
const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(std::string_view name);

struct CliRegistrar {
    CliRegistrar(const char* name, const char* usage, const char* help,
                 int (*run)(const QStringList& args));
};

#define QUIVER_CLI_CONCAT2(a, b) a##b
#define QUIVER_CLI_CONCAT(a, b) QUIVER_CLI_CONCAT2(a, b)
// Registers a command; one line at namespace scope in the command's own file.
#define QUIVER_CLI_COMMAND(name, usage, help, run)                                                 \
    [[maybe_unused]] static const ::quiver::CliRegistrar QUIVER_CLI_CONCAT(                        \
        cliRegistrar_, __LINE__)(name, usage, help, run)

// "quiverscope-cli: <text>" on standard error.
void PrintError(const QString& text);
// "quiverscope-cli <command>: <text>" on standard error, then kExitUsage, with a
// hint to run --help.
int UsageError(const char* command, const QString& text);
// Bytes to standard output as they are; false on a write error.
bool WriteStdout(std::string_view bytes);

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

// Splits a command's arguments into positional arguments, flags (--name) and
// options with a value (--name VALUE or --name=VALUE). Unknown options and a
// missing value are usage errors: false with a sentence in `error`.
struct CliArgs {
    QStringList positional;
    QStringList flags;
    std::map<QString, QString> values;

    bool Has(const QString& flag) const { return flags.contains(flag); }
    QString Value(const QString& name, const QString& fallback = {}) const {
        const auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};
bool ParseCliArgs(const QStringList& args, const QStringList& knownFlags,
                  const QStringList& knownValueOptions, CliArgs& out, QString& error);

} // namespace quiver
