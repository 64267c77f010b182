// Shows the panel with placeholder content in one state and saves a screenshot of the top of
// the screen. Runs on the X display in DISPLAY (tests run it under with-x-session.sh).
//
//   orvane-panel-demo --state hidden|compact|expanded|accessory [--notch] [--ambient] [--feedback]
//                     [--out FILE.png]
//   orvane-panel-demo --opening [--notch] [--out FILE.png]
//
// --ambient: the expanded content asks for a blue ambient colour once expanded.
// --feedback: a 1.1 s shimmer plays and the screenshot is taken half way through it.
// --opening: screenshots at points during an opening from hidden to expanded, each saved as
//   FILE-<milliseconds after the request>.png.
#include "PanelDemo.h"

#include "TarrowSurface/TarrowHostedContext.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::string state = "expanded";
    std::string out = "panel.png";
    bool notch = false;
    bool ambient = false;
    bool feedback = false;
    bool opening = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            state = argv[++i];
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--notch") == 0) {
            notch = true;
        } else if (std::strcmp(argv[i], "--ambient") == 0) {
            ambient = true;
        } else if (std::strcmp(argv[i], "--feedback") == 0) {
            feedback = true;
        } else if (std::strcmp(argv[i], "--opening") == 0) {
            opening = true;
        }
    }
    PanelDemo demo(PanelDemo::Options{.notch = notch, .accessory = state == "accessory"});
    if (opening) {
        const QString base = QString::fromStdString(out).chopped(QString::fromStdString(out).endsWith(".png") ? 4 : 0);
        QElapsedTimer timer;
        timer.start();
        demo.tarrow().expand(std::nullopt);
        for (const int at : {0, 30, 60, 100, 150, 250, 1000}) {
            PanelDemo::wait(std::max(0, at - static_cast<int>(timer.elapsed())));
            const QString file = QStringLiteral("%1-%2.png").arg(base).arg(at);
            demo.screenshot().save(file);
            std::printf("saved %s after %lld ms\n", qPrintable(file), static_cast<long long>(timer.elapsed()));
        }
        return 0;
    }
    demo.show(state == "hidden" ? TarrowState::compact : TarrowState::expanded);
    if (ambient) {
        TarrowHostedContext::setAmbientColor(demo.tarrow().content().expanded.get(), QColor(10, 132, 255));
        PanelDemo::wait(500);
    }
    if (state == "hidden") {
        demo.show(TarrowState::hidden);
    } else if (state == "compact") {
        demo.show(TarrowState::compact);
    }
    if (feedback) {
        demo.tarrow().playFeedback(TarrowFeedback::shimmer, QColor(10, 132, 255), 1.1, false);
        PanelDemo::wait(550);
    }
    const bool saved = demo.screenshot().save(QString::fromStdString(out));
    std::printf("%s %s\n", saved ? "saved" : "could not save", out.c_str());
    return saved ? 0 : 1;
}
