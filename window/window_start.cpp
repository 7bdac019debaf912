/*
 * Resolves the command line to a folder, and swaps in a message handler for the time Qt opens its
 * platform. The handler passes ordinary messages on to the one it replaced and turns a fatal one
 * into a short explanation and an exit.
 */
#include "window/window_start.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/program_dir.h"

namespace {

// Set by ExitClearlyWithoutDisplay and put back by WindowStarted, so the two are called in that
// order.
QtMessageHandler PreviousHandler = nullptr;

void StartHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only a fatal message ends the program here; returning from one would let Qt abort.
    if (type != QtFatalMsg) {
        if (PreviousHandler != nullptr) PreviousHandler(type, context, message);
        return;
    }
    // DISPLAY wins when both variables are set; an empty variable counts as unset.
    const QString display = !qEnvironmentVariableIsEmpty("DISPLAY") ? qEnvironmentVariable("DISPLAY")
                            : !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                ? qEnvironmentVariable("WAYLAND_DISPLAY")
                                : QString();
    if (display.isEmpty()) {
        std::fputs(
            "velmora-rebrander: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
            "set).\n",
            stderr);
    } else {
        // Qt's message is cut at its first full stop: "No answer. Try again." prints as "No
        // answer".
        std::fprintf(stderr, "velmora-rebrander: cannot open the window on the display \"%s\" (%s).\n",
                     display.toLocal8Bit().constData(),
                     message.section(QLatin1Char('.'), 0, 0).toLocal8Bit().constData());
    }
    std::fputs("Start it in a desktop session, or rebrand from the command line: velmora --help\n", stderr);
    // _Exit need not flush the stdio buffers.
    std::fflush(stderr);
    std::_Exit(1);  // Qt is half started: nothing of it may run its clean-up
}

}  // namespace

const char* WindowUsage() {
    return "Usage: velmora-rebrander [DIR | DIR/variables.dat]\n"
           "\n"
           "Opens the window on the package in DIR (file.dat and variables.dat), by default the program's "
           "own\n"
           "folder. A file given in place of DIR stands for the folder that holds it.\n";
}

std::string PackageFolderFromArguments(const std::vector<std::string>& args, std::string& error) {
    if (args.empty()) return ProgramDirectory();
    if (args.size() > 1) {
        error = "one package folder at most, not " + std::to_string(args.size()) + " arguments";
        return "";
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path given(args.front());
    const fs::file_status status = fs::status(given, ec);
    // ec also catches a path that cannot be examined, such as one below a folder without search
    // permission.
    if (ec || !fs::exists(status)) {
        error = "no folder or file \"" + args.front() + "\"";
        return "";
    }
    if (fs::is_directory(status)) return given.string();
    // Made absolute first, since a bare "variables.dat" has an empty parent path; in /data it
    // gives "/data".
    const fs::path folder = fs::absolute(given, ec).parent_path();
    return folder.string();
}

void ExitClearlyWithoutDisplay() {
    PreviousHandler = qInstallMessageHandler(StartHandler);
}

void WindowStarted() {
    qInstallMessageHandler(PreviousHandler);
}
