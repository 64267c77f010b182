#pragma once

#include "TarrowSurface/TarrowPanelWindowFactory.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

// Windows that only remember what was done to them; the records outlive the windows.
class FakeTarrowPanelWindowFactory final : public TarrowPanelWindowFactory {
public:
    struct Record {
        TarrowPanelWindowSetup setup;
        int orderFrontCount = 0;
        std::vector<double> opacities;
        std::optional<TarrowAppearance> appearance;
        QRegion interactiveRegion;
        QRegion drawnRegion;
        bool closed = false;
        bool destroyed = false;
        int focusReleaseCount = 0;
        int focusTakeCount = 0;
        // What the window answers when asked to take the focus.
        bool takesFocus = true;
        // The view the window shows, when the factory builds views.
        QPointer<QWidget> rootView;

        bool isLive() const { return !closed && !destroyed; }
        double opacity() const { return opacities.empty() ? 1.0 : opacities.back(); }
    };

    std::unique_ptr<TarrowPanelWindow> makeWindow(const TarrowPanelWindowSetup& setup) override
    {
        auto record = std::make_shared<Record>();
        record->setup = setup;
        record->appearance = setup.appearance;
        records.push_back(record);
        auto window = std::make_unique<Window>(record, nativeWindow);
        if (buildsRootViews && setup.makeRootView) {
            window->container = std::make_unique<QWidget>();
            window->container->setGeometry(QRect(QPoint(0, 0), setup.frame.size()));
            record->rootView = setup.makeRootView(window->container.get());
            record->rootView->setGeometry(window->container->rect());
        }
        return window;
    }

    // Tests with a display set this: windows then host the surface's view in a plain widget.
    bool buildsRootViews = false;

    std::vector<std::shared_ptr<Record>> records;
    // What the windows give as their native window, for tests with a display.
    QWindow* nativeWindow = nullptr;

private:
    class Window final : public TarrowPanelWindow {
    public:
        Window(std::shared_ptr<Record> record, QWindow* nativeWindow)
            : record_(std::move(record)), nativeWindow_(nativeWindow)
        {
        }
        ~Window() override { record_->destroyed = true; }
        void orderFront() override
        {
            ++record_->orderFrontCount;
            if (container) {
                container->show();
            }
        }
        void setContentOpacity(double opacity) override { record_->opacities.push_back(opacity); }
        void setAppearance(std::optional<TarrowAppearance> appearance) override { record_->appearance = appearance; }
        void setRegions(const QRegion& interactive, const QRegion& drawn) override
        {
            record_->interactiveRegion = interactive;
            record_->drawnRegion = drawn;
        }
        QWindow* windowHandle() override { return nativeWindow_; }

        std::unique_ptr<QWidget> container;
        void releaseFocus() override { ++record_->focusReleaseCount; }
        bool takeFocus() override
        {
            ++record_->focusTakeCount;
            return record_->takesFocus;
        }
        void close() override { record_->closed = true; }

    private:
        std::shared_ptr<Record> record_;
        QWindow* nativeWindow_;
    };
};
