#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusVariant;
class QVariant;
class TarrowMotionPreference;

// Tells the animation kit whether the desktop asks for reduced motion, as the XDG desktop
// portal's settings say: the portal's own appearance key when it has one, else GNOME's
// `enable-animations`, else KDE's animation speed factor (0 means no animations). Without a
// session bus, a portal or any of these keys, motion is not reduced. Reads are asynchronous:
// the preference is first written once every key has answered, then again whenever a
// change the portal announces changes the outcome. Main thread only.
class PortalMotionPreference final : public QObject {
    Q_OBJECT

public:
    // The preference must outlive this object.
    explicit PortalMotionPreference(TarrowMotionPreference& preference,
                                    QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalMotionPreference() override;

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    enum class Source { appearance, gnome, kde };
    static constexpr int sourceCount = 3;

    void read(Source source, const QString& method);
    void answered(Source source, std::optional<bool> reduce);
    void publishIfChanged();

    static std::optional<Source> sourceOf(const QString& group, const QString& key);
    static std::optional<bool> reduceFrom(Source source, const QVariant& value);

    TarrowMotionPreference& preference_;
    QDBusConnection bus_;
    std::optional<bool> reduceBySource_[sourceCount];
    int unanswered_ = sourceCount;
    std::optional<bool> published_;
};
