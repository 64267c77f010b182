#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class QEvent;

// Runs work that the panel's first appearance need not wait for, once the panel's window (the
// top-level widget named "opentarrow.panel") has been drawn for the first time: on the event
// loop's turn after its first exposure, which draws it. Work asked for after that runs on the
// next turn. Work still waiting 2 s after it was asked for (a panel that never shows) runs
// then. Main thread only.
class QtPanelFirstFrame final : public QObject {
public:
    QtPanelFirstFrame();
    ~QtPanelFirstFrame() override;
    QtPanelFirstFrame(const QtPanelFirstFrame&) = delete;
    QtPanelFirstFrame& operator=(const QtPanelFirstFrame&) = delete;

    void whenDrawn(std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWatching();
    void runWaiting();

    bool drawn_ = false;
    bool watching_ = false;
    std::vector<std::function<void()>> waiting_;
    QTimer fallback_;
};
