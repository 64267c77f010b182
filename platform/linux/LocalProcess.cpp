/*
 * Answers two questions about a process from its /proc entry: how to show it to a person and
 * whether it is another copy of this program, the short command name being the basis of both.
 */
#include "linux/LocalProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

// The kernel's name of the process: its program's file name, cut at 15 bytes.
std::string commandName(const std::string& process)
{
    std::ifstream file("/proc/" + process + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

} // namespace

std::string LocalProcess::describe(pid_t process)
{
    std::string name = commandName(std::to_string(process));
    for (char& character : name) {
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f) {
            character = '?';
        }
    }
    const std::string number = "process " + std::to_string(process);
    return name.empty() ? number : number + " (" + name + ")";
}

bool LocalProcess::runsThisProgram(pid_t process)
{
    struct stat status {};
    const std::string folder = "/proc/" + std::to_string(process);
    // A process that has ended has no folder there, so the failed stat answers false; this process
    // itself does not count as another.
    if (process <= 0 || process == ::getpid() || ::stat(folder.c_str(), &status) != 0 || status.st_uid != ::getuid()) {
        return false;
    }
    const std::string name = commandName(std::to_string(process));
    return !name.empty() && name == commandName("self");
}
