/*
 * Keeps a single desktop entry file in step with the login item setting. The constructor works out
 * the Exec value once, and its absence switches the object off: the status is then not found,
 * registering throws and unregistering does nothing. The status is read from the file at each
 * call, so a change made by the desktop or by hand is seen. Errors while reading count as not
 * registered, while errors in writing or deleting on request reach the caller as a LoginItemError
 * with the error number.
 */
#include "linux/desktop/XdgAutostartLoginItem.h"

#include "linux/DesktopEntryKeyFile.h"

#include "Ports/LoginItemError.h"
#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"
#include "Support/UnicodeText.h"

#include <QStandardPaths>

#include <cerrno>
#include <system_error>

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path autostartFolder, std::string executable)
    : folder_(std::move(autostartFolder)), executable_(std::move(executable)), exec_(execValue(executable_))
{
    // A relative folder would depend on the working directory, and an empty one comes from
    // forThisProgram when Qt names no configuration folder.
    if (!folder_.is_absolute()) {
        exec_.reset();
    }
}

XdgAutostartLoginItem XdgAutostartLoginItem::forThisProgram()
{
    const auto configuration = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    std::filesystem::path folder;
    if (!configuration.isEmpty()) {
        folder = std::filesystem::path(configuration.toStdString()) / "autostart";
    }
    std::error_code error;
    // The link holds the absolute path of the running binary, however it was started. On failure
    // the empty string makes execValue refuse.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return XdgAutostartLoginItem(std::move(folder), error ? std::string() : executable.native());
}

// Escapes in two passes, in the reverse of the order a desktop undoes them. For /opt/a$b the first
// gives "/opt/a\$b" and the second "/opt/a\\$b"; a backslash in the path ends up as four, and
// /opt/50% becomes "/opt/50%%".
std::optional<std::string> XdgAutostartLoginItem::execValue(std::string_view executable)
{
    if (executable.empty() || executable.front() != '/' || !isValidUtf8(executable)) {
        return std::nullopt;
    }
    std::string quoted = "\"";
    for (const char character : executable) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for
        // control characters.
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7f) {
            return std::nullopt;
        }
        if (character == '"' || character == '`' || character == '$' || character == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(character);
    }
    quoted.push_back('"');
    std::string value;
    for (const char character : quoted) {
        if (character == '\\' || character == '%') {
            value.push_back(character);
        }
        value.push_back(character);
    }
    return value;
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    if (!exec_) {
        return LoginItemStatus::notFound;
    }
    std::optional<DesktopEntryKeyFile> entry;
    try {
        const std::optional<std::string> text = readFileIfPresent(entryFile());
        if (!text) {
            return LoginItemStatus::notRegistered;
        }
        entry = DesktopEntryKeyFile::parse(*text);
    } catch (const FileSystemError&) {
        return LoginItemStatus::notRegistered;
    }
    // A missing Type rejects the entry, while a missing Hidden or GNOME key leaves it enabled.
    if (!entry || entry->value("Type") != "Application" || entry->value("Hidden") == "true"
        || entry->value("X-GNOME-Autostart-enabled") == "false") {
        return LoginItemStatus::notRegistered;
    }
    const auto exec = entry->value("Exec");
    const auto program = exec ? DesktopEntryKeyFile::execProgram(*exec) : std::nullopt;
    return program && namesThisProgram(*program) ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

bool XdgAutostartLoginItem::namesThisProgram(const std::string& program) const
{
    if (program == executable_) {
        return true;
    }
    std::error_code error;
    // Compares the files themselves, so a path through a symbolic link still counts. A relative
    // name is refused because it would be looked up in the working directory.
    return program.starts_with('/') && std::filesystem::equivalent(program, executable_, error) && !error;
}

void XdgAutostartLoginItem::registerLoginItem()
{
    if (!exec_) {
        throw LoginItemError(EINVAL);
    }
    std::error_code error;
    // The error code decides, not the returned bool, which is also false when the folder already
    // exists.
    std::filesystem::create_directories(folder_, error);
    if (error) {
        throw LoginItemError(error.value());
    }
    try {
        writeFileAtomically(entryFile(), entryText(), 0644);
    } catch (const FileSystemError& failure) {
        throw LoginItemError(failure.errorNumber());
    }
}

std::string XdgAutostartLoginItem::tryExecValue() const
{
    // TryExec is a plain string: only the key file's escape of the backslash applies (a path
    // with a control character has no Exec value and is never written).
    std::string tryExec;
    for (const char character : executable_) {
        if (character == '\\') {
            tryExec.push_back('\\');
        }
        tryExec.push_back(character);
    }
    return tryExec;
}

// Needs exec_ to be set, which registerLoginItem checks first.
std::string XdgAutostartLoginItem::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvane\n"
           "TryExec="
           + tryExecValue()
           + "\n"
             "Exec="
           + *exec_
           + "\n"
             "X-GNOME-Autostart-enabled=true\n";
}

void XdgAutostartLoginItem::rewriteEarlierEntry()
{
    // An enabled status also means that exec_ is set, so the path added below holds no control
    // character that could break the line.
    if (status() != LoginItemStatus::enabled) {
        return;
    }
    // The entry may hold the person's own lines (a delay, a name): only the missing TryExec
    // line is added, and the file keeps its mode.
    try {
        std::error_code error;
        const auto permissions = std::filesystem::symlink_status(entryFile(), error).permissions();
        // When the mode can't be read, the text stays empty and nothing is written.
        const std::optional<std::string> text = error ? std::nullopt : readFileIfPresent(entryFile());
        const auto amended = text ? DesktopEntryKeyFile::withKeyAdded(*text, "TryExec", tryExecValue()) : std::nullopt;
        if (amended) {
            writeFileAtomically(entryFile(), *amended, static_cast<mode_t>(permissions) & 07777);
        }
    } catch (const FileSystemError&) {
        // The entry stays as it was; the setting still reads it.
    }
}

void XdgAutostartLoginItem::unregisterLoginItem()
{
    // Without an Exec value the folder may be relative, and the deletion could then hit a file in
    // the working directory.
    if (!exec_) {
        return;
    }
    try {
        removeFile(entryFile());
    } catch (const FileSystemError& failure) {
        throw LoginItemError(failure.errorNumber());
    }
}

void XdgAutostartLoginItem::openLoginItemsSettings()
{
    // Autostart entries need no approval: there is nothing to open.
}
