#pragma once

#include <sys/types.h>

#include <string>

// What this machine says of a process another program named (an X server's client, say): its
// name as a person reads it, and whether it is this program, run by this user. Reads /proc.
class LocalProcess {
public:
    // "process 4242 (xclip)", or "process 4242" where its name cannot be read; the name's
    // control characters each become "?".
    static std::string describe(pid_t process);
    // Whether it runs a program of this program's name (an earlier build of it, say) as this user.
    static bool runsThisProgram(pid_t process);
};
