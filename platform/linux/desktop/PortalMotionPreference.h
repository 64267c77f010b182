#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusVariant;
class QVariant;
class TarrowMotionPreference;
class TarrowSystemAppearance;

// Tells the animation kit whether the desktop asks for reduced motion, as the XDG desktop
// portal's settings say: the portal's own appearance key when it has one, else GNOME's
// `enable-animations`, else KDE's animation speed factor (0 means no animations). Without a
// session bus that answers, a portal or any of these keys, motion is not reduced. Reads are
// asynchronous, and begin once the bus has answered (SessionBusProbe):
// the preference is first written once every key has answered, then again whenever a
// change the portal announces changes the outcome.
//
// Given the system appearance too, it hands it the portal's appearance settings over the same
// connection: "color-scheme", "accent-color" and "contrast" of org.freedesktop.appearance, each
// as it answers and again on every change (absent when the portal lacks the key). Main thread only.
class PortalMotionPreference final : public QObject {
    Q_OBJECT

public:
    // The preference must outlive this object.
    explicit PortalMotionPreference(TarrowMotionPreference& preference,
                                    QDBusConnection bus = QDBusConnection::sessionBus());
    // Both must outlive this object.
    PortalMotionPreference(TarrowMotionPreference& preference, TarrowSystemAppearance& appearance,
                           QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalMotionPreference() override;

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    enum class Source { appearance, gnome, kde };
    static constexpr int sourceCount = 3;

    enum class AppearanceKey { colorScheme, accentColor, contrast };
    static constexpr int appearanceKeyCount = 3;

    void read(Source source, const QString& method);
    void readAppearance(AppearanceKey key, const QString& method);
    void applyAppearance(AppearanceKey key, const std::optional<QVariant>& value);
    void answered(Source source, std::optional<bool> reduce);
    void publishIfChanged();

    static std::optional<Source> sourceOf(const QString& group, const QString& key);
    static std::optional<bool> reduceFrom(Source source, const QVariant& value);

    TarrowMotionPreference& preference_;
    TarrowSystemAppearance* appearance_ = nullptr;
    QDBusConnection bus_;
    std::optional<bool> reduceBySource_[sourceCount];
    int unanswered_ = sourceCount;
    std::optional<bool> published_;
    bool subscribed_ = false;
};
