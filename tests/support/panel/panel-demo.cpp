// Shows the panel with placeholder content in one state and saves a screenshot of the top of
// the screen. Runs on the X display in DISPLAY (tests run it under with-x-session.sh).
//
//   orvane-panel-demo --state hidden|compact|expanded|accessory [--notch] [--out FILE.png]
#include "PanelDemo.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::string state = "expanded";
    std::string out = "panel.png";
    bool notch = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            state = argv[++i];
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--notch") == 0) {
            notch = true;
        }
    }
    PanelDemo demo(PanelDemo::Options{.notch = notch, .accessory = state == "accessory"});
    demo.show(state == "hidden" ? TarrowState::compact : TarrowState::expanded);
    if (state == "hidden") {
        demo.show(TarrowState::hidden);
    } else if (state == "compact") {
        demo.show(TarrowState::compact);
    }
    const bool saved = demo.screenshot().save(QString::fromStdString(out));
    std::printf("%s %s\n", saved ? "saved" : "could not save", out.c_str());
    return saved ? 0 : 1;
}
