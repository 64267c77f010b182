/*
 * Parses the command line and prints the program's name and version, then exits with 0.
 */
#include "App/OrvaneVersion.h"
#include "linux/IdleThreadPool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    keepIdlePoolThreads();
    QCoreApplication::setApplicationName("Orvane");
    QCoreApplication::setOrganizationDomain("orvane.org");
    QCoreApplication::setApplicationVersion(ORVANE_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription("Summaries and translations of what you copy twice.");
    parser.addHelpOption();
    parser.addVersionOption();
    // Help, version and unknown options end the process inside this call, so the line below is
    // printed only for other command lines.
    parser.process(application);

    QTextStream(stdout) << "Orvane " << ORVANE_VERSION << '\n';
    return 0;
}
