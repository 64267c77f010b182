#include "TarrowKit/System/QtKeyDownMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <vector>

namespace {

TarrowKeyDownMonitoring* installedMonitoring = nullptr;

} // namespace

void TarrowKeyDownMonitoring::install(TarrowKeyDownMonitoring& monitoring)
{
    installedMonitoring = &monitoring;
}

TarrowKeyDownMonitoring& TarrowKeyDownMonitoring::installed()
{
    if (!installedMonitoring) {
        static QtKeyDownMonitor applicationKeys;
        installedMonitoring = &applicationKeys;
    }
    return *installedMonitoring;
}

QtKeyDownMonitor::~QtKeyDownMonitor()
{
    if (filtering_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

std::optional<TarrowKeyDownMonitoring::Token> QtKeyDownMonitor::addKeyDownMonitor(Handler handler)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !handler) {
        return std::nullopt;
    }
    const Token token = nextToken_++;
    handlers_.emplace(token, std::move(handler));
    if (!filtering_) {
        application->installEventFilter(this);
        filtering_ = true;
    }
    return token;
}

void QtKeyDownMonitor::removeMonitor(Token token)
{
    handlers_.erase(token);
    if (handlers_.empty() && filtering_) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeEventFilter(this);
        }
        filtering_ = false;
    }
}

bool QtKeyDownMonitor::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch: return true;
    default: return false;
    }
}

bool QtKeyDownMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (handlers_.empty() || isModifierKey(key->key())) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Monitors exist only while something records: claiming the override makes the press
        // arrive as a key press instead of firing a shortcut, and the handlers see it then, once.
        event->accept();
        return true;
    }
    return dispatch(TarrowKeyDown::fromKeyEvent(*key));
}

bool QtKeyDownMonitor::dispatch(const std::optional<TarrowKeyDown>& keyDown)
{
    // A handler may remove monitors, its own among them.
    std::vector<Token> tokens;
    for (auto found = handlers_.rbegin(); found != handlers_.rend(); ++found) {
        tokens.push_back(found->first);
    }
    for (const Token token : tokens) {
        const auto found = handlers_.find(token);
        if (found == handlers_.end()) {
            continue;
        }
        const Handler handler = found->second;
        if (handler(keyDown)) {
            return true;
        }
    }
    return false;
}
