#pragma once

#include "TarrowSurface/TarrowPanelWindowFactory.h"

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
        bool closed = false;
        bool destroyed = false;

        bool isLive() const { return !closed && !destroyed; }
        double opacity() const { return opacities.empty() ? 1.0 : opacities.back(); }
    };

    std::unique_ptr<TarrowPanelWindow> makeWindow(const TarrowPanelWindowSetup& setup) override
    {
        auto record = std::make_shared<Record>();
        record->setup = setup;
        record->appearance = setup.appearance;
        records.push_back(record);
        return std::make_unique<Window>(record);
    }

    std::vector<std::shared_ptr<Record>> records;

private:
    class Window final : public TarrowPanelWindow {
    public:
        explicit Window(std::shared_ptr<Record> record) : record_(std::move(record)) {}
        ~Window() override { record_->destroyed = true; }
        void orderFront() override { ++record_->orderFrontCount; }
        void setContentOpacity(double opacity) override { record_->opacities.push_back(opacity); }
        void setAppearance(std::optional<TarrowAppearance> appearance) override { record_->appearance = appearance; }
        void setInteractiveRegion(const QRegion& region) override { record_->interactiveRegion = region; }
        QWindow* windowHandle() override { return nullptr; }
        void close() override { record_->closed = true; }

    private:
        std::shared_ptr<Record> record_;
    };
};
